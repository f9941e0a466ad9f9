#!/usr/bin/env bash
# Runs one fuzz target for a while.  Usage: scripts/fuzz.sh TARGET [SECONDS]  (default 300)
# Builds the target in the fuzzing tree (build-fuzz: clang, AddressSanitizer, UndefinedBehavior-
# Sanitizer and coverage), then fuzzes from its seed corpus. New inputs go to
# build-fuzz/fuzz/corpus/TARGET (the seeds in fuzz/corpus stay as they are), findings to
# build-fuzz/fuzz/findings/. Extra arguments after SECONDS go to libFuzzer, e.g. -jobs=2.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
target=${1:?usage: scripts/fuzz.sh TARGET [SECONDS] [libFuzzer options...]}
seconds=${2:-300}
shift $(( $# >= 2 ? 2 : 1 ))
dir="$top/build-fuzz"

"$top/scripts/setup.sh"
CC=clang CXX=clang++ TAVREL_TARGET="$target" "$top/scripts/build.sh" "$dir" -DCMAKE_BUILD_TYPE=Debug \
  -DTAVREL_SANITIZE=fuzzer -DTAVREL_TESTS=OFF -DTAVREL_BENCH=OFF -DTAVREL_APP=OFF

seeds="$top/fuzz/corpus/$target"
work="$dir/fuzz/corpus/$target"
findings="$dir/fuzz/findings"
mkdir -p "$work" "$findings"
options=(-max_total_time="$seconds" -timeout=60 -print_final_stats=1 -artifact_prefix="$findings/$target-")
[ -f "$top/fuzz/$target.dict" ] && options+=(-dict="$top/fuzz/$target.dict")
# The target's own options, one a line; those given here come later and win.
[ -f "$top/fuzz/$target.options" ] && mapfile -t -O "${#options[@]}" options < <(grep '^-' "$top/fuzz/$target.options")
[ -d "$seeds" ] || seeds=""
export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}
export LSAN_OPTIONS=${LSAN_OPTIONS:-suppressions=$top/tests/lsan.supp}
exec "$dir/fuzz/$target" "${options[@]}" "$@" "$work" ${seeds:+"$seeds"}
