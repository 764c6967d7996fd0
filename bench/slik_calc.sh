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
# INSERT INTO <scratch> SELECT ... Targets: the step's time per segment row at most twice the
# reference's time per row; peak memory at most 128 MiB above the start; the time per 1,000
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
    OUT="$("$BIN" run "$DB" "$W")"
    echo "$OUT"
    RESULT=$(echo "$OUT" | grep '^RESULT')
    US_ROW=$(echo "$RESULT" | sed 's/.*us_per_row=\([0-9.]*\).*/\1/')
    PER_K=$(echo "$RESULT" | sed 's/.*s_per_1000_accounts=\([0-9.]*\).*/\1/')
    PEAK=$(echo "$RESULT" | sed 's/.*peak_above_start_mib=\([0-9.]*\).*/\1/')

    # The server alone: ten F01 columns of every account of the nominative, the same join.
    SQL="DROP TABLE IF EXISTS $REP.bench_calc_scratch;
      CREATE TABLE $REP.bench_calc_scratch LIKE $REP.\`202512_0_slik_f01\`;
      INSERT INTO $REP.bench_calc_scratch (no_rekening, cif, no_akad_awal, tanggal_akad_awal,
        tanggal_mulai, tanggal_jatuh_tempo, suku_bunga, plafon_awal, baki_debet,
        kode_kantor_cabang)
      SELECT k.no_rekening, n.nasabah_id, k.no_rekening, k.tgl_realisasi, k.tgl_realisasi,
        k.tgl_jatuh_tempo, k.suku_bunga_per_tahun, k.jml_pinjaman, t.baki_debet, LEFT(k.kode_kantor, 3)
      FROM \`$DB\`.kredit k JOIN \`$DB\`.nasabah n ON k.nasabah_id = n.nasabah_id
      JOIN $REP.\`202512_0_slik_nomi\` t ON k.no_rekening = t.no_rekening
      ORDER BY n.nasabah_id, k.no_rekening;"
    START=$(date +%s.%N)
    "${MYSQL[@]}" -e "$SQL"
    END=$(date +%s.%N)
    REF_ROWS=$("${MYSQL[@]}" -N -e "SELECT COUNT(*) FROM $REP.bench_calc_scratch")
    "${MYSQL[@]}" -e "DROP TABLE $REP.bench_calc_scratch"
    LINE=$(awk -v s="$START" -v e="$END" -v n="$REF_ROWS" -v us="$US_ROW" -v k="$PER_K" \
      -v p="$PEAK" -v w="$W" -v sc="$SCALE" -v g="$G" 'BEGIN {
        ref = (e - s) * 1e6 / (n > 0 ? n : 1); r = us / ref;
        printf "%s gen %s, %2d workers: %.1f us per segment row vs reference %.1f us per row " \
               "(%d rows in %.3f s) = %.2fx (target <= 2x): %s; %.3f s per 1,000 accounts; " \
               "peak +%.1f MiB (target <= 128 MiB): %s",
               sc, g, w, us, ref, n, e - s, r, (r > 2 ? "missed" : "met"), k, p,
               (p > 128 ? "missed" : "met") }')
    echo "$LINE"
    SUMMARY+=("$LINE")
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
