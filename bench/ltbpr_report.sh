#!/usr/bin/env bash
# Annual-report benchmark on a fresh small demo bank with LAPBUL 202512_0 registered through the
# server and filled by `demo-bank --fill-lapbul`, in one run:
# 1. POST /api/ltbpr/create-laporan then /api/ltbpr/delete-laporan, 20 times (median of the
#    pair) beside the same CREATE TABLE ... LIKE, seed copies and drops sent bare by `mariadb`:
#    target <= 1.5x;
# 2. POST /api/ltbpr/generate-txt-folder, 20 times (median) beside writing the same 22 text files
#    and zipping them with libzip: target <= 2x.
# Needs a built tree (build/, or ROVALT_BUILD) and the private MariaDB of the test command
# (ROVALT_TEST_DB_*). BENCH_PORT picks the server's port (45997).
set -euo pipefail
ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
# shellcheck source=bench/bench_lib.sh
source "$ROOT/bench/bench_lib.sh"
BUILD="${ROVALT_BUILD:-$ROOT/build}"
BIN="${ROVALT_BENCH_BIN:-$BUILD/bench/bench_ltbpr_report}"
SERVER="${ROVALT_BIN:-$BUILD/src/rovalt}"
GEN="$BUILD/tools/demo-bank/demo-bank"
bench_need "$BIN" "$SERVER" "$GEN"
bench_need_db
export ROVALT_TEST_DB_HOST ROVALT_TEST_DB_PORT ROVALT_TEST_DB_USER ROVALT_TEST_DB_PASSWORD
MYSQL=(mariadb --protocol=tcp -h "$ROVALT_TEST_DB_HOST" -P "$ROVALT_TEST_DB_PORT" -u "$ROVALT_TEST_DB_USER"
       "-p$ROVALT_TEST_DB_PASSWORD")
bench_scratch_bank "${ROVALT_BENCH_DB:-rovalt_bench_ltbpr}"
bench_fresh_small_bank
"$BIN" --patch "$DB"
bench_serve "$SERVER" "$WORK/home" "${BENCH_PORT:-45997}" "$DIGEST"

api -d '{"tahun":2025,"bulan":12}' "$URL/api/lapbul/create-laporan" >/dev/null
(cd "$WORK/gen" && "$GEN" --fill-lapbul 202512_0 "${GENARGS[@]}" >/dev/null)

median_ms() { sort -n | awk '{v[NR] = $1} END {printf "%.3f", v[int(NR / 2) + 1] * 1000}'; }
now() { date +%s.%N; }

echo "== create + delete, 20 times"
: >"$WORK/route.txt"
for _ in $(seq 1 20); do
  # curl's own clock of each request; reading the new id between them is not counted.
  C="$(api -o "$WORK/created.json" -w '%{time_total}' -d '{"tahun":2025,"bulan":12}' "$URL/api/ltbpr/create-laporan")"
  ID="$(python3 -c 'import json,sys; print(json.load(open(sys.argv[1]))["responseData"]["id"])' "$WORK/created.json")"
  D="$(api -o /dev/null -w '%{time_total}' -d "{\"id\":$ID}" "$URL/api/ltbpr/delete-laporan")"
  echo "$C $D" | awk '{print $1 + $2}' >>"$WORK/route.txt"
done
# Median of 20 runs of the SQL file $1 by the client (its start included), in ms.
bare_ms() {
  "${MYSQL[@]}" <"$1"  # once untimed, so every run reads warm templates
  for _ in $(seq 1 20); do
    local t0 t1
    t0=$(now)
    "${MYSQL[@]}" <"$1"
    t1=$(now)
    echo "$t0 $t1" | awk '{print $2 - $1}'
  done | median_ms
}
"$BIN" sql "$DB" 209912_0 >"$WORK/bare.sql"
"$BIN" sql "$DB" 209912_0 alter >"$WORK/bare_alter.sql"
ROUTE="$(median_ms <"$WORK/route.txt")"
BARE="$(bare_ms "$WORK/bare.sql")"
ALTERED="$(bare_ms "$WORK/bare_alter.sql")"
awk -v r="$ROUTE" -v b="$BARE" -v a="$ALTERED" -v n="$(grep -c '' "$WORK/bare.sql")" 'BEGIN {
  printf "create + delete median %.2f ms (curl, loopback), bare %d statements by mariadb %.2f ms\n", r, n, b
  printf "ratio %.2f (target <= 1.5): %s\n", r / b, (r <= 1.5 * b ? "met" : "NOT met")
  printf "bare with the engine rebuild after each copy %.2f ms (route / that %.2f)\n", a, r / a
}'

echo "== upload archive, 20 times"
api -d '{"tahun":2025,"bulan":12}' "$URL/api/ltbpr/create-laporan" >/dev/null
ARCH='{"periode":"202512","prefixTable":"202512_0","jenisLaporan":"0"}'
api -o "$WORK/archive.zip" -d "$ARCH" "$URL/api/ltbpr/generate-txt-folder"
mkdir -p "$WORK/txt"
python3 -c 'import sys, zipfile; z = zipfile.ZipFile(sys.argv[1]); names = [n for n in z.namelist() if n.endswith(".txt")]; z.extractall(sys.argv[2], names); print("archive: %d text files, %d bytes" % (len(names), sum(z.getinfo(n).file_size for n in names)))' \
  "$WORK/archive.zip" "$WORK/txt"
: >"$WORK/zip.txt"
for _ in $(seq 1 20); do
  api -o /dev/null -w '%{time_total}\n' -d "$ARCH" "$URL/api/ltbpr/generate-txt-folder" >>"$WORK/zip.txt"
done
ZIPR="$(median_ms <"$WORK/zip.txt")"
mkdir -p "$WORK/ref"
DIRECT="$(TMPDIR="$WORK/ref" "$BIN" zip "$WORK/txt" | awk '/^DIRECT_MS/ {print $2}')"
awk -v r="$ZIPR" -v d="$DIRECT" 'BEGIN {
  printf "archive route median %.2f ms (curl, loopback), write + libzip of the same files %.2f ms\n", r, d
  printf "ratio %.2f (target <= 2): %s\n", r / d, (r <= 2 * d ? "met" : "NOT met")
}'
