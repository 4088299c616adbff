#!/usr/bin/env bash
# A MariaDB Galera cluster of private servers on loopback addresses, for
# head office's tests and benchmarks: node i listens on the base address
# plus i-1 (127.0.0.41, .42, .43 by default), port 3306 for clients and
# 4567/4568/4444 for the cluster's own traffic, its data in DIR/node<i>.
# Each node is a scripts/db.sh server (the same account, database and
# options) with the Debian galera-4 provider.
#
#   scripts/galera.sh start  [--nodes 3] [--base 127.0.0.41] [--datadir DIR] [--node I]
#   scripts/galera.sh stop   [--nodes 3] [--base 127.0.0.41] [--datadir DIR] [--node I]
#   scripts/galera.sh status [--nodes 3] [--base 127.0.0.41] [--datadir DIR]
#
# start without --node starts the nodes not running: when none runs, node 1
# begins the cluster and the others join it (a new cluster: node 1's data
# copied to the others first; a node far behind copies it by rsync);
# --node I starts node I alone to join the running cluster again. stop stops
# the nodes in reverse order (node 1 last, so it may begin the cluster the
# next time). Test data: the cluster is always fast (--fast).
set -euo pipefail

here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
cmd="${1:-}"; shift || true
nodes=3
base=127.0.0.41
datadir="/tmp/zelkopos-galera-$(id -u)"
only=""
while (($#)); do
  case "$1" in
    --nodes) nodes="$2"; shift 2 ;;
    --base) base="$2"; shift 2 ;;
    --datadir) datadir="$2"; shift 2 ;;
    --node) only="$2"; shift 2 ;;
    *) echo "galera.sh: unknown option $1" >&2; exit 2 ;;
  esac
done

provider=""
for p in /usr/lib/galera/libgalera_smm.so /usr/lib/galera-4/libgalera_smm.so /usr/lib64/galera-4/libgalera_smm.so; do
  [[ -f "$p" ]] && { provider="$p"; break; }
done

addr_of() { local i="$1"; echo "${base%.*}.$(( ${base##*.} + i - 1 ))"; }
dir_of() { echo "$datadir/node$1"; }
running() { local pid="$(dir_of "$1")/mysqld.pid"; [[ -f "$pid" ]] && kill -0 "$(cat "$pid")" 2>/dev/null; }

members() {
  local list=() i
  for ((i = 1; i <= nodes; i++)); do list+=("$(addr_of "$i"):4567"); done
  local IFS=,; echo "${list[*]}"
}

start_node() {
  local i="$1" new="$2" a; a="$(addr_of "$i")"
  local opts="--wsrep-on=ON --wsrep-provider=$provider --wsrep-cluster-address=gcomm://$(members)
    --wsrep-cluster-name=zelkopos --wsrep-node-name=node$i --wsrep-node-address=$a
    --wsrep-provider-options=gmcast.listen_addr=tcp://$a:4567;ist.recv_addr=$a:4568;gcache.recover=yes
    --wsrep-sst-method=rsync --wsrep-sst-receive-address=$a:4444 --binlog-format=ROW
    --innodb-autoinc-lock-mode=2 --default-storage-engine=InnoDB"
  local dir; dir="$(dir_of "$i")"
  if [[ "$new" != 1 && -f "$dir/grastate.dat" ]] && grep -q '^seqno: *-1' "$dir/grastate.dat"; then
    # A node that was killed knows its place in the cluster's history only
    # from its own tables: found first, it joins by the missing writes alone.
    "$(command -v mariadbd || echo /usr/sbin/mariadbd)" --no-defaults --datadir="$dir" --user="$(id -un)" \
      --wsrep-on=ON --wsrep-provider="$provider" --wsrep-cluster-address=gcomm:// --wsrep-recover --binlog-format=ROW \
      --log-error="$dir/recover.log" \
      --innodb-buffer-pool-size=64M --skip-networking --socket="$dir/recover.sock" >/dev/null 2>&1 || true
    local position
    position="$(sed -n "s/.*WSREP: Recovered position: *//p" "$dir/recover.log" 2>/dev/null | tail -1 || true)"
    [[ -n "$position" ]] && opts+=" --wsrep-start-position=$position"
  fi
  if [[ "$new" == 1 ]]; then
    opts+=" --wsrep-new-cluster"
    # The node that begins the cluster again holds its newest data.
    [[ -f "$(dir_of "$i")/grastate.dat" ]] && sed -i 's/^safe_to_bootstrap: 0/safe_to_bootstrap: 1/' "$(dir_of "$i")/grastate.dat"
  fi
  # A joining node's receiving end (an rsync daemon) runs as nobody when the
  # server runs as root: it may write the note that ends a join into the
  # data directory. (A node so far behind that all its data must be copied
  # cannot join as root: start a new cluster.)
  mkdir -p "$(dir_of "$i")"
  [[ $(id -u) -eq 0 ]] && chmod a+rwx "$(dir_of "$i")"
  ZELKO_DB_SERVER_OPTS="$opts" ZELKO_DB_START_WAIT=120 \
    bash "$here/db.sh" start --addr "$a" --datadir "$(dir_of "$i")" --fast --head-office
}

start() {
  [[ -n "$provider" ]] || { echo "galera.sh: the galera-4 provider is not installed; run scripts/setup.sh" >&2; exit 1; }
  command -v rsync >/dev/null || { echo "galera.sh: rsync is not installed; run scripts/setup.sh" >&2; exit 1; }
  mkdir -p "$datadir"
  local i any=0
  for ((i = 1; i <= nodes; i++)); do running "$i" && any=1; done
  if [[ -n "$only" ]]; then
    running "$only" || start_node "$only" 0
    return
  fi
  if ((!any)) && [[ ! -d "$(dir_of 1)/mysql" ]]; then
    # A new cluster: node 1 made (account, database), stopped, and its data
    # copied to the others, so they join it in the same state and nothing
    # has to be copied while they join (the rsync copy cannot run as root).
    start_node 1 1
    bash "$here/db.sh" stop --addr "$(addr_of 1)" --datadir "$(dir_of 1)" >/dev/null
    for ((i = 2; i <= nodes; i++)); do
      rm -rf "$(dir_of "$i")"
      cp -a "$(dir_of 1)" "$(dir_of "$i")"
      rm -f "$(dir_of "$i")"/{gvwstate.dat,mysqld.pid,mysqld.sock,error.log}
    done
  fi
  for ((i = 1; i <= nodes; i++)); do
    running "$i" && continue
    if ((any)); then start_node "$i" 0; else start_node "$i" 1; any=1; fi
  done
  echo "galera.sh: $nodes nodes from $(addr_of 1) running ($datadir)"
}

stop() {
  local i
  if [[ -n "$only" ]]; then
    bash "$here/db.sh" stop --addr "$(addr_of "$only")" --datadir "$(dir_of "$only")"
    return
  fi
  for ((i = nodes; i >= 1; i--)); do
    bash "$here/db.sh" stop --addr "$(addr_of "$i")" --datadir "$(dir_of "$i")"
  done
}

case "$cmd" in
  start) start ;;
  stop) stop ;;
  status) for ((i = 1; i <= nodes; i++)); do
            if running "$i"; then echo "node$i running: $(addr_of "$i")"; else echo "node$i stopped: $(addr_of "$i")"; fi
          done ;;
  *) sed -n '2,18p' "$0"; exit 2 ;;
esac
