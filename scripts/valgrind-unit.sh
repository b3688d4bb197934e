#!/usr/bin/env bash
# Runs the unit tests under valgrind memcheck: no invalid read or write, no
# use of uninitialised memory, no leak (definite or possible), in the test
# binary itself (the commands it starts run without valgrind). The tests are
# split into shards that run side by side, as ctest runs them in parallel.
#
#   scripts/valgrind-unit.sh [BUILD_DIR]      (default ./build-valgrind)
#
# Environment: VALGRIND_SHARDS (default: half the cores), GTEST_FILTER,
# VALGRIND_LOGS (keep the logs in this directory).
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$here/build-valgrind}
shards=${VALGRIND_SHARDS:-$(( ($(nproc) + 1) / 2 ))}

command -v valgrind >/dev/null || "$here/scripts/install-deps.sh"
# A build directory that exists keeps its configuration (CI passes the one
# the test suite was built in).
if [ ! -f "$build/CMakeCache.txt" ]; then
  cmake -S "$here" -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DORVADM_JAVA=OFF -DORVADM_BENCH=OFF >/dev/null
fi
cmake --build "$build" -j "$(nproc)" --target orvadm_unit_tests >/dev/null

if [ -n "${VALGRIND_LOGS:-}" ]; then
  logs=$VALGRIND_LOGS
  mkdir -p "$logs"
else
  logs=$(mktemp -d "${TMPDIR:-/tmp}/orvadm-valgrind.XXXXXX")
  trap 'rm -rf "$logs"' EXIT
fi
pids=()
for ((i = 0; i < shards; i++)); do
  GTEST_TOTAL_SHARDS=$shards GTEST_SHARD_INDEX=$i \
    valgrind --tool=memcheck --error-exitcode=1 --leak-check=full --errors-for-leak-kinds=definite,possible \
      --track-origins=yes --num-callers=30 --suppressions="$here/scripts/valgrind-unit.supp" \
      --log-file="$logs/valgrind.$i" \
      "$build/orvadm_unit_tests" --gtest_brief=1 >"$logs/tests.$i" 2>&1 &
  pids+=($!)
done
status=0
for ((i = 0; i < shards; i++)); do
  if ! wait "${pids[$i]}"; then
    status=1
    echo "== shard $i of $shards failed"
    tail -n 30 "$logs/tests.$i"
    # Each error once: its kind and the first frames.
    awk '/^==[0-9]+== [A-Z]/ && !/HEAP SUMMARY|LEAK SUMMARY|ERROR SUMMARY|Memcheck|Copyright|Using|Command|For lists|in use at exit|total heap|All heap|Rerun|To see|suppressed|reachable|indirectly|definitely|possibly/ {
           kind = $0; sub(/^==[0-9]+== /, "", kind); frames = 0; block = kind; next }
         kind != "" && /^==[0-9]+==    (at|by) / && frames < 6 { f = $0; sub(/^==[0-9]+== +/, "", f); block = block "\n    " f; frames++; next }
         kind != "" && /^==[0-9]+== *$/ { if (!(block in done)) { done[block] = 1; print block } kind = "" }' "$logs/valgrind.$i" | head -n 120
  fi
done
summary=$(cat "$logs"/valgrind.* | grep -c 'ERROR SUMMARY: 0 errors' || true)
tests=$(cat "$logs"/tests.* | grep -E '^\[  PASSED  \]' | grep -oE '[0-9]+' | awk '{ n += $1 } END { print n + 0 }')
echo "valgrind-unit: $shards shards, $tests tests passed, $summary of $shards shards with no memcheck error"
exit "$status"
