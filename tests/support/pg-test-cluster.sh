#!/usr/bin/env bash
# Starts or stops the throwaway PostgreSQL cluster of a test run.
#   pg-test-cluster.sh start|stop ROOT PORT USER
# ROOT holds data/ and socket/; the cluster listens on the Unix socket in
# ROOT/socket only (no TCP) and runs with fsync off. As root, the cluster runs
# under the postgres account, which owns ROOT (keep ROOT outside /root).
set -euo pipefail
action=$1 root=$2 port=$3 user=$4

bindir=""
if command -v pg_config >/dev/null 2>&1 && [ -x "$(pg_config --bindir)/initdb" ]; then
  bindir=$(pg_config --bindir)
else
  for d in $(ls -d /usr/lib/postgresql/*/bin 2>/dev/null | sort -V -r); do
    if [ -x "$d/initdb" ]; then bindir=$d; break; fi
  done
fi
if [ -z "$bindir" ]; then
  echo "pg-test-cluster: initdb not found (is postgresql-15 installed?)" >&2
  exit 1
fi

as_owner() {
  if [ "$(id -u)" -eq 0 ]; then
    runuser -u postgres -- "$@"
  else
    "$@"
  fi
}

stop_cluster() {
  if [ -f "$root/data/postmaster.pid" ]; then
    as_owner "$bindir/pg_ctl" -D "$root/data" -m fast -w stop >/dev/null 2>&1 ||
      as_owner "$bindir/pg_ctl" -D "$root/data" -m immediate -w stop >/dev/null 2>&1 || true
  fi
}

case "$action" in
  start)
    stop_cluster # a cluster left over by an interrupted run
    rm -rf "$root"
    mkdir -p "$root/data" "$root/socket"
    chmod 700 "$root" "$root/data" "$root/socket"
    if [ "$(id -u)" -eq 0 ]; then chown -R postgres:postgres "$root"; fi
    as_owner "$bindir/initdb" -D "$root/data" -E UTF8 --locale=C.UTF-8 --auth=trust \
      -U "$user" >"$root/initdb.log" 2>&1 || { cat "$root/initdb.log" >&2; exit 1; }
    as_owner "$bindir/pg_ctl" -D "$root/data" -l "$root/server.log" -w -t 60 \
      -o "-c listen_addresses='' -c unix_socket_directories='$root/socket' -p $port -c fsync=off -c full_page_writes=off -c synchronous_commit=off" \
      start >/dev/null || { cat "$root/server.log" >&2; exit 1; }
    echo "PostgreSQL test cluster running: socket $root/socket, port $port, user $user"
    ;;
  stop)
    stop_cluster
    rm -rf "$root"
    echo "PostgreSQL test cluster stopped"
    ;;
  *)
    echo "usage: $0 start|stop ROOT PORT USER" >&2
    exit 2
    ;;
esac
