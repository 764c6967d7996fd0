#!/usr/bin/env bash
# LAPBUL upload-file benchmark on a generated demo bank, on a MariaDB of its own: the server
# must be allowed to write files (SELECT ... INTO OUTFILE), which the shared one is not, so the
# script starts one through scripts/db.sh with its own data folder (ROVALT_BENCH_DATA_DIR, else
# <build>/bench-lapbul-txt), --secure-file-priv on a folder inside it and the FILE right for its
# account, and stops it again when it started it. The bank is made once into
# rovalt_bench_lapbul_txt (--scale large by default, ROVALT_BENCH_SCALE to change); report
# 202512_0 is created through the register and filled by `demo-bank --fill-lapbul`. Then, in
# one run:
# - POST /api/lapbul/generate-txt-folder (wall time, peak memory growth), and the exporter once
#   more with the 41 text files and the zipping timed apart;
# - per text form, SELECT <registry columns> FROM <table> <row rules> INTO OUTFILE
#   '<dir>/<code>.txt' FIELDS TERMINATED BY '|' LINES TERMINATED BY '\r\n';
# - the import of the archive (ImportTxtFilesOrZip into the report made anew, its making timed
#   apart) next to LOAD DATA INFILE of the OUTFILE files into empty copies of the tables.
# Targets: the 41 files at most 2x the OUTFILE total, the request at most 3x, memory growth
# below 64 MiB; the import at least 0.3x LOAD DATA INFILE's speed.
# Needs a built tree (build/, or ROVALT_BUILD) and mariadb-server installed; no other database.
set -euo pipefail
ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
BUILD="${ROVALT_BUILD:-$ROOT/build}"
BIN="$BUILD/bench/bench_lapbul_txt_export"
GEN="$BUILD/tools/demo-bank/demo-bank"
[ -x "$BIN" ] && [ -x "$GEN" ] || { echo "build first: $BIN or $GEN missing" >&2; exit 1; }

say() { printf '==> %s\n' "$*" >&2; }
die() { printf 'ERROR: %s\n' "$*" >&2; exit 1; }
DATA_DIR="${ROVALT_BENCH_DATA_DIR:-$BUILD/bench-lapbul-txt}"
DB_DIR="$DATA_DIR/mariadb"
mkdir -p "$DB_DIR"
# shellcheck source=../scripts/db.sh
source "$ROOT/scripts/db.sh"
FILES="$DB_DIR/files"
mkdir -p "$FILES"
DB_EXTRA_ARGS=(--secure-file-priv="$FILES")
export ROVALT_DB_PORT="${ROVALT_BENCH_DB_PORT:-46306}"

WORK="$(mktemp -d)"
RUN="$FILES/run.$$"
cleanup() {
  rm -rf "$WORK" "$RUN"
  if [ "$DB_STARTED_HERE" = 1 ]; then db_stop; fi
}
trap cleanup EXIT
db_start
[ "$(db_client -N -e 'SELECT @@secure_file_priv')" = "$FILES/" ] ||
  die "the MariaDB of $DB_DIR runs without --secure-file-priv=$FILES (stop it and run again)"
BENCH_USER="${ROVALT_BENCH_USER:-rovalt_bench}"
BENCH_PASSWORD="$(head -c 18 /dev/urandom | od -An -tx1 | tr -d ' \n')"
db_ensure_user "$BENCH_USER" "$BENCH_PASSWORD"
db_client -e "GRANT FILE ON *.* TO '$BENCH_USER'@'127.0.0.1'"
export ROVALT_TEST_DB_HOST=127.0.0.1 ROVALT_TEST_DB_PORT="$(db_port)" \
  ROVALT_TEST_DB_USER="$BENCH_USER" ROVALT_TEST_DB_PASSWORD="$BENCH_PASSWORD"
DB="${ROVALT_BENCH_DB:-rovalt_bench_lapbul_txt}"
export ROVALT_BENCH_DB="$DB"
CLIENT="$(command -v mariadb || command -v mysql)"
MYSQL=("$CLIENT" --no-defaults -h 127.0.0.1 -P "$ROVALT_TEST_DB_PORT" -u "$BENCH_USER"
       "-p$BENCH_PASSWORD")
SERVER=(--host 127.0.0.1 --port "$ROVALT_TEST_DB_PORT" --user "$BENCH_USER"
        --password "$BENCH_PASSWORD" --main-db "$DB" --sys-db "${DB}_sys")

if ! "${MYSQL[@]}" -e "USE \`$DB\`" 2>/dev/null; then
  say "demo bank --scale ${ROVALT_BENCH_SCALE:-large} into $DB (once)"
  (cd "$WORK" && "$GEN" --scale "${ROVALT_BENCH_SCALE:-large}" "${SERVER[@]}" | tail -1)
fi
"$BIN" setup >/dev/null
(cd "$WORK" && "$GEN" --fill-lapbul 202512_0 "${SERVER[@]}" | tail -1)

# One untimed export first, so that every side below reads warm tables.
"$BIN" export "$WORK/warm.zip" >/dev/null
echo "== POST /api/lapbul/generate-txt-folder (202512_0)"
"$BIN" export "$WORK/LAPBUL_202512.zip" | tee "$WORK/export.txt" | grep -Ev '^[a-z_]+='
fig() { sed -n "s/^$1=//p" "$2"; }

echo "== SELECT ... INTO OUTFILE per text form"
mkdir -p "$RUN"
"$BIN" sql "$RUN" >"$WORK/outfile.sql"
START=$(date +%s.%N)
"${MYSQL[@]}" <"$WORK/outfile.sql"
END=$(date +%s.%N)
OUT_FILES=$(find "$RUN" -name '*.txt' | wc -l)
OUT_LINES=$(cat "$RUN"/*.txt | wc -l)
OUT_BYTES=$(cat "$RUN"/*.txt | wc -c)
MODULE_LINES=$(python3 - "$WORK/LAPBUL_202512.zip" <<'PY'
import sys, zipfile
z = zipfile.ZipFile(sys.argv[1])
print(sum(z.read(n).count(b"\r\n") - 1 for n in z.namelist() if n.endswith(".txt")))
PY
)
awk -v s="$START" -v e="$END" -v n="$OUT_FILES" -v l="$OUT_LINES" -v b="$OUT_BYTES" -v ml="$MODULE_LINES" \
    -v files="$(fig files_s "$WORK/export.txt")" -v req="$(fig request_s "$WORK/export.txt")" \
    -v zip="$(fig zip_s "$WORK/export.txt")" -v kib="$(fig growth_kib "$WORK/export.txt")" 'BEGIN {
  o = e - s; if (o <= 0) o = 0.001
  printf "INTO OUTFILE: %d file, %d baris, %d KiB dalam %.3f s (modul: %d baris data)\n", n, l, b / 1024, o, ml
  printf "41 file TXT: %.3f s = %.2fx OUTFILE (target <= 2x: %s)\n", files, files / o, (files / o <= 2 ? "met" : "missed")
  printf "zip terpisah: %.3f s\n", zip
  printf "permintaan: %.3f s = %.2fx OUTFILE (target <= 3x: %s)\n", req, req / o, (req / o <= 3 ? "met" : "missed")
  printf "pertumbuhan memori puncak: %.1f MiB (target < 64 MiB: %s)\n", kib / 1024, (kib / 1024 < 64 ? "met" : "missed")
}'

echo "== import-txt-folder (ImportTxtFilesOrZip) vs LOAD DATA INFILE"
"$BIN" load "$RUN" >"$WORK/load.sql"
START=$(date +%s.%N)
"${MYSQL[@]}" <"$WORK/load.sql"
END=$(date +%s.%N)
"$BIN" drop
"$BIN" import "$WORK/LAPBUL_202512.zip" | tee "$WORK/import.txt" | grep -Ev '^[a-z_]+='
awk -v s="$START" -v e="$END" -v l="$OUT_LINES" -v imp="$(fig import_s "$WORK/import.txt")" \
    -v rows="$(fig import_rows "$WORK/import.txt")" -v mk="$(fig create_s "$WORK/import.txt")" 'BEGIN {
  d = e - s; if (d <= 0) d = 0.001
  lr = l / d; ir = rows / imp
  printf "LOAD DATA INFILE: %d baris dalam %.3f s = %d baris/s\n", l, d, lr
  printf "import: %d baris dalam %.3f s = %d baris/s = %.2fx LOAD DATA (target >= 0.3x: %s)\n",
         rows, imp, ir, ir / lr, (ir / lr >= 0.3 ? "met" : "missed")
  printf "import dengan pembuatan laporan (%.3f s): %.2fx LOAD DATA\n", mk, (rows / (imp + mk)) / lr
}'
