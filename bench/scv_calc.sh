#!/usr/bin/env bash
# SCV calculation benchmark: forms DN, DK and DS of report 202512_0 through the real server on a
# generated demo bank of each core generation (bench/obox_server.sh's server, the banks kept
# between runs), each with the server's peak memory, in turn for three rounds with `INSERT INTO
# <scratch> SELECT` of the same query on one connection (query plans printed); the deposit
# helper's Preload alone; the update step once beside its five clean-ups as bare DELETEs.
# Targets: each form and the update at most 2 times its reference, DN memory below 64 MiB plus
# the key set, DS below 64 MiB plus the caches. Prints the verdicts, never fails on them.
# Usage: bench/scv_calc.sh [--scale small|medium|large] (large, 150,000 customers, by default);
# the core generations in SCV_BENCH_GENERATIONS ("2 1" by default).
# Needs a built tree (build/, or ROVALT_BUILD) and the private MariaDB of the test command.
set -euo pipefail
ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
BUILD="${ROVALT_BUILD:-$ROOT/build}"
BIN="$BUILD/bench/bench_scv_calc"
export ROVALT_BENCH_DB="${ROVALT_BENCH_DB:-rovalt_bench_scv}"
# shellcheck source=bench/obox_server.sh
source "$ROOT/bench/obox_server.sh"
bench_scale "$@"
for gen in ${SCV_BENCH_GENERATIONS:-2 1}; do
  obox_bench_server "$SCALE" "$gen"
  echo "== $SCALE, generation $gen ($DB)"
  "$BIN" "$DB" "$PORT" "$DIGEST" "$OBOX_SERVER_PID"
  # Stopped here, the exit trap has nothing left to stop.
  obox_bench_stop
  trap - EXIT
done
