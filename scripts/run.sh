#!/usr/bin/env bash
# The run command: installs what is missing, builds, and starts ZelkoPOS.
# Unless the settings file points at another server, it first starts a
# private MariaDB server on 127.0.0.1:3306 with an empty `zelko` database
# (data in ~/.local/share/zelkopos/mariadb-127.0.0.1).
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
cd "$root"

bash scripts/setup.sh
build="${ZELKO_BUILD_DIR:-$root/build}"
[[ -f "$build/build.ninja" ]] || cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo
cmake --build "$build" --target zelkopos

program="$build/src/app/zelkopos"
ini="$build/src/app/zelkopos.ini"
[[ -w "$(dirname "$ini")" ]] || ini="${XDG_CONFIG_HOME:-$HOME/.config}/ZelkoPOS/zelkopos.ini"
ip=""
[[ -f "$ini" ]] && ip="$(sed -n 's/^[Ii][Pp][[:space:]]*=[[:space:]]*//p' "$ini" | head -1 | tr -d '\r')"
if [[ -z "$ip" || "$ip" == "127.0.0.1" ]]; then
  bash scripts/db.sh start --addr 127.0.0.1
  if [[ -z "$ip" ]]; then
    # Prefill the address of the database login box.
    mkdir -p "$(dirname "$ini")"
    printf '[Login]\nIp=127.0.0.1\n' >> "$ini"
  fi
  cat <<MSG
ZelkoPOS uses the private database server on 127.0.0.1.
First start: in "Database Login:" type Login: ${ZELKO_DB_USER:-zelko}, Password: ${ZELKO_DB_PASSWORD:-zelko},
tick "Create User" and press Login; then log in as the same user in "User Login:".
MSG
fi
cd "$(dirname "$program")"
exec "$program" "$@"
