#!/usr/bin/env bash
# Installs (or, with "remove", removes) the systemd user timer that makes
# ZelkoPOS's daily backup when the program is not open: it runs
# `zelkopos --backup` at Setup's backup time ([Backup] Time of the settings
# file), and once at the next start when the machine was off at that time.
# The backup itself checks whether the day's backup is made, so the timer
# and an open program never both make it.
#   scripts/backup-timer.sh [install|remove] [path/to/zelkopos]
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
action="${1:-install}"
program="$(realpath -m "${2:-${ZELKO_BUILD_DIR:-$root/build}/src/app/zelkopos}")"
units="${XDG_CONFIG_HOME:-$HOME/.config}/systemd/user"
systemctl="${SYSTEMCTL:-systemctl}"

if [[ "$action" == "remove" ]]; then
  "$systemctl" --user disable --now zelkopos-backup.timer 2>/dev/null || true
  rm -f "$units/zelkopos-backup.service" "$units/zelkopos-backup.timer"
  "$systemctl" --user daemon-reload 2>/dev/null || true
  echo "backup-timer: removed"
  exit 0
fi
[[ "$action" == "install" ]] || { echo "usage: $0 [install|remove] [path/to/zelkopos]" >&2; exit 2; }
[[ -x "$program" ]] || { echo "backup-timer: $program is not a program; build it first (scripts/run.sh)" >&2; exit 1; }

# The settings file the program reads: beside it, else ~/.config/ZelkoPOS.
ini="$(dirname "$program")/zelkopos.ini"
[[ -f "$ini" ]] || ini="${XDG_CONFIG_HOME:-$HOME/.config}/ZelkoPOS/zelkopos.ini"
at="$( [[ -f "$ini" ]] && sed -n '/^\[Backup\]/,/^\[/{s/^Time[[:space:]]*=[[:space:]]*//p}' "$ini" | tr -d '\r' | head -1 || true)"
[[ "$at" =~ ^([01]?[0-9]|2[0-3]):[0-5][0-9]$ ]] || at="22:00"
folder="$( [[ -f "$ini" ]] && sed -n '/^\[Backup\]/,/^\[/{s/^Folder[[:space:]]*=[[:space:]]*//p}' "$ini" | tr -d '\r' | head -1 || true)"
[[ -n "$folder" ]] || echo "backup-timer: no backup folder is set yet (Setup, \"Backup Folder:\"); the timer's runs say so until it is" >&2

mkdir -p "$units"
cat > "$units/zelkopos-backup.service" <<UNIT
[Unit]
Description=ZelkoPOS daily backup

[Service]
Type=oneshot
WorkingDirectory=$(dirname "${program//%/%%}")
ExecStart="${program//%/%%}" --backup
Nice=10
IOSchedulingClass=idle
UNIT
cat > "$units/zelkopos-backup.timer" <<UNIT
[Unit]
Description=ZelkoPOS daily backup at $at

[Timer]
OnCalendar=*-*-* $at:00
Persistent=true

[Install]
WantedBy=timers.target
UNIT
"$systemctl" --user daemon-reload
"$systemctl" --user enable --now zelkopos-backup.timer
echo "backup-timer: zelkopos-backup.timer runs $program --backup daily at $at (units in $units)"
# A user's timers run while the user is logged in, unless lingering is on.
if [[ "$(loginctl show-user "$(id -un)" -p Linger --value 2>/dev/null || true)" != "yes" ]]; then
  echo "backup-timer: to run it while nobody is logged in: loginctl enable-linger $(id -un)"
fi
