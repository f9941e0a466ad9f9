#!/usr/bin/env bash
# Measures the figure the CI is held to: `.ci/run` on a fresh clone with an empty compiler
# cache on two cores. Usage: scripts/ci-time.sh [COMMIT]  (default: HEAD; any commit of this
# repository, e.g. `git stash create` for the uncommitted changes to tracked files)
# Prints the machine's load before and after beside the wall time: on a shared machine the
# figure is an upper bound. The processor time it used (user + system) depends much less on what
# else runs; on two idle cores the wall time is about half of it. TAVREL_CI_CORES picks the two
# cores (default 0,1), so that two runs can be compared side by side on a busy machine.
set -uo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
commit=$(git -C "$top" rev-parse "${1:-HEAD}") || exit 1

work=$(mktemp -d "${TMPDIR:-/tmp}/tavrel-ci-time.XXXXXX")
trap 'rm -rf "$work"' EXIT
git clone -q --no-checkout "$top" "$work/src" && git -C "$work/src" fetch -q "$top" "$commit" &&
  git -C "$work/src" checkout -q "$commit" || exit 1

log="${TMPDIR:-/tmp}/tavrel-ci-time-${commit:0:10}-$(date +%H%M%S).log"
echo "commit $commit, log $log"
echo "load before: $(uptime)"
t0=$(date +%s)
# The CI runs with its own defaults: no job limit from a developer's shell.
(cd "$work/src" && env -u TAVREL_JOBS CI=true CCACHE_DISABLE=1 /usr/bin/time -o "$log.time" \
  -f "processor time: %U s user, %S s system" taskset -c "${TAVREL_CI_CORES:-0,1}" bash .ci/run </dev/null) >"$log" 2>&1
status=$?
t1=$(date +%s)
# Each tree's build log (start and end of every step) stays beside the run's log.
for tree in "$work"/src/build*/; do
  [ -f "$tree/.ninja_log" ] && cp "$tree/.ninja_log" "$log.$(basename "$tree").ninja_log"
done
echo "load after:  $(uptime)"
grep -E '^(Build|Tests|Fuzz|Total)' "$log" || true
cat "$log.time"
echo "two-core cold .ci/run: $((t1 - t0)) s, exit $status"
exit $status
