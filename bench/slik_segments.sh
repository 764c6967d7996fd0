#!/usr/bin/env bash
# SLIK segment benchmark on a generated demo bank (made once into rovalt_bench_slik unless it
# exists; --scale large by default, ROVALT_BENCH_SCALE to change): report 202511_0 is created
# through the route and filled by `demo-bank --fill-slik`; then, each side in turn for three
# rounds:
# - GET /api/slik/f01 of every row (names looked up) and the same SELECT read row by row and
#   written tab-separated into /dev/null as `mariadb --batch --quick` does, on a connection
#   made before its clock starts: rows a second and peak memory growth; a page of 50 rows
#   (its time, what the server read for it: the names of a page never scan `nasabah`);
# - the hold-back cascade of 1,000 accounts and a set-based reference (keys in temporary
#   tables, one UPDATE ... JOIN a segment, the debtor guard an anti-join), from the same flags,
#   which must end alike; the report's flags are put back afterwards.
# Targets: reads at least 0.5x the client's rows a second with growth below 64 MiB; the cascade
# at most 3x the reference; each printed met or missed. Needs a built tree (build/, or ROVALT_BUILD) and the private MariaDB
# of the test command.
set -euo pipefail
ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
BUILD="${ROVALT_BUILD:-$ROOT/build}"
BIN="$BUILD/bench/bench_slik_segments"
GEN="$BUILD/tools/demo-bank/demo-bank"
# shellcheck source=bench/bench_lib.sh
source "$ROOT/bench/bench_lib.sh"
bench_kept_bank rovalt_bench_slik
"$BIN" setup >/dev/null
(cd "$WORK" && "$GEN" --fill-slik 202511_0 "${GENARGS[@]}" | tail -1)

echo "== GET /api/slik/f01?prefixTable=202511_0 (semua baris, dengan nama)"
# The route's own clock (a process of its own, so its peak is its own) and the reference's, each
# started after its process and connection are up.
MODULE_S=() CLIENT_S=() GROWTH=0
for _ in 1 2 3; do
  "$BIN" read | tee "$WORK/read.txt"
  MODULE_S+=("$(sed -n 's/.* dalam \([0-9.e+-]*\) s = .*/\1/p' "$WORK/read.txt")")
  GROWTH=$(sed -n 's/.*pertumbuhan memori puncak \(-\?[0-9.]*\) MiB.*/\1/p' "$WORK/read.txt" |
    awk -v g="$GROWTH" '{print ($1 > g ? $1 : g)}')
  "$BIN" client | tee "$WORK/client.txt"
  CLIENT_S+=("$(sed -n 's/.* dalam \([0-9.e+-]*\) s.*/\1/p' "$WORK/client.txt")")
done
# At least half the client's rows a second: at most twice its time.
bench_verdict "GET /api/slik/f01 (semua) / SELECT yang sama dibaca per baris" 2 "${MODULE_S[@]}" -- "${CLIENT_S[@]}"
bench_bound "pertumbuhan memori puncak (terbesar)" "$GROWTH" MiB "<=" 64

echo "== GET /api/slik/f01?prefixTable=202511_0&limit=50"
"$BIN" page

echo "== POST /api/slik/update-status-kirim-cascade, 1000 rekening ditahan"
"$BIN" cascade
