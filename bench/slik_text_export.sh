#!/usr/bin/env bash
# SLIK export benchmark on a generated demo bank (made once into rovalt_bench_slik unless it
# exists; --scale large by default, ROVALT_BENCH_SCALE to change): report 202512_0 is created
# through the route and filled by `demo-bank --fill-slik`; then the upload-file export (three
# runs, lines a second, peak memory growth) next to the server writing the same columns of the
# nine tables with SELECT ... INTO OUTFILE (or, where the server may not write files, the mysql
# client streaming them to /dev/null); then the workbook export. Targets: at least half the
# server's lines a second; memory growth below 64 MiB plus the archive.
# Needs a built tree (build/, or ROVALT_BUILD) and the private MariaDB of the test command.
set -euo pipefail
ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
BUILD="${ROVALT_BUILD:-$ROOT/build}"
BIN="$BUILD/bench/bench_slik_text_export"
GEN="$BUILD/tools/demo-bank/demo-bank"
[ -x "$BIN" ] && [ -x "$GEN" ] || { echo "build first: $BIN or $GEN missing" >&2; exit 1; }
: "${ROVALT_TEST_DB_HOST:?set ROVALT_TEST_DB_HOST/_PORT/_USER/_PASSWORD as scripts/test.sh does}"
: "${ROVALT_TEST_DB_PORT:?}" "${ROVALT_TEST_DB_USER:?}" "${ROVALT_TEST_DB_PASSWORD:?}"
export ROVALT_TEST_DB_HOST ROVALT_TEST_DB_PORT ROVALT_TEST_DB_USER ROVALT_TEST_DB_PASSWORD
DB="${ROVALT_BENCH_DB:-rovalt_bench_slik}"
export ROVALT_BENCH_DB="$DB"
MYSQL=(mysql -h "$ROVALT_TEST_DB_HOST" -P "$ROVALT_TEST_DB_PORT" -u "$ROVALT_TEST_DB_USER"
       "-p$ROVALT_TEST_DB_PASSWORD")
SERVER=(--host "$ROVALT_TEST_DB_HOST" --port "$ROVALT_TEST_DB_PORT" --user "$ROVALT_TEST_DB_USER"
        --password "$ROVALT_TEST_DB_PASSWORD" --main-db "$DB" --sys-db "${DB}_sys")

WORK="$(mktemp -d)"
trap 'rm -rf "$WORK"' EXIT
if ! "${MYSQL[@]}" -e "USE \`$DB\`" 2>/dev/null; then
  (cd "$WORK" && "$GEN" --scale "${ROVALT_BENCH_SCALE:-large}" "${SERVER[@]}" | tail -1)
fi
"$BIN" setup >/dev/null
(cd "$WORK" && "$GEN" --fill-slik 202512_0 "${SERVER[@]}")
"$BIN" txt

# The same columns of the nine tables, written by the server itself.
SQL_OUT=""
SQL_PLAIN=""
for seg in f01 f02 f06 d01 d02 p01 m01 k01 a01; do
  COLS=$("${MYSQL[@]}" -N -e "SELECT GROUP_CONCAT(CONCAT('\`', COLUMN_NAME, '\`') ORDER BY ORDINAL_POSITION)
    FROM information_schema.COLUMNS WHERE TABLE_SCHEMA='${DB}_pelaporan' AND TABLE_NAME='202512_0_slik_$seg'
    AND COLUMN_NAME NOT IN ('id','status_kirim')")
  Q="SELECT $COLS FROM \`${DB}_pelaporan\`.\`202512_0_slik_$seg\`"
  SQL_PLAIN+="$Q;"
  SQL_OUT+="$Q INTO OUTFILE '/tmp/rovalt_bench_slik_$$_$seg.txt' FIELDS TERMINATED BY '|' LINES TERMINATED BY '\\r\\n';"
done
START=$(date +%s.%N)
if "${MYSQL[@]}" -e "$SQL_OUT" 2>/dev/null; then
  WHAT="INTO OUTFILE"
  rm -f /tmp/rovalt_bench_slik_$$_*.txt 2>/dev/null || true
else
  WHAT="mysql --quick ke /dev/null (server menolak INTO OUTFILE)"
  START=$(date +%s.%N)
  "${MYSQL[@]}" --quick -N -B -e "$SQL_PLAIN" >/dev/null
fi
END=$(date +%s.%N)
LINES=0
for seg in f01 f02 f06 d01 d02 p01 m01 k01 a01; do
  N=$("${MYSQL[@]}" -N -e "SELECT COUNT(*) FROM \`${DB}_pelaporan\`.\`202512_0_slik_$seg\`")
  LINES=$((LINES + N))
done
python3 -c "import sys; s=float(sys.argv[2])-float(sys.argv[1]); print('server %s: %d baris dalam %.3f s = %d baris/s' % (sys.argv[4], int(sys.argv[3]), s, int(sys.argv[3])/max(s,1e-9)))" \
  "$START" "$END" "$LINES" "$WHAT"
"$BIN" xlsx
