#!/usr/bin/env python3
"""The fake status commands, remote shell and remote copy of a simulated
cluster root.

The generator copies this file to ROOT/sim/lib/fakecmd.py and writes every
fake command as a two-line shell wrapper that execs it with the command's
name first:  fakecmd.py NAME ARG...

Every run appends one JSON line to ROOT/sim/calls.log:
    {"cmd": NAME, "node": NODE, "argv": [ARG, ...], "ppid": PID}
so a test can prove that a value arrived as one argument, and which
process started the command (the library itself, or a shell).

A command with no handler of its own prints what the root keeps for the
node it "runs on" ($NODE, or the local node when NODE is unset), in
ROOT/sim/nodes/<node>/<key>.*, where <key> is the command name and its
arguments (see arg_key):
    <key>.out   bytes written to standard output (nothing when missing)
    <key>.err   bytes written to standard error
    <key>.rc    exit status (decimal; 0 when missing)
    <key>.hang  sleep this many seconds first (a command that hangs)
    <key>.fault how the run misbehaves around its output (see "Faults")
"""

import json
import os
import signal
import subprocess
import sys
import time

# ROOT/sim/lib/fakecmd.py -> ROOT
ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))

_SAFE = set("abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789._-")


def escape(text):
    """A file-name-safe form of any text: bytes outside [A-Za-z0-9._-] become
    %XX, and so do the dots of "." and "..". Shared with the generator."""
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


def local_node(root=ROOT):
    try:
        with open(os.path.join(root, "sim", "local_node"), encoding="utf-8", errors="surrogateescape") as f:
            return f.read().rstrip("\n")
    except OSError:
        return os.uname().nodename


def current_node():
    node = os.environ.get("NODE")
    return node if node else local_node()


def hosts_map():
    """Every name a remote shell may be given (HA host address or node name),
    mapped to the node it reaches."""
    try:
        with open(os.path.join(ROOT, "sim", "hosts.json"), encoding="utf-8") as f:
            return json.load(f)
    except (OSError, ValueError):
        return {}


def log_call(cmd, args):
    entry = {"cmd": cmd, "node": current_node(), "argv": list(args), "ppid": os.getppid()}
    line = (json.dumps(entry, ensure_ascii=True) + "\n").encode("ascii")
    path = os.path.join(ROOT, "sim", "calls.log")
    # One write on an O_APPEND descriptor: lines of concurrent runs never mix.
    fd = os.open(path, os.O_WRONLY | os.O_APPEND | os.O_CREAT, 0o644)
    try:
        os.write(fd, line)
    finally:
        os.close(fd)


def read_kept(path, default=None):
    try:
        with open(path, "rb") as f:
            return f.read()
    except OSError:
        return default


HANDLERS = {}

# The stand-ins of ordinary tools on the other nodes (cat): what they read is
# the commands' business, so their runs are not logged.
UNLOGGED = {"cat"}


def handler(name):
    """Registers the handler of a fake command with behaviour of its own."""
    def register(fn):
        HANDLERS[name] = fn
        return fn
    return register


def kept_output(cmd, args):
    """Default behaviour: print what the root keeps for this node and run."""
    base = os.path.join(node_dir(ROOT, current_node()), arg_key(cmd, args))
    hang = read_kept(base + ".hang")
    if hang is not None:
        try:
            seconds = float(hang.decode().strip() or "3600")
        except ValueError:
            seconds = 3600.0
        time.sleep(seconds)
    fault = read_fault(base)
    flood(fault.get("before"))
    out = read_kept(base + ".out")
    if out:
        sys.stdout.buffer.write(out)
        sys.stdout.buffer.flush()
    misbehave(fault)
    err = read_kept(base + ".err")
    if err:
        sys.stderr.buffer.write(err)
        sys.stderr.buffer.flush()
    rc = read_kept(base + ".rc")
    try:
        return int(rc.decode().strip()) if rc is not None else 0
    except ValueError:
        return 1


@handler("waitcap")
def waitcap(cmd, args):
    """waitcap -q SECONDS COMMAND [ARG...]: runs the command in a process group
    of its own; when it has not ended after SECONDS, kills the whole group and
    exits 1. Exits 0 only when the command ended in time with status 0."""
    if len(args) < 3 or args[0] != "-q":
        sys.stderr.write("usage: waitcap -q SECONDS COMMAND [ARG...]\n")
        return 2
    try:
        limit = float(args[1])
    except ValueError:
        sys.stderr.write("waitcap: bad time limit\n")
        return 2
    try:
        child = subprocess.Popen(args[2:], start_new_session=True)
    except OSError as e:
        sys.stderr.write("waitcap: %s\n" % e)
        return 127
    try:
        rc = child.wait(timeout=limit)
    except subprocess.TimeoutExpired:
        try:
            os.killpg(child.pid, signal.SIGKILL)
        except ProcessLookupError:
            pass
        child.wait()
        return 1
    return 0 if rc == 0 else (rc if rc > 0 else 1)


def overlay_path(node, path):
    """The file a path names on the node: its overlay copy when the node has
    one, else the path itself."""
    if path.startswith(ROOT + "/"):
        candidate = node_root(ROOT, node) + path[len(ROOT):]
        if os.path.lexists(candidate):
            return candidate
    return path


def remote_node(host):
    node = hosts_map().get(host)
    if node is None:
        sys.stderr.write("%s: unknown host\n" % host)
    return node


def unreachable(node):
    return os.path.exists(os.path.join(node_dir(ROOT, node), "unreachable"))


def node_env(node):
    """The environment of a command run on the node through the remote shell:
    NODE names the node, and the node's own commands (ROOT/sim/node-bin: a
    cat that reads the node's copies of files) come first on PATH, then the
    fake commands."""
    path = os.pathsep.join([os.path.join(ROOT, "sim", "node-bin"), os.path.join(ROOT, "sim", "bin"),
                            os.environ.get("PATH", "/usr/bin:/bin")])
    return dict(os.environ, NODE=node, PATH=path)


@handler("rsh")
def rsh(cmd, args):
    """rsh [-n] [-l USER] HOST COMMAND...: joins the words of COMMAND with
    blanks and has /bin/sh read them, as the other node's shell does, with
    the node's environment (node_env)."""
    args = list(args)
    while args and args[0].startswith("-"):
        opt = args.pop(0)
        if opt == "-l" and args:
            args.pop(0)
    if not args:
        sys.stderr.write("usage: rsh HOST COMMAND\n")
        return 1
    host, command = args[0], args[1:]
    node = remote_node(host)
    if node is None:
        return 1
    if unreachable(node):
        sys.stderr.write("%s: Connection refused\n" % host)
        return 1
    if not command:
        return 1
    return subprocess.call(["/bin/sh", "-c", " ".join(command)], env=node_env(node))


@handler("cat")
def node_cat(cmd, args):
    """cat FILE... on a node: each file as the node has it (its overlay copy
    when it keeps one), as GNU cat reports a file it cannot read."""
    node = current_node()
    rc = 0
    for name in args:
        try:
            with open(overlay_path(node, name), "rb") as f:
                sys.stdout.buffer.write(f.read())
        except OSError as e:
            sys.stderr.write("cat: %s: %s\n" % (name, e.strerror))
            rc = 1
    sys.stdout.buffer.flush()
    return rc


def rcp_send(paths):
    """rcp -f PATH...: the source side of a copy, run on the node by its
    shell. Sends each file as the rcp protocol does: "C<mode> <size> <name>"
    and the bytes, or a line "\\1rcp: PATH: reason" for a file it cannot read."""
    node = current_node()
    out = sys.stdout.buffer
    rc = 0
    for name in paths:
        try:
            with open(overlay_path(node, name), "rb") as f:
                data = f.read()
            out.write(b"C0644 %d %s\n" % (len(data), os.path.basename(name).encode("utf-8", "surrogateescape")))
            out.write(data)
        except OSError as e:
            out.write(("\x01rcp: %s: %s\n" % (name, e.strerror)).encode("utf-8", "surrogateescape"))
            rc = 1
    out.flush()
    return rc


def rcp_receive(stream, target):
    """The sink side: writes every file sent into the target (each one in
    turn, as rcp does for a target that is no directory). Returns the exit
    status."""
    rc = 0
    while True:
        header = stream.readline()
        if not header:
            return rc
        if header.startswith(b"\x01"):
            sys.stderr.buffer.write(header[1:])
            sys.stderr.flush()
            rc = 1
            continue
        fields = header.rstrip(b"\n").split(b" ", 2)
        if not header.startswith(b"C") or len(fields) != 3:
            sys.stderr.write("rcp: protocol error\n")
            return 1
        data = stream.read(int(fields[1]))
        try:
            with open(target, "wb") as f:
                f.write(data)
        except OSError as e:
            sys.stderr.write("rcp: %s: %s\n" % (target, e.strerror))
            rc = 1


@handler("rcp")
def rcp(cmd, args):
    """rcp [-p] [HOST:]SOURCE... TARGET: copies files. For a HOST:PATH source,
    the other node runs "rcp -f PATH" through its shell (node_env), which
    reads PATH as shell words, as the real rcp has it run there; rcp -f is
    that source side."""
    import shutil
    files = [a for a in args if not a.startswith("-")]
    if "-f" in args:
        return rcp_send(files)
    if len(files) < 2:
        sys.stderr.write("usage: rcp SOURCE TARGET\n")
        return 1
    target = files[-1]
    if ":" in target.split("/")[0]:
        sys.stderr.write("rcp: copies to another node are not simulated\n")
        return 1
    rc = 0
    for source in files[:-1]:
        head, sep, path = source.partition(":")
        if sep and "/" not in head:
            node = remote_node(head)
            if node is None:
                rc = 1
                continue
            if unreachable(node):
                sys.stderr.write("%s: Connection refused\n" % head)
                rc = 1
                continue
            remote = subprocess.Popen(["/bin/sh", "-c", "rcp -f " + path], env=node_env(node),
                                      stdout=subprocess.PIPE)
            got = rcp_receive(remote.stdout, target)
            remote.stdout.close()
            if remote.wait() != 0 or got != 0:
                rc = 1
            continue
        try:
            shutil.copy(source, target)
        except OSError as e:
            sys.stderr.write("rcp: %s: %s\n" % (source, e.strerror))
            rc = 1
    return rc


# ---------------------------------------------------------------------------
# Faults: a run that misbehaves around its kept output.
#
# ROOT/sim/nodes/<node>/<key>.fault holds a JSON object; every member is
# optional and they act in this order:
#   "before": {"text": T, "bytes": N}  T repeated up to N bytes, before the
#             kept output (T without a newline makes one endless line; the
#             size bounds it, as a real stream would block the reader)
#   "after":  the same, after the kept output
#   "close":  true: standard output is closed, the run goes on
#   "linger": seconds to sleep after that, with the output closed or open
#   "signal": a name ("KILL", "SEGV", "TERM", ...) or number: the run then
#             kills itself with it (no core file is written)
# A file that is not a JSON object is no fault.

def read_fault(base):
    raw = read_kept(base + ".fault")
    if raw is None:
        return {}
    try:
        fault = json.loads(raw.decode("utf-8", "replace"))
    except ValueError:
        return {}
    return fault if isinstance(fault, dict) else {}


def flood(spec):
    """Writes spec["text"] repeated up to spec["bytes"] bytes to standard
    output, in blocks, so the fake holds little of it at any time."""
    if not isinstance(spec, dict):
        return
    text = str(spec.get("text", "x")).encode("utf-8", "surrogateescape") or b"x"
    left = int(spec.get("bytes", 0))
    block = text * max(1, 65536 // len(text))
    try:
        while left > 0:
            piece = block[:left]
            sys.stdout.buffer.write(piece)
            left -= len(piece)
        sys.stdout.buffer.flush()
    except BrokenPipeError:
        pass


def misbehave(fault):
    if not fault:
        return
    flood(fault.get("after"))
    if fault.get("close"):
        sys.stdout.flush()
        # /dev/null in place of the pipe: the reader sees the end of the
        # output while this run goes on.
        devnull = os.open(os.devnull, os.O_WRONLY)
        os.dup2(devnull, 1)
        os.close(devnull)
    linger = fault.get("linger")
    if linger:
        time.sleep(float(linger))
    sig = fault.get("signal")
    if sig is not None:
        import resource
        resource.setrlimit(resource.RLIMIT_CORE, (0, 0))
        if isinstance(sig, str):
            sig = getattr(signal, "SIG" + sig.upper().replace("SIG", "", 1))
        sys.stdout.flush()
        sys.stderr.flush()
        if sig not in (signal.SIGKILL, signal.SIGSTOP):
            signal.signal(sig, signal.SIG_DFL)
        os.kill(os.getpid(), sig)
        time.sleep(60)   # a signal that does not end the run: end it here
        os._exit(1)


def main(argv):
    if len(argv) < 2:
        sys.stderr.write("usage: fakecmd.py NAME [ARG...]\n")
        return 2
    cmd, args = argv[1], argv[2:]
    if cmd not in UNLOGGED:
        log_call(cmd, args)
    return HANDLERS.get(cmd, kept_output)(cmd, args)


if __name__ == "__main__":
    sys.exit(main(sys.argv))
