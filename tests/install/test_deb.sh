#!/usr/bin/env bash
# The Debian package, unpacked into a scratch root (dpkg -x): it holds the
# node's layout at its fixed paths, carries the project's one version in the
# package, the library and the jar, its console runs against the bundled
# simulated cluster as the build tree's console does (loading the library
# beside it), its man page renders, and its systemd units verify.
#
# Usage: test_deb.sh BUILD_DIR SOURCE_DIR VERSION
set -euo pipefail
build=$1 source=$2 version=$3
work=$(mktemp -d "${TMPDIR:-/tmp}/orvadm-deb.XXXXXX")
trap 'rm -rf "$work"' EXIT
failures=0
fail() { echo "FAIL: $*" >&2; failures=$((failures + 1)); }
same() { [ "$2" = "$3" ] || fail "$1: expected [$3], got [$2]"; }

# The package, made from the build as "cmake --build BUILD --target package" makes it.
cpack -G DEB --config "$build/CPackConfig.cmake" -B "$work/pkg" >"$work/cpack.log" 2>&1 ||
  { cat "$work/cpack.log" >&2; echo "FAIL: cpack" >&2; exit 1; }
debs=("$work"/pkg/*.deb)
[ ${#debs[@]} -eq 1 ] && [ -f "${debs[0]}" ] || { echo "FAIL: expected one .deb, got: ${debs[*]}" >&2; exit 1; }
deb=${debs[0]}
same "package name" "$(dpkg-deb -f "$deb" Package)" liborvadm
same "package version" "$(dpkg-deb -f "$deb" Version)" "$version"

root=$work/root
dpkg -x "$deb" "$root"
home=$root/opt/QTRXcluster/orvadm
for f in opt/QTRXcluster/orvadm/lib/liborvadm.so.1 opt/QTRXcluster/orvadm/lib/orvadm-console.jar \
         opt/QTRXcluster/orvadm/lib/orvadm-journal-reader \
         usr/share/man/man1/orvadm-console.1 usr/share/doc/liborvadm/examples/eventmap.dat \
         lib/systemd/system/orvadm-serve.service lib/systemd/system/orvadm-metrics.service \
         lib/systemd/system/orvadm-metrics.timer; do
  [ -f "$root/$f" ] || fail "the package lacks /$f"
done
[ -x "$home/bin/orvadm-console" ] || fail "the console's launcher is not executable"
same "/usr/bin/orvadm-console" "$(readlink "$root/usr/bin/orvadm-console")" /opt/QTRXcluster/orvadm/bin/orvadm-console
cmp -s "$root/usr/share/doc/liborvadm/examples/eventmap.dat" "$source/sim/demo/eventmap.dat" ||
  fail "the event map example is not the demo's map"

# One version: the library's orvadm_version(), the jar's manifest and its resource.
lib_version=$(python3 -c 'import ctypes, sys
f = ctypes.CDLL(sys.argv[1]).orvadm_version
f.restype = ctypes.c_char_p
print(f().decode())' "$home/lib/liborvadm.so.1")
same "orvadm_version()" "$lib_version" "$version"
read -r manifest_version resource_version < <(python3 -c 'import sys, zipfile
z = zipfile.ZipFile(sys.argv[1])
m = [l.split(": ", 1)[1] for l in z.read("META-INF/MANIFEST.MF").decode().splitlines() if l.startswith("Implementation-Version: ")]
r = [l.split("=", 1)[1] for l in z.read("orvadm-version.properties").decode().splitlines() if l.startswith("version=")]
print(m[0] if m else "-", r[0] if r else "-")' "$home/lib/orvadm-console.jar")
same "jar manifest Implementation-Version" "$manifest_version" "$version"
same "jar orvadm-version.properties" "$resource_version" "$version"

# The installed console on the bundled cluster answers as the build tree's console does.
cluster=$work/cluster
python3 "$source/sim/gencluster.py" --root "$cluster" --shape "$source/sim/demo.json" >/dev/null
run_in_cluster() { env ORVADM_ROOT="$cluster" PATH="$cluster/sim/bin:$PATH" "$@"; }
run_in_cluster "$home/bin/orvadm-console" tree >"$work/installed.txt" 2>"$work/installed.err" ||
  fail "the installed console failed: $(cat "$work/installed.err")"
run_in_cluster java -cp "$build/java/classes" -Dorvadm.library="$build/liborvadm.so.1" \
  com.quoin.orv.console.Console tree >"$work/built.txt" 2>&1 || fail "the build tree's console failed"
grep -q '^cluster democluster  \[up: Up\]$' "$work/installed.txt" || fail "the installed console printed no cluster"
cmp -s "$work/installed.txt" "$work/built.txt" ||
  fail "the installed console's tree differs: $(diff "$work/built.txt" "$work/installed.txt" | head -20)"
# ... with the library beside it, not the build tree's.
run_in_cluster "$home/bin/orvadm-console" tree --json --out "$work/tree.json" >/dev/null 2>&1 ||
  fail "the installed console's tree --json failed"
same "library of the installed console" "$(python3 -c 'import json, sys; print(json.load(open(sys.argv[1]))["library"])' \
  "$work/tree.json")" "$home/lib/liborvadm.so.1"

# The man page renders without a warning.
man_err=$(MANWIDTH=80 man --warnings -l "$root/usr/share/man/man1/orvadm-console.1" 2>&1 >"$work/man.txt") ||
  fail "man -l failed: $man_err"
same "man -l warnings" "$man_err" ""
grep -q "orvadm-console serve" "$work/man.txt" || fail "the man page does not render its synopsis"
grep -q "liborvadm $version" "$work/man.txt" || fail "the man page does not carry the version"

# The units verify under the scratch root (which also holds the system's own
# units they refer to) with nothing to say: their commands exist there.
mkdir -p "$root/usr/lib/systemd/system"
cp -rn /usr/lib/systemd/system/. "$root/usr/lib/systemd/system/"
units=(/lib/systemd/system/orvadm-serve.service /lib/systemd/system/orvadm-metrics.service
       /lib/systemd/system/orvadm-metrics.timer)
verify=$(systemd-analyze verify --man=no --root="$root" "${units[@]}" 2>&1) || fail "systemd-analyze verify: $verify"
same "systemd-analyze verify" "$verify" ""
grep -q "^ExecStart=/opt/QTRXcluster/orvadm/bin/orvadm-console serve " "$root/lib/systemd/system/orvadm-serve.service" ||
  fail "orvadm-serve.service does not run the console's serve"
grep -q "^ExecStart=/opt/QTRXcluster/orvadm/bin/orvadm-console metrics --out " "$root/lib/systemd/system/orvadm-metrics.service" ||
  fail "orvadm-metrics.service does not run the console's metrics --out"

if [ "$failures" -ne 0 ]; then
  echo "test_deb: $failures failure(s)" >&2
  exit 1
fi
echo "test_deb: the package of liborvadm $version installs and runs"
