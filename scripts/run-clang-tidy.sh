#!/usr/bin/env bash
# Runs clang-tidy with the checks of .clang-tidy over the library's own code
# (src/ and helper/), from the compile commands of a clang build directory
# (configured here when it has none); fails on any finding.
# Usage: scripts/run-clang-tidy.sh [BUILD_DIR]   (default build-clang;
# ORVADM_TIDY_JOBS sets the parallel runs, nproc unless told)
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$here/build-clang}
jobs=${ORVADM_TIDY_JOBS:-$(nproc)}

if [ ! -f "$build/compile_commands.json" ]; then
  cmake -S "$here" -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_C_COMPILER=clang \
    -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_EXPORT_COMPILE_COMMANDS=ON -DORVADM_JAVA=OFF >/dev/null
fi

# run-clang-tidy prints each command line it runs; only the findings are kept.
log=$(mktemp)
trap 'rm -f "$log"' EXIT
status=0
run-clang-tidy -quiet -p "$build" -j "$jobs" "^$here/(src|helper)/" >"$log" 2>&1 || status=$?
sed -r "s/\x1b\[[0-9;]*m//g" "$log" | grep -v -e '^[^ ]*clang-tidy[^ ]* ' -e '^[0-9]* warnings\? generated\.$' || true
if [ "$status" -ne 0 ]; then
  echo "run-clang-tidy: findings in src/ or helper/ (see above)" >&2
  exit 1
fi
echo "run-clang-tidy: no findings"
