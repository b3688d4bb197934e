#!/usr/bin/env bash
# Events per second through SyslogManager.decodeSyslog in the JVM against
# the bare C++ decoder, on the same event map and the same messages. Builds
# what it needs, then
#  1. writes the fixture of bench_decode_mix (an event map of 120 entries
#     and 2000 log messages, about nine in ten of which decode; no message
#     id of an SCI port rule, so no message starts a process) and a
#     simulated cluster root with that map at the event map's fixed path;
#  2. runs DecodeBench once with -Xcheck:jni over every message: it must
#     print no JNI warning;
#  3. runs, alternately ROUNDS times, the bare decoder (bench_decode_mix,
#     Google Benchmark, median of its repetitions) and DecodeBench without
#     -Xcheck:jni (JIT warmed up first, median of its rounds);
#  4. checks that every run decoded the same events (count and hash of the
#     decoded fields) and prints events per second of both, the ratio and
#     the JNI overhead per event (medians over the rounds).
# The library's messages about the messages that do not decode go to
# standard output of the runs and are discarded (they are part of the
# measured work on both sides).
#
# With REFERENCE_BUILD_DIRS (builds of other versions, each with its
# liborvadm.so.1 and bench/bench_decode_mix already built, separated by
# spaces), each round also runs the bare decoder and decodeSyslog of every
# reference, in turn with this build's, on the same fixture (each must
# decode the same events), and the summary gives each version's figures and
# their ratios to this build's.
#
# Environment: ORVADM_BUILD_DIR (default ./build), ROUNDS (default 2),
# BARE_REPS (repetitions per bare run, default 5), WARMUP (seconds of JIT
# warm-up, default 3), JVM_ROUNDS (default 5), JVM_ROUND (seconds per JVM
# round, default 1).
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
build=${ORVADM_BUILD_DIR:-$here/build}
rounds=${ROUNDS:-2}
bare_reps=${BARE_REPS:-5}
warmup=${WARMUP:-3}
jvm_rounds=${JVM_ROUNDS:-5}
jvm_round=${JVM_ROUND:-1}

"$here/scripts/install-deps.sh"
if [ ! -f "$build/CMakeCache.txt" ]; then
  cmake -S "$here" -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
fi
cmake --build "$build" -j "$(nproc)" --target orvadm java_classes bench_decode_mix >/dev/null
build=$(cd "$build" && pwd)  # System.load needs an absolute path

out=$build/bench-jvm-decode
rm -rf "$out/classes"
mkdir -p "$out/classes"
find "$here/bench/jvm" -name '*.java' -print0 |
  xargs -0 javac --release 17 -Xlint:all -Werror -encoding UTF-8 -d "$out/classes" \
    -cp "$build/java/classes:$build/java/test-classes"

work=$(mktemp -d "${TMPDIR:-/tmp}/orvadm-decode.XXXXXX")
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/fixture"
"$build/bench/bench_decode_mix" --write "$work/fixture"
python3 "$here/sim/gencluster.py" --root "$work/root" --shape "$here/sim/demo.json" >/dev/null
map_dir=$work/root/opt/QTRXcluster/orvadm/lib
mkdir -p "$map_dir"
cp "$work/fixture/eventmap.dat" "$map_dir/eventmap.dat"

export ORVADM_ROOT=$work/root
export PATH=$work/root/sim/bin:$PATH

references=()
for ref in ${REFERENCE_BUILD_DIRS:-}; do
  ref=$(cd "$ref" && pwd)
  [ -x "$ref/bench/bench_decode_mix" ] && [ -f "$ref/liborvadm.so.1" ] ||
    { echo "run_decode_jvm: $ref has no bench/bench_decode_mix or liborvadm.so.1" >&2; exit 1; }
  references+=("$ref")
done

# jvm "JVM OPTIONS" DecodeBench ARGUMENTS... (the library of $lib_dir, default this build)
jvm() {
  local options=$1
  shift
  # shellcheck disable=SC2086
  java $options -Xmx256m -cp "$out/classes:$build/java/classes" \
    -Dorvadm.library="${lib_dir:-$build}/liborvadm.so.1" \
    com.quoin.orv.bench.DecodeBench --messages "$work/fixture/messages.txt" "$@"
}

fail() {
  echo "run_decode_jvm: $*" >&2
  exit 1
}

echo "== -Xcheck:jni: every message once through decodeSyslog"
jvm -Xcheck:jni --warmup 0 --rounds 1 --round 0.2 >"$work/check.txt" 2>&1 || {
  cat "$work/check.txt" >&2
  fail "the -Xcheck:jni run failed"
}
if grep -E 'WARNING|FATAL|Exception|JNI' "$work/check.txt" >&2; then
  fail "the -Xcheck:jni run printed the lines above"
fi
grep '^FIXTURE' "$work/check.txt"
echo "no JNI warning"
fixture=$(grep '^FIXTURE' "$work/check.txt")

results=()
for ((round = 1; round <= rounds; round++)); do
  for which in "$build" "${references[@]}"; do
    [ "$which" = "$build" ] && name=this || name=$which
    echo
    echo "== round $round of $rounds, $name: bare decoder ($bare_reps repetitions, median)"
    "$which/bench/bench_decode_mix" --fixture "$work/fixture" --benchmark_repetitions="$bare_reps" \
      --benchmark_min_time=0.5 --benchmark_report_aggregates_only=true --benchmark_color=false \
      >/dev/null 2>"$work/bare.txt" || { cat "$work/bare.txt" >&2; fail "the bare run failed"; }
    grep -E '^(FIXTURE|BM_|BARE)' "$work/bare.txt"
    [ "$(grep '^FIXTURE' "$work/bare.txt")" = "$fixture" ] || fail "the bare decoder decoded other events than decodeSyslog"
    results+=("$name $(grep '^BARE' "$work/bare.txt")")
  done
  for which in "$build" "${references[@]}"; do
    [ "$which" = "$build" ] && name=this || name=$which
    echo "== round $round of $rounds, $name: decodeSyslog in the JVM (${warmup} s warm-up, $jvm_rounds rounds of ${jvm_round} s, median)"
    lib_dir=$which jvm "" --warmup "$warmup" --rounds "$jvm_rounds" --round "$jvm_round" >/dev/null 2>"$work/jvm.txt" ||
      { cat "$work/jvm.txt" >&2; fail "the JVM run failed"; }
    cat "$work/jvm.txt"
    [ "$(grep '^FIXTURE' "$work/jvm.txt")" = "$fixture" ] || fail "a JVM run decoded other events than the first"
    results+=("$name $(grep '^JVM' "$work/jvm.txt")")
  done
done

echo
echo "== decodeSyslog in the JVM against the bare decoder, $rounds rounds (medians)"
printf '%s\n' "${results[@]}" | python3 -c '
import sys
runs = {}
for line in sys.stdin:
    f = line.split()
    runs.setdefault(f[0], {"BARE": [], "JVM": []})[f[1]].append(
        dict((k, float(v)) for k, v in (x.split("=") for x in f[2:])))
def mean(name, which):  # the median of the rounds: one disturbed round does not move it
    r = sorted(x["ns_per_event"] for x in runs[name][which])
    return r[len(r) // 2] if len(r) % 2 else (r[len(r) // 2 - 1] + r[len(r) // 2]) / 2
for name in runs:
    bare, jvm = mean(name, "BARE"), mean(name, "JVM")
    if name != "this":
        print()
        print("reference " + name)
    print("%-34s %12.0f" % ("events/s, bare decoder", 1e9 / bare))
    print("%-34s %12.0f" % ("events/s, decodeSyslog in the JVM", 1e9 / jvm))
    print("%-34s %12.2f" % ("JVM / bare (events/s)", bare / jvm))
    print("%-34s %12.1f" % ("ns per event, bare", bare))
    print("%-34s %12.1f" % ("ns per event, JVM", jvm))
    print("%-34s %12.1f" % ("JNI overhead per event (ns)", jvm - bare))
    if name != "this":
        print("%-34s %12.2f" % ("bare: this / reference (time)", mean("this", "BARE") / bare))
        print("%-34s %12.2f" % ("JVM: this / reference (time)", mean("this", "JVM") / jvm))
'
