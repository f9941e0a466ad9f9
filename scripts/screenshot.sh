#!/usr/bin/env bash
# Renews the README's pictures from Tavrel's real window with every plug-in, on a fresh profile and a
# virtual X display of a desktop's size: docs/tavrel-main-window.png, the simulated microscope live
# beside the camera panel, and docs/vidora-clip-player.png, a clip that camera recorded, in the clip
# player.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
"$top/scripts/setup.sh"
# Built in the test command's tree, where the program, its plug-ins and the whole-program fixture are.
TAVREL_TARGET=tavrel_screenshots "$top/scripts/build.sh" "$top/build-asan" -DCMAKE_BUILD_TYPE=Debug \
  -DTAVREL_SANITIZE=fuzzer -DTAVREL_BENCH=OFF -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++
QT_QPA_PLATFORM=xcb ASAN_OPTIONS=detect_leaks=0 xvfb-run -a -s "-screen 0 1600x1000x24" \
  "$top/build-asan/tests/tavrel_screenshots" "$top/docs"
