#!/usr/bin/env bash
# Sets up a fresh Debian 12 machine, builds Merovane and starts it.
# Arguments are handed to the program (e.g. multi, noconnect, config=FILE).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
bash "$root/scripts/install-dependencies.sh"
bash "$root/scripts/build.sh"
exec "${MEROVANE_BUILD_DIR:-$root/build}/bin/Merovane" "$@"
