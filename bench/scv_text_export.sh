#!/usr/bin/env bash
# SCV upload-file export benchmark: report 202512_0 computed through the real server on a
# generated demo bank (bench/obox_server.sh's server, the bank kept between runs; --scale large
# by default, about 208,000 deposit lines), then the server's export three times (lines a second,
# the server's peak memory growth) beside the server writing the four form tables in the
# export's order with SELECT ... INTO OUTFILE ... FIELDS TERMINATED BY '|' LINES TERMINATED BY
# '\r\n' on one connection (or, where the server may not write files, the mysql client streaming
# them to /dev/null): warmed once, then the median of three runs. Targets: at least half the
# reference's lines a second (ratio >= 0.5x); memory growth below 64 MiB plus the archive.
# Prints figures, never fails on them.
# Usage: bench/scv_text_export.sh [--scale small|medium|large]
# Needs a built tree (build/, or ROVALT_BUILD) and the private MariaDB of the test command.
set -euo pipefail
ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
BUILD="${ROVALT_BUILD:-$ROOT/build}"
BIN="$BUILD/bench/bench_scv_text_export"
export ROVALT_BENCH_DB="${ROVALT_BENCH_DB:-rovalt_bench_scv}"
# shellcheck source=bench/obox_server.sh
source "$ROOT/bench/obox_server.sh"
bench_scale "$@"
MYSQL=(mariadb --protocol=tcp -h "$ROVALT_TEST_DB_HOST" -P "$ROVALT_TEST_DB_PORT" -u "$ROVALT_TEST_DB_USER"
       "-p$ROVALT_TEST_DB_PASSWORD")
obox_bench_server "$SCALE" 2
# The core columns the deposits step reads that the generated core lacks: the month-end accrual
# postings and a rollover's own date and former rate.
"${MYSQL[@]}" "$DB" -e "ALTER TABLE deptrans ADD COLUMN IF NOT EXISTS BUNGA_TRANS_BMHD DECIMAL(20,2);
  ALTER TABLE dep_history_perpanjangan ADD COLUMN IF NOT EXISTS tgl_perpanjangan DATE,
    ADD COLUMN IF NOT EXISTS suku_bunga_lama DECIMAL(7,4);
  UPDATE dep_history_perpanjangan SET tgl_perpanjangan = tgl_registrasi_baru, suku_bunga_lama = 7
    WHERE tgl_perpanjangan IS NULL;"
echo "== $SCALE ($DB)"
TXT_OUT="$("$BIN" "$DB" "$PORT" "$DIGEST" "$OBOX_SERVER_PID")"
echo "$TXT_OUT"
TXT_S=$(sed -n 's/^txt median: \([0-9.e+-]*\) s .*/\1/p' <<<"$TXT_OUT")
LINES=$(sed -n 's/^txt median: [0-9.e+-]* s \([0-9]*\) baris/\1/p' <<<"$TXT_OUT")

# The reference: the four tables in the export's order (DK, DN, DSJ, DSN), each in id order, the
# columns the file writes, one connection.
REP="${DB}_pelaporan"
STATEMENTS=()
for t in scv_kewajiban scv_nasabah scv_simpanan_joint scv_simpanan; do
  COLS=$("${MYSQL[@]}" -N -e "SELECT GROUP_CONCAT(CONCAT('\`', COLUMN_NAME, '\`') ORDER BY ORDINAL_POSITION)
    FROM information_schema.COLUMNS WHERE TABLE_SCHEMA='$REP' AND TABLE_NAME='202512_0_$t'
    AND COLUMN_NAME NOT IN ('id','kode_kantor_temp','flag','status_cabang')")
  STATEMENTS+=("SELECT $COLS FROM \`$REP\`.\`202512_0_$t\` ORDER BY id")
done
WHAT="INTO OUTFILE"
PROBE="/tmp/rovalt_bench_scv_$$_probe.txt"
"${MYSQL[@]}" -e "${STATEMENTS[0]} LIMIT 1 INTO OUTFILE '$PROBE'" 2>/dev/null ||
  WHAT="mysql --quick ke /dev/null (server menolak INTO OUTFILE)"
rm -f /tmp/rovalt_bench_scv_$$_*.txt 2>/dev/null || true
reference_run() {
  local run=$1 start end sql="" i=0
  for s in "${STATEMENTS[@]}"; do
    if [ "$WHAT" = "INTO OUTFILE" ]; then
      sql+="$s INTO OUTFILE '/tmp/rovalt_bench_scv_$$_${run}_$i.txt' FIELDS TERMINATED BY '|' LINES TERMINATED BY '\\r\\n'; "
    else
      sql+="$s; "
    fi
    i=$((i + 1))
  done
  start=$(date +%s.%N)
  if [ "$WHAT" = "INTO OUTFILE" ]; then "${MYSQL[@]}" -e "$sql"; else "${MYSQL[@]}" --quick -N -B -e "$sql" >/dev/null; fi
  end=$(date +%s.%N)
  rm -f /tmp/rovalt_bench_scv_$$_*.txt 2>/dev/null || true
  python3 -c "import sys; print(float(sys.argv[2]) - float(sys.argv[1]))" "$start" "$end"
}
reference_run 0 >/dev/null
REF_TIMES=()
for run in 1 2 3; do REF_TIMES+=("$(reference_run "$run")"); done
bench_export_vs_server "$WHAT" "4 tabel berurutan" "$LINES" "$TXT_S" "${REF_TIMES[@]}"
