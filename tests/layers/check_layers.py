#!/usr/bin/env python3
"""Checks that every include of the library's sources keeps to the floors
written in src/LAYERS.

    python3 tests/layers/check_layers.py [TREE]

TREE (default: this source tree) holds src/LAYERS, src/, include/ and
helper/. Every #include of a file under src/ and helper/ is resolved as the
compiler resolves it (a quoted name first beside the including file, then
in include/ and src/; a name in angle brackets only in include/ and src/,
so that system headers pass by). An include fails when it names a folder on
the including folder's floor or above it, when a program outside src/
includes a folder it is not given, and when a quoted name resolves to no
file. A folder under src/ that src/LAYERS does not place fails too, and so
does a folder src/LAYERS names that does not exist. Each failure is one
line naming the file, the line, the include and the two floors. Exit
status: 0 when every include keeps to the floors, 1 when one does not, 2
when src/LAYERS cannot be read.
"""

import os
import re
import sys

SOURCE_SUFFIXES = (".c", ".cc", ".cpp", ".h", ".hpp", ".inc")
INCLUDE = re.compile(r'^\s*#\s*include\s*([<"])([^">]+)[">]')


class LayersError(Exception):
    pass


class Floors:
    """src/LAYERS: the floor of each folder (1 at the bottom) and, for each
    program outside src/, the folders it may include."""

    def __init__(self, path):
        self.path = path
        self.floor = {}      # folder (relative to src/) -> floor number
        self.line_of = {}    # folder or program -> line of src/LAYERS
        self.programs = {}   # program folder -> set of folders it may include
        with open(path, encoding="utf-8") as f:
            lines = f.read().splitlines()
        number = 0
        for n, raw in enumerate(lines, 1):
            text = raw.split("#", 1)[0].strip()
            if not text:
                continue
            if ":" in text:
                program, _, allowed = text.partition(":")
                program = program.strip().strip("/")
                if not program or program in self.programs:
                    raise LayersError(f"{path}:{n}: a program line needs one new folder before the colon")
                self.programs[program] = set(a.strip("/") for a in allowed.split())
                self.line_of[program] = n
                continue
            number += 1
            for folder in text.split():
                folder = folder.strip("/")
                if folder in self.floor:
                    raise LayersError(f"{path}:{n}: {folder} is placed twice")
                self.floor[folder] = number
                self.line_of[folder] = n
        if not self.floor:
            raise LayersError(f"{path}: names no floor")
        for program, allowed in self.programs.items():
            for a in allowed:
                if a not in self.floor:
                    raise LayersError(f"{path}:{self.line_of[program]}: {program} is given {a}, which is on no floor")

    def folder_of(self, rel):
        """The deepest placed folder holding rel (a path relative to src/),
        or None."""
        parts = rel.split("/")[:-1]
        while parts:
            candidate = "/".join(parts)
            if candidate in self.floor:
                return candidate
            parts.pop()
        return None


def source_files(top):
    for dirpath, dirnames, filenames in os.walk(top):
        dirnames.sort()
        for name in sorted(filenames):
            if name.endswith(SOURCE_SUFFIXES):
                yield os.path.join(dirpath, name)


def resolve(tree, including, quote, name):
    """The file an include names, as a path relative to the tree, or None
    when it names no file of the tree."""
    dirs = [os.path.join(tree, "include"), os.path.join(tree, "src")]
    if quote == '"':
        dirs.insert(0, os.path.dirname(including))
    for d in dirs:
        candidate = os.path.normpath(os.path.join(d, name))
        if os.path.isfile(candidate):
            return os.path.relpath(candidate, tree).replace(os.sep, "/")
    return None


def includes(path):
    with open(path, encoding="utf-8", errors="replace") as f:
        for n, line in enumerate(f, 1):
            m = INCLUDE.match(line)
            if m:
                yield n, m.group(1), m.group(2)


def written(quote, name):
    return f"#include {quote}{name}{'>' if quote == '<' else chr(34)}"


def resolved_includes(tree, path, failures):
    """Each include of the file that names a file of the tree, with that
    file; a quoted name that resolves to none is a failure, a name in angle
    brackets that resolves to none a system header."""
    rel = os.path.relpath(path, tree).replace(os.sep, "/")
    for n, quote, name in includes(path):
        target = resolve(tree, path, quote, name)
        if target is not None:
            yield n, quote, name, target
        elif quote == '"':
            failures.append(f"{rel}:{n}: {written(quote, name)} names no file of the tree")


def check(tree):
    """The failures of the tree, one line each."""
    src = os.path.join(tree, "src")
    floors = Floors(os.path.join(src, "LAYERS"))
    failures = []

    def where(folder):
        return f"{folder} (floor {floors.floor[folder]})"

    for folder in sorted(floors.floor):
        if not os.path.isdir(os.path.join(src, folder)):
            failures.append(f"src/LAYERS:{floors.line_of[folder]}: places src/{folder}, which does not exist")
    for program in sorted(floors.programs):
        if not os.path.isdir(os.path.join(tree, program)):
            failures.append(f"src/LAYERS:{floors.line_of[program]}: gives folders to {program}/, which does not exist")
    for dirpath, dirnames, filenames in os.walk(src):
        dirnames.sort()
        rel_dir = os.path.relpath(dirpath, src).replace(os.sep, "/")
        if rel_dir == ".":
            for name in sorted(filenames):
                if name.endswith(SOURCE_SUFFIXES):
                    failures.append(f"src/{name}: a source outside every folder of src/LAYERS")
            continue
        if floors.folder_of(rel_dir + "/x") is None:
            failures.append(f"src/{rel_dir}: a folder that src/LAYERS does not place")
            dirnames[:] = []

    def target_folder(target):
        if target is None or not target.startswith("src/"):
            return None
        return floors.folder_of(target[len("src/"):])

    for path in source_files(src):
        rel = os.path.relpath(path, src).replace(os.sep, "/")
        folder = floors.folder_of(rel)
        if folder is None:
            continue
        for n, quote, name, target in resolved_includes(tree, path, failures):
            other = target_folder(target)
            if other is None or other == folder:
                continue
            if floors.floor[other] > floors.floor[folder]:
                failures.append(f"src/{rel}:{n}: {written(quote, name)} runs up: "
                                f"{where(folder)} includes {where(other)}")
            elif floors.floor[other] == floors.floor[folder]:
                failures.append(f"src/{rel}:{n}: {written(quote, name)} runs sideways: "
                                f"{where(folder)} includes {where(other)}, on its own floor")

    for program in sorted(floors.programs):
        allowed = floors.programs[program]
        top = os.path.join(tree, program)
        for path in source_files(top):
            rel = os.path.relpath(path, tree).replace(os.sep, "/")
            for n, quote, name, target in resolved_includes(tree, path, failures):
                if target.startswith(program + "/") or target.startswith("include/"):
                    continue
                other = target_folder(target)
                if other not in allowed:
                    given = ", ".join(sorted(allowed)) or "no folder"
                    failures.append(f"{rel}:{n}: {written(quote, name)} runs out of {program}/: "
                                    f"it may include {given}, not {other or target}")
    return failures


def main(argv):
    tree = os.path.abspath(argv[1] if len(argv) > 1 else
                           os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", ".."))
    try:
        failures = check(tree)
    except (LayersError, OSError) as e:
        print(f"check_layers: {e}", file=sys.stderr)
        return 2
    for f in failures:
        print(f)
    if failures:
        print(f"{len(failures)} include(s) or folder(s) against the floors of src/LAYERS", file=sys.stderr)
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
