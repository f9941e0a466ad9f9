#!/usr/bin/env bash
# Installs what is missing, builds Tavrel as it ships (optimised: program, libraries, plug-ins,
# benchmarks), then builds the whole test suite and every fuzz target under AddressSanitizer and
# UndefinedBehaviorSanitizer and runs them headless (each fuzz target for a fixed number of inputs),
# and runs the tests of threaded code under ThreadSanitizer. Exits non-zero on any failure.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
export QT_QPA_PLATFORM=offscreen
jobs=${TAVREL_JOBS:-$(nproc)}

"$top/scripts/setup.sh"

t0=$(date +%s)
"$top/scripts/build.sh" "$top/build" -DTAVREL_TESTS=OFF
t1=$(date +%s)
# One instrumented tree serves the tests and the fuzz targets: clang, because only clang builds
# libFuzzer's coverage. The compilers are named on the command line: a tree configured earlier with
# another compiler is configured anew.
"$top/scripts/build.sh" "$top/build-asan" -DCMAKE_BUILD_TYPE=Debug -DTAVREL_SANITIZE=fuzzer -DTAVREL_BENCH=OFF \
  -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++
t2=$(date +%s)
TAVREL_TARGET=tavrel_thread_tests "$top/scripts/build.sh" "$top/build-tsan" -DCMAKE_BUILD_TYPE=Debug \
  -DTAVREL_SANITIZE=thread -DTAVREL_APP=OFF -DTAVREL_BENCH=OFF
t3=$(date +%s)

status=0
export ASAN_OPTIONS=detect_leaks=0:abort_on_error=1
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
(cd "$top/build-asan" && ctest --output-on-failure -j "$jobs" --timeout 600) || status=1
t4=$(date +%s)
export TSAN_OPTIONS="halt_on_error=1 second_deadlock_stack=1 suppressions=$top/tests/tsan.supp"
(cd "$top/build-tsan" && ctest --output-on-failure -j "$jobs" --timeout 600 -L threads) || status=1
t5=$(date +%s)

echo "Build: $((t1 - t0)) s (optimised), $((t2 - t1)) s (AddressSanitizer), $((t3 - t2)) s (ThreadSanitizer)"
echo "Tests: $((t4 - t3)) s (AddressSanitizer, fuzz targets included), $((t5 - t4)) s (ThreadSanitizer)"
echo "Total: $((t5 - t0)) s"
exit $status
