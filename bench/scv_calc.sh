#!/usr/bin/env bash
# SCV calculation benchmark: forms DN, DK and DS of report 202512_0 through the real server on a
# generated demo bank of each core generation (bench/obox_server.sh's server, the banks kept
# between runs), three runs each with the server's peak memory, beside `INSERT INTO <scratch>
# SELECT` of the same query on one connection (query plans printed), for DN also each run's
# growth, its time per 1,000 customers and a sum over the rows it left; the deposit helper's
# Preload alone; the update step beside its five clean-ups as bare DELETEs. Targets: each form at
# most 2 times its reference, DN memory below 64 MiB plus the key set, DS below 64 MiB plus the
# caches. Prints figures, never fails on them.
# Usage: bench/scv_calc.sh [--scale small|medium|large] (large, 150,000 customers, by default).
# Needs a built tree (build/, or ROVALT_BUILD) and the private MariaDB of the test command.
set -euo pipefail
ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
BUILD="${ROVALT_BUILD:-$ROOT/build}"
BIN="$BUILD/bench/bench_scv_calc"
export ROVALT_BENCH_DB="${ROVALT_BENCH_DB:-rovalt_bench_scv}"
# shellcheck source=bench/obox_server.sh
source "$ROOT/bench/obox_server.sh"
bench_scale "$@"
for gen in 2 1; do
  obox_bench_server "$SCALE" "$gen"
  echo "== $SCALE, generation $gen ($DB)"
  "$BIN" "$DB" "$PORT" "$DIGEST" "$OBOX_SERVER_PID"
  # Stopped here, the exit trap has nothing left to stop.
  obox_bench_stop
  trap - EXIT
done
