# The lab: the nodes of a simulated cluster shape as hosts on one machine.
# Sourced by the lab suite and the benchmark; needs root.
#
#   lab_up ROOT DAEMONS [CLIENT]
#                         lays ROOT (from sim/gencluster.py) out per node and
#                         starts each node: a network namespace on the lab's
#                         bridge (itself in a namespace of its own), with its
#                         own mount and host-name namespaces; DAEMONS is
#                         "rsh" (in.rshd under inetd), "ssh" or "rsh ssh";
#                         CLIENT the remote shell of node 1: rsh (BSD rsh and
#                         rcp), ssh, ssh-O or ssh-mux (see lab_ssh_client).
#   lab_on I CMD...       runs CMD on node I (1 is the library's node)
#   lab_down              ends every process of the lab and removes its
#                         namespaces; the caller traps EXIT with it, so that
#                         nothing stays when a step fails
#
# Names carry the shell's PID, so two labs never meet; the addresses are in
# 10.213.0.0/24, inside the lab's namespaces only.
LAB_HERE=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
LAB_PID=$$
LAB_ID=orvlab$LAB_PID
LAB_SUBNET=10.213.0
LAB_DIR=
LAB_NODES=0

lab_ns() { echo "$LAB_ID-$1"; }

lab_fail() {
  echo "lab: $*" >&2
  exit 1
}

# The process that holds node I's namespaces.
lab_init_pid() { cat "$LAB_DIR/nodes/$1/init.pid"; }

lab_on() {
  local i=$1
  shift
  nsenter -t "$(lab_init_pid "$i")" -n -m -u -- "$@"
}

lab_up() {
  local root=$1 daemons=$2 client=${3:-rsh} i
  LAB_DIR=$(mktemp -d /tmp/orvadm-lab.XXXXXX)
  python3 "$LAB_HERE/layout.py" "$root" "$LAB_DIR" "$LAB_SUBNET" || lab_fail "cannot lay the root out"
  LAB_NODES=$(wc -l < "$LAB_DIR/nodes.tsv")
  local sw
  sw=$(lab_ns sw)
  ip netns add "$sw" || lab_fail "cannot make a network namespace (root and CAP_SYS_ADMIN needed)"
  ip -n "$sw" link add br0 type bridge || lab_fail "cannot make the bridge"
  ip -n "$sw" link set br0 up
  if [ "$client" != rsh ]; then
    lab_ssh_keys
    lab_ssh_client "$client"
  fi
  while IFS=$'\t' read -r i address name hahost; do
    local ns
    ns=$(lab_ns "$i")
    ip netns add "$ns" || lab_fail "cannot make namespace $ns"
    ip -n "$sw" link add "p$i" type veth peer name eth0 netns "$ns" || lab_fail "cannot make a veth pair"
    ip -n "$sw" link set "p$i" master br0 up
    ip -n "$ns" addr add "$address/24" dev eth0
    ip -n "$ns" link set eth0 up
    local own=$daemons
    # A node that the shape makes unreachable runs no remote shell daemon:
    # its connections are refused, as the simulator's remote shell says.
    [ -e "$root/sim/nodes/$(lab_escape "$name")/unreachable" ] && own=none
    [ "$own" = "${own#*ssh}" ] || lab_sshd_config "$i"
    # Node 1 keeps this machine's name: it is the local node of the shape.
    # A hostile node name is no host name: such a node is called lab-nodeI.
    local host=$name
    [ "$i" = 1 ] && host=$(uname -n)
    [[ $host =~ ^[A-Za-z0-9.-]+$ ]] || host=lab-node$i
    ip netns exec "$ns" unshare -m -u --propagation private \
      "$LAB_HERE/node_init.sh" "$LAB_DIR/nodes/$i" "$root" "$host" "$own" \
      > "$LAB_DIR/nodes/$i/init.log" 2>&1 &
    echo $! > "$LAB_DIR/nodes/$i/init.pid"
    disown $!
  done < "$LAB_DIR/nodes.tsv"
  for i in $(seq 1 "$LAB_NODES"); do
    local n=0
    while [ ! -e "$LAB_DIR/nodes/$i/ready" ]; do
      n=$((n + 1))
      [ $n -lt 500 ] && kill -0 "$(lab_init_pid "$i")" 2> /dev/null ||
        lab_fail "node $i did not start: $(cat "$LAB_DIR/nodes/$i/init.log")"
      sleep 0.02
    done
  done
  lab_static_arp
  lab_wait_daemons "$daemons"
}

# Every node knows every other node's hardware address for good: a link
# that drops or delays frames must not also lose address resolution, which
# would put the kernel's own retries and timeouts into what a fault measures.
lab_static_arp() {
  local i j address mac
  declare -A macs=()
  while IFS=$'\t' read -r i address _; do
    macs[$i]=$(ip -n "$(lab_ns "$i")" -o link show eth0 | sed -n 's|.*link/ether \([0-9a-f:]*\).*|\1|p')
    [ -n "${macs[$i]}" ] || lab_fail "no hardware address for node $i"
  done < "$LAB_DIR/nodes.tsv"
  for j in $(seq 1 "$LAB_NODES"); do
    while IFS=$'\t' read -r i address _; do
      [ "$i" = "$j" ] && continue
      ip -n "$(lab_ns "$j")" neigh replace "$address" lladdr "${macs[$i]}" nud permanent dev eth0 ||
        lab_fail "cannot give node $j a static entry for node $i"
    done < "$LAB_DIR/nodes.tsv"
  done
}

# Waits until every node's daemons accept connections.
lab_wait_daemons() {
  local daemons=$1 i port ports=
  [ "$daemons" = "${daemons#*rsh}" ] || ports="$ports 514"
  [ "$daemons" = "${daemons#*ssh}" ] || ports="$ports 22"
  for i in $(seq 2 "$LAB_NODES"); do
    [ -e "$LAB_DIR/nodes/$i/inetd.pid" ] || [ -e "$LAB_DIR/nodes/$i/sshd.pid" ] || continue
    for port in $ports; do
      local n=0
      until lab_on "$i" sh -c "ss -ltn | grep -q ':$port '"; do
        n=$((n + 1))
        [ $n -lt 250 ] || lab_fail "node $i does not listen on port $port"
        sleep 0.02
      done
    done
  done
}

lab_escape() { python3 -c 'import sys; sys.path.insert(0, sys.argv[1]); import fakecmd; print(fakecmd.escape(sys.argv[2]))' "$LAB_HERE/../../sim" "$1"; }

lab_down() {
  local i pids
  [ -n "$LAB_DIR" ] || return 0
  for i in $(seq 1 "$LAB_NODES") sw; do
    # Every process in the node's network namespace is the lab's own, and
    # so is every one in the bridge's (a delayed link's switch and filter).
    pids=$(ip netns pids "$(lab_ns "$i")" 2> /dev/null || true)
    [ -z "$pids" ] || kill -KILL $pids 2> /dev/null || true
  done
  for i in $(seq 1 "$LAB_NODES") sw; do
    ip netns del "$(lab_ns "$i")" 2> /dev/null || true
  done
  rm -rf "$LAB_DIR"
  LAB_DIR=
}

# ---- faults on node I --------------------------------------------------------

# The node's link: down (every frame to and from it dropped at the bridge),
# or up again.
lab_link() {
  local i=$1 state=$2
  ip -n "$(lab_ns sw)" link set "p$i" "$state"
}

# Signals the node's remote shell daemons: STOP (frozen: the kernel still
# accepts connections, nothing answers), CONT, KILL (refused).
lab_daemons() {
  local i=$1 sig=$2 f
  for f in "$LAB_DIR/nodes/$i/inetd.pid" "$LAB_DIR/nodes/$i/sshd.pid"; do
    [ -e "$f" ] && kill "-$sig" "$(cat "$f")" 2> /dev/null || true
  done
}

# Starts the node's daemons again after lab_daemons I KILL.
lab_restart_daemons() {
  local i=$1 dir=$LAB_DIR/nodes/$1
  if [ -e "$dir/inetd.pid" ]; then
    lab_on "$i" sh -c '/usr/sbin/inetd -i "$1/inetd.conf" > /dev/null 2>&1 & echo $! > "$1/inetd.pid"' sh "$dir"
  fi
  if [ -e "$dir/sshd.pid" ]; then
    lab_on "$i" sh -c '/usr/sbin/sshd -D -e -f "$1/sshd_config" 2>> "$1/sshd.log" & echo $! > "$1/sshd.pid"' sh "$dir"
  fi
}

# Drops every second frame (at random) that the bridge forwards to or from
# the node, or stops doing so.
lab_drop_half() {
  local i=$1 sw
  sw=$(lab_ns sw)
  ip netns exec "$sw" nft -f - <<NFT
table bridge labdrop$i {
  chain forward {
    type filter hook forward priority 0;
    iifname "p$i" numgen random mod 2 == 0 drop
    oifname "p$i" numgen random mod 2 == 0 drop
  }
}
NFT
}

lab_drop_none() { ip netns exec "$(lab_ns sw)" nft delete table bridge "labdrop$1"; }

# Delays every frame to and from the node by MS milliseconds, give or take
# JITTER, or stops doing so (this kernel has no netem). The node's port
# moves from the bridge to a bridge of its own with a tap; a VDE hub on
# that tap and wirefilter between the hub and a second tap, on the lab's bridge,
# carry the frames both ways with the delay. Both run in the bridge's
# namespace, so that lab_down ends them whatever happens.
#   lab_delay I MS JITTER    lab_delay_none I
# The delay bridge and the two taps of node I; they carry the lab's PID.
lab_delay_devices() { echo "q$1x$LAB_PID d$1x$LAB_PID e$1x$LAB_PID"; }

lab_delay() {
  local i=$1 ms=$2 jitter=$3 sw dir=$LAB_DIR/delay$1 q d e
  read -r q d e <<< "$(lab_delay_devices "$i")"
  sw=$(lab_ns sw)
  mkdir -p "$dir"
  ip -n "$sw" link add name "$q" type bridge || lab_fail "cannot make the delay bridge of node $i"
  ip -n "$sw" link set "$q" up
  ip -n "$sw" tuntap add dev "$d" mode tap || lab_fail "cannot make a tap device"
  ip -n "$sw" tuntap add dev "$e" mode tap || lab_fail "cannot make a tap device"
  ip -n "$sw" link set "$d" master "$q" up
  ip -n "$sw" link set "$e" master br0 up
  ip -n "$sw" link set "p$i" nomaster
  ip -n "$sw" link set "p$i" master "$q" up
  ip netns exec "$sw" vde_switch --daemon --hub --tap "$d" --sock "$dir/switch" --pidfile "$dir/switch.pid" \
    < /dev/null > "$dir/switch.log" 2>&1 || lab_fail "vde_switch did not start: $(cat "$dir/switch.log")"
  # wirefilter ends when its standard input does: sleep keeps it open. The
  # shell leads a session of its own; its process group is the filter's.
  ip netns exec "$sw" setsid -f sh -c 'echo $$ > "$1/filter.pid"; sleep infinity | exec wirefilter -v "$1/switch:tap://$2" -d "$3"' \
    sh "$dir" "$e" "$ms+$jitter" < /dev/null > "$dir/filter.log" 2>&1
  local n=0
  until grep -q starting "$dir/filter.log" 2> /dev/null; do
    n=$((n + 1))
    [ $n -lt 250 ] || lab_fail "wirefilter did not start: $(cat "$dir/filter.log")"
    sleep 0.02
  done
}

lab_delay_none() {
  local i=$1 sw dir=$LAB_DIR/delay$1 q d e
  read -r q d e <<< "$(lab_delay_devices "$i")"
  sw=$(lab_ns sw)
  [ ! -e "$dir/filter.pid" ] || kill -KILL -- "-$(cat "$dir/filter.pid")" 2> /dev/null || true
  [ ! -e "$dir/switch.pid" ] || kill -KILL "$(cat "$dir/switch.pid")" 2> /dev/null || true
  ip -n "$sw" link set "p$i" nomaster
  ip -n "$sw" link set "p$i" master br0 up
  ip -n "$sw" link del "$d" 2> /dev/null || true
  ip -n "$sw" link del "$e" 2> /dev/null || true
  ip -n "$sw" link del "$q"
  rm -rf "$dir"
}

# ---- OpenSSH -----------------------------------------------------------------

lab_ssh_keys() {
  mkdir -p "$LAB_DIR/ssh"
  ssh-keygen -q -t ed25519 -N '' -f "$LAB_DIR/ssh/host_key" -C lab-host
  ssh-keygen -q -t ed25519 -N '' -f "$LAB_DIR/ssh/id_ed25519" -C lab-client
}

# Node I's sshd: root by the lab's client key only, the lab's host key, the
# SFTP server for scp's default mode.
lab_sshd_config() {
  local i=$1 dir=$LAB_DIR/nodes/$1
  cat > "$dir/sshd_config" <<CONF
Port 22
ListenAddress 0.0.0.0
HostKey $LAB_DIR/ssh/host_key
PermitRootLogin prohibit-password
PubkeyAuthentication yes
PasswordAuthentication no
KbdInteractiveAuthentication no
UsePAM no
AuthorizedKeysFile /root/.ssh/authorized_keys
PidFile none
Subsystem sftp /usr/lib/openssh/sftp-server
CONF
  install -m 600 "$LAB_DIR/ssh/id_ed25519.pub" "$dir/fs/root/.ssh/authorized_keys"
}

# Makes OpenSSH node 1's remote shell and copy, as Debian's alternatives do
# (/etc/alternatives/rsh -> ssh, rcp -> scp): CLIENT is "ssh" (scp in its
# default mode), "ssh-O" (scp -O, the old protocol) or "ssh-mux" (ssh with
# connection sharing). Root's ssh configuration on node 1 holds the key,
# the known hosts and batch mode.
lab_ssh_client() {
  local client=$1 home=$LAB_DIR/nodes/1/fs/root/.ssh alt=$LAB_DIR/nodes/1/fs/etc/alternatives
  install -m 600 "$LAB_DIR/ssh/id_ed25519" "$home/id_ed25519"
  : > "$home/known_hosts"
  while IFS=$'\t' read -r _ address name hahost; do
    printf '%s,%s,%s %s\n' "$hahost" "$name" "$address" "$(cut -d' ' -f1,2 "$LAB_DIR/ssh/host_key.pub")" \
      >> "$home/known_hosts"
  done < "$LAB_DIR/nodes.tsv"
  cat > "$home/config" <<CONF
Host *
  IdentityFile /root/.ssh/id_ed25519
  UserKnownHostsFile /root/.ssh/known_hosts
  StrictHostKeyChecking yes
  BatchMode yes
  ConnectTimeout 5
CONF
  if [ "$client" = ssh-mux ]; then
    mkdir -p "$LAB_DIR/mux"
    printf '  ControlMaster auto\n  ControlPath %s/%%C\n  ControlPersist 60\n' "$LAB_DIR/mux" >> "$home/config"
  fi
  mkdir -p "$alt"
  ln -sfn /usr/bin/ssh "$alt/rsh"
  if [ "$client" = ssh-O ]; then
    printf '#!/bin/sh\nexec /usr/bin/scp -O "$@"\n' > "$LAB_DIR/scp-legacy"
    chmod 755 "$LAB_DIR/scp-legacy"
    ln -sfn "$LAB_DIR/scp-legacy" "$alt/rcp"
  else
    ln -sfn /usr/bin/scp "$alt/rcp"
  fi
}
