#!/usr/bin/env bash
# The walk's wall time and processes on a real network: `tree --all --json`
# on node 1 of a lab (tests/lab/lab.sh) of 4, 8, 16 and 32 nodes, over BSD
# rsh and rcp, over OpenSSH as rsh and rcp, and over OpenSSH with connection
# sharing (ControlMaster auto, ControlPersist 60 in root's ssh configuration
# on node 1), beside the walk of the same shape in the simulator, in one run.
# pids: the pids the walk used in a PID namespace of its own: every process
# it started (the console's JVM, the commands, the remote shells) and the
# JVM's threads, which are the same in every row.
#   bench/run_lab_walk.sh [BUILD_DIR]     SIZES="4 8 16 32" changes the sizes
# Needs root.
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
build=$(cd "${1:-$here/build}" && pwd)
sizes=${SIZES:-4 8 16 32}
source "$here/tests/lab/lab.sh"
work=$(mktemp -d /tmp/orvadm-labbench.XXXXXX)
trap 'lab_down; rm -rf "$work"' EXIT

# The walk, in a PID namespace of its own: prints "MILLISECONDS PROCESSES".
# The last shell's pid is one more than the processes started before it.
walk='start=$(date +%s%N)
java -cp "$1/java/classes" -Dorvadm.library="$1/liborvadm.so.1" com.quoin.orv.console.Console \
  tree --all --json --out "$2" > "$2.out" 2>&1 || exit 1
end=$(date +%s%N)
last=$(sh -c "echo \$\$")
echo $(((end - start) / 1000000)) $((last - 2))'

walk_sim() {
  ORVADM_ROOT=$1 PATH=$1/sim/bin:$PATH unshare -p -f -m --mount-proc sh -c "$walk" sh "$build" "$2"
}

walk_lab() {
  lab_on 1 env -u ORVADM_ROOT unshare -p -f -m --mount-proc sh -c "$walk" sh "$build" "$1"
}

printf '%-6s %-10s %9s %10s %12s %14s\n' nodes shell wall_ms pids wall/sim pids/sim
for n in $sizes; do
  root=$work/n$n
  python3 "$here/sim/gencluster.py" --root "$root" --nodes "$n" > /dev/null
  read -r sim_ms sim_procs < <(walk_sim "$root" "$work/sim.json")
  printf '%-6s %-10s %9d %10d %12s %14s\n' "$n" simulated "$sim_ms" "$sim_procs" 1.00 1.00
  for client in rsh ssh ssh-mux; do
    daemons=rsh
    [ "$client" = rsh ] || daemons=ssh
    lab_up "$root" "$daemons" "$client"
    read -r ms procs < <(walk_lab "$work/lab.json")
    python3 "$here/tests/lab/same_tree.py" --over-ssh "$work/sim.json" "$root" "$work/lab.json" > /dev/null ||
      echo "note: the $client walk of $n nodes differs from the simulated one" >&2
    lab_down
    printf '%-6s %-10s %9d %10d %12.2f %14.2f\n' "$n" "$client" "$ms" "$procs" \
      "$(echo "$ms / $sim_ms" | bc -l)" "$(echo "$procs / $sim_procs" | bc -l)"
  done
done
