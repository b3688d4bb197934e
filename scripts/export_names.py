#!/usr/bin/env python3
"""The names liborvadm.so.1 exports: every function and table that
include/orvadm/ declares with ORVADM_API (the provider families through their
declaring macros) and every JNI entry point of the Java classes' native
methods. The build links the library with the version script written from
these names, so nothing else is exported (no C++ template instance, no type
information); tests/exports/check_exports.py checks the result.

Usage: export_names.py VERSION_SCRIPT INCLUDE_DIR JAVA_SOURCE_DIR
"""
import pathlib
import re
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


def exported_names(include_dir, java_dir):
    return declared(include_dir) | jni_entries(java_dir)


def version_script(names):
    body = "".join(f"    {name};\n" for name in sorted(names))
    return "{\n  global:\n" + body + "  local:\n    *;\n};\n"


def main():
    out, include_dir, java_dir = sys.argv[1:4]
    text = version_script(exported_names(include_dir, java_dir))
    path = pathlib.Path(out)
    # Rewritten only when it changes, so the library is relinked only then.
    if not path.exists() or path.read_text() != text:
        path.write_text(text)
    return 0


if __name__ == "__main__":
    sys.exit(main())
