#!/usr/bin/env bash
# The lab suite: the demo shape and a shape of hostile names walked as the
# server walks them (`tree --all --json`) by the library on node 1 of a lab
# of real hosts (real in.rshd under inetd, the real rsh and rcp, the fixed
# paths themselves), equal to the walk of the same shape in the simulator;
# then node 3 (phys-beta) put in trouble, each fault answered as a node that cannot be
# reached, within the bound, leaving no process behind.
#   run_lab.sh BUILD_DIR SOURCE_DIR [rsh|ssh|ssh-O]
# rsh: BSD rsh and rcp (in.rshd under inetd on every node); ssh: OpenSSH as
# rsh and rcp (sshd on every node), scp in its default mode; ssh-O: the
# same with scp -O. Every fault runs over rsh; the frozen node, the link
# down and the refused daemons over every remote shell.
# Needs root; fails (never skips) when the namespaces cannot be made.
set -euo pipefail
build=$(cd "$1" && pwd) source=$(cd "$2" && pwd) client=${3:-rsh}
daemons=rsh
[ "$client" = rsh ] || daemons=ssh
[ "$(id -u)" = 0 ] || { echo "lab: root is needed to make the lab's namespaces" >&2; exit 1; }
source "$source/tests/lab/lab.sh"

# Every walk of this suite has this limit, in the lab and in the simulator.
export ORVADM_REMOTE_TIMEOUT=2
limit=$ORVADM_REMOTE_TIMEOUT
work=$(mktemp -d /tmp/orvadm-labsuite.XXXXXX)
trap 'lab_down; rm -rf "$work"' EXIT
failures=0

fail() {
  echo "FAIL: $*" >&2
  failures=$((failures + 1))
}

console() {
  java -Xcheck:jni -cp "$build/java/classes" -Dorvadm.library="$build/liborvadm.so.1" \
    com.quoin.orv.console.Console "$@"
}

# The walk of the simulated root: walk_sim ROOT OUT.json
walk_sim() {
  ORVADM_ROOT=$1 PATH=$1/sim/bin:$PATH console tree --all --json --out "$2" > "$2.out" 2>&1 ||
    lab_fail "the simulated walk failed: $(cat "$2.out")"
}

# The walk on node 1 of the lab, with no installation root; its wall time
# in milliseconds in $walk_ms.
walk_lab() {
  local start end
  start=$(date +%s%N)
  lab_on 1 env -u ORVADM_ROOT java -Xcheck:jni -cp "$build/java/classes" \
    -Dorvadm.library="$build/liborvadm.so.1" com.quoin.orv.console.Console tree --all --json --out "$1" \
    > "$1.out" 2>&1 || lab_fail "the lab walk failed: $(cat "$1.out")"
  end=$(date +%s%N)
  walk_ms=$(((end - start) / 1000000))
}

# OpenSSH refuses some of what BSD rsh takes (same_tree.py --over-ssh).
compare=()
[ "$client" = rsh ] || compare=(--over-ssh)

same() {
  local what=$1 sim=$2 simroot=$3 lab=$4
  if python3 "$source/tests/lab/same_tree.py" "${compare[@]}" "$sim" "$simroot" "$lab" > "$work/diff"; then
    echo "ok: $what"
  else
    fail "$what: the lab's tree differs from the simulated one"
    head -n 60 "$work/diff" >&2
  fi
}

# The processes of node 1 (the library's): a walk leaves none of its own.
node1_pids() { ip netns pids "$(lab_ns 1)" | sort -n | tr '\n' ' '; }

gen() { python3 "$source/sim/gencluster.py" --root "$@" > /dev/null; }

# ---- equal answers -----------------------------------------------------------

markers=(pN1 qN1 rN1 sLH tLH uLH vIN wIN xIN)
for shape in hostile demo; do
  file=$source/sim/demo.json
  [ $shape = hostile ] && file=$source/tests/lab/hostile.json
  root=$work/$shape
  gen "$root" --shape "$file"
  walk_sim "$root" "$work/$shape-sim.json"
  lab_up "$root" "$daemons" "$client"
  walk_lab "$work/$shape-lab.json"
  same "$shape shape over $client" "$work/$shape-sim.json" "$root" "$work/$shape-lab.json"
  for m in "${markers[@]}"; do
    # find fails when another program's file goes away under it: only what
    # it finds counts.
    found=$({ find "$work" /tmp -maxdepth 6 -name "$m" 2> /dev/null || true; } | head -n 1)
    [ -z "$found" ] || fail "$shape: a shell ran a hostile name: $found"
  done
  [ $shape = demo ] || lab_down
done  # the lab of the demo shape stays up

# ---- faults on node 3 (phys-beta) ------------------------------------------

# The lab of the demo shape is up. A healthy walk, for the time a fault may
# add: at most twice the limit, and a margin for a loaded machine (3 s and a
# quarter of the healthy walk: CI runs other suites beside this one).
walk_lab "$work/healthy.json"
healthy_ms=$walk_ms
bound_ms=$((healthy_ms + 2 * limit * 1000 + 3000 + healthy_ms / 4))
echo "healthy walk: $healthy_ms ms, a walk with a fault ends within $bound_ms ms"

gen "$work/beta-unreachable" --shape "$source/sim/demo.json" --unreachable phys-beta
walk_sim "$work/beta-unreachable" "$work/beta-unreachable.json"

# fault NAME START STOP: the walk with the fault on equals the simulated walk
# with node 3 unreachable, ends within the bound and leaves no process.
fault() {
  local name=$1 start=$2 stop=$3 before after
  before=$(node1_pids)
  eval "$start"
  walk_lab "$work/$name.json"
  eval "$stop"
  after=$(node1_pids)
  same "fault: $name" "$work/beta-unreachable.json" "$work/beta-unreachable" "$work/$name.json"
  [ "$walk_ms" -le "$bound_ms" ] || fail "fault: $name: the walk took $walk_ms ms, over $bound_ms ms"
  [ "$before" = "$after" ] || fail "fault: $name: processes left on node 1: before $before, after $after"
  echo "fault $name: $walk_ms ms"
}

fault "node frozen (daemons stopped)" "lab_daemons 3 STOP" "lab_daemons 3 CONT"
fault "link down" "lab_link 3 down" "lab_link 3 up"
fault "remote shell daemon not running (refused)" "lab_daemons 3 KILL" "lab_restart_daemons 3; lab_wait_daemons $daemons"
if [ "$client" != rsh ]; then
  # Over OpenSSH the node that never answers, the one the link takes away
  # and the one that refuses are enough: the other faults reach the same
  # runner as over rsh.
  [ "$failures" -eq 0 ] || exit 1
  echo "lab: all passed"
  exit 0
fi

# Half the frames dropped and the rest delayed by 200 ms give or take 100:
# some commands get through, some do not; the walk ends within the bound
# and leaves nothing behind.
before=$(node1_pids)
lab_delay 3 200 100
# The delay is on: a connection from node 1 to node 3's daemon takes a
# frame each way, so at least twice the least delay (100 ms).
connect_ms=$(lab_on 1 python3 -c '
import socket, sys, time
start = time.monotonic()
socket.create_connection((sys.argv[1], 514), timeout=10).close()
print(round((time.monotonic() - start) * 1000))' "$(awk -F'\t' '$1 == 3 { print $2 }' "$LAB_DIR/nodes.tsv")") ||
  lab_fail "node 3 cannot be reached over the delayed link"
[ "$connect_ms" -ge 200 ] || fail "fault: the delayed link answered a connection in $connect_ms ms, under 200 ms"
echo "delayed link: a connection to node 3 in $connect_ms ms"
lab_drop_half 3
walk_lab "$work/drop.json"
lab_delay_none 3
lab_drop_none 3
# Each answer is node 3's or the one for node 3 unreachable, whichever each
# query got.
if python3 "$source/tests/lab/same_tree.py" "${compare[@]}" --or "$work/demo-sim.json" "$work/demo" \
  "$work/beta-unreachable.json" "$work/beta-unreachable" "$work/drop.json" > "$work/diff"; then
  echo "ok: fault: half the frames dropped, the rest delayed"
else
  fail "fault: half the frames dropped, the rest delayed: an answer is neither node 3's nor that of node 3 unreachable"
  head -n 60 "$work/diff" >&2
fi
[ "$walk_ms" -le "$bound_ms" ] || fail "fault: half the frames dropped, the rest delayed: $walk_ms ms, over $bound_ms ms"
[ "$before" = "$(node1_pids)" ] || fail "fault: half the frames dropped, the rest delayed: processes left on node 1"
echo "fault half the frames dropped, the rest delayed: $walk_ms ms"

# The daemons restarted in the middle of the walk: killed a moment after
# the walk starts, up again a second later.
before=$(node1_pids)
( sleep 1; lab_daemons 3 KILL; sleep 1; lab_restart_daemons 3 ) &
restarter=$!
walk_lab "$work/restart.json"
wait "$restarter"
[ "$walk_ms" -le "$bound_ms" ] || fail "fault: daemons restarted mid-walk: $walk_ms ms, over $bound_ms ms"
[ "$before" = "$(node1_pids)" ] || fail "fault: daemons restarted mid-walk: processes left on node 1"
echo "fault daemons restarted mid-walk: $walk_ms ms"
lab_wait_daemons "$daemons"

# A remote command that never ends: membview on node 3 hangs, in the lab and
# in the simulator alike (the same root), and both walks agree.
hang=$work/demo/sim/nodes/phys-beta/membview.hang
echo 3600 > "$hang"
walk_sim "$work/demo" "$work/hang-sim.json"
before=$(node1_pids)
walk_lab "$work/hang.json"
rm -f "$hang"
same "fault: a remote command that never ends" "$work/hang-sim.json" "$work/demo" "$work/hang.json"
[ "$walk_ms" -le "$bound_ms" ] || fail "fault: a remote command that never ends: $walk_ms ms, over $bound_ms ms"
[ "$before" = "$(node1_pids)" ] || fail "fault: a remote command that never ends: processes left on node 1"
echo "fault a remote command that never ends: $walk_ms ms"

if [ "$failures" -ne 0 ]; then
  echo "lab: $failures failures" >&2
  exit 1
fi
echo "lab: all passed"
