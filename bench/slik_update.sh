#!/usr/bin/env bash
# SLIK data update benchmark: the "UpdateData" step of report 202512_0 on the generated demo banks
# of the calculation benchmark (rovalt_bench_calc_<scale>2, made here unless they exist;
# ROVALT_BENCH_FRESH=1 to make them anew), at --scale medium and large (ROVALT_BENCH_SCALES to
# change). Per bank the calculation benchmark's step runs first, then the data update step, in a
# process of its own, phase by phase (progress stamps and the
# statements each phase issued). Beside it, in the same run, the server alone copying F01
# (CREATE TABLE <scratch> AS SELECT * FROM <f01>). Targets: each phase's time per F01 row grows
# at most 1.5x from medium to large; deduplication and the 50 % phase, the operation codes (80),
# the cleanup (85) and the unchanged debtors (95) each within 3x the copy at large scale.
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
  # The calculation benchmark's run (report made when missing, working tables, 4 workers) leaves
  # freshly calculated rows for the step.
  "$CALC" run "$DB" 4 prepare | grep -E '^(status|RESULT)'
  OUT="$("$BIN" run "$DB")"
  echo "$OUT"

  # The server alone: a full copy of F01 as the step left it.
  START=$(date +%s.%N)
  "${MYSQL[@]}" -e "DROP TABLE IF EXISTS $REP.bench_update_scratch;
    CREATE TABLE $REP.bench_update_scratch AS SELECT * FROM $REP.\`202512_0_slik_f01\`;"
  END=$(date +%s.%N)
  "${MYSQL[@]}" -e "DROP TABLE $REP.bench_update_scratch"
  COPY=$(awk -v s="$START" -v e="$END" 'BEGIN { printf "%.4f", e - s }')
  echo "copy of F01: $COPY s"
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
