#!/usr/bin/env bash
# Starts a three-node MariaDB Galera cluster on loopback for the cluster tests, in a folder of its
# own, and leaves it running: `galera_cluster.sh start DIR` prints the three client ports,
# comma-separated, on its last line; `galera_cluster.sh stop DIR` stops every node it started;
# `galera_cluster.sh restart DIR N` starts node N (0-2) again after it stopped or was killed, on
# its old ports, and returns once it is back in step with the others.
#
# State transfer: the nodes join with mariabackup. rsync's daemon cannot enter the data folders
# when the servers run as root, and "skip" leaves a joiner waiting for a transfer that never
# comes. The SST scripts live in Debian's mariadb-server package, which would also install and
# start a system service; they are unpacked from that package into a cache folder instead
# (the servers themselves are mariadb-server-core's).
set -euo pipefail
cmd="${1:?start|stop}"
dir="${2:?folder}"
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"

stop_nodes() {
  for pidfile in "$dir"/node*.pid; do
    [ -e "$pidfile" ] || continue
    pid="$(cat "$pidfile")"
    kill "$pid" 2>/dev/null || true
  done
  for pidfile in "$dir"/node*.pid; do
    [ -e "$pidfile" ] || continue
    pid="$(cat "$pidfile")"
    for _ in $(seq 1 50); do kill -0 "$pid" 2>/dev/null || break; sleep 0.1; done
    kill -9 "$pid" 2>/dev/null || true
    rm -f "$pidfile"
  done
}

if [ "$cmd" = stop ]; then stop_nodes; exit 0; fi

sst="$root/.cache/galera-sst"
if [ ! -x "$sst/usr/bin/wsrep_sst_mariabackup" ]; then
  mkdir -p "$sst/deb"
  (cd "$sst/deb" && apt-get download mariadb-server >/dev/null 2>&1) || {
    echo "galera_cluster.sh: could not fetch mariadb-server for its SST scripts" >&2; exit 1; }
  dpkg-deb -x "$sst"/deb/mariadb-server_*.deb "$sst"
  rm -rf "$sst/deb"
fi
export PATH="$sst/usr/bin:$PATH"
provider=/usr/lib/galera/libgalera_smm.so
[ -e "$provider" ] || { echo "galera_cluster.sh: $provider is missing (package galera-4)" >&2; exit 1; }

if [ "$cmd" = restart ]; then
  node="${3:?node number}"
  # shellcheck disable=SC1091
  . "$dir/ports.env"
else
# Three client ports and three pairs of group/IST ports, free on loopback. The SST and IST ports
# are bound only while a node joins, so a look cannot see them taken: each run starts its look at
# a random place in the range, so that clusters started at once elsewhere rarely pick the same.
free_ports=()
first=$((34100 + (RANDOM % 25) * 12))
for candidate in $(seq "$first" 34400) $(seq 34100 $((first - 1))); do
  (exec 3<>"/dev/tcp/127.0.0.1/$candidate") 2>/dev/null && continue
  free_ports+=("$candidate")
  [ ${#free_ports[@]} -ge 12 ] && break
done
[ ${#free_ports[@]} -ge 12 ] || { echo "galera_cluster.sh: not enough free ports" >&2; exit 1; }
client=("${free_ports[@]:0:3}"); group=("${free_ports[@]:3:3}"); ist=("${free_ports[@]:6:3}"); sst_port=("${free_ports[@]:9:3}")
mkdir -p "$dir"
printf 'client=(%s)\ngroup=(%s)\nist=(%s)\nsst_port=(%s)\n' "${client[*]}" "${group[*]}" "${ist[*]}" "${sst_port[*]}" \
  >"$dir/ports.env"
fi
members="gcomm://127.0.0.1:${group[0]},127.0.0.1:${group[1]},127.0.0.1:${group[2]}"
user="$(id -un)"

start_node() {
  local i=$1; shift
  [ -d "$dir/node$i/mysql" ] || mariadb-install-db --no-defaults --datadir="$dir/node$i" --auth-root-authentication-method=normal \
    --user="$user" >"$dir/install$i.log" 2>&1
  mariadbd --no-defaults --user="$user" --datadir="$dir/node$i" --socket="$dir/node$i.sock" \
    --port="${client[$i]}" --bind-address=127.0.0.1 --skip-name-resolve --character-set-server=utf8mb4 \
    --collation-server=utf8mb4_unicode_ci --max-connections=500 --pid-file="$dir/node$i.pid" \
    --wsrep-on=ON --wsrep-provider="$provider" --wsrep-cluster-name=vendara_test \
    --wsrep-cluster-address="$members" --wsrep-node-address="127.0.0.1:${group[$i]}" \
    --wsrep-provider-options="gmcast.listen_addr=tcp://127.0.0.1:${group[$i]};ist.recv_addr=127.0.0.1:${ist[$i]};gcache.size=64M" \
    --wsrep-sst-method=mariabackup --wsrep-sst-auth=root: --wsrep-sst-receive-address="127.0.0.1:${sst_port[$i]}" \
    --binlog-format=ROW --default-storage-engine=InnoDB --innodb-autoinc-lock-mode=2 \
    "$@" >>"$dir/node$i.log" 2>&1 &
  echo $! >"$dir/node$i.pid"
}
wait_ready() {
  local i=$1
  for _ in $(seq 1 600); do
    state="$(mariadb --no-defaults --connect-timeout=2 -uroot -h127.0.0.1 -P"${client[$i]}" -N -e "SHOW STATUS LIKE 'wsrep_ready'" 2>/dev/null | cut -f2 || true)"
    [ "$state" = ON ] && return 0
    kill -0 "$(cat "$dir/node$i.pid")" 2>/dev/null || { tail -20 "$dir/node$i.log" >&2; return 1; }
    sleep 0.1
  done
  tail -20 "$dir/node$i.log" >&2
  return 1
}

if [ "$cmd" = restart ]; then
  start_node "$node"
  wait_ready "$node" || exit 1
  exit 0
fi

# The first node founds the cluster; the others join it one at a time (one donor at a time).
start_node 0 --wsrep-new-cluster
wait_ready 0 || { stop_nodes; exit 1; }
for i in 1 2; do
  start_node "$i"
  wait_ready "$i" || { stop_nodes; exit 1; }
done
echo "${client[0]},${client[1]},${client[2]}"
