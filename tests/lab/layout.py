#!/usr/bin/env python3
"""Lays a simulated cluster root out as the file trees of the lab's nodes.

    layout.py ROOT LABDIR SUBNET

ROOT is a root written by sim/gencluster.py. For the node at position i of
its shape (1 is the first), LABDIR/nodes/<i>/ gets:
    fs/etc, fs/opt, fs/var/opt   the node's files at the library's fixed
                                 paths: the root's own, with the node's
                                 overlay copies (ROOT/sim/nodes/<node>/root)
                                 over them, and its /etc/hosts
    fs/root                      root's .rhosts (the first node may run
                                 commands here) and .ssh
    name, address, local_node    the node's name, its address, and what the
                                 fake status commands read to know which
                                 node they answer for
and LABDIR/nodes.tsv one line per node: position, address, name, HA host.
The first node of the shape is the one the library runs on.
"""

import json
import os
import shutil
import sys

FIXED_TREES = ["etc", "opt", os.path.join("var", "opt")]


def copy_tree(src, dst):
    if os.path.isdir(src):
        shutil.copytree(src, dst, symlinks=True, dirs_exist_ok=True)


def main():
    root, labdir, subnet = sys.argv[1], sys.argv[2], sys.argv[3]
    # The simulator's helpers in the source tree (the root's sim/lib holds
    # the compiled fake command, no module).
    sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "sim"))
    import fakecmd  # the one place that names a node's overlay directory

    with open(os.path.join(root, "sim", "shape.json"), encoding="utf-8") as f:
        shape = json.load(f)
    nodes = shape["nodes"]
    local = shape["local"]
    # The node the library runs on comes first; the others keep their order.
    order = [n for n in nodes if n["name"] == local] + [n for n in nodes if n["name"] != local]

    hosts = ["127.0.0.1 localhost", "::1 localhost"]
    table = []
    for i, node in enumerate(order, start=1):
        address = "%s.%d" % (subnet, i)
        names = [node["hahost"]] if node["hahost"] else []
        names.append(node["name"])
        # Every name that /etc/hosts can hold (glibc resolves quotes, "$(",
        # backquotes and ";" from there), so that hostile names reach their
        # node as they do in the simulator.
        names = [n for n in names if n and not any(c.isspace() or c == "#" for c in n)]
        if names:
            hosts.append("%s %s" % (address, " ".join(dict.fromkeys(names))))
        table.append((i, address, node))

    client_names = hosts[2].split()[1:] if len(hosts) > 2 else []
    for i, address, node in table:
        d = os.path.join(labdir, "nodes", str(i))
        fs = os.path.join(d, "fs")
        for tree in FIXED_TREES:
            os.makedirs(os.path.join(fs, tree), exist_ok=True)
            copy_tree(os.path.join(root, tree), os.path.join(fs, tree))
            if node["name"] != local:
                copy_tree(os.path.join(fakecmd.node_root(root, node["name"]), tree), os.path.join(fs, tree))
        with open(os.path.join(fs, "etc", "hosts"), "w", encoding="utf-8") as f:
            f.write("\n".join(hosts) + "\n")
        home = os.path.join(fs, "root")
        os.makedirs(os.path.join(home, ".ssh"), mode=0o700, exist_ok=True)
        with open(os.path.join(home, ".rhosts"), "w", encoding="utf-8") as f:
            f.write("".join("%s root\n" % n for n in client_names))
        os.chmod(os.path.join(home, ".rhosts"), 0o600)
        for key, value in (("name", node["name"]), ("address", address), ("local_node", node["name"])):
            with open(os.path.join(d, key), "w", encoding="utf-8", errors="surrogateescape") as f:
                f.write(value + "\n")
    with open(os.path.join(labdir, "nodes.tsv"), "w", encoding="utf-8", errors="surrogateescape") as f:
        for i, address, node in table:
            f.write("%d\t%s\t%s\t%s\n" % (i, address, node["name"], node["hahost"] or ""))


if __name__ == "__main__":
    main()
