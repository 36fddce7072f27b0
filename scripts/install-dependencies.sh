#!/usr/bin/env bash
# Installs every Debian 12 package that building, running and testing Merovane needs.
# Later packages add their own lines here; keep one package per line with the reason.
set -euo pipefail

PACKAGES=(
  # toolchain
  build-essential
  cmake
  ninja-build
  ccache
  pkg-config
  git
  # Qt 6: widgets, network, SQL with the PostgreSQL driver, serial ports, sound
  qt6-base-dev
  qt6-base-dev-tools
  libqt6sql6-psql
  qt6-serialport-dev
  qt6-multimedia-dev
  # libraries the packages call
  liblog4cxx-dev
  libpcre2-dev
  libxml2-dev
  libxml2-utils
  libxslt1-dev
  libssl-dev
  zlib1g-dev
  # tests
  libgtest-dev
  libgmock-dev
  socat
  # network namespaces with veth pairs for the UDP broadcast tests (ip; unshare and nsenter come with util-linux)
  iproute2
  python3   # an independent JSON reader the JSON tests compare with
  ncat      # the TCP relay (--broker) of the event bus tests
  xvfb
  dbus-daemon  # a private message bus for the shutdown request tests of the foundation tools
  # the managed local database and the test clusters
  postgresql-15
  postgresql-contrib
)

SUDO=()
if [ "$(id -u)" -ne 0 ]; then
  SUDO=(sudo)
fi

missing=()
for p in "${PACKAGES[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done

if [ "${#missing[@]}" -gt 0 ]; then
  echo "Installing: ${missing[*]}"
  "${SUDO[@]}" env DEBIAN_FRONTEND=noninteractive apt-get update -qq
  "${SUDO[@]}" env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi

# Debian starts a "main" cluster when postgresql-15 is installed; the program and
# the tests run clusters of their own and do not need it.
