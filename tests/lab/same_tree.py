#!/usr/bin/env python3
"""Whether two `tree --json` documents hold the same tree.

    same_tree.py SIM.json SIMROOT LAB.json

The simulated walk names its files under SIMROOT, the lab's walk under the
fixed paths themselves, so SIMROOT is taken out of the simulated document;
a temporary file's unique part is made the same in both. Prints the
differing lines and exits 1 when the trees differ.
"""

import difflib
import json
import re
import sys


def tree_lines(path, root):
    with open(path, encoding="utf-8", errors="surrogateescape") as f:
        doc = json.load(f)
    text = json.dumps(doc["tree"], indent=1, sort_keys=True, ensure_ascii=True)
    if root:
        text = text.replace(json.dumps(root)[1:-1], "")
    text = re.sub(r"remote_stat[A-Za-z0-9]{6}", "remote_statXXXXXX", text)
    return text.splitlines()


def main():
    sim = tree_lines(sys.argv[1], sys.argv[2])
    lab = tree_lines(sys.argv[3], "")
    if sim == lab:
        return 0
    sys.stdout.writelines(line + "\n" for line in difflib.unified_diff(sim, lab, "simulated", "lab", lineterm=""))
    return 1


if __name__ == "__main__":
    sys.exit(main())
