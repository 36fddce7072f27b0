#!/usr/bin/env bash
# Configures and builds Merovane into build/ (or $MEROVANE_BUILD_DIR).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${MEROVANE_BUILD_DIR:-$root/build}

# ccache: reuse what another clone of the project compiled.
export CCACHE_BASEDIR="$root"
export CCACHE_NOHASHDIR=true
export CCACHE_SLOPPINESS=pch_defines,time_macros,include_file_mtime,include_file_ctime
export CCACHE_MAXSIZE=${CCACHE_MAXSIZE:-10G}

jobs=$(nproc)
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=${MEROVANE_BUILD_TYPE:-Debug} "$@"
cmake --build "$build" -j "$jobs"
