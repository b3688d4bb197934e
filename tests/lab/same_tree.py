#!/usr/bin/env python3
"""Whether two `tree --json` documents hold the same tree.

    same_tree.py [--over-ssh] [--or SIM2.json SIMROOT2] SIM.json SIMROOT LAB.json

The simulated walk names its files under SIMROOT, the lab's walk under the
fixed paths themselves, so SIMROOT is taken out of the simulated document;
a temporary file's unique part is made the same in both. Prints the
differing lines and exits 1 when the trees differ.

--over-ssh: the lab's remote shell and copy are OpenSSH's, which refuse
what the simulator's fakes take: ssh refuses a host name holding a shell
character (so the database check of a node by such a name cannot reach it),
and scp cannot copy a path that has to be quoted for the other node's shell
(its SFTP mode takes the quotes as part of the name, its -O mode refuses
the file sent as not the one named). Those answers are the ones for a node
that cannot be reached: the simulated tree is given them before comparing.

--or: a walk over a link that loses frames gets some answers from a node
and finds it unreachable for others. Each of the lab's answers must then be
the one of SIM.json or of SIM2.json (see either_diff).
"""

import argparse
import difflib
import json
import re
import sys


PLAIN = re.compile(r"^[A-Za-z0-9_./,:@%+=-]+$")
SSH_HOST = re.compile(r"^[A-Za-z0-9_.-]+$")


def as_over_ssh(res):
    """The answers over OpenSSH (see --over-ssh), for the resource and all below it."""
    name = res.get("name", "")
    if res.get("type") == 15 and not SSH_HOST.match(name.split(".", 1)[0]):
        res["state"] = {"code": 6, "name": "unknown", "text": ""}
    parts = name.split(".")
    if res.get("type") == 3 and len(parts) == 3 and parts[1] == "NFS" and not PLAIN.match(parts[0]):
        res["state"] = {"code": 6, "name": "unknown", "text": "Unknown"}
    for child in res.get("children", []):
        if isinstance(child, dict):
            as_over_ssh(child)


def tree_lines(path, root, over_ssh=False):
    with open(path, encoding="utf-8", errors="surrogateescape") as f:
        doc = json.load(f)
    if over_ssh:
        as_over_ssh(doc["tree"])
    text = json.dumps(doc["tree"], indent=1, sort_keys=True, ensure_ascii=True)
    if root:
        text = text.replace(json.dumps(root)[1:-1], "")
    text = re.sub(r"remote_stat[A-Za-z0-9]{6}", "remote_statXXXXXX", text)
    return text.splitlines()


def tree_doc(path, root, over_ssh=False):
    """The tree as tree_lines makes it, as JSON again."""
    return json.loads("\n".join(tree_lines(path, root, over_ssh)))


def either_diff(lab, one, other, where, out):
    """Whether each answer in the lab's tree is the one of ONE or of OTHER.

    A resource's answers (its state, its properties, its relations) are
    taken whole from either tree; its children are gone into one by one
    when both trees have as many, so that each resource may have got either
    answer. Appends the path and the three values of each answer that is
    neither to OUT."""
    if lab == one or lab == other:
        return
    if isinstance(lab, list) and isinstance(one, list) and isinstance(other, list) \
            and len(lab) == len(one) == len(other):
        for i, (x, y, z) in enumerate(zip(lab, one, other)):
            either_diff(x, y, z, "%s[%d]" % (where, i), out)
        return
    if all(isinstance(t, dict) and "type" in t for t in (lab, one, other)) \
            and lab.keys() == one.keys() == other.keys():
        name = "%s/%s" % (where, lab.get("name", "?"))
        for key in lab:
            if key == "children":
                either_diff(lab[key], one[key], other[key], name, out)
            elif lab[key] != one[key] and lab[key] != other[key]:
                out.append("%s %s: lab %s, one tree %s, the other %s"
                           % (name, key, json.dumps(lab[key]), json.dumps(one[key]), json.dumps(other[key])))
        return
    out.append("%s: lab %s, one tree %s, the other %s"
               % (where, json.dumps(lab)[:400], json.dumps(one)[:400], json.dumps(other)[:400]))


def main():
    p = argparse.ArgumentParser()
    p.add_argument("--over-ssh", action="store_true")
    p.add_argument("--or", dest="alt", nargs=2, metavar=("SIM2.json", "SIMROOT2"),
                   help="each answer may instead be the one of this simulated walk")
    p.add_argument("sim")
    p.add_argument("simroot")
    p.add_argument("lab")
    a = p.parse_args()
    if a.alt:
        out = []
        either_diff(tree_doc(a.lab, ""), tree_doc(a.sim, a.simroot, a.over_ssh),
                    tree_doc(a.alt[0], a.alt[1], a.over_ssh), "", out)
        sys.stdout.writelines(line + "\n" for line in out)
        return 1 if out else 0
    sim = tree_lines(a.sim, a.simroot, a.over_ssh)
    lab = tree_lines(a.lab, "")
    if sim == lab:
        return 0
    sys.stdout.writelines(line + "\n" for line in difflib.unified_diff(sim, lab, "simulated", "lab", lineterm=""))
    return 1


if __name__ == "__main__":
    sys.exit(main())
