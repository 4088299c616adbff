#!/usr/bin/env bash
# Installs the Debian packages ZelkoPOS needs to build, run and test.
# Safe to run again: packages already present are left alone.
set -euo pipefail

PACKAGES=(
  build-essential cmake ninja-build ccache pkg-config clang-format
  qt6-base-dev qt6-base-dev-tools libqt6sql6-mysql libqt6sql6-sqlite
  qt6-serialport-dev libgl-dev
  libgtest-dev libgmock-dev libbenchmark-dev libsqlite3-dev libxlsxwriter-dev unzip
  libcsv-dev libzint-dev libzbar-dev libsodium-dev libfreexl-dev libzip-dev
  mariadb-server mariadb-client libmariadb-dev
  fonts-liberation adwaita-icon-theme poppler-utils iputils-ping
  libcups2-dev cups-daemon cups-client zlib1g-dev openssl galera-4 rsync
)

missing=()
for p in "${PACKAGES[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done

SUDO=""
[[ $(id -u) -ne 0 ]] && SUDO="sudo"
if ((${#missing[@]})); then
  echo "setup: installing ${missing[*]}"
  $SUDO apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi
# The packaged server starts a system service on 127.0.0.1:3306, the address
# the run command gives its private server. When this script has just
# installed it, nothing depends on that service yet: stop it and keep it off.
# A system server that was there before is left alone (scripts/db.sh then
# says the address is taken; see the README for using that server instead).
if [[ " ${missing[*]:-} " == *" mariadb-server "* ]] && command -v systemctl >/dev/null 2>&1 &&
   systemctl is-enabled --quiet mariadb 2>/dev/null; then
  echo "setup: stopping and disabling the system MariaDB service installed just now"
  $SUDO systemctl disable --now mariadb >/dev/null 2>&1 || true
fi
