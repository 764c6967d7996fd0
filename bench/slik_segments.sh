#!/usr/bin/env bash
# SLIK segment benchmark on a generated demo bank (made once into rovalt_bench_slik unless it
# exists; --scale large by default, ROVALT_BENCH_SCALE to change): report 202511_0 is created
# through the route and filled by `demo-bank --fill-slik`; then, one run each:
# - GET /api/slik/f01 of every row (names looked up) next to `mariadb --batch --quick` running
#   the same SELECT into /dev/null: rows a second and peak memory growth; a page of 50 rows
#   (its time, what the server read for it: the names of a page never scan `nasabah`);
# - the hold-back cascade of 1,000 accounts next to a set-based reference (keys in temporary
#   tables, one UPDATE ... JOIN a segment, the debtor guard an anti-join), from the same flags,
#   which must end alike; the report's flags are put back afterwards.
# Targets: reads at least 0.5x the client's rows a second with growth below 64 MiB; the cascade
# at most 3x the reference. Needs a built tree (build/, or ROVALT_BUILD) and the private MariaDB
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
"$BIN" read | tee "$WORK/read.txt"
"$BIN" sql >"$WORK/read.sql"
ROWS=$("${MYSQL[@]}" -N -e "SELECT COUNT(*) FROM \`${DB}_pelaporan\`.\`202511_0_slik_f01\`")
/usr/bin/time -o "$WORK/client.txt" -f "%e %M" "${MYSQL[@]}" --batch --quick <"$WORK/read.sql" >/dev/null
read -r CLIENT_S CLIENT_KIB <"$WORK/client.txt"
MODULE_RPS=$(sed -n 's/.* = \([0-9]*\) baris\/s.*/\1/p' "$WORK/read.txt")
GROWTH=$(sed -n 's/.*pertumbuhan memori puncak \(-\?[0-9.]*\) MiB.*/\1/p' "$WORK/read.txt")
awk -v n="$ROWS" -v s="$CLIENT_S" -v kib="$CLIENT_KIB" -v m="$MODULE_RPS" -v g="$GROWTH" 'BEGIN {
  c = n / (s > 0 ? s : 0.001)
  printf "client --batch --quick: %d baris dalam %.2f s = %d baris/s, puncak klien %d MiB\n", n, s, c, kib / 1024
  printf "modul/klien %.2fx (target >= 0.5x: %s); pertumbuhan memori %.1f MiB (target < 64: %s)\n",
         m / c, (m / c >= 0.5 ? "tercapai" : "TIDAK"), g, (g < 64 ? "tercapai" : "TIDAK")
}'

echo "== GET /api/slik/f01?prefixTable=202511_0&limit=50"
"$BIN" page

echo "== POST /api/slik/update-status-kirim-cascade, 1000 rekening ditahan"
status=0
"$BIN" cascade | tee "$WORK/cascade.txt" || status=$?
sed -n 's/.*rasio \([0-9.e+-]*\)x.*/\1/p' "$WORK/cascade.txt" |
  awk '{ printf "kaskade/acuan %.2fx (target <= 3x: %s)\n", $1, ($1 <= 3 ? "tercapai" : "TIDAK") }'
exit "$status"
