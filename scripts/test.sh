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
# As the program ships, compiled as a few large units per target: the per-source compile of a
# developer's build (scripts/run.sh) adds nothing the test run needs and costs the most time.
"$top/scripts/build.sh" "$top/build" -DTAVREL_TESTS=OFF -DTAVREL_UNITY=ON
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
# Leak suppressions are for libraries that are not ours. A line whose pattern could match one of our
# libraries, plug-ins or programs (by file name) or that names one of our sources or classes would
# hide our own leaks.
ours=$( (find "$top/build-asan/lib" "$top/build-asan/bin" "$top/build-asan/tests" "$top/build-asan/fuzz" \
          -maxdepth 2 -type f \( -name '*.so' -o -perm -u+x \) -printf '%f\n'
        git -C "$top" ls-files '*.cpp' '*.h' | sed 's|.*/||; s|\.[^.]*$||') | sort -u)
while IFS= read -r line; do
  case "$line" in '' | '#'*) continue ;; esac
  pattern=${line#*:}
  while IFS= read -r name; do
    # shellcheck disable=SC2053 # the pattern is a glob, as the sanitizer reads it
    if [[ $name == *$pattern* ]] || { [ ${#name} -ge 4 ] && [[ $pattern == *"$name"* ]]; }; then
      echo "tests/lsan.supp: \"$line\" names our $name" >&2
      status=1
    fi
  done <<<"$ours"
done <"$top/tests/lsan.supp"

export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1
export LSAN_OPTIONS="suppressions=$top/tests/lsan.supp print_suppressions=0"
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
