#!/usr/bin/env bash
# Core index builds: the indexes OBOX's first form and SCV DN's first run make on a bank that has
# none of the application's own, through the shared piece (one ALTER a table, up to four tables at
# once, one loan-history index by date for both), in turn for three rounds with the reference: the
# indexes those first runs used to make, one ALTER per index, one after another. Each round starts
# from a bank without them (the drop is not timed) and the bank is left without them. Target: at
# most 0.5 times the reference (the one-off cost of a large bank's first month halved). Prints the
# verdict, never fails on it.
# Usage: bench/core_indexes.sh [--scale small|medium|large] (large by default). ROVALT_BENCH_DB
# names a kept bank (generated once at that scale, generation 2).
# Needs a built tree (build/, or ROVALT_BUILD: demo-bank and bench_core_indexes) and the private
# MariaDB of the test command (ROVALT_TEST_DB_*).
set -euo pipefail
ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
# shellcheck source=bench/bench_lib.sh
source "$ROOT/bench/bench_lib.sh"
bench_scale "$@"
BUILD="${ROVALT_BUILD:-$ROOT/build}"
BIN="$BUILD/bench/bench_core_indexes"
GEN="$BUILD/tools/demo-bank/demo-bank"
export ROVALT_BENCH_SCALE="$SCALE"
bench_kept_bank "rovalt_bench_idx_$SCALE" --generation 2
trap 'rm -rf "$WORK"; "$BIN" drop "$DB" || true' EXIT

one() {
  local out
  out="$("$BIN" "$1" "$DB")"
  grep -v '^[0-9.]*$' <<<"$out" | sed 's/^/  /' >&2
  tail -1 <<<"$out"
}
P=() R=()
for round in 1 2 3; do
  P+=("$(one program)")
  R+=("$(one reference)")
  echo "round $round: program ${P[-1]} s, reference ${R[-1]} s" >&2
done
echo "== $SCALE, generation 2 ($DB); load: $(cut -d' ' -f1-3 /proc/loadavg)"
bench_verdict "core indexes of OBOX's and SCV DN's first runs" 0.5 "${P[@]}" -- "${R[@]}"
