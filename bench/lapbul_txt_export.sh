#!/usr/bin/env bash
# LAPBUL upload-file benchmark on a generated demo bank, on a MariaDB of its own: the server
# must be allowed to write files (SELECT ... INTO OUTFILE), which the shared one is not, so the
# script starts one through scripts/db.sh with its own data folder (ROVALT_BENCH_DATA_DIR, else
# <build>/bench-lapbul-txt), --secure-file-priv on a folder inside it and the FILE right for its
# account, and stops it again when it started it. The bank is made once into
# rovalt_bench_lapbul_txt (--scale large by default, ROVALT_BENCH_SCALE to change); report
# 202512_0 is created through the register and filled by `demo-bank --fill-lapbul`. Then, the
# program's side in turn with the database's for three rounds:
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
# shellcheck source=bench/bench_lib.sh
source "$ROOT/bench/bench_lib.sh"
fig() { sed -n "s/^$1=//p" "$2"; }
echo "== POST /api/lapbul/generate-txt-folder (202512_0) in turn with SELECT ... INTO OUTFILE per text form, 3 rounds"
FILES_S=() REQUEST_S=() OUTFILE_S=() GROWTH_KIB=0
for round in 1 2 3; do
  "$BIN" export "$WORK/LAPBUL_202512.zip" | tee "$WORK/export.txt" | grep -Ev '^[a-z_]+='
  FILES_S+=("$(fig files_s "$WORK/export.txt")")
  REQUEST_S+=("$(fig request_s "$WORK/export.txt")")
  GROWTH_KIB=$(fig growth_kib "$WORK/export.txt" | awk -v g="$GROWTH_KIB" '{print ($1 > g ? $1 : g)}')
  # The server writes only new files: a fresh folder each round.
  rm -rf "$RUN"
  mkdir -p "$RUN"
  "$BIN" sql "$RUN" >"$WORK/outfile.sql"
  bench_time "${MYSQL[@]}" <"$WORK/outfile.sql"
  OUTFILE_S+=("$BENCH_S")
done
OUT_FILES=$(find "$RUN" -name '*.txt' | wc -l)
OUT_LINES=$(cat "$RUN"/*.txt | wc -l)
OUT_BYTES=$(cat "$RUN"/*.txt | wc -c)
MODULE_LINES=$(python3 - "$WORK/LAPBUL_202512.zip" <<'PY'
import sys, zipfile
z = zipfile.ZipFile(sys.argv[1])
print(sum(z.read(n).count(b"\r\n") - 1 for n in z.namelist() if n.endswith(".txt")))
PY
)
echo "INTO OUTFILE: $OUT_FILES file, $OUT_LINES baris, $((OUT_BYTES / 1024)) KiB (modul: $MODULE_LINES baris data)"
bench_verdict "41 file TXT / INTO OUTFILE" 2 "${FILES_S[@]}" -- "${OUTFILE_S[@]}"
bench_verdict "permintaan / INTO OUTFILE" 3 "${REQUEST_S[@]}" -- "${OUTFILE_S[@]}"
bench_bound "pertumbuhan memori puncak (terbesar)" "$(awk -v k="$GROWTH_KIB" 'BEGIN {print k / 1024}')" MiB "<=" 64

echo "== import-txt-folder (ImportTxtFilesOrZip) in turn with LOAD DATA INFILE, 3 rounds"
"$BIN" load "$RUN" >"$WORK/load.sql"
IMPORT_S=() LOAD_S=() ROWS=0 CREATE_S=0
for round in 1 2 3; do
  bench_time "${MYSQL[@]}" <"$WORK/load.sql"
  LOAD_S+=("$BENCH_S")
  "$BIN" drop
  "$BIN" import "$WORK/LAPBUL_202512.zip" | tee "$WORK/import.txt" | grep -Ev '^[a-z_]+='
  IMPORT_S+=("$(fig import_s "$WORK/import.txt")")
  ROWS="$(fig import_rows "$WORK/import.txt")"
  CREATE_S="$(fig create_s "$WORK/import.txt")"
done
# The import's rate at least 0.3x LOAD DATA's over the same lines: at most 1/0.3 = 3.33x its time
# per line.
awk -v l="$OUT_LINES" -v rows="$ROWS" -v imp="$(printf '%s\n' "${IMPORT_S[@]}" | sort -n | sed -n 2p)" \
    -v d="$(printf '%s\n' "${LOAD_S[@]}" | sort -n | sed -n 2p)" -v mk="$CREATE_S" 'BEGIN {
  lr = l / d; ir = rows / imp
  printf "LOAD DATA INFILE: %d baris, median %.3f s = %d baris/s; import: %d baris, median %.3f s = %d baris/s\n", l, d, lr, rows, imp, ir
  printf "import dengan pembuatan laporan (%.3f s): %.2fx LOAD DATA\n", mk, (rows / (imp + mk)) / lr
}'
# The import's times scaled to LOAD DATA's line count, so the two compare line for line.
bench_verdict "import / LOAD DATA INFILE, per baris" 3.33 \
  $(for t in "${IMPORT_S[@]}"; do awk -v t="$t" -v n="$ROWS" -v l="$OUT_LINES" 'BEGIN {printf "%.6f ", t * l / n}'; done) -- \
  "${LOAD_S[@]}"
