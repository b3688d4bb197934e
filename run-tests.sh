#!/usr/bin/env bash
# Builds liborvadm (every warning an error, the library under the strict
# warnings) and runs the whole test suite: the unit tests and the JVM
# suites under -Xcheck:jni. Installs missing Debian packages first.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
build=${ORVADM_BUILD_DIR:-$here/build}
jobs=$(nproc)

"$here/scripts/install-deps.sh"
cmake -S "$here" -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DORVADM_STRICT=ON
cmake --build "$build" -j "$jobs"
ctest --test-dir "$build" --output-on-failure -j "$jobs"
