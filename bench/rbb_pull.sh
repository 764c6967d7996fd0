#!/usr/bin/env bash
# Business-plan realisation pull benchmark: POST /api/rbb/tarik-lapbul of plan 202612_0 on a
# generated demo bank whose LAPBUL 202511_0 and 202512_0 are filled (bench/obox_server.sh's
# server, the bank kept between runs), in turn for three rounds with the bare aggregate
# statements over the same report tables on one connection. Target: the pull at most 1.5 times
# the statements. Prints the verdict, never fails on it.
# Usage: bench/rbb_pull.sh [--scale small|medium|large] (large by default).
# Needs a built tree (build/, or ROVALT_BUILD) and the private MariaDB of the test command.
set -euo pipefail
ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
BUILD="${ROVALT_BUILD:-$ROOT/build}"
BIN="$BUILD/bench/bench_rbb_pull"
export ROVALT_BENCH_DB="${ROVALT_BENCH_DB:-rovalt_bench_rbb}"
# shellcheck source=bench/obox_server.sh
source "$ROOT/bench/obox_server.sh"
bench_scale "$@"
obox_bench_server "$SCALE"
echo "== $SCALE ($DB)"
"$BIN" "$DB" "$PORT" "$DIGEST" "$BUILD/tools/demo-bank/demo-bank" "$BUILD/bench-banks/$DB"
