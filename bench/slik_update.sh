#!/usr/bin/env bash
# SLIK data update benchmark: the "UpdateData" step of report 202512_0 on the generated demo banks
# of the calculation benchmark (rovalt_bench_calc_<scale>2, made here unless they exist;
# ROVALT_BENCH_FRESH=1 to make them anew), at --scale medium and large (ROVALT_BENCH_SCALES to
# change). Per bank the calculation benchmark's step runs first, then the data update step, in a
# process of its own, phase by phase (progress stamps and the
# statements each phase issued). Beside it, in the same run, the server alone copying F01
# (CREATE TABLE <scratch> AS SELECT * FROM <f01>). Targets: each phase's time per F01 row grows
# at most 1.5x from medium to large; deduplication and the 50 % phase, the operation codes (80),
# the cleanup (85) and the unchanged debtors (95) each within 3x the copy at large scale; the whole
# step within 5x copying the eight segment tables it writes (CREATE TABLE ... AS SELECT), program and copy in turn for three rounds (ROVALT_BENCH_ROUNDS more),
# the step's rows calculated afresh before each of its rounds (not timed).
# ROVALT_BENCH_SLOWEST=<n> lists the n slowest statements of each phase (3 unless set).
# Needs a built tree (build/, or ROVALT_BUILD) and the private MariaDB of the test command.
set -euo pipefail
ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
BUILD="${ROVALT_BUILD:-$ROOT/build}"
BIN="$BUILD/bench/bench_slik_update"
CALC="$BUILD/bench/bench_slik_calc"
GEN="$BUILD/tools/demo-bank/demo-bank"
# shellcheck source=bench/bench_lib.sh
source "$ROOT/bench/bench_lib.sh"
bench_driver_setup "$BIN" "$CALC" "$GEN"
SUMMARY=()
declare -A PER_ROW

bench_bank() {
  local SCALE="$1"
  local DB="${ROVALT_BENCH_DB:-rovalt_bench_calc}_${SCALE}2"
  local REP="\`${DB}_pelaporan\`"
  bench_generate_once "$DB" "$SCALE" --generation 2 --rebuild
  echo "== $SCALE ($DB)"
  # Rounds in turn: the calculation benchmark's run (report made when missing, working tables,
  # 4 workers; not timed) leaves freshly calculated rows for the step, which then runs in a
  # process of its own (its own clock); beside it the server alone, a full copy of F01 as the
  # step left it.
  local PROG=() REF=() F01S=() ROUND OUT="" VLINE SQL ALL F01
  for ((ROUND = 0; ROUND < ${ROVALT_BENCH_ROUNDS:-3} || ROUND < 3; ROUND++)); do
    "$CALC" run "$DB" 4 $([ "$ROUND" = 0 ] && echo prepare) | grep -E '^(status|RESULT)'
    OUT="$("$BIN" run "$DB")"
    PROG+=("$(echo "$OUT" | sed -n 's/^RESULT seconds=\([0-9.]*\).*/\1/p')")
    # Timed by the server's clock: the client's start is no part of the copy. The floor copies
    # every segment table the step writes; F01's own copy is what the phases are held to.
    SQL="SET @all = 0;"
    for T in d01 d02 f01 f06 p01 a01 m01 k01; do SQL="$SQL DROP TABLE IF EXISTS $REP.bench_update_$T;"; done
    for T in d01 d02 f01 f06 p01 a01 m01 k01; do
      SQL="$SQL SET @tt = NOW(6); CREATE TABLE $REP.bench_update_$T AS SELECT * FROM $REP.\`202512_0_slik_$T\`;
        SET @all = COALESCE(@all, 0) + TIMESTAMPDIFF(MICROSECOND, @tt, NOW(6)) / 1e6;"
      [ "$T" = f01 ] && SQL="$SQL SET @f = TIMESTAMPDIFF(MICROSECOND, @tt, NOW(6)) / 1e6;"
    done
    SQL="$SQL SELECT @all, @f;"
    for T in d01 d02 f01 f06 p01 a01 m01 k01; do SQL="$SQL DROP TABLE $REP.bench_update_$T;"; done
    read -r ALL F01 < <("${MYSQL[@]}" -N -e "$SQL")
    REF+=("$ALL")
    F01S+=("$F01")
  done
  # The last round's phases.
  echo "$OUT"
  VLINE="$(bench_verdict "$SCALE: UpdateData against copying the eight segment tables" 5 "${PROG[@]}" -- "${REF[@]}")"
  echo "$VLINE"
  SUMMARY+=("$VLINE")
  COPY=$(printf '%s\n' "${F01S[@]}" | sort -n | awk '{ v[NR] = $1 } END { print v[int(NR / 2) + 1] }')
  echo "copy of F01 (median): $COPY s"
  while read -r LINE; do
    P=$(echo "$LINE" | sed 's/.*percent=\([0-9]*\).*/\1/')
    S=$(echo "$LINE" | sed 's/.*seconds=\([0-9.]*\).*/\1/')
    N=$(echo "$LINE" | sed 's/.*f01_rows=\([0-9]*\).*/\1/')
    PER_ROW["$SCALE,$P"]=$(awk -v s="$S" -v n="$N" 'BEGIN { printf "%.3f", s * 1e6 / (n > 0 ? n : 1) }')
    if [ "$SCALE" = large ]; then
      case "$P" in 50|80|85|95)
        R=$(awk -v s="$S" -v c="$COPY" 'BEGIN { printf "%.2f", s / (c > 0 ? c : 1e-6) }')
        FLAG=$(awk -v r="$R" 'BEGIN { print (r > 3 ? " [> 3x]" : "") }')
        SUMMARY+=("large: phase $P % takes $S s = ${R}x the copy ($COPY s)$FLAG");;
      esac
    fi
  done < <(echo "$OUT" | grep '^PHASE')
}

SCALES="${ROVALT_BENCH_SCALES:-medium large}"
for SCALE in $SCALES; do bench_bank "$SCALE"; done
FIRST=$(echo $SCALES | awk '{print $1}')
LAST=$(echo $SCALES | awk '{print $NF}')
if [ "$FIRST" != "$LAST" ]; then
  for P in 5 10 15 20 30 50 60 70 80 85 90 95 100; do
    A="${PER_ROW[$FIRST,$P]:-}"; B="${PER_ROW[$LAST,$P]:-}"
    [ -n "$A" ] && [ -n "$B" ] || continue
    SUMMARY+=("$(awk -v a="$A" -v b="$B" -v p="$P" -v f="$FIRST" -v l="$LAST" 'BEGIN {
      g = b / (a > 0 ? a : 1e-9);
      printf "phase %3d %%: %.3f us per F01 row (%s) -> %.3f (%s) = %.2fx%s", p, a, f, b, l, g,
             (g > 1.5 ? " [> 1.5x]" : "") }')")
  done
fi
echo "== Summary"
printf '%s\n' "${SUMMARY[@]}"
