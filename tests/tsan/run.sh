#!/usr/bin/env bash
# Builds liborvadm with ThreadSanitizer, runs the pattern matcher's
# multi-threaded unit tests, then the concurrent query load
# (tests/tsan/tsan_load.cpp) on a generated cluster. Fails when an answer
# under load differs from its single-threaded answer or when
# ThreadSanitizer reports anything. Then decodes on several threads against
# loads and releases of the event map (a unit test of its own).
#
# Environment: ORVADM_TSAN_BUILD_DIR (default ./build-tsan), TSAN_THREADS
# (32), TSAN_PASSES (3), TSAN_SECONDS (10).
set -euo pipefail
here=$(cd "$(dirname "$0")/../.." && pwd)
build=${ORVADM_TSAN_BUILD_DIR:-$here/build-tsan}

cmake -S "$here" -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DORVADM_TSAN=ON \
  -DORVADM_JAVA=OFF -DORVADM_BENCH=OFF >/dev/null
cmake --build "$build" -j "$(nproc)" --target orvadm orvadm_unit_tests >/dev/null

# The pattern matcher's threads over their DFA caches and shared blocks.
TSAN_OPTIONS="exitcode=66 halt_on_error=0 ${TSAN_OPTIONS:-}" \
  "$build/orvadm_unit_tests" --gtest_filter='RegcmpThreads.*' --gtest_brief=1
g++ -std=c++20 -O1 -g -fno-omit-frame-pointer -fsanitize=thread -Wall -Wextra -Wno-unused-parameter \
  -I"$here/include" -o "$build/tsan_load" "$here/tests/tsan/tsan_load.cpp" \
  "$build/liborvadm.so.1" -Wl,-rpath,"$build" -ldl

root=$(mktemp -d "${TMPDIR:-/tmp}/orvadm-tsan.XXXXXX")
trap 'rm -rf "$root"' EXIT
python3 "$here/sim/gencluster.py" --root "$root" --nodes 3 --pdbapps 9 \
  --lhost lh1:@local,node1 --lhost lh2:node1,node2 --ds oracle --ds nshttp --ds nfs \
  --instance oracle:ora1:lh1 --instance nshttp:web1:lh2 --lh-nfs lh2 --afg node1=nafo0,nafo1 >/dev/null

# The library's own messages go to standard output; the driver's report and
# ThreadSanitizer's to standard error.
ORVADM_ROOT=$root PATH=$root/sim/bin:$PATH \
  TSAN_OPTIONS="exitcode=66 halt_on_error=0 second_deadlock_stack=1 ${TSAN_OPTIONS:-}" \
  "$build/tsan_load" "${TSAN_THREADS:-32}" "${TSAN_PASSES:-3}" "${TSAN_SECONDS:-10}" >/dev/null

# Decodes on several threads while the event map is released and loaded.
TSAN_OPTIONS="exitcode=66 halt_on_error=0 ${TSAN_OPTIONS:-}" \
  "$build/orvadm_unit_tests" --gtest_filter='EventMapTest.DecodesDuringReloads*' --gtest_brief=1 >/dev/null
