#!/usr/bin/env bash
# What a run of the simulated cluster's fake commands costs, against the
# cheapest process start there is, in the same run: a generated root (the
# demo's shape), then, alternately ROUNDS times, RUNS starts each of
#   reference   /bin/cat of the status command's kept output (one process)
#   status      the fake membview (its shell wrapper, then the program:
#               logs the run, prints the kept output)
#   remote      the fake rsh to another node running the fake membview
#               there (wrapper, program, the node's shell, wrapper, program)
# each started as the library starts it (/bin/sh -c LINE), and prints the
# median time per start and each one's ratio to the reference. A run of
# the fakes should cost a few process starts, not an interpreter's start.
#
# Environment: RUNS (starts per round, default 200), ROUNDS (default 5).
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
runs=${RUNS:-200}
rounds=${ROUNDS:-5}

work=$(mktemp -d "${TMPDIR:-/tmp}/orvadm-fakes-bench.XXXXXX")
trap 'rm -rf "$work"' EXIT
root=$work/root
python3 "$here/sim/gencluster.py" --root "$root" --shape "$here/sim/demo.json" >/dev/null

python3 - "$root" "$runs" "$rounds" <<'PY'
import os, shlex, statistics, subprocess, sys, time
root, runs, rounds = sys.argv[1], int(sys.argv[2]), int(sys.argv[3])
local = open(os.path.join(root, "sim", "local_node")).read().strip()
shape = __import__("json").load(open(os.path.join(root, "sim", "shape.json")))
other = next(n["name"] for n in shape["nodes"] if n["name"] != local and n.get("reachable", True)
             and n.get("framework", "up") == "up")
membview = shlex.quote(root + "/opt/QTRXcluster/bin/membview")
kept = shlex.quote(os.path.join(root, "sim", "nodes", local, "membview.out"))
lines = {
    "reference": "/bin/cat " + kept,
    "status": membview,
    "remote": "rsh %s %s" % (shlex.quote(other), membview),
}
env = dict(os.environ, PATH=os.path.join(root, "sim", "bin") + ":" + os.environ["PATH"])
env.pop("NODE", None)
per_start = {k: [] for k in lines}
for _ in range(rounds):
    for name, line in lines.items():
        start = time.perf_counter()
        for _ in range(runs):
            subprocess.run(["/bin/sh", "-c", line], env=env, stdout=subprocess.DEVNULL, check=True)
        per_start[name].append((time.perf_counter() - start) / runs)
ref = statistics.median(per_start["reference"])
print("%d starts x %d rounds, medians; the demo root, remote node %s" % (runs, rounds, other))
print("%-10s %10s %10s" % ("", "ms/start", "ratio"))
for name in lines:
    m = statistics.median(per_start[name])
    print("%-10s %10.3f %10.2f" % (name, m * 1e3, m / ref))
PY
