#!/usr/bin/env python3
"""Checks the dynamic symbol table of liborvadm.so.1 against the public
headers: every function and table that include/orvadm/ declares with
ORVADM_API (the provider families through their declaring macros) is
exported, every JNI entry point of the Java classes is exported, and
nothing else is: no C++ symbol of any kind (a template instance, type
information), no C function the headers do not declare.

Usage: check_exports.py LIBRARY INCLUDE_DIR JAVA_SOURCE_DIR
"""
import pathlib
import subprocess
import sys

sys.path.insert(0, str(pathlib.Path(__file__).resolve().parents[2] / "scripts"))
from export_names import exported_names  # noqa: E402


def exported(library):
    out = subprocess.run(["nm", "-D", "--defined-only", library], check=True,
                         capture_output=True, text=True).stdout
    return {line.split()[-1] for line in out.splitlines() if line.strip()}


def main():
    library, include_dir, java_dir = sys.argv[1:4]
    want = exported_names(include_dir, java_dir)
    have = exported(library)
    missing = sorted(want - have)
    extra = sorted(have - want)
    for name in missing:
        print(f"missing export: {name}")
    for name in extra:
        print(f"unexpected export: {name}")
    print(f"{len(want)} symbols expected, {len(have & want)} exported")
    return 1 if missing or extra else 0


if __name__ == "__main__":
    sys.exit(main())
