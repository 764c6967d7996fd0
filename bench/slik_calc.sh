#!/usr/bin/env bash
# SLIK calculation benchmark: the "PerhitunganSlik" step of report 202512_0 on generated demo
# banks (each made once into rovalt_bench_calc_<scale><generation> unless it exists;
# ROVALT_BENCH_FRESH=1 to make them anew): generation 2 at --scale medium and large, generation 1
# at large (ROVALT_BENCH_SCALES / ROVALT_BENCH_GENERATIONS to change). Per bank the working tables
# are prepared and the codes normalised once (ROVALT_BENCH_PREPARED=1: kept when they exist), then
# the step runs with 4 and with 16 workers, each
# in a process of its own (phase by phase as its progress shows, rows per segment, the step's
# counts, memory at its start and peak). Beside it, in the same run, the server alone writing ten
# F01 columns from the same join (kredit, nasabah, the report's nominative) with one
# INSERT INTO <scratch> SELECT ..., program and reference in turn for three rounds (min and
# median of both). Targets: the step's time per segment row at most twice the reference's time
# per row; peak memory at most 128 MiB above the start; the time per 1,000
# accounts flat from medium to large. On the medium bank also the stop check (bench_slik_calc's
# "stop": a run stopped through its route after 2,000 rows leaves the tables as they were).
# Needs a built tree (build/, or ROVALT_BUILD) and the private MariaDB of the test command.
set -euo pipefail
ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
BUILD="${ROVALT_BUILD:-$ROOT/build}"
BIN="$BUILD/bench/bench_slik_calc"
GEN="$BUILD/tools/demo-bank/demo-bank"
# shellcheck source=bench/bench_lib.sh
source "$ROOT/bench/bench_lib.sh"
bench_driver_setup "$BIN" "$GEN"
SUMMARY=()

bench_bank() {
  local SCALE="$1" G="$2"
  local DB="${ROVALT_BENCH_DB:-rovalt_bench_calc}_${SCALE}$G"
  local REP="\`${DB}_pelaporan\`"
  bench_generate_once "$DB" "$SCALE" --generation "$G" --rebuild
  echo "== $SCALE, generation $G ($DB)"
  # Working tables and normalised codes (which also warms the caches); with
  # ROVALT_BENCH_PREPARED=1 a bank whose report tables exist is only warmed by one run.
  if [ "${ROVALT_BENCH_PREPARED:-0}" = 1 ] &&
     "${MYSQL[@]}" -e "SELECT 1 FROM $REP.\`202512_0_slik_nomi\` LIMIT 1" >/dev/null 2>&1; then
    "$BIN" run "$DB" 4 >/dev/null
  else
    "$BIN" run "$DB" 4 prepare >/dev/null
  fi
  for W in 4 16; do
    # The server alone: ten F01 columns of every account of the nominative, the same join, timed
    # by the server's clock. Program and reference in turn, three rounds (ROVALT_BENCH_ROUNDS
    # more); the reference's time is held to the step's rows (its seconds a row times the step's
    # segment rows), so the ratio is the one of their times a row.
    local PROG=() REF=() ROUND OUT RESULT SECS ROWS REF_ROWS REF_S PEAK=0 P PER_K US_ROW
    for ((ROUND = 0; ROUND < ${ROVALT_BENCH_ROUNDS:-3} || ROUND < 3; ROUND++)); do
      OUT="$("$BIN" run "$DB" "$W")"
      RESULT=$(echo "$OUT" | grep '^RESULT')
      SECS=$(echo "$RESULT" | sed 's/.*seconds=\([0-9.]*\).*/\1/')
      ROWS=$(echo "$RESULT" | sed 's/.* rows=\([0-9]*\).*/\1/')
      US_ROW=$(echo "$RESULT" | sed 's/.*us_per_row=\([0-9.]*\).*/\1/')
      PER_K=$(echo "$RESULT" | sed 's/.*s_per_1000_accounts=\([0-9.]*\).*/\1/')
      P=$(echo "$RESULT" | sed 's/.*peak_above_start_mib=\([0-9.]*\).*/\1/')
      PEAK=$(awk -v a="$PEAK" -v b="$P" 'BEGIN { print (b > a ? b : a) }')
      read -r REF_S REF_ROWS < <("${MYSQL[@]}" -N -e "DROP TABLE IF EXISTS $REP.bench_calc_scratch;
        CREATE TABLE $REP.bench_calc_scratch LIKE $REP.\`202512_0_slik_f01\`;
        SET @t = NOW(6);
        INSERT INTO $REP.bench_calc_scratch (no_rekening, cif, no_akad_awal, tanggal_akad_awal,
          tanggal_mulai, tanggal_jatuh_tempo, suku_bunga, plafon_awal, baki_debet,
          kode_kantor_cabang)
        SELECT k.no_rekening, n.nasabah_id, k.no_rekening, k.tgl_realisasi, k.tgl_realisasi,
          k.tgl_jatuh_tempo, k.suku_bunga_per_tahun, k.jml_pinjaman, t.baki_debet, LEFT(k.kode_kantor, 3)
        FROM \`$DB\`.kredit k JOIN \`$DB\`.nasabah n ON k.nasabah_id = n.nasabah_id
        JOIN $REP.\`202512_0_slik_nomi\` t ON k.no_rekening = t.no_rekening
        ORDER BY n.nasabah_id, k.no_rekening;
        SELECT TIMESTAMPDIFF(MICROSECOND, @t, NOW(6)) / 1e6, COUNT(*) FROM $REP.bench_calc_scratch;
        DROP TABLE $REP.bench_calc_scratch")
      PROG+=("$SECS")
      REF+=("$(awk -v s="$REF_S" -v n="$REF_ROWS" -v r="$ROWS" 'BEGIN { printf "%.6f", s * r / (n > 0 ? n : 1) }')")
    done
    echo "$OUT"
    LINE="$(bench_verdict "$SCALE gen $G, $W workers: the step against the reference for its $ROWS segment rows ($REF_ROWS rows copied)" 2 "${PROG[@]}" -- "${REF[@]}")"
    echo "$LINE"
    SUMMARY+=("$LINE")
    LINE="$(bench_bound "$SCALE gen $G, $W workers: peak memory above the start (highest round)" "$PEAK" MiB "<=" 128)"
    echo "$LINE; last round $US_ROW us per segment row, $PER_K s per 1,000 accounts"
    SUMMARY+=("$LINE; $PER_K s per 1,000 accounts")
  done
  # The stop check on the medium bank: held after 2,000 rows, stopped through the route, the
  # previous calculation kept, no writer transaction left, a new run done with the same rows.
  if [ "$SCALE" = medium ]; then
    if "$BIN" run "$DB" 4 stop; then SUMMARY+=("$SCALE gen $G: stop check ok")
    else SUMMARY+=("$SCALE gen $G: stop check FAILED"); fi
  fi
}

for G in ${ROVALT_BENCH_GENERATIONS:-2 1}; do
  for SCALE in ${ROVALT_BENCH_SCALES:-medium large}; do
    # Generation 1 only once, at the largest scale asked for.
    if [ "$G" = 1 ] && [ "$SCALE" != "$(echo ${ROVALT_BENCH_SCALES:-medium large} | awk '{print $NF}')" ]; then
      continue
    fi
    bench_bank "$SCALE" "$G"
  done
done
echo "== Summary"
printf '%s\n' "${SUMMARY[@]}"
