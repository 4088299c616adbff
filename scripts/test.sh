#!/usr/bin/env bash
# The test command: installs what is missing, builds, starts the private test
# server (127.0.0.11, data in /tmp) and runs the whole suite with ctest.
#   scripts/test.sh            build and run every test
#   scripts/test.sh --bench    afterwards run the benchmarks too
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
cd "$root"

bench=0
[[ "${1:-}" == "--bench" ]] && bench=1

bash scripts/setup.sh
build="${ZELKO_BUILD_DIR:-$root/build}"
addr="${ZELKO_TEST_DB_HOST:-127.0.0.11}"
if [[ -f "$build/build.ninja" ]]; then
  cmake -S . -B "$build" -DZELKO_TEST_DB_HOST="$addr" >/dev/null
else
  cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DZELKO_TEST_DB_HOST="$addr"
fi
cmake --build "$build"

datadir="${ZELKO_TEST_DATADIR:-/tmp/zelkopos-test-db-$(id -u)}"
started=0
if ! bash scripts/db.sh status --addr "$addr" --datadir "$datadir" >/dev/null 2>&1; then
  started=1
fi
ZELKO_DB_SCRATCH=1 bash scripts/db.sh start --addr "$addr" --datadir "$datadir" --fast
if ((started)); then
  trap 'bash scripts/db.sh stop --addr "$addr" --datadir "$datadir" >/dev/null' EXIT
fi

export ZELKO_TEST_DB_HOST="$addr"
ctest --test-dir "$build" --output-on-failure -j2
if ((bench)); then
  "$build/bench/zelko_bench"
fi
