#!/usr/bin/env python3
"""Writes a simulated cluster root for a given shape.

    python3 sim/gencluster.py --root DIR [--shape FILE.json] [--shape-json TEXT] [options]

The shape starts from DEFAULT_SHAPE, then the JSON shape file (--shape), then
inline JSON (--shape-json), then the other options, each overriding the one
before. The node named "@local" is this machine (`uname -n`). See
sim/README.md for the layout of the root and how to extend the generator.
"""

import argparse
import copy
import hashlib
import json
import os
import shlex
import shutil
import stat
import subprocess
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
import fakecmd  # noqa: E402  (shared helpers: escape, arg_key, node_dir)

LOCAL = "@local"

DEFAULT_SHAPE = {
    "cluster": "simcluster",
    "cluster_name_file": True,     # write default_clustername
    "nodes": [{"name": LOCAL}, {"name": "node1"}],
    "net_if_type": "SCI",
    "ccm_nets": True,              # the key "ccm.nets" is present
    "switches": True,              # linkscan reports the SCI switches
    "pdbapps": 0,
    "number_nodes": None,          # "cluster.number.nodes"; None: len(nodes)
    "cmm_nodes": None,             # "cmm.nodes"; None: len(nodes)
    "logical_hosts": [],           # {"name", "nodes": [...], "disk_groups": [...], "ips": [...]}
    "data_services": [],           # {"name", "monitor": bool, "version", "base"}
}

# Keys of a node and their defaults (name and hahost are filled in by
# normalize). "framework": "up" (membview answers), "down" (exits 1, prints
# nothing) or "hang" (never ends). "membview": None for the lines the shape
# implies, or a list of lines to print instead.
NODE_DEFAULTS = {
    "member": True,
    "hostname_key": True,          # write "cluster.node.<id>.hostname"
    "hahost": None,                # None: "<name>-priv"; False: no hahost key
    "framework": "up",
    "membview": None,
    "interconnects": ["up", "up"],
    "afg": ["nafo0"],              # adapter failover groups (afgstat -l)
    "ifs": None,                   # private interfaces; None: by interconnect type
    "reachable": True,             # rsh/rcp to the node work
}


def local_name():
    return os.uname().nodename


def normalize(shape):
    """Fills defaults, replaces "@local", and checks the shape."""
    s = copy.deepcopy(DEFAULT_SHAPE)
    s.update(shape)
    me = local_name()
    nodes, taken = [], set()
    for i, raw in enumerate(s["nodes"]):
        n = dict(NODE_DEFAULTS)
        n.update({"name": raw} if isinstance(raw, str) else raw)
        if n["name"] == LOCAL:
            n["name"] = me
        if n["name"] in taken:
            raise SystemExit("gencluster: node name %r given twice" % n["name"])
        taken.add(n["name"])
        if n["hahost"] is None:
            n["hahost"] = n["name"] + "-priv"
        if n["ifs"] is None:
            n["ifs"] = ["scid0", "scid1"] if str(s["net_if_type"]).upper() == "SCI" else ["hme1", "hme2"]
        n["id"] = i
        nodes.append(n)
    s["nodes"] = nodes
    s["local"] = me
    for lh in s["logical_hosts"]:
        lh.setdefault("nodes", [n["name"] for n in nodes])
        lh["nodes"] = [me if x == LOCAL else x for x in lh["nodes"]]
        lh.setdefault("disk_groups", [lh["name"] + "-dg"])
        lh.setdefault("ips", [lh["name"] + "-ip"])
    for ds in s["data_services"]:
        ds.setdefault("monitor", True)
        ds.setdefault("version", "1.0")
        ds.setdefault("base", "/opt/" + ds["name"])
    normalize_data_services(s)
    return s


# ---------------------------------------------------------------------------
# Writing files

def write(root, fixed_path, content, mode=0o644):
    """Writes a file at a fixed path under the root (bytes or text)."""
    path = os.path.join(root, fixed_path.lstrip("/"))
    os.makedirs(os.path.dirname(path), exist_ok=True)
    data = content if isinstance(content, bytes) else content.encode("utf-8", "surrogateescape")
    with open(path, "wb") as f:
        f.write(data)
    os.chmod(path, mode)
    return path


def node_file(root, node, key, content):
    """Writes ROOT/sim/nodes/<node>/<key>: what a fake command prints there."""
    d = fakecmd.node_dir(root, node)
    os.makedirs(d, exist_ok=True)
    path = os.path.join(d, key)
    data = content if isinstance(content, bytes) else content.encode("utf-8", "surrogateescape")
    with open(path, "wb") as f:
        f.write(data)
    return path


def node_output(root, node, cmd, args, out=None, rc=None, err=None, hang=None):
    """What one fake command run prints on a node (see kept_output in fakecmd.c)."""
    key = fakecmd.arg_key(cmd, args)
    if out is not None:
        node_file(root, node, key + ".out", out)
    if rc is not None:
        node_file(root, node, key + ".rc", "%d\n" % rc)
    if err is not None:
        node_file(root, node, key + ".err", err)
    if hang is not None:
        node_file(root, node, key + ".hang", "%g\n" % hang)


def node_copy(root, shape, node, fixed_path, content, mode=0o644):
    """A file that each node keeps for itself: the local node's copy is the
    root's own file, another node's lives in its overlay, which the fake rsh
    and rcp read in its place."""
    if node == shape["local"]:
        return write(root, fixed_path, content, mode)
    return write(fakecmd.node_root(root, node), fixed_path, content, mode)


def lines(*items):
    return "".join(x + "\n" for x in items)


# ---------------------------------------------------------------------------
# Sections: one function per file or command output, run in order.

SECTIONS = []


def section(fn):
    SECTIONS.append(fn)
    return fn


CONF = "/etc/opt/QTRXcluster/conf/"


@section
def cluster_name_file(root, s):
    if s["cluster_name_file"]:
        write(root, CONF + "default_clustername", s["cluster"] + "\n")


@section
def cluster_cdb(root, s):
    """The cluster configuration file <cluster>.cdb."""
    n = len(s["nodes"])
    out = ["# cluster configuration file written by gencluster.py",
           "cluster.cluster_name: %s" % s["cluster"],
           "cluster.number.nodes: %s" % (n if s["number_nodes"] is None else s["number_nodes"]),
           "cmm.nodes: %s" % (n if s["cmm_nodes"] is None else s["cmm_nodes"]),
           "cluster.net_if_type: %s" % s["net_if_type"] if s["net_if_type"] is not None else None,
           "cluster.pdbapps: %s" % s["pdbapps"] if s["pdbapps"] is not None else None,
           "ccm.nets: 2" if s["ccm_nets"] else None]
    nets = max((len(x["ifs"]) for x in s["nodes"]), default=0)
    out.append("cluster.number.nets: %d" % (s.get("number_nets") if s.get("number_nets") is not None else nets))
    for node in s["nodes"]:
        i = node["id"]
        if node["hostname_key"]:
            out.append("cluster.node.%d.hostname: %s" % (i, node["name"]))
        if node["hahost"] is not False:
            out.append("cluster.node.%d.hahost: %s" % (i, node["hahost"]))
        for j, ifname in enumerate(node["ifs"]):
            out.append("cluster.node.%d.if.%d: %s" % (i, j, ifname))
    write(root, CONF + s["cluster"] + ".cdb", lines(*[x for x in out if x is not None]))


# Rows of ccd.database, by key, in the order they are written. Sections that
# add rows append (key, value) pairs in ccd_rows; ccd_database writes them.
def ccd_rows(s):
    rows = []
    for lh in s["logical_hosts"]:
        rows.append(("LOGHOST", ":".join([lh["name"], ",".join(lh["nodes"]),
                                          ",".join(lh["disk_groups"]), ",".join(lh["ips"])])))
    for ds in s["data_services"]:
        rows.append(("DS_INFO", ":".join([ds["name"], "1" if ds["monitor"] else "0", "",
                                          str(ds["version"]), ds["base"]])))
    rows = without_dropped_info(s, rows) + data_service_rows(s)
    for extra in s.get("ccd_extra", []):   # [key, value] pairs given verbatim
        rows.append((extra[0], extra[1]))
    return rows


@section
def ccd_database(root, s):
    out = ["# cluster configuration database written by gencluster.py"]
    out += ["%s:%s" % kv for kv in ccd_rows(s)]
    write(root, CONF + "ccd.database", lines(*out))


def member_ids(s):
    return [n["id"] for n in s["nodes"] if n["member"]]


@section
def membview_outputs(root, s):
    """membview on each node: the membership list as the node sees it, then
    the state of its two private interconnects."""
    ids = " ".join(str(i) for i in member_ids(s))
    for node in s["nodes"]:
        if node["framework"] == "down":
            node_output(root, node["name"], "membview", [], out="", rc=1,
                        err="membview: cluster framework not running\n")
            continue
        if node["membview"] is not None:
            text = lines(*node["membview"])
        else:
            text = lines("membership: " + ids,
                         *["interconnect%d: %s" % (k, st) for k, st in enumerate(node["interconnects"])])
        node_output(root, node["name"], "membview", [], out=text, rc=0,
                    hang=3600 if node["framework"] == "hang" else None)


def switch_ports(s):
    """(switch, port, node) for each node's adapter on each switch."""
    return [(sw, n["id"], n) for sw in (0, 1) for n in s["nodes"]]


@section
def linkscan_outputs(root, s):
    """linkscan on each node: the plain report (switches, the host on each
    port, the node's adapters) and the long form (-l, one line per port of
    the node's adapters)."""
    for node in s["nodes"]:
        plain, long_form = [], []
        if s["switches"]:
            for sw in (0, 1):
                plain.append("vlk: Switch Serial Number %d; model SCI-8; status ok" % (7000 + sw))
                plain.append("vlk: Switch_id# %d: ports 8;" % sw)
                for sw2, port, n in switch_ports(s):
                    if sw2 == sw:
                        plain.append("vlk: port_id# %d: host_name = %s; state active" % (port, n["name"]))
            for sw in (0, 1):
                plain.append("vlk: sci #%d: adapter; id %d; ok; switch_id# %d; port_id# %d; end"
                             % (sw, sw, sw, node["id"]))
                long_form.append("sci #%d; id %d; ok; switch_id# %d; port_id# %d; mode 1; Link Status - UP"
                                 % (sw, sw, sw, node["id"]))
        node_output(root, node["name"], "linkscan", [], out=lines(*plain), rc=0)
        node_output(root, node["name"], "linkscan", ["-l"], out=lines(*long_form), rc=0)


@section
def afgstat_outputs(root, s):
    """afgstat -l on each node: a header line "bkggrp ..." and one line per
    adapter failover group, the group name first."""
    for node in s["nodes"]:
        out = ["bkggrp  adapters  status"]
        for g in node["afg"]:
            out.append("%s  hme0 qfe0  OK" % g)
        node_output(root, node["name"], "afgstat", ["-l"], out=lines(*out), rc=0)


@section
def node_flags(root, s):
    for node in s["nodes"]:
        os.makedirs(fakecmd.node_dir(root, node["name"]), exist_ok=True)
        if not node["reachable"]:
            node_file(root, node["name"], "unreachable", "")


# ---------------------------------------------------------------------------
# Fake commands: name -> the fixed paths it is installed at. A command
# without behaviour of its own in fakecmd.c prints the node's kept output.

COMMANDS = {
    "membview": ["/opt/QTRXcluster/bin/membview"],
    "waitcap": ["/opt/QTRXcluster/bin/waitcap"],
    "linkscan": ["/opt/QTRXvlk/bin/linkscan"],
    "afgstat": ["/opt/QTRXafg/bin/afgstat"],
    "rsh": ["/sim/bin/rsh", "/usr/bin/rsh", "/bin/rsh"],
    "rcp": ["/sim/bin/rcp", "/usr/bin/rcp", "/bin/rcp"],
    "cat": ["/sim/node-bin/cat"],  # first on PATH of commands run on another node
}


# ---------------------------------------------------------------------------
# Networks, interconnect and parallel database: the adapter monitor's group
# reports and configuration file, the SCI agent's configuration file and the
# link states of its long report, and the parallel database check commands.
#
# Node keys (defaults below): "afg_adapters" {group: [adapters]} (default
# hme0 qfe0 for each group of "afg"); "afg_report" {group: {"status",
# "line2", "active", "rc", "lines"}} for "afgstat -sh NODE -c GROUP" (default
# OK, the group's first adapter active, exit 0; "lines" replaces the whole
# report); "afgconfig" (None: one line per group, a list: these lines, False:
# no file); "links" (link state of the node's port on switch 0 and 1, "UP"
# or another word); "pdb" ("up", "down" or None: what the check commands
# print on the node); "pdb_lines" (None, or the lines to print instead);
# "phosts" (None: a private host address per interface, a list: these
# addresses, False: no "cluster.node.<id>.phost.<i>" keys).
# Shape key "vlk_config": None (one port line per node and switch), a list
# of lines, or False (no file).

NODE_DEFAULTS.update({
    "afg_adapters": {},
    "afg_report": {},
    "afgconfig": None,
    "links": ["UP", "UP"],
    "pdb": "up",
    "pdb_lines": None,
    "phosts": None,
})
DEFAULT_SHAPE.update({"vlk_config": None})

PDB_COMMANDS = ["pgauge", "pgauge1", "pgauge2", "pgauge3"]
COMMANDS.update({name: ["/opt/QTRXcluster/bin/" + name] for name in PDB_COMMANDS})


def afg_adapters(node, group):
    return node["afg_adapters"].get(group, ["hme0", "qfe0"])


@section
def private_host_keys(root, s):
    """cluster.node.<id>.phost.<i>: the private host address of each of the
    node's interfaces, appended to the cluster configuration file."""
    out = []
    for node in s["nodes"]:
        if node["phosts"] is False:
            continue
        addresses = node["phosts"] if node["phosts"] is not None else \
            ["204.152.65.%d" % (1 + node["id"] + 32 * j) for j in range(len(node["ifs"]))]
        out += ["cluster.node.%d.phost.%d: %s" % (node["id"], j, a) for j, a in enumerate(addresses)]
    path = os.path.join(root, (CONF + s["cluster"] + ".cdb").lstrip("/"))
    with open(path, "a", encoding="utf-8", errors="surrogateescape") as f:
        f.write(lines(*out))


@section
def afg_group_reports(root, s):
    """afgstat -sh NODE -c GROUP runs on this node and reports on the group
    of any node: the status word, a second line, the active adapter."""
    for node in s["nodes"]:
        for group in node["afg"]:
            adapters = afg_adapters(node, group)
            r = dict({"status": "OK", "line2": "adapters: " + " ".join(adapters),
                      "active": adapters[0] if adapters else "", "rc": 0, "lines": None},
                     **node["afg_report"].get(group, {}))
            text = lines(*r["lines"]) if r["lines"] is not None else lines(r["status"], r["line2"], r["active"])
            node_output(root, s["local"], "afgstat", ["-sh", node["name"], "-c", group], out=text, rc=r["rc"])


@section
def afgconfig_files(root, s):
    """/etc/afgconfig on each node: a group, a space, its adapters."""
    for node in s["nodes"]:
        if node["afgconfig"] is False:
            continue
        if node["afgconfig"] is not None:
            text = lines(*node["afgconfig"])
        else:
            text = lines(*[" ".join([g] + afg_adapters(node, g)) for g in node["afg"]])
        node_copy(root, s, node["name"], "/etc/afgconfig", text)


@section
def vlk_config_file(root, s):
    """/etc/vlk.config of this node: one line per port, the switch in the
    sixth field and the port in the seventh."""
    if s["vlk_config"] is False:
        return
    if s["vlk_config"] is not None:
        text = lines(*s["vlk_config"])
    else:
        text = lines("# SCI management agent configuration written by gencluster.py",
                     *["port %s sci%d id %d %d %d active" % (n["name"], sw, n["id"], sw, port)
                       for sw, port, n in switch_ports(s)])
    write(root, "/etc/vlk.config", text)


@section
def linkscan_link_states(root, s):
    """linkscan -l on each node with the link state of each of its ports."""
    if not s["switches"]:
        return
    for node in s["nodes"]:
        long_form = ["sci #%d; id %d; ok; switch_id# %d; port_id# %d; mode 1; Link Status - %s"
                     % (sw, sw, sw, node["id"], node["links"][sw]) for sw in (0, 1)]
        node_output(root, node["name"], "linkscan", ["-l"], out=lines(*long_form), rc=0)


@section
def pdb_check_outputs(root, s):
    """The parallel database check commands (-e) on each node."""
    for node in s["nodes"]:
        if node["pdb_lines"] is not None:
            text = lines(*node["pdb_lines"])
        elif node["pdb"] is None:
            text = lines("pgauge: no instance")
        else:
            text = lines("pgauge: instance check", "db: " + node["pdb"])
        for cmd in PDB_COMMANDS:
            node_output(root, node["name"], cmd, ["-e"], out=text, rc=0)


def add_network_options(p):
    p.add_argument("--pdb", action="append", default=[], metavar="NODE=up|down|none",
                   help="what the parallel database check commands report on the node")
    p.add_argument("--link", action="append", default=[], metavar="NODE=SWITCH:STATE",
                   help="link state of the node's port on switch 0 or 1 (UP, DOWN, ...)")
    p.add_argument("--afg-status", action="append", default=[], metavar="NODE=GROUP:STATUS[:ACTIVE[:RC]]",
                   help="the adapter monitor's report on a group")
    p.add_argument("--no-vlk-config", action="store_true", help="write no /etc/vlk.config")


def apply_network_options(shape, a):
    for text in a.pdb:
        node, value = per_node(text)
        find_node(shape, node)["pdb"] = None if value == "none" else value
    for text in a.link:
        node, value = per_node(text)
        sw, _, state = value.partition(":")
        n = find_node(shape, node)
        links = list(n.get("links", NODE_DEFAULTS["links"]))
        links[int(sw)] = state
        n["links"] = links
    for text in a.afg_status:
        node, value = per_node(text)
        f = value.split(":")
        report = {"status": f[1] if len(f) > 1 else "OK"}
        if len(f) > 2:
            report["active"] = f[2]
        if len(f) > 3:
            report["rc"] = int(f[3])
        n = find_node(shape, node)
        n["afg_report"] = dict(n.get("afg_report", {}), **{f[0]: report})
    if a.no_vlk_config:
        shape["vlk_config"] = False


# ---------------------------------------------------------------------------
# Data services and logical hosts: the configuration database rows of every
# data service (registration, methods, fault monitor, dependencies, packages,
# state), of their instances (database, internet-server and DNS rows with
# their probe rows, the mail configuration), the state rows of each logical
# host (maintenance flag, current master, the data services it carries, the
# addresses of its logical IP names), and the hadsconf files of the SAP,
# LDAP, Lotus and Tivoli data services.
#
# Logical host keys (defaults below): "maintenance" (False; True writes the
# flag 0), "master" (None: the first member of its node list; False: no
# LOGHOST_CM row; a text, also "", is written as the current master),
# "addresses" ({IP name: address}; missing names get 192.168.100.N, a name
# mapped to None gets no LOGIP row), "data_services" (None: the data services
# of its instances, plus "nfs" when "nfs" is true; a list: these rows).
# Data service keys: "state" ("on", "off", None for no DS_STATE row, or any
# text written as the flag), "rows" (the registration rows to write; default
# all six), "depends" and "packages" (lists).
# Shape key "instances": {"ds", "name", "lh", "fields": {...}, "probe": True,
# "conf": True, "lines": [...]} - "fields" overrides the instance's row
# fields by number, "probe"/"conf" write the probe row and the mail
# configuration row, "lines" replaces a hadsconf block. Shape key "hadsconf":
# {KIND: [lines]} writes that file verbatim, {KIND: False} writes none.

LH_DS_DEFAULTS = {"maintenance": False, "master": None, "addresses": {}, "data_services": None, "nfs": False}
DS_DEFAULTS_EXT = {"state": "on", "rows": None, "depends": [], "packages": None}
DEFAULT_SHAPE.update({"instances": [], "hadsconf": {}})

DS_REG_ROWS = ["DS_INFO", "DS_METHOD_PATH", "DS_NM_PATH", "DS_FM_PATH", "DS_DEPSVC_LIST", "DS_PKG_LIST"]

# Kind of a data-service name, by the library's own rule: the first of these
# names found in it, ignoring case.
DS_TYPES = ["ORACLE", "SYBASE", "INFORMIX", "HTTP", "NEWS", "MAIL", "DNS", "SAP", "NFS", "LOTUS", "TIVOLI",
            "LDAP", "OPS", "XPS", "SPS"]
DBMS_KEYS = {"ORACLE": "HAORACLE", "SYBASE": "HASYBASE", "INFORMIX": "HAINFORMIX"}
IPRO_KEYS = {"HTTP": "NSHTTP", "NEWS": "NSNEWS", "MAIL": "NSMAIL", "DNS": "DNS"}
HADSCONF = {"SAP": "/etc/opt/QTRXdssap/hadsconf", "LDAP": "/etc/opt/QTRXdsnsl/hadsconf",
            "LOTUS": "/etc/opt/QTRXdslts/hadsconf", "TIVOLI": "/etc/opt/QTRXdstiv/hadsconf"}


def ds_type(name):
    up = str(name).upper()
    for t in DS_TYPES:
        if t in up:
            return t
    return None


def instance_fields(inst):
    """The fields of an instance's main row, numbered from 0."""
    kind, name, lh = ds_type(inst["ds"]), inst["name"], inst["lh"]
    if kind in DBMS_KEYS:
        f = ["x", name, lh, "60", "30", "120", "5", "dbadmin/secret", "/opt/%s/init%s.ora" % (kind.lower(), name),
             "LISTENER"]
        if kind == "SYBASE":
            f = f[:8] + ["RUN_" + name, name + "_back", "RUN_" + name + "_back"]
        elif kind == "INFORMIX":
            f = f[:7] + [name + "db", name + "_srv"]
    elif kind in ("HTTP", "NEWS"):
        f = [name, lh, "/opt/netscape/" + name, "3", "80" if kind == "HTTP" else "119"]
    elif kind == "MAIL":
        f = [name, lh, "3", "10", "/etc/opt/mail/%s.conf" % name]
    elif kind == "DNS":
        f = [name, lh, "/usr/sbin/in.named", "3", "/etc/named/" + name]
    else:
        return None
    for k, v in inst.get("fields", {}).items():
        k = int(k)
        while len(f) <= k:
            f.append("")
        f[k] = v
    return f


def lh_carried(s, lh):
    if lh["data_services"] is not None:
        return list(lh["data_services"])
    out = []
    for inst in s["instances"]:
        if inst["lh"] == lh["name"] and inst["ds"] not in out:
            out.append(inst["ds"])
    if lh["nfs"] and "nfs" not in out:
        out.append("nfs")
    return out


def lh_master(s, lh):
    if lh["master"] is not None:
        return lh["master"]
    members = {n["name"] for n in s["nodes"] if n["member"]}
    for n in lh["nodes"]:
        if n in members:
            return n
    return False


def ds_registration_rows(ds):
    name, base = ds["name"], ds["base"]
    m = base + "/bin/"
    rows = {
        "DS_METHOD_PATH": [name, m + "start", "60", m + "stop", "60", m + "abort", "30"],
        "DS_NM_PATH": [name, m + "start_net", "60", m + "stop_net", "60", m + "abort_net", "30"],
        "DS_FM_PATH": [name, m + "fm_init", "30", m + "fm_start", "30", m + "fm_stop", "30", m + "fm_check", "10"],
        "DS_DEPSVC_LIST": [name, ",".join(ds["depends"])],
        "DS_PKG_LIST": [name, ",".join(ds["packages"] if ds["packages"] is not None
                                       else ["QTRX" + name.lower(), "QTRX" + name.lower() + "u"])],
    }
    wanted = ds["rows"] if ds["rows"] is not None else DS_REG_ROWS
    return [(key, ":".join(rows[key])) for key in DS_REG_ROWS if key in wanted and key != "DS_INFO"]


def without_dropped_info(s, rows):
    """The rows without the DS_INFO row of a data service whose "rows" leave
    it out."""
    dropped = {ds["name"] for ds in s["data_services"] if ds["rows"] is not None and "DS_INFO" not in ds["rows"]}
    return [r for r in rows if not (r[0] == "DS_INFO" and r[1].split(":")[0] in dropped)]


def data_service_rows(s):
    """The rows of this section, in file order."""
    out = []
    for ds in s["data_services"]:
        out += ds_registration_rows(ds)
        if ds["state"] is not None:
            flag = {"on": "1", "off": "0"}.get(ds["state"], ds["state"])
            out.append(("DS_STATE", "%s:%s" % (ds["name"], flag)))
    serial = 0
    for lh in s["logical_hosts"]:
        out.append(("LOGHOST_MSTATE", "%s:%s" % (lh["name"], "0" if lh["maintenance"] else "1")))
        master = lh_master(s, lh)
        if master is not False:
            out.append(("LOGHOST_CM", "%s:%s" % (lh["name"], master)))
        for ds in lh_carried(s, lh):
            out.append(("LOGHOST_DS", "%s:%s" % (lh["name"], ds)))
        for ip in lh["ips"]:
            serial += 1
            addr = lh["addresses"].get(ip, "192.168.100.%d" % serial)
            if addr is not None:
                out.append(("LOGIP", "%s:hme0:%s:%s" % (lh["name"], addr, ip)))
    for inst in s["instances"]:
        kind = ds_type(inst["ds"])
        f = instance_fields(inst)
        if f is None:
            continue
        key = DBMS_KEYS.get(kind) or IPRO_KEYS[kind]
        out.append((key, ":".join(f)))
        if kind in IPRO_KEYS and inst.get("probe", True):
            out.append((key + "_PROBE", ":".join([inst["name"], "/opt/QTRXcluster/bin/probe_" + kind.lower(),
                                                  "60", "30", "1"])))
        if kind == "MAIL" and inst.get("conf", True):
            out.append(("NSMAIL_CONF", ":".join([inst["name"], "example.com", "po1", "/opt/mail/bin",
                                                 "/var/mail", "mailadm", "1001", "2001", "/opt/mail/forms",
                                                 "x", "y"])))
    return out


def hadsconf_block(kind, inst):
    if "lines" in inst:
        return list(inst["lines"])
    name, lh = inst["name"], inst["lh"]
    block = ["INSTANCE", "\tNAME = %s" % name, "\tLOGICAL_HOST = %s" % lh]
    extra = {
        "SAP": ["PROG = /opt/QTRXdssap/bin/sap_probe", "INTERVAL = 60", "YOUR_SAP_SID = " + name.upper()[:3],
                "CI_INSTANCE_ID = 00", "SAP_ADMIN_LOGIN_NAME = sapadm", "DB_LOGICAL_HOSTNAME = " + lh,
                "CI_STARTSAP_RETRY_CNT = 3", "CI_STARTSAP_RETRY_INTERVAL = 30"],
        "LDAP": ["INTERVAL = 60", "TIMEOUT = 30", "TAKEOVER = 1", "RETRY_TIMES = 3", "RETRY_INTERVAL = 10",
                 "BASE_DIR = /opt/netscape/" + name, "PORT = 389", "PROG = /opt/QTRXdsnsl/bin/ldap_probe"],
        "LOTUS": ["START = /opt/QTRXdslts/bin/start", "INTERVAL = 60", "TIMEOUT = 30", "TAKEOVER = 1",
                  "PORT = 1352", "BASE_DIR = /opt/lotus", "CONF_DIR = /var/lotus/" + name, "RETRY_TIMES = 3",
                  "PROG = /opt/QTRXdslts/bin/lotus_probe", "REMOTE = 1", "LOCAL = 1"],
        "TIVOLI": ["START = /opt/QTRXdstiv/bin/start", "INTERVAL = 60", "TIMEOUT = 30", "TAKEOVER = 1",
                   "PORT = 94", "RETRY_TIMES = 3", "PROG = /opt/QTRXdstiv/bin/tiv_probe", "REMOTE = 1",
                   "LOCAL = 0"],
    }[kind]
    return block + ["\t" + x for x in extra] + inst.get("more", [])


@section
def hadsconf_files(root, s):
    """The hadsconf file of each file-based kind that has instances or a
    verbatim file in the shape."""
    for kind, path in HADSCONF.items():
        given = s["hadsconf"].get(kind)
        if given is False:
            continue
        if given is not None:
            write(root, path, lines(*given))
            continue
        blocks = [hadsconf_block(kind, i) for i in s["instances"] if ds_type(i["ds"]) == kind]
        if not blocks:
            continue
        text = ["# %s data service instances written by gencluster.py" % kind]
        for b in blocks:
            text += b
        write(root, path, lines(*text))


# Instance states. Instance key "state": "up" (default), "down", "unknown",
# or for the database kinds a list of lines for instquery to print and for
# the process monitor's kinds an exit status. Logical host key "nfs_status":
# the first line of its NFS status file on the node that masters it ("OK" by
# default; None: no file; a list: the file's lines).
COMMANDS.update({"instquery": ["/opt/QTRXcluster/bin/instquery"], "procwatch": ["/opt/QTRXcluster/bin/procwatch"]})
NFS_STATUS_DIR = "/var/opt/QTRXcluster/fm/fmstatus/nfs/"


@section
def instance_state_outputs(root, s):
    """instquery -h LH -i INST -s KIND on this node for each database
    instance, procwatch -q INST -h NODE for every other row-based or
    file-based instance and every node that may master it."""
    for inst in s["instances"]:
        kind = ds_type(inst["ds"])
        state = inst.get("state", "up")
        if kind in DBMS_KEYS:
            if isinstance(state, list):
                text = lines(*state)
            else:
                word = {"up": "ONLINE", "down": "OFFLINE"}.get(state, "UNKNOWN")
                text = lines("%s %s %s" % (kind.lower(), inst["name"], word))
            node_output(root, s["local"], "instquery", ["-h", inst["lh"], "-i", inst["name"], "-s", kind.lower()],
                        out=text, rc=0)
        elif kind is not None and kind != "NFS":
            rc = {"up": 0, "down": 1, "unknown": 2}.get(state, state)
            for node in s["nodes"]:
                node_output(root, s["local"], "procwatch", ["-q", inst["name"], "-h", node["name"]],
                            out="procwatch: %s\n" % inst["name"], rc=int(rc))


@section
def nfs_status_files(root, s):
    """The NFS fault monitor's status file of each logical host, on the node
    that masters it; and the temporary directory under the root."""
    os.makedirs(os.path.join(root, "tmp"), exist_ok=True)
    for lh in s["logical_hosts"]:
        master = lh_master(s, lh)
        status = lh.get("nfs_status", "OK")
        if master is False or master == "" or status is None:
            continue
        text = lines(*status) if isinstance(status, list) else lines(status)
        if master in {n["name"] for n in s["nodes"]}:
            node_copy(root, s, master, NFS_STATUS_DIR + lh["name"] + "/status", text)


def normalize_data_services(s):
    for lh in s["logical_hosts"]:
        for k, v in LH_DS_DEFAULTS.items():
            lh.setdefault(k, copy.deepcopy(v))
        if isinstance(lh["master"], str) and lh["master"] == LOCAL:
            lh["master"] = s["local"]
    for ds in s["data_services"]:
        for k, v in DS_DEFAULTS_EXT.items():
            ds.setdefault(k, copy.deepcopy(v))
    for inst in s["instances"]:
        inst.setdefault("fields", {})


def parse_instance(text):
    """DS:NAME:LH"""
    f = text.split(":")
    if len(f) != 3:
        raise SystemExit("gencluster: expected DS:NAME:LH, got %r" % text)
    return {"ds": f[0], "name": f[1], "lh": f[2]}


def find_lhost(shape, name):
    for lh in shape["logical_hosts"]:
        if lh["name"] == name:
            return lh
    raise SystemExit("gencluster: no logical host %r" % name)


def add_data_service_options(p):
    p.add_argument("--instance", action="append", default=[], metavar="DS:NAME:LH",
                   help="a data-service instance on a logical host (repeatable)")
    p.add_argument("--lh-state", action="append", default=[], metavar="LH=up|down|maintenance",
                   help="up: mastered by its first member, down: no current master, maintenance: flag 0")
    p.add_argument("--lh-master", action="append", default=[], metavar="LH=NODE", help="the current master")
    p.add_argument("--lh-nfs", action="append", default=[], metavar="LH", help="the logical host carries NFS")
    p.add_argument("--ds-state", action="append", default=[], metavar="DS=on|off|none|FLAG",
                   help="the DS_STATE row of a data service")
    p.add_argument("--inst-state", action="append", default=[], metavar="INST=up|down|unknown",
                   help="what the status commands report for an instance")
    p.add_argument("--nfs-status", action="append", default=[], metavar="LH=TEXT|none",
                   help="the first line of the logical host's NFS status file")


def apply_data_service_options(shape, a):
    if a.instance:
        shape["instances"] = list(shape.get("instances", [])) + [parse_instance(x) for x in a.instance]
    for text in a.lh_state:
        name, value = per_node(text)
        lh = find_lhost(shape, name)
        if value == "maintenance":
            lh["maintenance"] = True
        elif value == "down":
            lh["maintenance"], lh["master"] = False, False
        elif value == "up":
            lh["maintenance"] = False
        else:
            raise SystemExit("gencluster: logical host state is up, down or maintenance")
    for text in a.lh_master:
        name, value = per_node(text)
        find_lhost(shape, name)["master"] = value
    for name in a.lh_nfs:
        find_lhost(shape, name)["nfs"] = True
    for text in a.inst_state:
        name, value = per_node(text)
        for inst in shape.get("instances", []):
            if inst["name"] == name:
                inst["state"] = value
    for text in a.nfs_status:
        name, value = per_node(text)
        find_lhost(shape, name)["nfs_status"] = None if value == "none" else value
    for text in a.ds_state:
        name, value = per_node(text)
        for ds in shape["data_services"]:
            if ds["name"] == name:
                ds["state"] = None if value == "none" else value
                break
        else:
            raise SystemExit("gencluster: no data service %r" % name)


# ---------------------------------------------------------------------------
# Events: what the event decoder's port rules read. The plain linkscan
# report above already has the forms they use (adapter lines "vlk: sci #N:
# ...; switch_id# S; port_id# P;" and each switch's port lines "vlk:
# port_id# P: host_name = HOST;"). Node key "linkscan_lines": lines added
# at the end of the node's plain report, for odd forms (an adapter line
# without a port field, switches numbered 10 and up, hostile text). Option
# --linkscan-line NODE=LINE (repeatable).

NODE_DEFAULTS.update({"linkscan_lines": []})


@section
def linkscan_event_lines(root, s):
    for node in s["nodes"]:
        if not node["linkscan_lines"]:
            continue
        kept = fakecmd.read_kept(os.path.join(fakecmd.node_dir(root, node["name"]),
                                              fakecmd.arg_key("linkscan", []) + ".out"), b"")
        extra = lines(*node["linkscan_lines"]).encode("utf-8", "surrogateescape")
        node_output(root, node["name"], "linkscan", [], out=kept + extra)


def add_event_options(p):
    p.add_argument("--linkscan-line", action="append", default=[], metavar="NODE=LINE",
                   help="a line added to the node's plain linkscan report (repeatable)")


def apply_event_options(shape, a):
    for text in a.linkscan_line:
        node, value = per_node(text)
        n = find_node(shape, node)
        n["linkscan_lines"] = list(n.get("linkscan_lines", [])) + [value]


# ---------------------------------------------------------------------------
# Faults: fake command runs that misbehave around their output (hang for a
# while, die by a signal, close their output early, flood it; see "Faults"
# in fakecmd.c). Node key "faults": {RUN: FAULT}, RUN the command and its
# arguments as the library runs it ("membview", "afgstat -l", "linkscan
# -l"), FAULT the JSON object that fakecmd.c reads from <key>.fault.
# Option --fault NODE=RUN=JSON (repeatable).

NODE_DEFAULTS.update({"faults": {}})


def run_key(run):
    words = run.split()
    return fakecmd.arg_key(words[0], words[1:])


@section
def fault_files(root, s):
    for node in s["nodes"]:
        for run, fault in sorted(node["faults"].items()):
            node_file(root, node["name"], run_key(run) + ".fault", json.dumps(fault, sort_keys=True) + "\n")


def add_fault_options(p):
    p.add_argument("--fault", action="append", default=[], metavar="NODE=RUN=JSON",
                   help="a fault of one fake command run on the node (repeatable)")


def apply_fault_options(shape, a):
    for text in a.fault:
        node, value = per_node(text)
        run, sep, fault = value.partition("=")
        if not sep or not run.split():
            raise SystemExit("gencluster: expected NODE=RUN=JSON, got %r" % text)
        n = find_node(shape, node)
        n["faults"] = dict(n.get("faults", {}), **{run: json.loads(fault)})


# ---------------------------------------------------------------------------

def compile_fakes(src, exe):
    """Builds the fake program into exe, through a file of its own renamed into
    place, so generators running at the same time never see half a file."""
    tmp = "%s.%d.tmp" % (exe, os.getpid())
    cc = os.environ.get("CC") or "cc"
    build = subprocess.run([cc, "-O2", "-std=gnu11", "-Wall", "-Wextra", "-Wno-unused-parameter",
                            "-o", tmp, src, "-lm"], stdout=subprocess.PIPE, stderr=subprocess.STDOUT, timeout=120)
    if build.returncode != 0:
        raise SystemExit("gencluster: building the fake commands failed:\n" + build.stdout.decode(errors="replace"))
    os.replace(tmp, exe)


def fake_program(lib):
    """The compiled fake commands (sim/fakecmd.c), built once per version of
    the source into a cache ($ORVADM_SIM_CACHE, else ~/.cache/orvadm-sim)
    that generators share; where no cache can be written, into lib."""
    src = os.path.join(HERE, "fakecmd.c")
    with open(src, "rb") as f:
        digest = hashlib.sha256(f.read()).hexdigest()[:16]
    cache = os.environ.get("ORVADM_SIM_CACHE") or os.path.join(
        os.environ.get("XDG_CACHE_HOME") or os.path.join(os.path.expanduser("~"), ".cache"), "orvadm-sim")
    exe = os.path.join(cache, "fakecmd-" + digest)
    if os.access(exe, os.X_OK):
        return exe
    try:
        os.makedirs(cache, exist_ok=True)
        compile_fakes(src, exe)
        return exe
    except OSError:
        exe = os.path.join(lib, "fakecmd.built")
        compile_fakes(src, exe)
        return exe


def install_commands(root):
    lib = os.path.join(root, "sim", "lib")
    os.makedirs(lib, exist_ok=True)
    program = os.path.join(lib, "fakecmd")
    built = fake_program(lib)
    shutil.copy(built, program)
    if os.path.dirname(built) == lib:
        os.remove(built)
    os.chmod(program, 0o755)
    impl = shlex.quote(program)
    for name, paths in COMMANDS.items():
        body = "#!/bin/sh\nexec %s %s \"$@\"\n" % (impl, shlex.quote(name))
        for p in paths:
            write(root, p, body, 0o755)


def write_index(root, s):
    """What the fake commands need at run time: the local node, the names a
    remote shell may be given, and the shape itself for tests to read."""
    write(root, "/sim/local_node", s["local"] + "\n")
    hosts = {}
    for n in s["nodes"]:
        hosts[n["name"]] = n["name"]
        if n["hahost"] is not False:
            hosts[n["hahost"]] = n["name"]
    write(root, "/sim/hosts.json", json.dumps(hosts, indent=1, sort_keys=True) + "\n")
    write(root, "/sim/shape.json", json.dumps(s, indent=1) + "\n")


def generate(root, shape):
    s = normalize(shape)
    os.makedirs(root, exist_ok=True)
    root = os.path.abspath(root)
    write_index(root, s)
    install_commands(root)
    for fn in SECTIONS:
        fn(root, s)
    log = os.path.join(root, "sim", "calls.log")
    open(log, "a").close()
    return s


# ---------------------------------------------------------------------------
# Command line

def split_list(text):
    return [x for x in text.split(",") if x != ""] if text else []


def parse_lhost(text):
    """NAME[:NODE,NODE[:DG,DG[:IP,IP]]]"""
    f = text.split(":")
    lh = {"name": f[0]}
    if len(f) > 1:
        lh["nodes"] = split_list(f[1])
    if len(f) > 2:
        lh["disk_groups"] = split_list(f[2])
    if len(f) > 3:
        lh["ips"] = split_list(f[3])
    return lh


def per_node(text):
    node, sep, value = text.partition("=")
    if not sep:
        raise SystemExit("gencluster: expected NODE=VALUE, got %r" % text)
    return node, value


def build_parser():
    p = argparse.ArgumentParser(description="Write a simulated cluster root.")
    p.add_argument("--root", required=True, help="directory to write the cluster into")
    p.add_argument("--shape", help="JSON shape file")
    p.add_argument("--shape-json", help="JSON shape given inline")
    p.add_argument("--cluster", help="cluster name")
    p.add_argument("--no-cluster-name", action="store_true", help="write no default_clustername")
    p.add_argument("--nodes", type=int, help="number of nodes: @local, node1, node2, ...")
    p.add_argument("--node-names", help="comma list of node names (@local for this machine)")
    p.add_argument("--members", help="comma list of the nodes (names or ids) that are members; default all")
    p.add_argument("--net-if-type", help="interconnect type (default SCI); 'none' for no key")
    p.add_argument("--no-ccm-nets", action="store_true", help="leave out the key ccm.nets")
    p.add_argument("--no-switches", action="store_true", help="linkscan reports no switches")
    p.add_argument("--pdbapps", help="cluster.pdbapps bit mask; 'none' for no key")
    p.add_argument("--lhost", action="append", default=[], metavar="NAME[:NODES[:DGS[:IPS]]]",
                   help="a logical host (repeatable)")
    p.add_argument("--ds", action="append", default=[], metavar="NAME", help="a data service (repeatable)")
    p.add_argument("--hahost", action="append", default=[], metavar="NODE=ADDR", help="a node's HA host address")
    p.add_argument("--no-hostname", action="append", default=[], metavar="NODE",
                   help="leave out the node's cluster.node.<id>.hostname key")
    p.add_argument("--afg", action="append", default=[], metavar="NODE=G1,G2", help="a node's failover groups")
    p.add_argument("--framework", action="append", default=[], metavar="NODE=up|down|hang",
                   help="how membview behaves on the node")
    p.add_argument("--unreachable", action="append", default=[], metavar="NODE", help="rsh to the node fails")
    add_extension_options(p)
    return p


# Later sections add their own options here and apply them in
# apply_extension_options.
def add_extension_options(p):
    add_network_options(p)
    add_data_service_options(p)
    add_event_options(p)
    add_fault_options(p)


def apply_extension_options(shape, a):
    apply_network_options(shape, a)
    apply_data_service_options(shape, a)
    apply_event_options(shape, a)
    apply_fault_options(shape, a)


def find_node(shape, key):
    me = local_name()
    for i, n in enumerate(shape["nodes"]):
        name = n if isinstance(n, str) else n["name"]
        if name == LOCAL:
            name_match = key in (LOCAL, me)
        else:
            name_match = key == name
        if name_match or key == str(i):
            if isinstance(n, str):
                n = {"name": n}
                shape["nodes"][i] = n
            return n
    raise SystemExit("gencluster: no node %r" % key)


def shape_from_args(a):
    shape = copy.deepcopy(DEFAULT_SHAPE)
    if a.shape:
        with open(a.shape, encoding="utf-8") as f:
            shape.update(json.load(f))
    if a.shape_json:
        shape.update(json.loads(a.shape_json))
    if a.cluster:
        shape["cluster"] = a.cluster
    if a.no_cluster_name:
        shape["cluster_name_file"] = False
    if a.nodes is not None:
        shape["nodes"] = [LOCAL] + ["node%d" % i for i in range(1, a.nodes)]
    if a.node_names is not None:
        shape["nodes"] = split_list(a.node_names)
    if a.members is not None:
        wanted = set(split_list(a.members))
        for i in range(len(shape["nodes"])):
            n = find_node(shape, str(i))
            n["member"] = bool({n["name"], str(i)} & wanted) or (n["name"] == LOCAL and local_name() in wanted)
    if a.net_if_type is not None:
        shape["net_if_type"] = None if a.net_if_type == "none" else a.net_if_type
    if a.no_ccm_nets:
        shape["ccm_nets"] = False
    if a.no_switches:
        shape["switches"] = False
    if a.pdbapps is not None:
        shape["pdbapps"] = None if a.pdbapps == "none" else a.pdbapps
    if a.lhost:
        shape["logical_hosts"] = [parse_lhost(x) for x in a.lhost]
    if a.ds:
        shape["data_services"] = [{"name": x} for x in a.ds]
    for text in a.hahost:
        node, value = per_node(text)
        find_node(shape, node)["hahost"] = value if value else False
    for node in a.no_hostname:
        find_node(shape, node)["hostname_key"] = False
    for text in a.afg:
        node, value = per_node(text)
        find_node(shape, node)["afg"] = split_list(value)
    for text in a.framework:
        node, value = per_node(text)
        if value not in ("up", "down", "hang"):
            raise SystemExit("gencluster: framework is up, down or hang")
        find_node(shape, node)["framework"] = value
    for node in a.unreachable:
        find_node(shape, node)["reachable"] = False
    apply_extension_options(shape, a)
    return shape


def main(argv=None):
    a = build_parser().parse_args(argv)
    s = generate(a.root, shape_from_args(a))
    print("gencluster: cluster %s, %d nodes, local node %s, root %s"
          % (s["cluster"], len(s["nodes"]), s["local"], os.path.abspath(a.root)))
    return 0


if __name__ == "__main__":
    sys.exit(main())
