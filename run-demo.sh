#!/usr/bin/env bash
# The main job on the bundled simulated cluster: builds liborvadm and the
# Java classes if needed, generates sim/demo.json into a fresh temporary
# root, points the library at it, and runs the console's tree on it.
# Arguments are passed to the console (default: tree).
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
build=${ORVADM_BUILD_DIR:-$here/build}

"$here/scripts/install-deps.sh"
log=$(mktemp)
trap 'rm -f "$log"' EXIT
# Build quietly; on failure show what the build said.
{
  if [ ! -f "$build/CMakeCache.txt" ]; then
    cmake -S "$here" -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo
  fi
  cmake --build "$build" -j "$(nproc)" --target orvadm java_classes
} >"$log" 2>&1 || { cat "$log" >&2; echo "run-demo: the build failed" >&2; exit 1; }

root=$(mktemp -d "${TMPDIR:-/tmp}/orvadm-demo.XXXXXX")
trap 'rm -rf "$root" "$log"' EXIT
python3 "$here/sim/gencluster.py" --root "$root" --shape "$here/sim/demo.json" >&2

export ORVADM_ROOT=$root
export PATH=$root/sim/bin:$PATH
[ $# -gt 0 ] || set -- tree
java -cp "$build/java/classes" -Dorvadm.library="$build/liborvadm.so.1" com.quoin.orv.console.Console "$@"
