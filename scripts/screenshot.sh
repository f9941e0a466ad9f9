#!/usr/bin/env bash
# Renews docs/tavrel-main-window.png: Tavrel's main window on a virtual X display.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
"$top/scripts/setup.sh"
TAVREL_TARGET=tavrel_screenshot "$top/scripts/build.sh" "$top/build-asan" -DCMAKE_BUILD_TYPE=Debug \
  -DTAVREL_SANITIZE=address -DTAVREL_BENCH=OFF
ASAN_OPTIONS=detect_leaks=0 xvfb-run -a -s "-screen 0 1360x880x24" \
  "$top/build-asan/tests/tavrel_screenshot" "$top/docs/tavrel-main-window.png"
