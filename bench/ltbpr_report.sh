#!/usr/bin/env bash
# Annual-report benchmark on a fresh small demo bank with LAPBUL 202512_0 registered through the
# server and filled by `demo-bank --fill-lapbul`, in one run, each in turn with its reference
# for 20 rounds (bench_ltbpr_report):
# 1. POST /api/ltbpr/create-laporan then /api/ltbpr/delete-laporan beside the same CREATE
#    TABLE ... LIKE, seed copies and drops sent bare on one connection of the driver's (no client
#    start counted): target <= 1.5x;
# 2. POST /api/ltbpr/generate-txt-folder beside writing the same 22 text files and zipping them
#    with libzip: target <= 2x.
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
bench_scratch_bank "${ROVALT_BENCH_DB:-rovalt_bench_ltbpr}"
bench_fresh_small_bank
"$BIN" --patch "$DB"
bench_serve "$SERVER" "$WORK/home" "${BENCH_PORT:-45997}" "$DIGEST"

api -d '{"tahun":2025,"bulan":12}' "$URL/api/lapbul/create-laporan" >/dev/null
(cd "$WORK/gen" && "$GEN" --fill-lapbul 202512_0 "${GENARGS[@]}" >/dev/null)

echo "== create + delete"
"$BIN" crud "$DB" "${BENCH_PORT:-45997}" "$DIGEST"

echo "== upload archive"
api -d '{"tahun":2025,"bulan":12}' "$URL/api/ltbpr/create-laporan" >/dev/null
ARCH='{"periode":"202512","prefixTable":"202512_0","jenisLaporan":"0"}'
api -o "$WORK/archive.zip" -d "$ARCH" "$URL/api/ltbpr/generate-txt-folder"
mkdir -p "$WORK/txt" "$WORK/ref"
python3 -c 'import sys, zipfile; z = zipfile.ZipFile(sys.argv[1]); names = [n for n in z.namelist() if n.endswith(".txt")]; z.extractall(sys.argv[2], names); print("archive: %d text files, %d bytes" % (len(names), sum(z.getinfo(n).file_size for n in names)))' \
  "$WORK/archive.zip" "$WORK/txt"
TMPDIR="$WORK/ref" "$BIN" archive "${BENCH_PORT:-45997}" "$DIGEST" "$WORK/txt"
