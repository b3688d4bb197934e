#!/usr/bin/env bash
# Tree-walk benchmark in the JVM. Builds what it needs, then
#  1. walks the bundled simulated cluster (sim/demo.json) and generated
#     clusters of 2, 4, 8 and 16 nodes (logical hosts, data services and
#     instances growing with them) in one JVM, every native method on every resource,
#     and prints per walk the wall time, the walking thread's CPU time, the
#     processes the library started, the programs run in all (a preloaded
#     counter in every child: shells, pipes and remote sides included) and
#     the growth from each size to the next; then the library's processes of
#     one walk of each cluster by command;
#  2. walks one cluster in a JVM with a 256 MB heap and in one with an 8 GB
#     heap, touched (-XX:+AlwaysPreTouch), and prints the ratios: starting a
#     command with posix_spawn does not copy the heap's page tables, fork
#     does (its cost is measured in the same JVMs as the reference).
#
# With REFERENCE_BUILD_DIR (the build of another version, its library and
# Java classes), step 1 walks every cluster with that library as well, in
# the same run, prints the processes each started side by side, and
# compares the console's tree of every cluster (every query of every type)
# printed by the two libraries: a difference fails the script.
#
# Environment: ORVADM_BUILD_DIR (default ./build), REPEAT (walks per
# cluster, default 3), SIZES (default "2 4 8 16"), HEAP_CLUSTER (the cluster
# of step 2: demo or a size, default demo), BIG_HEAP (default 8g),
# HEAP_ROUNDS (the two JVMs run alternately this many times, default 2),
# SKIP_GROWTH=1 or SKIP_HEAP=1 to leave step 1 or 2 out, SKIP_BY_COMMAND=1
# to leave out the table of step 1 by command.
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
build=${ORVADM_BUILD_DIR:-$here/build}
repeat=${REPEAT:-3}
sizes=${SIZES:-2 4 8 16}
heap_cluster=${HEAP_CLUSTER:-demo}
big_heap=${BIG_HEAP:-8g}
heap_rounds=${HEAP_ROUNDS:-2}

"$here/scripts/install-deps.sh"
if [ ! -f "$build/CMakeCache.txt" ]; then
  cmake -S "$here" -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
fi
cmake --build "$build" -j "$(nproc)" --target orvadm orvadm_testenv java_classes >/dev/null

java_home=${JAVA_HOME:-$(dirname "$(dirname "$(readlink -f "$(command -v javac)")")")}
out=$build/bench-jvm
rm -rf "$out/classes"
mkdir -p "$out/classes"
g++ -std=c++20 -O2 -shared -fPIC -Wall -Wextra -Wno-unused-parameter \
  -I"$java_home/include" -I"$java_home/include/linux" \
  -o "$out/libspawncount.so" "$here/bench/jvm/spawncount.cpp" -ldl
g++ -std=c++20 -O2 -shared -fPIC -Wall -Wextra -o "$out/libexeccount.so" "$here/bench/jvm/execcount.cpp"
find "$here/bench/jvm" -name '*.java' -print0 |
  xargs -0 javac --release 17 -Xlint:all -Werror -encoding UTF-8 -d "$out/classes" \
    -cp "$build/java/classes:$build/java/test-classes"

work=$(mktemp -d "${TMPDIR:-/tmp}/orvadm-treewalk.XXXXXX")
trap 'rm -rf "$work"' EXIT

# A cluster of N nodes: N/2 logical hosts on two nodes each, N/2+1 data
# services, two instances on each logical host (of the services in turn),
# NFS on every other logical host, the parallel database and the volume
# manager.
shape() {
  python3 - "$1" <<'PY'
import json, sys
n = int(sys.argv[1])
names = ["@local"] + ["node%d" % i for i in range(1, n)]
hosts = [{"name": "lh%d" % i, "nodes": [names[(2 * i) % n], names[(2 * i + 1) % n]], "nfs": i % 2 == 1}
         for i in range(max(1, n // 2))]
kinds = ["oracle", "nshttp", "sybase", "dns", "informix", "nsnews", "nsmail", "sap", "ldap", "lotus", "tivoli"]
used = kinds[:min(len(kinds), n // 2 + 1)]
services = [{"name": k} for k in used] + [{"name": "nfs"}]
instances = [{"ds": used[(2 * i + j) % len(used)], "name": "inst%d" % (2 * i + j), "lh": h["name"]}
             for i, h in enumerate(hosts) for j in range(2)]
print(json.dumps({"cluster": "bench%d" % n, "nodes": names, "pdbapps": 9,
                  "logical_hosts": hosts, "data_services": services, "instances": instances}))
PY
}

gen=(python3 "$here/sim/gencluster.py")
"${gen[@]}" --root "$work/demo" --shape "$here/sim/demo.json" >/dev/null
series=()
for n in $sizes; do
  "${gen[@]}" --root "$work/n$n" --shape-json "$(shape "$n")" >/dev/null
  series+=("n$n=$work/n$n")
done

# jvm "JVM OPTIONS" BENCHMARK ARGUMENTS...  (the library of $lib_dir)
lib_dir=$build
jvm() {
  local options=$1
  shift
  # shellcheck disable=SC2086
  LD_PRELOAD="$out/libspawncount.so" ORVADM_EXEC_PRELOAD="$out/libexeccount.so" \
    ORVADM_EXEC_LOG="$work/programs.log" java $options \
    -cp "$out/classes:$build/java/classes:$build/java/test-classes" \
    -Dorvadm.library="$lib_dir/liborvadm.so.1" -Dorvadm.testenv="$build/liborvadm_testenv.so" \
    -Dorvadm.spawncount="$out/libspawncount.so" -Dorvadm.source="$here" \
    com.quoin.orv.bench.TreeWalkBench "$@"
}

if [ "${SKIP_GROWTH:-0}" != 1 ]; then
  echo "== tree walk: bundled cluster and generated clusters, $repeat walks each (medians)"
  jvm -Xmx512m growth --repeat "$repeat" "demo=$work/demo" -- "${series[@]}" | tee "$work/growth.this"
  if [ -n "${REFERENCE_BUILD_DIR:-}" ]; then
    echo
    echo "== the same walks with the reference library ($REFERENCE_BUILD_DIR)"
    lib_dir=$REFERENCE_BUILD_DIR jvm -Xmx512m growth --repeat "$repeat" "demo=$work/demo" -- "${series[@]}" |
      tee "$work/growth.reference"
    echo
    echo "processes started per walk (spawns: by the library; programs: every program run, its shells,"
    echo "pipes and the remote sides included):"
    awk 'FNR == 1 { file++ } file == 1 && $2 ~ /^[0-9]+$/ { ref[$1] = $6; refp[$1] = $7 }
         file == 2 && $2 ~ /^[0-9]+$/ { printf "%-8s spawns reference %6d  this build %6d  ratio %.2f   programs reference %6d  this build %6d  ratio %.2f\n", $1, ref[$1], $6, $6 / ref[$1], refp[$1], $7, $7 / refp[$1] }' \
      "$work/growth.reference" "$work/growth.this"
    echo
    echo "== the console's tree (every query of every type) printed by both libraries"
    differ=0
    for c in "$work/demo" "${series[@]#*=}"; do
      for which in reference this; do
        [ "$which" = reference ] && lib=$REFERENCE_BUILD_DIR || lib=$build
        ORVADM_ROOT=$c PATH=$c/sim/bin:$PATH java -cp "$lib/java/classes" -Dorvadm.library="$lib/liborvadm.so.1" \
          com.quoin.orv.console.Console tree --all >"$work/tree.$which" 2>&1
      done
      if cmp -s "$work/tree.reference" "$work/tree.this"; then
        echo "$(basename "$c"): the same $(wc -l <"$work/tree.this") lines"
      else
        echo "$(basename "$c"): the trees differ:"
        diff "$work/tree.reference" "$work/tree.this" | head -20
        differ=1
      fi
    done
    [ "$differ" = 0 ] || exit 1
  fi
fi

# The library's processes of one walk by command (the spawn counter's log,
# ORVADM_SPAWN_LOG): each cluster walked in a JVM of its own, with this
# build and, when set, with the reference build. The JVM walks its cluster
# once to warm up before the walk it reports, so the log holds two walks
# alike: each count is halved, and their sum must be the spawns reported.
if [ "${SKIP_GROWTH:-0}" != 1 ] && [ "${SKIP_BY_COMMAND:-0}" != 1 ]; then
  echo
  echo "== the library's processes per walk by command (sh -c: through the shell; rsh X: X on another node)"
  tables=()
  for c in "demo=$work/demo" "${series[@]}"; do
    for which in reference this; do
      [ "$which" = reference ] && { [ -n "${REFERENCE_BUILD_DIR:-}" ] || continue; lib_dir=$REFERENCE_BUILD_DIR; }
      [ "$which" = this ] && lib_dir=$build
      : >"$work/spawns.log"
      spawns=$(ORVADM_SPAWN_LOG=$work/spawns.log jvm -Xmx512m growth --repeat 1 "$c" |
        awk -v c="${c%%=*}" '$1 == c && $2 ~ /^[0-9]+$/ { print $6 }')
      tables+=("${c%%=*}/$which" "$spawns" "$work/spawns.$which.${c%%=*}")
      cp "$work/spawns.log" "$work/spawns.$which.${c%%=*}"
    done
  done
  lib_dir=$build
  python3 - "${tables[@]}" <<'PY'
import collections, sys
args = sys.argv[1:]
columns = []
for i in range(0, len(args), 3):
    label, spawns, path = args[i], int(args[i + 1]), args[i + 2]
    # jspawnhelper is the JVM's own start of a Java Process (the walk's
    # setup), not a process of the library.
    counts = collections.Counter(line.rstrip("\n") for line in open(path) if line != "jspawnhelper\n")
    if any(n % 2 for n in counts.values()) or sum(counts.values()) != 2 * spawns:
        sys.exit("%s: the log does not hold two walks of %d spawns: %s" % (label, spawns, dict(counts)))
    columns.append((label, {k: n // 2 for k, n in counts.items()}, spawns))
names = sorted({k for _, c, _ in columns for k in c}, key=lambda k: (-max(c.get(k, 0) for _, c, _ in columns), k))
width = max(len(n) for n in names + ["command"])
print("%-*s" % (width, "command") + "".join("%16s" % label for label, _, _ in columns))
for n in names:
    print("%-*s" % (width, n) + "".join("%16d" % c.get(n, 0) for _, c, _ in columns))
print("%-*s" % (width, "all") + "".join("%16d" % s for _, _, s in columns))
PY
fi

[ "${SKIP_HEAP:-0}" = 1 ] && exit 0
case $heap_cluster in
  demo) heap_root=$work/demo ;;
  *) heap_root=$work/n$heap_cluster ;;
esac
echo
echo "== spawn cost against heap size: $heap_cluster walked in a 256 MB JVM and in a $big_heap JVM, heap touched,"
echo "   alternately, $heap_rounds rounds (means)"
lines=()
for ((round = 0; round < heap_rounds; round++)); do
  lines+=("small $(jvm "-Xms256m -Xmx256m -XX:+AlwaysPreTouch" heap --repeat "$repeat" "c=$heap_root" | grep '^HEAP')")
  lines+=("big $(jvm "-Xms$big_heap -Xmx$big_heap -XX:+AlwaysPreTouch" heap --repeat "$repeat" "c=$heap_root" | grep '^HEAP')")
done
printf '%s\n' "${lines[@]}" | python3 -c '
import sys
runs = {"small": [], "big": []}
for line in sys.stdin:
    f = line.split()
    runs[f[0]].append({k: float(v) for k, v in (x.split("=") for x in f[2:])})
def mean(which, k):
    return sum(r[k] for r in runs[which]) / len(runs[which])
keys = ["heap_mb", "rss_mb", "wall_ms", "cpu_ms", "spawns", "us_per_library_spawn", "us_per_true_spawn", "us_per_fork"]
print("%-22s %12s %12s %8s" % ("", "small heap", "big heap", "big/small"))
for k in keys:
    s, b = mean("small", k), mean("big", k)
    print("%-22s %12.1f %12.1f %8.2f" % (k, s, b, b / s if s else float("nan")))
'
