#!/usr/bin/env bash
# Runs one group of JVM suites under -Xcheck:jni and fails when the JVM
# printed any JNI warning. Usage: run_junit.sh real|bridge|bound|journal|journal-journalctl BUILD_DIR SOURCE_DIR
# (journal: the suites of the system journal, run inside the namespace of
# tests/journal/run_in_namespace.sh, with the library's own journal reader;
# journal-journalctl: the same, reading through journalctl)
set -u
mode=$1 build=$2 source=$3
classes=$build/java/classes
tests=$build/java/test-classes
junit=/usr/share/java/junit-platform-console-standalone.jar

case $mode in
  real)
    library=$build/liborvadm.so.1
    select=(--select-package com.quoin.orv.test --exclude-package com.quoin.orv.test.bridge
            --exclude-package com.quoin.orv.test.journal --exclude-classname '.*RemoteBoundTest') ;;
  bound)
    # The bound on remote commands: a JVM whose environment sets a short limit.
    export ORVADM_REMOTE_TIMEOUT=2
    library=$build/liborvadm.so.1
    select=(--select-class com.quoin.orv.test.RemoteBoundTest) ;;
  journal)
    library=$build/liborvadm.so.1
    reader=orvadm-journal-reader
    select=(--select-package com.quoin.orv.test.journal) ;;
  journal-journalctl)
    # The same suites on a copy of the library without its own journal
    # reader beside it: the library reads through journalctl.
    copy=$(mktemp -d)
    cp "$build/liborvadm.so.1" "$copy/"
    library=$copy/liborvadm.so.1
    reader=journalctl
    select=(--select-package com.quoin.orv.test.journal) ;;
  bridge)
    library=$build/liborvadm_testbridge.so
    select=(--select-package com.quoin.orv.test.bridge) ;;
  *) echo "usage: $0 real|bridge|bound|journal|journal-journalctl BUILD_DIR SOURCE_DIR" >&2; exit 2 ;;
esac

log=$(mktemp)
trap 'rm -f "$log"; [ -n "${copy:-}" ] && rm -rf "$copy"' EXIT
# Signals at their default dispositions: a shell that starts this in the
# background ignores SIGINT, and a console the suites stop with SIGINT would
# then never see it.
env --default-signal java -Xcheck:jni \
  -Dorvadm.library="$library" \
  -Dorvadm.testenv="$build/liborvadm_testenv.so" \
  -Dorvadm.testbridge="$build/liborvadm_testbridge.so" \
  -Dorvadm.source="$source" -Dorvadm.build="$build" -Dorvadm.journal.reader="${reader:-}" \
  -jar "$junit" --disable-banner --disable-ansi-colors --details=tree --fail-if-no-tests \
  --class-path "$tests:$classes" "${select[@]}" 2>&1 | tee "$log"
status=${PIPESTATUS[0]}

if grep -E -n 'WARNING in native method|WARNING: JNI|FATAL ERROR in native method|Exception in thread' "$log"; then
  echo "run_junit: the JVM printed JNI warnings (above)" >&2
  exit 1
fi
exit "$status"
