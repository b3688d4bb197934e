#!/usr/bin/env bash
# Builds and runs the regex benchmark, then prints its RATIO lines: the time
# of the event map's matcher divided by that of RE2, PCRE2 (JIT) and POSIX
# regexec, measured in the same process (below 1: ours is faster); and its
# GROWTH lines: ns/byte at 64 KiB over ns/byte at 1 KiB, for every engine.
#
#   bench/run_regex_bench.sh [BUILD_DIR]     (default ./build-bench)
#
# BENCH_LOG=FILE keeps the full Google Benchmark output.
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$here/build-bench}
if [ ! -f "$build/CMakeCache.txt" ]; then
  cmake -S "$here" -B "$build" -DCMAKE_BUILD_TYPE=Release -DORVADM_JAVA=OFF >/dev/null
fi
cmake --build "$build" -j "$(nproc)" --target bench_regex >/dev/null
log=${BENCH_LOG:-$(mktemp "${TMPDIR:-/tmp}/bench_regex.XXXXXX")}
"$build/bench/bench_regex" --benchmark_color=false >"$log" 2>&1 || { cat "$log"; exit 1; }
grep -E '^(event map|RATIO|GROWTH)' "$log"
[ -n "${BENCH_LOG:-}" ] || rm -f "$log"
