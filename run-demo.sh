#!/usr/bin/env bash
# The main job on the bundled simulated cluster: builds liborvadm and the
# Java classes if needed, generates sim/demo.json into a fresh temporary
# root with the demo's event map and log, points the library at it, and
# runs the console on it. Arguments are passed to the console (default:
# tree; "events" alone decodes the demo's log; during "watch" a few of its
# messages arrive on the log socket).
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
build=${ORVADM_BUILD_DIR:-$here/build}

"$here/scripts/install-deps.sh"
log=$(mktemp)
root=
sender=
# Every exit removes the temporary files: by itself, under set -e, and on
# SIGINT or SIGTERM (each made an exit, so that this trap runs). Nothing in
# it may fail before rm: a sender that has already ended is no error.
cleanup() {
  if [ -n "$sender" ]; then kill "$sender" 2>/dev/null || true; fi
  rm -rf "$log" ${root:+"$root"}
}
trap cleanup EXIT
trap 'exit 130' INT
trap 'exit 143' TERM
# Build quietly; on failure show what the build said.
{
  if [ ! -f "$build/CMakeCache.txt" ]; then
    cmake -S "$here" -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo
  fi
  cmake --build "$build" -j "$(nproc)" --target orvadm java_classes
} >"$log" 2>&1 || { cat "$log" >&2; echo "run-demo: the build failed" >&2; exit 1; }

root=$(mktemp -d "${TMPDIR:-/tmp}/orvadm-demo.XXXXXX")
python3 "$here/sim/gencluster.py" --root "$root" --shape "$here/sim/demo.json" >&2

# The demo's event map and a log of messages for it (some of them malformed).
install -D -m 0644 "$here/sim/demo/eventmap.dat" "$root/opt/QTRXcluster/orvadm/lib/eventmap.dat"
install -D -m 0644 "$here/sim/demo/messages" "$root/var/adm/messages"
mkdir -p "$root/dev"

export ORVADM_ROOT=$root
export PATH=$root/sim/bin:$PATH
[ $# -gt 0 ] || set -- tree
# "events" alone decodes the demo's log.
[ "$*" != events ] || set -- events "$root/var/adm/messages"
if [ "$1" = watch ]; then
  # While watch runs, a few of the log's messages arrive on the log socket
  # that watch reads, as a logging daemon would send them.
  (
    while [ ! -S "$root/dev/log" ]; do sleep 1; done
    sleep 15
    grep -E 'vlkd.4001|afgd.3001|oracle.21|svcenrol.2003' "$root/var/adm/messages" | cut -d' ' -f6- |
      while IFS= read -r m; do
        logger -u "$root/dev/log" -t orvadm-demo -- "$m" 2>/dev/null || exit 0
        sleep 4
      done
  ) &
  sender=$!
fi
java -cp "$build/java/classes" -Dorvadm.library="$build/liborvadm.so.1" com.quoin.orv.console.Console "$@"
