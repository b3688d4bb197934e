#!/bin/sh
# The first process of a lab node, started inside the node's own network,
# mount and host-name namespaces:  node_init.sh NODEDIR ROOT HOSTNAME DAEMONS
# Lays the node's files over the fixed paths (overlays: the machine's own
# files stay as they are outside), makes the fake status commands answer for
# this node, starts the remote shell daemons named in DAEMONS ("rsh", "ssh",
# both or "none"), says ready and waits. Everything it mounts goes with the
# namespace when the node's last process ends.
set -eu
dir=$1 root=$2 host=$3 daemons=$4
hostname "$host"
work=$dir/work
for tree in etc opt var/opt root; do
  mkdir -p "$work/$tree" "/$tree"
  mount -t overlay overlay -o "lowerdir=/$tree,upperdir=$dir/fs/$tree,workdir=$work/$tree" "/$tree"
done
mount -t tmpfs tmpfs /run
# The fake status commands answer for the node that local_node names.
mount --bind "$dir/local_node" "$root/sim/local_node"
ip link set lo up

case $daemons in *rsh*)
  printf 'shell stream tcp nowait root /usr/sbin/in.rshd in.rshd\n' > "$dir/inetd.conf"
  /usr/sbin/inetd -i "$dir/inetd.conf" &
  echo $! > "$dir/inetd.pid" ;;
esac
case $daemons in *ssh*)
  mkdir -p /run/sshd
  /usr/sbin/sshd -D -e -f "$dir/sshd_config" 2>> "$dir/sshd.log" &
  echo $! > "$dir/sshd.pid" ;;
esac
touch "$dir/ready"
exec sleep infinity
