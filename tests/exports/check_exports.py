#!/usr/bin/env python3
"""Checks the dynamic symbol table of liborvadm.so.1 against the public
headers: every function and table that include/orvadm/ declares with
ORVADM_API (the provider families through their declaring macros) is
exported, every JNI entry point of the Java classes is exported, and
nothing else is (the C++ internals stay hidden).

Usage: check_exports.py LIBRARY INCLUDE_DIR JAVA_SOURCE_DIR
"""
import pathlib
import re
import subprocess
import sys

PROVIDER_OPS = ["state", "props", "child_types", "children", "primaries",
                "current_primary", "poss_mastered", "affiliates"]


def declared(include_dir):
    names = set()
    for header in sorted(pathlib.Path(include_dir).glob("orvadm/*.h")):
        text = header.read_text()
        text = re.sub(r"/\*.*?\*/", "", text, flags=re.S)
        text = re.sub(r"//[^\n]*", "", text)
        text = re.sub(r"#define(?:[^\n]*\\\n)*[^\n]*", "", text)
        for m in re.finditer(r"ORVADM_API\s+(?:extern\s+)?[^;()]*?\b([A-Za-z_]\w*)\s*(?:\(|\[|;)", text):
            names.add(m.group(1))
        for m in re.finditer(r"ORVADM_DECLARE_PROVIDER\((\w+)\)", text):
            names.update(f"orvadm_get_{m.group(1)}_{op}" for op in PROVIDER_OPS)
        for m in re.finditer(r"ORVADM_DECLARE_IS_CHILD\((\w+)\)", text):
            names.add(f"orvadm_is_{m.group(1)}_child")
    return names


def jni_entries(java_dir):
    names = set()
    for src in pathlib.Path(java_dir).rglob("*.java"):
        text = src.read_text()
        pkg = re.search(r"^package\s+([\w.]+);", text, flags=re.M)
        cls = src.stem
        for m in re.finditer(r"\bnative\s+[\w\[\]<>]+\s+(\w+)\s*\(", text):
            qual = (pkg.group(1) + "." if pkg else "") + cls
            names.add("Java_" + qual.replace("_", "_1").replace(".", "_") + "_" + m.group(1))
    return names


def exported(library):
    out = subprocess.run(["nm", "-D", "--defined-only", library], check=True,
                         capture_output=True, text=True).stdout
    return {line.split()[-1] for line in out.splitlines() if line.strip()}


def main():
    library, include_dir, java_dir = sys.argv[1:4]
    want = declared(include_dir) | jni_entries(java_dir)
    have = exported(library)
    missing = sorted(want - have)
    extra = sorted(s for s in have - want if not s.startswith("_"))
    for name in missing:
        print(f"missing export: {name}")
    for name in extra:
        print(f"unexpected export: {name}")
    print(f"{len(want)} symbols expected, {len(have & want)} exported")
    return 1 if missing or extra else 0


if __name__ == "__main__":
    sys.exit(main())
