#!/usr/bin/env bash
# Runs a command as on a node where systemd-journald runs, in a private
# mount namespace: a fresh /run (journald's runtime directory and
# configuration), /var/log/journal, /opt (the event map) and /dev (the
# devices a JVM needs, and /dev/log as the link to journald's socket), so
# that the machine's own log device and journal are never touched. The
# journald itself is started by the command (the tests start, stop and
# restart it). Fails, never skips, when the namespace cannot be made.
# Usage: run_in_namespace.sh COMMAND [ARGS...]
set -euo pipefail
if [ "${ORVADM_IN_NAMESPACE:-}" != 1 ]; then
  export ORVADM_IN_NAMESPACE=1
  exec unshare --mount --propagation private -- "$0" "$@"  # its failure is the script's
fi
fail() { echo "run_in_namespace: $*" >&2; exit 1; }
unset ORVADM_ROOT

mount -t tmpfs -o mode=755 tmpfs /run || fail "cannot mount a tmpfs on /run"
[ -d /var/log/journal ] && { mount -t tmpfs tmpfs /var/log/journal || fail "cannot hide /var/log/journal"; }
mount -t tmpfs -o mode=755 tmpfs /opt || fail "cannot mount a tmpfs on /opt"

old=$(mktemp -d /run/olddev.XXXXXX)
mount --rbind /dev "$old" || fail "cannot keep the devices"
mount -t tmpfs -o mode=755 tmpfs /dev || fail "cannot mount a tmpfs on /dev"
for n in null zero full random urandom tty; do
  [ -e "$old/$n" ] || continue
  touch "/dev/$n"
  mount --bind "$old/$n" "/dev/$n" || fail "cannot bind /dev/$n"
done
mkdir -p /dev/pts /dev/shm
[ -d "$old/pts" ] && mount --rbind "$old/pts" /dev/pts
mount -t tmpfs -o mode=1777 tmpfs /dev/shm
ln -s /proc/self/fd /dev/fd
ln -s /proc/self/fd/0 /dev/stdin; ln -s /proc/self/fd/1 /dev/stdout; ln -s /proc/self/fd/2 /dev/stderr
ln -s /run/systemd/journal/dev-log /dev/log

# journald keeps its journal in /run, takes every message (no rate limit),
# reads no kernel messages of the machine and writes to no terminal.
mkdir -p /run/systemd/journald.conf.d
cat > /run/systemd/journald.conf.d/orvadm-test.conf <<'CONF'
[Journal]
Storage=volatile
RateLimitIntervalSec=0
ReadKMsg=no
ForwardToSyslog=no
ForwardToKMsg=no
ForwardToConsole=no
ForwardToWall=no
CONF
"$@"
