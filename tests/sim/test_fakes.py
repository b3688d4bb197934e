#!/usr/bin/env python3
"""The fake commands of a generated root, run as the library runs them (by
their fixed paths, with ROOT/sim/bin first on PATH): what they print, what
they log, and how strictly rsh and rcp read their words.

    python3 tests/sim/test_fakes.py [SIM_DIR]

SIM_DIR (default: the sim/ of this source tree) holds the generator to use.
"""

import json
import os
import pwd
import shlex
import shutil
import signal
import subprocess
import sys
import tempfile
import unittest

SIM_DIR = os.path.abspath(sys.argv.pop(1) if len(sys.argv) > 1 else
                          os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "sim"))
sys.path.insert(0, SIM_DIR)
import fakecmd  # noqa: E402  (the generator's naming rules)

ME = pwd.getpwuid(os.geteuid()).pw_name
OTHER_USER = "orvadm-nobody" if ME != "orvadm-nobody" else "orvadm-other"

SHAPE = {
    "nodes": [{"name": "@local"},
              {"name": "node1", "hahost": "node1-priv"},
              {"name": "down1", "reachable": False}],
}


class Root:
    """One generated root, with a scratch directory beside it that is the
    working directory of every run (where a marker file would appear)."""

    def __init__(self, shape=SHAPE):
        self.tmp = tempfile.mkdtemp(prefix="orvadm-fakes")
        self.root = os.path.join(self.tmp, "root")
        self.cwd = os.path.join(self.tmp, "cwd")
        os.makedirs(self.cwd)
        subprocess.run([sys.executable, os.path.join(SIM_DIR, "gencluster.py"), "--root", self.root,
                        "--shape-json", json.dumps(shape)], check=True, stdout=subprocess.DEVNULL)
        with open(os.path.join(self.root, "sim", "local_node")) as f:
            self.local = f.read().strip()

    def close(self):
        shutil.rmtree(self.tmp, ignore_errors=True)

    def env(self, **extra):
        env = dict(os.environ, PATH=os.path.join(self.root, "sim", "bin") + ":" + os.environ["PATH"])
        env.pop("NODE", None)
        env.update(extra)
        return env

    def run(self, fixed, *args, timeout=20, **env):
        """Runs the fake at a fixed path with the arguments as they are (no shell)."""
        return subprocess.run([self.root + fixed] + [os.fsencode(a) if isinstance(a, str) else a for a in args],
                              cwd=self.cwd, env=self.env(**env), capture_output=True, timeout=timeout)

    def sh(self, line, timeout=20):
        """Runs a command line through /bin/sh, as the library's runner does."""
        return subprocess.run(["/bin/sh", "-c", line], cwd=self.cwd, env=self.env(), capture_output=True,
                              timeout=timeout)

    def node_file(self, node, name, content):
        d = fakecmd.node_dir(self.root, node)
        os.makedirs(d, exist_ok=True)
        with open(os.path.join(d, name), "wb") as f:
            f.write(content if isinstance(content, bytes) else content.encode())

    def overlay(self, node, fixed, content):
        p = fakecmd.node_root(self.root, node) + fixed
        os.makedirs(os.path.dirname(p), exist_ok=True)
        with open(p, "w") as f:
            f.write(content)

    def write(self, fixed, content):
        p = self.root + fixed
        os.makedirs(os.path.dirname(p), exist_ok=True)
        with open(p, "w") as f:
            f.write(content)

    def calls(self):
        try:
            with open(os.path.join(self.root, "sim", "calls.log"), "rb") as f:
                return [json.loads(line) for line in f]
        except FileNotFoundError:
            return []

    def raw_calls(self):
        with open(os.path.join(self.root, "sim", "calls.log"), "rb") as f:
            return f.read().splitlines()

    def clear_calls(self):
        open(os.path.join(self.root, "sim", "calls.log"), "w").close()

    def marker(self, name):
        """The text of a marker file in the working directory, or None."""
        try:
            with open(os.path.join(self.cwd, name)) as f:
                return f.read()
        except FileNotFoundError:
            return None


def gone(pid):
    """Whether the process has ended (a zombie waiting for its reaper has)."""
    for _ in range(200):
        try:
            with open("/proc/%d/stat" % pid) as f:
                if f.read().rsplit(") ", 1)[-1].startswith("Z"):
                    return True
        except FileNotFoundError:
            return True
        subprocess.run(["sleep", "0.01"])
    return False


class FakeTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.r = Root()

    @classmethod
    def tearDownClass(cls):
        cls.r.close()

    def setUp(self):
        self.r.clear_calls()
        for name in os.listdir(self.r.cwd):
            os.remove(os.path.join(self.r.cwd, name))


AFGSTAT = "/opt/QTRXafg/bin/afgstat"
MEMBVIEW = "/opt/QTRXcluster/bin/membview"
WAITCAP = "/opt/QTRXcluster/bin/waitcap"
RSH = "/sim/bin/rsh"
RCP = "/sim/bin/rcp"


class KeptOutput(FakeTest):
    def test_a_node_and_arguments_find_the_files_the_generator_names(self):
        # The generator's naming (escape, arg_key) and the program's agree,
        # also for hostile names and arguments.
        cases = [
            ("node1", ["-l"]),
            ("a b;c", ["-sh", "x'y", "-c", "$(z)"]),
            (".", ["--", ".."]),
            ("..", ["", "-"]),
            ("ünïcode", ["naïve", "\u20ac"]),
            ("x/../y", ["../../etc/passwd"]),
        ]
        for node, args in cases:
            with self.subTest(node=node, args=args):
                base = fakecmd.arg_key("afgstat", args)
                self.r.node_file(node, base + ".out", "out of %s\n" % node)
                self.r.node_file(node, base + ".err", "err\n")
                self.r.node_file(node, base + ".rc", "4\n")
                p = self.r.run(AFGSTAT, *args, NODE=node)
                self.assertEqual(p.stdout.decode(), "out of %s\n" % node)
                self.assertEqual(p.stderr, b"err\n")
                self.assertEqual(p.returncode, 4)

    def test_the_local_node_answers_when_node_is_unset_or_empty(self):
        self.r.node_file(self.r.local, "membview.out", "local view\n")
        for env in ({}, {"NODE": ""}):
            with self.subTest(env=env):
                p = self.r.run(MEMBVIEW, **env)
                self.assertEqual(p.stdout, b"local view\n")
                self.assertEqual(self.r.calls()[-1]["node"], self.r.local)

    def test_exit_status_file(self):
        cases = [(None, 0), ("0\n", 0), (" 7 \n", 7), ("300", 300 & 0xFF), ("-1", 255), ("seven", 1), ("", 1)]
        for text, want in cases:
            with self.subTest(rc=text):
                path = os.path.join(fakecmd.node_dir(self.r.root, "node1"), "afgstat-rcx.rc")
                if text is None:
                    if os.path.exists(path):
                        os.remove(path)
                else:
                    self.r.node_file("node1", "afgstat-rcx.rc", text)
                self.assertEqual(self.r.run(AFGSTAT, "-rcx", NODE="node1").returncode, want)

    def test_a_running_fake_names_the_root_program_and_the_command(self):
        # The suites that look for fakes left running find them by this
        # command line in /proc.
        self.r.node_file("node1", "membview.hang", "30\n")
        child = subprocess.Popen([self.r.root + MEMBVIEW], env=self.r.env(NODE="node1"), stdout=subprocess.DEVNULL)
        try:
            want = os.fsencode(self.r.root) + b"/sim/lib/fakecmd\0membview\0"
            for _ in range(200):
                with open("/proc/%d/cmdline" % child.pid, "rb") as f:
                    cmdline = f.read()
                if cmdline == want:
                    break
                subprocess.run(["sleep", "0.01"])
            self.assertEqual(cmdline, want)
        finally:
            child.kill()
            child.wait()
            os.remove(os.path.join(fakecmd.node_dir(self.r.root, "node1"), "membview.hang"))

    def test_files_are_read_at_each_run(self):
        self.r.node_file("node1", "membview.out", "first\n")
        self.assertEqual(self.r.run(MEMBVIEW, NODE="node1").stdout, b"first\n")
        self.r.node_file("node1", "membview.out", "second\n")
        self.assertEqual(self.r.run(MEMBVIEW, NODE="node1").stdout, b"second\n")

    def test_a_hang_delays_the_output_and_a_bad_hang_means_long(self):
        self.r.node_file("node1", "afgstat-hang.hang", "0.05\n")
        self.r.node_file("node1", "afgstat-hang.out", "late\n")
        self.assertEqual(self.r.run(AFGSTAT, "-hang", NODE="node1").stdout, b"late\n")
        self.r.node_file("node1", "afgstat-hang2.hang", "soon")
        with self.assertRaises(subprocess.TimeoutExpired):
            self.r.run(AFGSTAT, "-hang2", NODE="node1", timeout=1)


class CallLog(FakeTest):
    def test_each_argument_is_logged_as_json_dumps_writes_it(self):
        args = [b"plain", b"two words", b"q'uo\"te", b"back\\slash", b"nl\nt\tcr\r\x01\x7f", b"",
                "\u00e9\u20ac\U0001F600".encode(), b"bad\xff\xc3(", b"\xed\xa0\x80", b"\xf4\x90\x80\x80"]
        p = self.r.run(AFGSTAT, *args, NODE="n\u00f6de")
        self.assertEqual(p.returncode, 0)
        (line,) = self.r.raw_calls()
        entry = json.loads(line)
        decoded = [os.fsdecode(a) for a in args]
        self.assertEqual(entry["argv"], decoded)
        self.assertEqual(entry["node"], "n\u00f6de")
        want = {"cmd": "afgstat", "node": "n\u00f6de", "argv": decoded, "ppid": entry["ppid"]}
        self.assertEqual(line.decode("ascii"), json.dumps(want, ensure_ascii=True))

    def test_the_parent_is_the_process_that_started_the_command(self):
        direct = self.r.run(MEMBVIEW)
        self.assertEqual(direct.returncode, 0)
        through_shell = self.r.sh("%s; echo $$" % shlex.quote(self.r.root + MEMBVIEW))
        shell_pid = int(through_shell.stdout.split()[-1])
        ppids = [c["ppid"] for c in self.r.calls()]
        self.assertEqual(len(ppids), 2)
        self.assertEqual(ppids[0], os.getpid())
        self.assertEqual(ppids[1], shell_pid)


class Faults(FakeTest):
    def fault(self, key, fault):
        self.r.node_file("node1", key + ".fault", json.dumps(fault))
        self.r.node_file("node1", key + ".out", "kept\n")
        self.r.node_file("node1", key + ".err", "kept err\n")

    def test_floods_before_and_after_the_kept_output(self):
        self.fault("afgstat-flood", {"before": {"text": "ab", "bytes": 5}, "after": {"text": "Z\n", "bytes": 70001}})
        p = self.r.run(AFGSTAT, "-flood", NODE="node1")
        self.assertEqual(p.stdout, b"ababa" + b"kept\n" + (b"Z\n" * 35001)[:70001])
        self.assertEqual(p.stderr, b"kept err\n")

    def test_dies_by_the_named_signal_before_its_errors(self):
        for sig, want in [("KILL", signal.SIGKILL), ("segv", signal.SIGSEGV), ("SIGTERM", signal.SIGTERM), (15, 15)]:
            with self.subTest(sig=sig):
                self.fault("afgstat-sig", {"signal": sig})
                p = self.r.run(AFGSTAT, "-sig", NODE="node1")
                self.assertEqual(p.returncode, -want)
                self.assertEqual(p.stdout, b"kept\n")
                self.assertEqual(p.stderr, b"")

    def test_a_closed_output_ends_the_stream_while_the_run_goes_on(self):
        self.fault("afgstat-close", {"close": True, "linger": 30})
        child = subprocess.Popen([self.r.root + AFGSTAT, "-close"], env=self.r.env(NODE="node1"),
                                 stdout=subprocess.PIPE, stderr=subprocess.DEVNULL)
        try:
            self.assertEqual(child.stdout.read(), b"kept\n")  # the end of the stream arrives
            self.assertIsNone(child.poll())                     # with the run still going
        finally:
            child.kill()
            child.wait()
            child.stdout.close()

    def test_text_that_is_no_json_object_is_no_fault(self):
        for text in ["not json", "[1, 2]", "{\"signal\": \"KILL\"", ""]:
            with self.subTest(text=text):
                self.r.node_file("node1", "afgstat-nofault.fault", text)
                self.r.node_file("node1", "afgstat-nofault.out", "kept\n")
                p = self.r.run(AFGSTAT, "-nofault", NODE="node1")
                self.assertEqual((p.returncode, p.stdout), (0, b"kept\n"))


class Waitcap(FakeTest):
    def test_status_of_a_command_that_ends_in_time(self):
        for line, want in [("exit 0", 0), ("exit 3", 3), ("kill -9 $$", 1)]:
            with self.subTest(line=line):
                self.assertEqual(self.r.run(WAITCAP, "-q", "10", "sh", "-c", line).returncode, want)

    def test_a_late_command_and_its_whole_group_are_killed(self):
        # The command leaves a grandchild in its group; both must be gone.
        p = self.r.run(WAITCAP, "-q", "0.3", "sh", "-c", "sleep 60 & echo $! > grandchild; wait")
        self.assertEqual(p.returncode, 1)
        pid = int(self.r.marker("grandchild"))
        self.assertTrue(gone(pid), "the grandchild %d still runs" % pid)

    def test_bad_usage(self):
        cases = [(["10", "true"], 2), (["-q", "soon", "true"], 2), (["-q", "1"], 2),
                 (["-q", "1", "/nonexistent/cmd"], 127)]
        for args, want in cases:
            with self.subTest(args=args):
                self.assertEqual(self.r.run(WAITCAP, *args).returncode, want)


class RemoteShell(FakeTest):
    def test_the_words_are_joined_and_read_by_the_other_nodes_shell(self):
        p = self.r.run(RSH, "node1-priv", "echo", "$NODE;", "echo", "'a  b'", ">", "m1")
        self.assertEqual(p.returncode, 0)
        self.assertEqual(p.stdout, b"node1\n")
        self.assertEqual(self.r.marker("m1"), "a  b\n")

    def test_hostile_text_runs_on_the_node(self):
        p = self.r.sh("%s node1 'cat /x;echo $NODE > pwned'" % shlex.quote(self.r.root + RSH))
        self.assertEqual(p.returncode, 0)
        self.assertEqual(self.r.marker("pwned"), "node1\n")

    def test_cat_on_the_node_reads_its_own_copy(self):
        self.r.write("/etc/afgconfig", "local copy\n")
        self.r.overlay("node1", "/etc/afgconfig", "node1 copy\n")
        path = self.r.root + "/etc/afgconfig"
        for host, want in [("node1", b"node1 copy\n"), (self.r.local, b"local copy\n")]:
            with self.subTest(host=host):
                p = self.r.run(RSH, host, "cat", shlex.quote(path))
                self.assertEqual((p.returncode, p.stdout), (0, want))
        missing = self.r.run(RSH, "node1", "cat", "/nonexistent")
        self.assertEqual(missing.returncode, 1)
        self.assertEqual(missing.stderr, b"cat: /nonexistent: No such file or directory\n")
        self.assertEqual([c["cmd"] for c in self.r.calls()], ["rsh"] * 3)  # cat is not logged

    def test_refusals(self):
        cases = [
            (["nohost", "true"], b"nohost: unknown host\n"),
            (["down1", "touch", "m"], b"down1: Connection refused\n"),
            (["-l", OTHER_USER, "node1", "touch", "m"], None),
            (["-n"], b"usage: rsh HOST COMMAND\n"),
        ]
        for args, err in cases:
            with self.subTest(args=args):
                p = self.r.run(RSH, *args)
                self.assertEqual(p.returncode, 1)
                if err is not None:
                    self.assertEqual(p.stderr, err)
                self.assertIsNone(self.r.marker("m"))

    def test_this_user_by_name_is_accepted(self):
        p = self.r.run(RSH, "-n", "-l", ME, "node1", "echo", "$NODE")
        self.assertEqual((p.returncode, p.stdout), (0, b"node1\n"))


class RemoteCopy(FakeTest):
    STATUS = "/var/opt/status"

    def setUp(self):
        super().setUp()
        self.r.overlay("node1", self.STATUS, "node1 status\n")
        self.r.write(self.STATUS, "local status\n")
        self.dest = os.path.join(self.r.cwd, "dest")

    def copied(self):
        try:
            with open(self.dest) as f:
                return f.read()
        except FileNotFoundError:
            return None

    def test_copies_the_file_as_the_node_keeps_it(self):
        src = self.r.root + self.STATUS
        for source in ["node1:" + shlex.quote(src), "node1-priv:" + src, ME + "@node1:" + src, "@node1:" + src]:
            with self.subTest(source=source):
                p = self.r.run(RCP, "-p", source, self.dest)
                self.assertEqual(p.returncode, 0, p.stderr)
                self.assertEqual(self.copied(), "node1 status\n")
                os.remove(self.dest)

    def test_the_remote_path_is_read_by_the_other_nodes_shell(self):
        p = self.r.run(RCP, "-p", "node1:/nonexistent;echo $NODE > pwned", self.dest)
        self.assertEqual(p.returncode, 1)
        self.assertEqual(self.r.marker("pwned"), "node1\n")
        sent = [c for c in self.r.calls() if c["cmd"] == "rcp" and c["argv"][0] == "-f"]
        self.assertEqual(sent, [{"cmd": "rcp", "node": "node1", "argv": ["-f", "/nonexistent"],
                                 "ppid": sent[0]["ppid"]}])

    def test_the_first_colon_ends_the_host(self):
        p = self.r.run(RCP, "-p", "node1:a:b", self.dest)
        self.assertEqual(p.returncode, 1)
        self.assertIn(b"rcp: a:b: No such file or directory", p.stderr)
        self.assertEqual([c["argv"] for c in self.r.calls() if c["node"] == "node1"], [["-f", "a:b"]])

    def test_a_slash_before_the_colon_is_a_local_file_copied_by_this_nodes_shell(self):
        cases = [
            # (source, marker text the local shell leaves, copied text)
            ("x/$(echo $NODE. > pwned):" + self.STATUS, ".\n", None),
            (self.r.root + self.STATUS, None, "local status\n"),
            ("./x:y`echo local > pwned`", "local\n", None),
            (":leading>pwned", "", None),
            ("/x & echo background > pwned; wait", "background\n", None),
        ]
        for source, mark, copied in cases:
            with self.subTest(source=source):
                self.setUp()
                p = self.r.run(RCP, "-p", source, self.dest)
                self.assertEqual(self.r.marker("pwned"), mark)
                self.assertEqual(self.copied(), copied)
                self.assertEqual(p.returncode, 0 if copied else 1)
                self.assertEqual([c["cmd"] for c in self.r.calls()], ["rcp"])  # no node was asked

    def test_refusals(self):
        src = self.r.root + self.STATUS
        cases = [
            (OTHER_USER + "@node1:" + src, b"node1: %s: Permission denied.\n" % OTHER_USER.encode()),
            ("bad;user@node1:" + src, b"rcp: invalid user name bad;user\n"),
            ("nohost:" + src, b"nohost: unknown host\n"),
            ("down1:" + src, b"down1: Connection refused\n"),
        ]
        for source, err in cases:
            with self.subTest(source=source):
                self.r.clear_calls()
                p = self.r.run(RCP, "-p", source, self.dest)
                self.assertEqual((p.returncode, p.stderr), (1, err))
                self.assertIsNone(self.copied())
                self.assertEqual([c["argv"] for c in self.r.calls()], [["-p", source, self.dest]])

    def test_a_copy_to_another_node_is_refused(self):
        p = self.r.run(RCP, "-p", self.r.root + self.STATUS, "node1:/tmp/x")
        self.assertEqual(p.returncode, 1)
        self.assertEqual(p.stderr, b"rcp: copies to another node are not simulated\n")


if __name__ == "__main__":
    unittest.main(verbosity=2)
