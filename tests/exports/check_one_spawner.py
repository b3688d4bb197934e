#!/usr/bin/env python3
"""Checks that every child process of the library is started by its one
spawner (src/platform/spawn.cpp), which gives the child only descriptors 0
to 2 and default signals: no other object of the library refers to a C
library function that starts or replaces a process.

Each object is read with `nm -u`. Fails, naming the object and the
function, when another object refers to one; fails as well when the
spawner's object is missing or refers to none (the check would then prove
nothing).

Usage: check_one_spawner.py OBJECT...
"""
import os
import subprocess
import sys

STARTERS = {"posix_spawn", "posix_spawnp", "fork", "vfork", "clone", "clone3", "popen", "system",
            "execv", "execve", "execvp", "execvpe", "execl", "execle", "execlp", "fexecve"}


def undefined(obj):
    out = subprocess.run(["nm", "-u", obj], check=True, capture_output=True, text=True).stdout
    # "posix_spawnp@GLIBC_2.15" and "posix_spawnp" are the same function.
    return {line.split()[-1].split("@")[0] for line in out.splitlines() if line.strip()}


def main():
    spawner, found = None, []
    for obj in sys.argv[1:]:
        used = undefined(obj) & STARTERS
        if os.path.basename(obj).startswith("spawn.cpp."):
            spawner = used
        else:
            found += [(obj, name) for name in sorted(used)]
    for obj, name in found:
        print(f"{obj} starts a process with {name}, not through platform/spawn")
    if spawner is None:
        print("the spawner's object (spawn.cpp.o) is not among the objects")
        return 1
    if not spawner:
        print("the spawner's object refers to no function that starts a process")
        return 1
    return 1 if found else 0


if __name__ == "__main__":
    sys.exit(main())
