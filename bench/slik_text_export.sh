#!/usr/bin/env bash
# SLIK export benchmark on a generated demo bank (made once into rovalt_bench_slik unless it
# exists; --scale large by default, ROVALT_BENCH_SCALE to change): report 202512_0 is created
# through the route and filled by `demo-bank --fill-slik`; then the upload-file export (three
# runs, lines a second, peak memory growth) next to the server writing the same columns of the
# nine tables with SELECT ... INTO OUTFILE (or, where the server may not write files, the mysql
# client streaming them to /dev/null), in the export's line order and as the export reads them:
# the nine statements at once; each side warmed once, then the median of three runs, and the
# ratio beside its target; then the workbook export. Targets: at least half the server's lines a
# second (ratio >= 0.5x); memory growth below 64 MiB plus the archive.
# Needs a built tree (build/, or ROVALT_BUILD) and the private MariaDB of the test command.
set -euo pipefail
ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
BUILD="${ROVALT_BUILD:-$ROOT/build}"
BIN="$BUILD/bench/bench_slik_text_export"
GEN="$BUILD/tools/demo-bank/demo-bank"
# shellcheck source=bench/bench_lib.sh
source "$ROOT/bench/bench_lib.sh"
bench_kept_bank rovalt_bench_slik
"$BIN" setup >/dev/null
(cd "$WORK" && "$GEN" --fill-slik 202512_0 "${GENARGS[@]}")
TXT_OUT="$("$BIN" txt)"
echo "$TXT_OUT"
TXT_S=$(sed -n 's/^txt median: \([0-9.e+-]*\) s .*/\1/p' <<<"$TXT_OUT")

# The reference: the server writing the same columns of the nine tables in the export's line order,
# the nine statements at once on nine connections as the export reads them; warmed once, then
# the median of three runs.
ORDER_f01="no_rekening"; ORDER_f02="no_rekening, sequence_joint_account"; ORDER_f06="no_rekening"
ORDER_d01="cif"; ORDER_d02="cif"; ORDER_p01="no_rekening, no_identitas_penjamin"
ORDER_m01="cif, no_identitas"; ORDER_k01="cif, posisi_laporan_keuangan"
ORDER_a01="kode_register_agunan, no_rekening"
declare -A QUERY
for seg in f01 f02 f06 d01 d02 p01 m01 k01 a01; do
  COLS=$("${MYSQL[@]}" -N -e "SELECT GROUP_CONCAT(CONCAT('\`', COLUMN_NAME, '\`') ORDER BY ORDINAL_POSITION)
    FROM information_schema.COLUMNS WHERE TABLE_SCHEMA='${DB}_pelaporan' AND TABLE_NAME='202512_0_slik_$seg'
    AND COLUMN_NAME NOT IN ('id','status_kirim')")
  order="ORDER_$seg"
  QUERY[$seg]="SELECT $COLS FROM \`${DB}_pelaporan\`.\`202512_0_slik_$seg\` ORDER BY ${!order}, id"
done
WHAT="INTO OUTFILE"
"${MYSQL[@]}" -e "${QUERY[f01]} LIMIT 1 INTO OUTFILE '/tmp/rovalt_bench_slik_$$_probe.txt'" 2>/dev/null ||
  WHAT="mysql --quick ke /dev/null (server menolak INTO OUTFILE)"
rm -f /tmp/rovalt_bench_slik_$$_*.txt 2>/dev/null || true
# One run of the nine statements at once; prints its wall time in seconds.
reference_run() {
  local run=$1 start end
  start=$(date +%s.%N)
  for seg in f01 f02 f06 d01 d02 p01 m01 k01 a01; do
    if [ "$WHAT" = "INTO OUTFILE" ]; then
      "${MYSQL[@]}" -e "${QUERY[$seg]} INTO OUTFILE '/tmp/rovalt_bench_slik_$$_${run}_$seg.txt' FIELDS TERMINATED BY '|' LINES TERMINATED BY '\\r\\n'" &
    else
      "${MYSQL[@]}" --quick -N -B -e "${QUERY[$seg]}" >/dev/null &
    fi
  done
  wait
  end=$(date +%s.%N)
  rm -f /tmp/rovalt_bench_slik_$$_*.txt 2>/dev/null || true
  python3 -c "import sys; print(float(sys.argv[2]) - float(sys.argv[1]))" "$start" "$end"
}
reference_run 0 >/dev/null
REF_TIMES=()
for run in 1 2 3; do REF_TIMES+=("$(reference_run "$run")"); done
LINES=0
for seg in f01 f02 f06 d01 d02 p01 m01 k01 a01; do
  N=$("${MYSQL[@]}" -N -e "SELECT COUNT(*) FROM \`${DB}_pelaporan\`.\`202512_0_slik_$seg\`")
  LINES=$((LINES + N))
done
bench_export_vs_server "$WHAT" "9 pernyataan sekaligus" "$LINES" "$TXT_S" "${REF_TIMES[@]}"
"$BIN" xlsx
