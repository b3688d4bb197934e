#!/usr/bin/env bash
# Messages per second delivered by readSyslog in the JVM from the system
# journal, and CPU per message, against journalctl -f -o cat, journalctl -f
# -o export and a bare sd-journal loop over the same bursts in the same run,
# and the idle CPU of a reader blocked in readSyslog against an idle
# journalctl -f (JournalBench). Runs a real systemd-journald in the private
# mount namespace of tests/journal/run_in_namespace.sh.
#
# Environment: ORVADM_BUILD_DIR (default ./build), MESSAGES (per burst,
# default 50000), ROUNDS (default 3), IDLE (seconds, default 10).
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
build=${ORVADM_BUILD_DIR:-$here/build}

"$here/scripts/install-deps.sh"
if [ ! -f "$build/CMakeCache.txt" ]; then
  cmake -S "$here" -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
fi
cmake --build "$build" -j "$(nproc)" --target orvadm java_classes >/dev/null
build=$(cd "$build" && pwd)
out=$build/bench-jvm-journal
rm -rf "$out/classes"
mkdir -p "$out/classes"
find "$here/bench/jvm" -name '*.java' -print0 |
  xargs -0 javac --release 17 -Xlint:all -Werror -encoding UTF-8 -d "$out/classes" \
    -cp "$build/java/classes:$build/java/test-classes"

cc -std=c11 -O2 -Wall -Wextra -o "$out/journal_bare_reader" "$here/bench/journal_bare_reader.c" -lsystemd

export ORVADM_BENCH_CP="$out/classes:$build/java/classes" ORVADM_BENCH_LIB="$build/liborvadm.so.1"
export ORVADM_BENCH_BARE="$out/journal_bare_reader"
export ORVADM_BENCH_ARGS="--messages ${MESSAGES:-50000} --rounds ${ROUNDS:-3} --idle ${IDLE:-10}"
"$here/tests/journal/run_in_namespace.sh" bash -c '
  set -euo pipefail
  /lib/systemd/systemd-journald >/dev/null 2>&1 &
  journald=$!
  trap "kill $journald; wait $journald || true" EXIT
  until [ -S /run/systemd/journal/socket ] && [ -S /run/systemd/journal/dev-log ]; do sleep 0.05; done
  # shellcheck disable=SC2086
  java -Xmx256m -cp "$ORVADM_BENCH_CP" -Dorvadm.library="$ORVADM_BENCH_LIB" -Dorvadm.bench.bare="$ORVADM_BENCH_BARE" \
    com.quoin.orv.bench.JournalBench $ORVADM_BENCH_ARGS | grep -v "^ORV:: SyslogReaderImpl: reading"
'
