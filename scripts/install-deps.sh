#!/usr/bin/env bash
# Installs the Debian packages that building and testing liborvadm need,
# when any is missing. Runs apt-get update once, only if something is
# missing. Needs root (or nothing to install).
set -euo pipefail

packages=(
  cmake make g++ clang libclang-rt-14-dev clang-tidy clang-format
  openjdk-17-jdk-headless junit5
  googletest libgtest-dev libgmock-dev libbenchmark-dev
  libre2-dev libpcre2-dev libsystemd-dev pkg-config syslog-ng-core
  python3 gcc bsdutils coreutils util-linux systemd bc valgrind graphviz man-db
  prometheus jq
  iproute2 nftables vde2 openbsd-inetd rsh-server rsh-client openssh-server openssh-client
)

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done

if [ ${#missing[@]} -eq 0 ]; then
  exit 0
fi
echo "install-deps: installing ${missing[*]}"
if [ "$(id -u)" -ne 0 ]; then
  echo "install-deps: not root; install these packages first: ${missing[*]}" >&2
  exit 1
fi
export DEBIAN_FRONTEND=noninteractive
apt-get update
apt-get install -y --no-install-recommends "${missing[@]}"
