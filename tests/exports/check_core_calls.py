#!/usr/bin/env python3
"""Checks that the library's C++ code never calls its own exported C
functions: each export wraps a C++ function, and C++ callers call that.

Every object of the library but the JNI entry of the resource bridge (whose
dispatch tables name the providers' exports, by design) is read with
`nm -u`; an undefined reference to a C symbol that the library exports
means one object calls another's export. (A call of an export defined in
the same object is resolved by the compiler and not seen here.)

Usage: check_core_calls.py LIBRARY OBJECT...
"""
import subprocess
import sys


def symbols(args):
    out = subprocess.run(["nm"] + args, check=True, capture_output=True, text=True).stdout
    return [line.split()[-1] for line in out.splitlines() if line.strip() and not line.endswith(":")]


def main():
    library, objects = sys.argv[1], sys.argv[2:]
    exported = {s for s in symbols(["-D", "--defined-only", library])
                if not s.startswith("_Z") and not s.startswith("Java_") and not s.startswith("_")}
    found = []
    for obj in objects:
        for name in symbols(["-u", obj]):
            if name in exported:
                found.append((obj, name))
    for obj, name in found:
        print(f"{obj} calls the export {name}")
    print(f"{len(objects)} objects read, {len(exported)} C exports, {len(found)} calls of an export")
    return 1 if found or not objects or not exported else 0


if __name__ == "__main__":
    sys.exit(main())
