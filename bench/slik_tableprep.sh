#!/usr/bin/env bash
# SLIK table preparation and default normalisation benchmark on generated demo banks of both
# generations (each made once into rovalt_bench_tableprep_g2 / _g1 unless it exists; --scale
# large by default, i.e. 40,000 loans with 12 months of daily history; ROVALT_BENCH_SCALE to
# change, ROVALT_BENCH_FRESH=1 to make them anew, ROVALT_BENCH_GENERATIONS="2" or "1" for one of
# them): the "TablePrep" step of report 202512_0 phase by phase (the nominative copy, the
# write-off table and the rest apart; rows a second, peak memory), then the server copying the
# same 17 values under the same rules with one INSERT INTO <scratch> SELECT ..., the two in turn
# for three rounds. Targets: the report month's nominative copy at most twice the server's copy;
# memory flat (growth independent of the bank's size). Then the "UpdateDefault" step's first run
# on the generator's tables beside the server copying the five tables it writes (INSERT ...
# SELECT), three rounds in turn, at most 5x.
# Then the "UpdateDefault" step run twice on the same bank, statement by statement (each
# statement its own UPDATE, not the passes the step runs them in), each statement's time (its audit
# snapshot and entries included; the UPDATE alone and the changed rows as the step logs them)
# beside, in the same run, right before it, a scratch copy of its table (CREATE TABLE ... LIKE,
# INSERT ... SELECT) and the statement's own UPDATE run bare on that copy: the same SET
# expression, join, condition and bound value, so it writes the rows the statement writes (its
# changed rows are printed beside the step's; a difference is a warning); the ratio,
# "[> 2x salinan jalan N]" on any above twice, and per run how many are. A copy packed afresh
# before each statement never pays for what the earlier defaults did to the step's pages (grown
# rows fill them; the next UPDATE of those rows costs about twice what it costs on a packed
# copy), so each statement is also timed on a running copy of its table ("bayangan", made before
# the first run, taking every statement the step ran, in order, over both runs), its ratio and
# count beside the first: a row grown in place needs room in one piece at its page's free end,
# and on pages the earlier defaults filled nearly every grown row makes the server compact its
# page first (several times the redo of the packed copy's UPDATE). The first run shows the cost
# of the writes on both sides; the second (next to nothing left to change) the step's own
# overhead per statement. A bank made here keeps a copy of the five core tables the step writes as they
# came from the generator (database <bank>_pristine); every later bench run puts them back before
# the step's first run, and empties the report database's audit log as the generator leaves it,
# so each run starts on a fresh bank without making it again (a bank made before that copy
# existed runs as it is: its first run may find it normalised already). The audit log matters:
# the step's entries go into it, and kept from run to run it grew by some 157,000 entries a run,
# each run's entries costing more than the last's.
# Needs a built tree (build/, or ROVALT_BUILD) and the private MariaDB of the test command.
set -euo pipefail
ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
BUILD="${ROVALT_BUILD:-$ROOT/build}"
BIN="$BUILD/bench/bench_slik_tableprep"
GEN="$BUILD/tools/demo-bank/demo-bank"
# shellcheck source=bench/bench_lib.sh
source "$ROOT/bench/bench_lib.sh"
bench_driver_setup "$BIN" "$GEN"

# The core tables the default normalisation writes, copied whole from database $1 into $2.
copy_written() {
  for T in nasabah kredit kre_agunan kre_kode_jenis_agunan sid_ref_sektor_ekonomi; do
    "${MYSQL[@]}" -e "DROP TABLE IF EXISTS \`$2\`.$T; CREATE TABLE \`$2\`.$T LIKE \`$1\`.$T;
      INSERT INTO \`$2\`.$T SELECT * FROM \`$1\`.$T"
  done
}

for G in ${ROVALT_BENCH_GENERATIONS:-2 1}; do
  DB="${ROVALT_BENCH_DB:-rovalt_bench_tableprep}_g$G"
  REP="\`${DB}_pelaporan\`"
  bench_generate_once "$DB" "${ROVALT_BENCH_SCALE:-large}" --generation "$G" --rebuild
  if [ "$BENCH_GENERATED" = 1 ]; then
    "${MYSQL[@]}" -e "DROP DATABASE IF EXISTS \`${DB}_pristine\`; CREATE DATABASE \`${DB}_pristine\`"
    copy_written "$DB" "${DB}_pristine"
  fi
  echo "== QXB Gen $G ($DB)"
  # The same rows, values and rules written by the server alone.
  if [ "$G" = 2 ]; then
    FROM="\`$DB\`.kredit k JOIN \`$DB\`.kredit_history h ON h.no_rekening = k.no_rekening
      WHERE h.tanggal = (SELECT MAX(tanggal) FROM \`$DB\`.kredit_history WHERE tanggal <= '2025-12-31')
      AND k.no_rekening <> '' AND COALESCE(TRIM(k.kode_chanelling), '') IN ('', '000')
      AND (h.baki_debet > 0 OR (h.baki_debet = 0 AND TRUNCATE(k.type_kredit, 0) DIV 100 = 5
      AND TRUNCATE(k.flag_pelunasan, 0) = 0))"
    DAYS_P="h.hari_menunggak_pokok"; DAYS_B="h.hari_menunggak_bunga"; DENDA="COALESCE(h.denda, 0)"
  else
    FROM="\`$DB\`.kredit k JOIN \`${DB}_re\`.kredit_251231 h ON h.no_rekening = k.no_rekening
      WHERE h.baki_debet > 0"
    DAYS_P="h.jml_hari_pokok"; DAYS_B="h.jml_hari_bunga"; DENDA="0"
  fi
  KOLEK="IF(h.kolektibilitas = 'DP', 'DPK', h.kolektibilitas)"
  SQL="DROP TABLE IF EXISTS $REP.bench_tableprep_scratch;
    CREATE TABLE $REP.bench_tableprep_scratch LIKE $REP.\`202512_0_slik_nomi\`;
    SET @t = NOW(6);
    INSERT INTO $REP.bench_tableprep_scratch (no_rekening, nasabah_id, baki_debet, plafond,
      tunggakan_pokok, tunggakan_bunga, ft_pokok, ft_bunga, ft_jt, kolektibilitas, my_kolek_number,
      reschedulling, lama_tunggakan, lama_tunggakan_bunga, kode_kantor_temp, tgl_mulai_macet, denda)
    SELECT k.no_rekening, k.nasabah_id, h.baki_debet, COALESCE(h.plafond, k.jml_pinjaman),
      h.tunggakan_pokok, h.tunggakan_bunga, h.ft_pokok, h.ft_bunga, h.ft_jt, $KOLEK,
      COALESCE(NULLIF(FIELD($KOLEK, 'L', 'DPK', 'KL', 'D', 'M'), 0), h.my_kolek_number),
      COALESCE(h.reschedulling, 0), GREATEST(0, $DAYS_P, $DAYS_B), GREATEST(0, $DAYS_B),
      k.kode_kantor, IF($KOLEK = 'M', h.tgl_mulai_macet, NULL), $DENDA
    FROM $FROM ORDER BY k.no_rekening;
    SELECT TIMESTAMPDIFF(MICROSECOND, @t, NOW(6)) / 1e6, COUNT(*) FROM $REP.bench_tableprep_scratch;
    DROP TABLE $REP.bench_tableprep_scratch"
  # The step and the server's copy in turn, three rounds (ROVALT_BENCH_ROUNDS more); the
  # step's report-month nominative copy (the part the server's copy also does) beside the copy,
  # timed by the server's clock.
  PROG=() REF=()
  for ((ROUND = 0; ROUND < ${ROVALT_BENCH_ROUNDS:-3} || ROUND < 3; ROUND++)); do
    OUT="$("$BIN" run "$DB")"
    PROG+=("$(echo "$OUT" | sed -n 's/^TablePrep periode 202512:.*(salin nominatif \([0-9.e-]*\) s.*/\1/p')")
    STEP_ROWS=$("${MYSQL[@]}" -N -e "SELECT COUNT(*) FROM $REP.\`202512_0_slik_nomi\`")
    read -r REF_S ROWS < <("${MYSQL[@]}" -N -e "$SQL")
    REF+=("$REF_S")
  done
  echo "$OUT"
  bench_verdict "TablePrep: the report month's nominative copy ($STEP_ROWS rows) against INSERT ... SELECT ($ROWS rows)$([ "$ROWS" = "$STEP_ROWS" ] || echo '  [jumlah baris berbeda!]')" 2 "${PROG[@]}" -- "${REF[@]}"

  # The whole default normalisation on the core tables as the generator made them, beside the
  # server copying the tables it writes (its floor), in turn for three rounds; the tables (and
  # the audit log) put back before each run of the step.
  if "${MYSQL[@]}" -e "USE \`${DB}_pristine\`" 2>/dev/null; then
    PROG=() REF=()
    for ((ROUND = 0; ROUND < ${ROVALT_BENCH_ROUNDS:-3} || ROUND < 3; ROUND++)); do
      copy_written "${DB}_pristine" "$DB"
      "${MYSQL[@]}" -e "TRUNCATE TABLE \`${DB}_pelaporan\`.sys_audit_adjustment" 2>/dev/null || true
      PROG+=("$("$BIN" update-default-run "$DB" | sed -n 's/^RESULT seconds=\([0-9.]*\).*/\1/p')")
      COPY=""
      for T in nasabah kredit kre_agunan kre_kode_jenis_agunan sid_ref_sektor_ekonomi; do
        COPY="$COPY DROP TABLE IF EXISTS $REP.bench_floor_$T; CREATE TABLE $REP.bench_floor_$T LIKE \`$DB\`.$T;"
      done
      COPY="$COPY SET @t = NOW(6);"
      for T in nasabah kredit kre_agunan kre_kode_jenis_agunan sid_ref_sektor_ekonomi; do
        COPY="$COPY INSERT INTO $REP.bench_floor_$T SELECT * FROM \`$DB\`.$T;"
      done
      COPY="$COPY SELECT TIMESTAMPDIFF(MICROSECOND, @t, NOW(6)) / 1e6;"
      for T in nasabah kredit kre_agunan kre_kode_jenis_agunan sid_ref_sektor_ekonomi; do
        COPY="$COPY DROP TABLE $REP.bench_floor_$T;"
      done
      REF+=("$("${MYSQL[@]}" -N -e "$COPY")")
    done
    bench_verdict "UpdateDefault, first run on the generator's tables, against copying the tables it writes" 5 "${PROG[@]}" -- "${REF[@]}"
  fi

  # Default normalisation, twice, each statement beside the scratch copy's UPDATE, on the core
  # tables as the generator made them.
  if "${MYSQL[@]}" -e "USE \`${DB}_pristine\`" 2>/dev/null; then
    copy_written "${DB}_pristine" "$DB"
    "${MYSQL[@]}" -e "TRUNCATE TABLE \`${DB}_pelaporan\`.sys_audit_adjustment" 2>/dev/null || true
  fi
  "$BIN" update-default "$DB"
done
