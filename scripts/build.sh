#!/usr/bin/env bash
# Configures and builds one build tree.  Usage: scripts/build.sh [build-dir] [extra cmake args...]
# TAVREL_TARGET=name builds only that target; TAVREL_JOBS=n limits parallel jobs (default: all cores).
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
dir=${1:-"$top/build"}
shift || true

# ccache: paths relative to the source tree, so that a fresh clone in another folder reuses
# the cache.
export CCACHE_BASEDIR="$top"
export CCACHE_NOHASHDIR=1
export CCACHE_SLOPPINESS=time_macros,include_file_mtime,include_file_ctime
export CCACHE_COMPILERCHECK=content
export CCACHE_MAXSIZE=${CCACHE_MAXSIZE:-5G}

jobs=${TAVREL_JOBS:-$(nproc)}
# Configuring again is cheap and makes the options given here the ones in force.
cmake -S "$top" -B "$dir" -G Ninja "$@" >/dev/null
cmake --build "$dir" -j "$jobs" ${TAVREL_TARGET:+--target "$TAVREL_TARGET"}
