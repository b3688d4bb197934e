#!/usr/bin/env python3
"""The include-order check on small trees laid out on this tree's own
floors (its src/LAYERS): a tree that keeps to them passes, and each tree
with one include or folder against them fails naming exactly that include
or folder.

    python3 tests/layers/test_check_layers.py
"""

import os
import shutil
import subprocess
import sys
import tempfile
import unittest

HERE = os.path.dirname(os.path.abspath(__file__))
CHECK = os.path.join(HERE, "check_layers.py")
LAYERS = os.path.join(HERE, "..", "..", "src", "LAYERS")

# A tree that keeps to the floors: each placed folder holds a header, and
# the includes run down, within a folder, to the public headers, beside the
# including file, and to system headers.
GOOD = {
    "include/orvadm/records.h": "",
    "src/kit/memory.hpp": '#include <string>\n#include "orvadm/records.h"\n',
    "src/kit/numbers.cpp": '#include "kit/memory.hpp"\n#include "numbers.hpp"\n',
    "src/kit/numbers.hpp": "",
    "src/libcdb/common/reader.hpp": '#include "kit/memory.hpp"\n',
    "src/libcdb/common/scan.cpp": '#include "libcdb/common/reader.hpp"\n',
    "src/platform/runner.hpp": '#include "kit/numbers.hpp"\n',
    "src/platform/regcmp/regcmp.hpp": '#include <kit/memory.hpp>\n',
    "src/platform/regcmp/regcmp.cpp": '#include "regcmp.hpp"\n',
    "src/util/answers.hpp": '#include "platform/runner.hpp"\n#include "libcdb/common/reader.hpp"\n',
    "src/core/cnode.hpp": '#include "util/answers.hpp"\n#include "platform/regcmp/regcmp.hpp"\n',
    "src/core/cnode.cpp": '#  include "cnode.hpp"\n',
    "src/native/cnode_native.cpp": '#include "core/cnode.hpp"\n',
    "src/ds/dsstate.cpp": '#include "core/cnode.hpp"\n#include "orvadm/records.h"\n',
    "src/event/event_map.hpp": '#include "kit/numbers.hpp"\n',
    "src/event/event_map.cpp": '#include "event/event_map.hpp"\n',
    "src/jni/jni_util.hpp": '#include <jni.h>\n',
    "src/jni/entry.cpp": '#include "jni/jni_util.hpp"\n#include "event/event_map.hpp"\n#include "core/cnode.hpp"\n',
    "helper/reader.cpp": '#include <systemd/sd-journal.h>\n#include "kit/numbers.hpp"\n#include "platform/runner.hpp"\n',
}

# One change each to the good tree, and the one line the check must print
# for it.
BAD = [
    ("up from the bottom floor",
     {"src/kit/numbers.hpp": '\n#include "core/cnode.hpp"\n'},
     'src/kit/numbers.hpp:2: #include "core/cnode.hpp" runs up: kit (floor 1) includes core (floor 5)'),
    ("up from a core to a provider",
     {"src/core/cnode.cpp": '#include "cnode.hpp"\n#include "native/lhost.hpp"\n',
      "src/native/lhost.hpp": ""},
     'src/core/cnode.cpp:2: #include "native/lhost.hpp" runs up: core (floor 5) includes native (floor 6)'),
    ("up from a provider to the JNI layer",
     {"src/event/event_map.cpp": '#include "event/event_map.hpp"\n#include "jni/jni_util.hpp"\n'},
     'src/event/event_map.cpp:2: #include "jni/jni_util.hpp" runs up: event (floor 6) includes jni (floor 7)'),
    ("sideways between two providers",
     {"src/ds/dsstate.cpp": '#include "core/cnode.hpp"\n#include "native/lhost.hpp"\n',
      "src/native/lhost.hpp": ""},
     'src/ds/dsstate.cpp:2: #include "native/lhost.hpp" runs sideways: '
     'ds (floor 6) includes native (floor 6), on its own floor'),
    ("sideways from the matcher into the rest of its floor",
     {"src/platform/regcmp/regcmp.cpp": '#include "regcmp.hpp"\n#include "platform/runner.hpp"\n'},
     'src/platform/regcmp/regcmp.cpp:2: #include "platform/runner.hpp" runs sideways: '
     'platform/regcmp (floor 3) includes platform (floor 3), on its own floor'),
    ("up from a subfolder of a folder",
     {"src/libcdb/common/scan.cpp": '#include "libcdb/common/reader.hpp"\n#include "util/answers.hpp"\n'},
     'src/libcdb/common/scan.cpp:2: #include "util/answers.hpp" runs up: libcdb (floor 2) includes util (floor 4)'),
    ("up through a relative name",
     {"src/util/answers.hpp": '#include "../core/cnode.hpp"\n'},
     'src/util/answers.hpp:1: #include "../core/cnode.hpp" runs up: util (floor 4) includes core (floor 5)'),
    ("up through angle brackets",
     {"src/platform/runner.hpp": '#include <util/answers.hpp>\n'},
     'src/platform/runner.hpp:1: #include <util/answers.hpp> runs up: platform (floor 3) includes util (floor 4)'),
    ("a quoted name that is no file",
     {"src/util/answers.hpp": '#include "util/gone.hpp"\n'},
     'src/util/answers.hpp:1: #include "util/gone.hpp" names no file of the tree'),
    ("a folder nobody placed",
     {"src/extra/thing.cpp": '#include "kit/numbers.hpp"\n'},
     "src/extra: a folder that src/LAYERS does not place"),
    ("a source outside every folder",
     {"src/loose.cpp": ""},
     "src/loose.cpp: a source outside every folder of src/LAYERS"),
    ("the journal reader program using util",
     {"helper/reader.cpp": '#include "kit/numbers.hpp"\n#include "util/answers.hpp"\n'},
     'helper/reader.cpp:2: #include "util/answers.hpp" runs out of helper/: '
     "it may include kit, platform, not util"),
]


def write(root, files):
    for rel, text in files.items():
        path = os.path.join(root, rel)
        os.makedirs(os.path.dirname(path), exist_ok=True)
        with open(path, "w", encoding="utf-8") as f:
            f.write(text)


class CheckLayersTest(unittest.TestCase):
    def setUp(self):
        self.fresh_tree()

    def fresh_tree(self):
        self.root = tempfile.mkdtemp(prefix="layers-")
        self.addCleanup(shutil.rmtree, self.root)
        write(self.root, GOOD)
        shutil.copy(LAYERS, os.path.join(self.root, "src", "LAYERS"))

    def run_check(self):
        return subprocess.run([sys.executable, CHECK, self.root], capture_output=True, text=True, timeout=60)

    def test_a_tree_on_the_floors_passes(self):
        r = self.run_check()
        self.assertEqual((r.returncode, r.stdout), (0, ""), r.stderr)

    def test_each_wrong_include_fails_naming_it(self):
        for name, change, expected in BAD:
            with self.subTest(name):
                self.fresh_tree()
                write(self.root, change)
                r = self.run_check()
                self.assertEqual(r.returncode, 1, r.stdout + r.stderr)
                self.assertEqual(r.stdout.splitlines(), [expected])

    def test_a_placed_folder_that_is_gone_fails(self):
        shutil.rmtree(os.path.join(self.root, "src", "event"))
        os.remove(os.path.join(self.root, "src", "jni", "entry.cpp"))
        r = self.run_check()
        self.assertEqual(r.returncode, 1, r.stdout + r.stderr)
        lines = r.stdout.splitlines()
        self.assertEqual(len(lines), 1, lines)
        self.assertRegex(lines[0], r"^src/LAYERS:\d+: places src/event, which does not exist$")

    def test_a_folder_placed_twice_is_refused(self):
        with open(os.path.join(self.root, "src", "LAYERS"), "a", encoding="utf-8") as f:
            f.write("kit\n")
        r = self.run_check()
        self.assertEqual(r.returncode, 2, r.stdout + r.stderr)
        self.assertIn("kit is placed twice", r.stderr)

    def test_every_wrong_include_of_a_file_is_named(self):
        write(self.root, {"src/kit/numbers.hpp": '#include "util/answers.hpp"\n#include "kit/memory.hpp"\n'
                                                 '#include "jni/jni_util.hpp"\n'})
        r = self.run_check()
        self.assertEqual(r.returncode, 1, r.stdout + r.stderr)
        self.assertEqual([line.split(" runs ")[0] for line in r.stdout.splitlines()],
                         ['src/kit/numbers.hpp:1: #include "util/answers.hpp"',
                          'src/kit/numbers.hpp:3: #include "jni/jni_util.hpp"'])


if __name__ == "__main__":
    unittest.main()
