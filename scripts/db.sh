#!/usr/bin/env bash
# Private MariaDB server instances for ZelkoPOS, kept in a data directory of
# the user (never in the source tree), each listening on its own loopback
# address and port 3306.
#
#   scripts/db.sh start  [--addr 127.0.0.1] [--datadir DIR] [--fast] [--head-office]
#   scripts/db.sh stop   [--addr 127.0.0.1] [--datadir DIR]
#   scripts/db.sh status [--addr 127.0.0.1] [--datadir DIR]
#   scripts/db.sh sql    [--addr 127.0.0.1] [--datadir DIR] [-- mariadb client args]
#   scripts/db.sh tls    [--addr 127.0.0.1] [--datadir DIR] [--require]
#
# start creates the instance on first use, creates the `zelko` database from
# schema/zelko.sql when it is missing, and the account $ZELKO_DB_USER
# (default zelko) with password $ZELKO_DB_PASSWORD (default zelko).
# --fast trades durability for speed (the test server). ZELKO_DB_SERVER_OPTS
# adds server options (scripts/galera.sh: a cluster's node) and
# ZELKO_DB_START_WAIT the seconds the start waits for it (30). With ZELKO_DB_SCRATCH
# set, the account may also create the scratch databases of tests and
# benchmarks (zt_*, zb_*). --head-office (remembered in the data directory)
# lets the account make and lock the branches' accounts of its database
# (Branch Setup's "Branch Account"): it may create users, see the server's
# accounts and grant, on the branches' databases "<name>_b<branch>" only,
# what it holds there.
#
# tls makes, beside the data directory (DIR.tls), a private CA (ca.pem: the
# file a branch names as its HQ CA certificate; ca-key.pem stays here) and a
# certificate for the server's address signed by it; the server takes them
# from its next start on. --require makes it refuse connections without TLS.
set -euo pipefail

here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
schema="$here/../schema/zelko.sql"
cmd="${1:-}"; shift || true
addr=127.0.0.1
datadir=""
fast=0
require=0
head_office=0
client_args=()
while (($#)); do
  case "$1" in
    --addr) addr="$2"; shift 2 ;;
    --datadir) datadir="$2"; shift 2 ;;
    --fast) fast=1; shift ;;
    --require) require=1; shift ;;
    --head-office) head_office=1; shift ;;
    --) shift; client_args=("$@"); break ;;
    *) echo "db.sh: unknown option $1" >&2; exit 2 ;;
  esac
done
data_home="${XDG_DATA_HOME:-$HOME/.local/share}/zelkopos"
datadir="${datadir:-$data_home/mariadb-$addr}"
socket="$datadir/mysqld.sock"
tlsdir="$datadir.tls"
pidfile="$datadir/mysqld.pid"
db_user="${ZELKO_DB_USER:-zelko}"
db_password="${ZELKO_DB_PASSWORD:-zelko}"
db_name="${ZELKO_DB_NAME:-zelko}"
me="$(id -un)"

find_bin() { for b in "$@"; do command -v "$b" >/dev/null 2>&1 && { command -v "$b"; return; }; [[ -x /usr/sbin/$b ]] && { echo "/usr/sbin/$b"; return; }; done; return 1; }
server_bin="$(find_bin mariadbd mysqld || true)"
install_bin="$(find_bin mariadb-install-db mysql_install_db || true)"
client_bin="$(find_bin mariadb mysql || true)"

client() { "$client_bin" --no-defaults --socket="$socket" -u "$me" "$@"; }

running() { [[ -f "$pidfile" ]] && kill -0 "$(cat "$pidfile")" 2>/dev/null; }

# The server answers, and as a cluster's node it has joined (wsrep_ready).
ready() {
  local on state
  on="$(client -N -e "select @@wsrep_on" 2>/dev/null)" || return 1
  [[ "$on" == 0 ]] && return 0
  state="$(client -N -e "show status like 'wsrep_ready'" 2>/dev/null)" || return 1
  [[ "$state" == *ON ]]
}

start() {
  [[ -n "$server_bin" && -n "$install_bin" ]] || { echo "db.sh: MariaDB server not installed; run scripts/setup.sh" >&2; exit 1; }
  mkdir -p "$datadir"
  # Temporary files of its own, beside the data: two servers set up at once
  # never meet in /tmp.
  tmpdir="$datadir.tmp"
  mkdir -p "$tmpdir"
  if running; then
    echo "db.sh: server on $addr already running ($datadir)"
  else
    if [[ ! -d "$datadir/mysql" ]]; then
      echo "db.sh: creating a server instance in $datadir"
      "$install_bin" --no-defaults --datadir="$datadir" --user="$me" --auth-root-authentication-method=socket \
        --skip-test-db --tmpdir="$tmpdir" >"$datadir/install.log" 2>&1 || { cat "$datadir/install.log" >&2; exit 1; }
    fi
    if (exec 3<>"/dev/tcp/$addr/3306") 2>/dev/null; then
      echo "db.sh: another server already listens on $addr:3306; choose another address with --addr 127.0.0.x" >&2
      exit 1
    fi
    opts=(--no-defaults --datadir="$datadir" --tmpdir="$tmpdir" --socket="$socket" --pid-file="$pidfile"
          --bind-address="$addr" --port=3306 --user="$me" --log-error="$datadir/error.log"
          --skip-name-resolve --character-set-server=utf8mb4 --collation-server=utf8mb4_general_ci
          --sql-mode=STRICT_ALL_TABLES,ERROR_FOR_DIVISION_BY_ZERO,NO_ZERO_IN_DATE,NO_ENGINE_SUBSTITUTION
          --max-connections=200 --innodb-buffer-pool-size=256M)
    if [[ -f "$tlsdir/server-cert.pem" ]]; then
      opts+=(--ssl-ca="$tlsdir/ca.pem" --ssl-cert="$tlsdir/server-cert.pem" --ssl-key="$tlsdir/server-key.pem")
      [[ -f "$tlsdir/require" ]] && opts+=(--require-secure-transport=ON)
    fi
    if ((fast)); then
      opts+=(--innodb-flush-log-at-trx-commit=0 --innodb-doublewrite=0 --sync-binlog=0
             --skip-log-bin --innodb-log-file-size=64M --performance-schema=OFF)
    fi
    # shellcheck disable=SC2206 # the options are words on purpose
    opts+=(${ZELKO_DB_SERVER_OPTS:-})
    setsid "$server_bin" "${opts[@]}" </dev/null >/dev/null 2>&1 &
    for _ in $(seq 1 $((${ZELKO_DB_START_WAIT:-30} * 4))); do
      ready && break
      sleep 0.25
    done
    ready || { echo "db.sh: server did not start; see $datadir/error.log" >&2; tail -20 "$datadir/error.log" >&2; exit 1; }
    echo "db.sh: server on $addr:3306 started ($datadir)"
  fi
  # In a grant "_" and "%" are wildcards: the database's own name is escaped.
  db_grant="${db_name//_/\\_}"
  db_grant="${db_grant//%/\\%}"
  # The program's account reaches its own database only: reading and
  # storing records, plus what backup (mysqldump: LOCK TABLES, SHOW VIEW,
  # TRIGGER) and restore (re-creating the tables: CREATE, DROP, ALTER, INDEX)
  # need, and the scratch database "<name>_check" a backup is restored into
  # to check it. Rights an older version granted more widely are taken back.
  client <<SQL
CREATE USER IF NOT EXISTS '$db_user'@'%' IDENTIFIED BY '$db_password';
REVOKE ALL PRIVILEGES, GRANT OPTION FROM '$db_user'@'%';
GRANT SELECT, INSERT, UPDATE, DELETE, LOCK TABLES, SHOW VIEW, TRIGGER, CREATE, DROP, ALTER, INDEX
  ON \`$db_grant\`.* TO '$db_user'@'%';
GRANT ALL PRIVILEGES ON \`${db_grant}\\_check\`.* TO '$db_user'@'%';
SQL
  # The test server's account also makes and drops the databases of test
  # (zt_<pid>) and benchmark (zb_<pid>_...) runs, and nothing else.
  if [[ -n "${ZELKO_DB_SCRATCH:-}" ]]; then
    client <<SQL
GRANT ALL PRIVILEGES ON \`zt\\_%\`.* TO '$db_user'@'%';
GRANT ALL PRIVILEGES ON \`zb\\_%\`.* TO '$db_user'@'%';
SQL
  fi
  ((head_office)) && touch "$datadir/head-office"
  if [[ -f "$datadir/head-office" ]]; then
    client <<SQL
GRANT CREATE USER ON *.* TO '$db_user'@'%';
GRANT SELECT ON mysql.global_priv TO '$db_user'@'%';
GRANT ALL PRIVILEGES ON \`${db_grant}\\_b%\`.* TO '$db_user'@'%' WITH GRANT OPTION;
SQL
    if [[ -n "${ZELKO_DB_SCRATCH:-}" ]]; then
      client <<SQL
GRANT ALL PRIVILEGES ON \`zt\\_%\`.* TO '$db_user'@'%' WITH GRANT OPTION;
GRANT ALL PRIVILEGES ON \`zb\\_%\`.* TO '$db_user'@'%' WITH GRANT OPTION;
SQL
    fi
  fi
  if ! client -e "use \`$db_name\`" >/dev/null 2>&1; then
    client -e "CREATE DATABASE \`$db_name\` CHARACTER SET utf8mb4 COLLATE utf8mb4_general_ci"
    client "$db_name" < "$schema"
    for step in "$here"/../schema/upgrades/*.sql; do client "$db_name" < "$step"; done
    echo "db.sh: database $db_name created from schema/zelko.sql and schema/upgrades"
  fi
}

tls() {
  command -v openssl >/dev/null || { echo "db.sh: openssl not installed; run scripts/setup.sh" >&2; exit 1; }
  mkdir -p "$tlsdir"
  chmod 700 "$tlsdir"
  # The name the branches type: an IP address goes into the certificate as
  # one, anything else as a DNS name.
  if [[ "$addr" =~ ^[0-9.]+$ || "$addr" == *:* ]]; then san="IP:$addr"; else san="DNS:$addr"; fi
  if [[ ! -f "$tlsdir/ca.pem" ]]; then
    openssl req -x509 -newkey rsa:2048 -nodes -days 3650 -subj "/CN=ZelkoPOS head office CA" \
      -keyout "$tlsdir/ca-key.pem" -out "$tlsdir/ca.pem" 2>/dev/null
  fi
  openssl req -newkey rsa:2048 -nodes -subj "/CN=$addr" -keyout "$tlsdir/server-key.pem" \
    -out "$tlsdir/server.csr" 2>/dev/null
  printf 'subjectAltName=%s\nbasicConstraints=CA:FALSE\nextendedKeyUsage=serverAuth\n' "$san" >"$tlsdir/server.ext"
  openssl x509 -req -in "$tlsdir/server.csr" -CA "$tlsdir/ca.pem" -CAkey "$tlsdir/ca-key.pem" \
    -CAcreateserial -days 825 -extfile "$tlsdir/server.ext" -out "$tlsdir/server-cert.pem" 2>/dev/null
  rm -f "$tlsdir/server.csr" "$tlsdir/server.ext"
  chmod 600 "$tlsdir"/*-key.pem
  if ((require)); then touch "$tlsdir/require"; else rm -f "$tlsdir/require"; fi
  echo "db.sh: TLS for $addr in $tlsdir (CA: $tlsdir/ca.pem); restart the server to use it"
}

stop() {
  if running; then
    pid="$(cat "$pidfile")"
    kill "$pid"
    for _ in $(seq 1 120); do kill -0 "$pid" 2>/dev/null || break; sleep 0.25; done
    echo "db.sh: server on $addr stopped"
  else
    echo "db.sh: no server running for $addr ($datadir)"
  fi
}

case "$cmd" in
  start) start ;;
  stop) stop ;;
  status) if running; then echo "running: $addr:3306 ($datadir)"; else echo "stopped: $addr ($datadir)"; exit 3; fi ;;
  sql) client "${client_args[@]}" ;;
  tls) tls ;;
  *) sed -n '2,21p' "$0"; exit 2 ;;
esac
