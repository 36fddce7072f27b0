#!/usr/bin/env bash
# Sets up a fresh Debian 12 machine, builds Merovane with its tests and runs
# them all (GUI tests offscreen; the database tests on a throwaway PostgreSQL
# cluster that the test run starts and stops itself).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${MEROVANE_BUILD_DIR:-$root/build}
bash "$root/scripts/install-dependencies.sh"
bash "$root/scripts/build.sh" -DMEROVANE_BUILD_TESTS=ON
cd "$build"
export QT_QPA_PLATFORM=offscreen
ctest --output-on-failure -j "$(nproc)" --timeout 900
