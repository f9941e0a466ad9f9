#!/usr/bin/env bash
# Renews the README's pictures on a virtual X display: docs/tavrel-main-window.png, Tavrel's main
# window, and docs/vidora-clip-player.png, the window playing a clip with the animation graph.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
"$top/scripts/setup.sh"
TAVREL_TARGET=tavrel_screenshot "$top/scripts/build.sh" "$top/build-asan" -DCMAKE_BUILD_TYPE=Debug \
  -DTAVREL_SANITIZE=address -DTAVREL_BENCH=OFF
ASAN_OPTIONS=detect_leaks=0 xvfb-run -a -s "-screen 0 1360x880x24" \
  "$top/build-asan/tests/tavrel_screenshot" "$top/docs/tavrel-main-window.png"
TAVREL_TARGET=vidora_screenshot "$top/scripts/build.sh" "$top/build-asan"
ASAN_OPTIONS=detect_leaks=0 xvfb-run -a -s "-screen 0 1360x1240x24" \
  "$top/build-asan/tests/vidora_screenshot" "$top/docs/vidora-clip-player.png" "$top/build-asan/bin/Plugins/libVidora.so"
