#!/usr/bin/env python3
"""The naming rules that the generator shares with the fake commands.

The fake commands themselves are one compiled program, sim/fakecmd.c (see
its header): a run starts no interpreter. It finds what a command prints on
a node under ROOT/sim/nodes/<node>/<key>.*, by the rules below; the
generator writes those files by the same rules, and the sim unit suite
checks that both agree.
"""

import os

_SAFE = set("abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789._-")


def escape(text):
    """A file-name-safe form of any text: bytes outside [A-Za-z0-9._-] become
    %XX, and so do the dots of "." and "..". """
    out = []
    for b in text.encode("utf-8", "surrogateescape"):
        c = chr(b)
        out.append(c if c in _SAFE else "%%%02X" % b)
    s = "".join(out)
    if s in ("", ".", ".."):
        s = "".join("%%%02X" % ord(c) for c in s) or "%00"
    return s


def arg_key(cmd, args):
    """The file key of one run: the command name, then each argument with its
    leading dashes removed, joined by '-': "linkscan -l" -> "linkscan-l",
    "afgstat -sh n1 -c nafo0" -> "afgstat-sh-n1-c-nafo0"."""
    parts = [cmd]
    for a in args:
        parts.append(escape(a.lstrip("-") or a))
    return "-".join(parts)


def node_dir(root, node):
    return os.path.join(root, "sim", "nodes", escape(node))


def node_root(root, node):
    """The per-node file overlay: a file that differs on another node lives at
    ROOT/sim/nodes/<node>/root/<fixed path>."""
    return os.path.join(node_dir(root, node), "root")


def read_kept(path, default=None):
    try:
        with open(path, "rb") as f:
            return f.read()
    except OSError:
        return default
