#!/usr/bin/env bash
# LAPBUL update-data benchmark on generated demo banks (generation 2, 13 months; one bank per
# scale, made once into rovalt_bench_lapbul_ud_<scale> unless it exists, ROVALT_BENCH_FRESH=1 to
# make them anew; scales "medium large" by default, ROVALT_BENCH_SCALES to change). Per scale,
# report 202512_0 is created through the register, its detail forms filled by
# `demo-bank --fill-lapbul` (at large about 40k rows of Form 06 and of 06_1, 200k of 11, 8k of
# 12) and its ledger forms 01, 02 and 011 computed; then:
# - the reference: one grouped scan per detail form, summing per office every column the
#   pipeline sums, the median of 3 after one warm-up;
# - the pipeline, each run in a process of its own: on the forms as filled, then with 1 % of
#   the rows of Forms 06, 06_1, 11 and 12 changed so that the plugs run: wall time, time per
#   step, peak memory growth, correction entries written. Each in turn with the reference for
#   three rounds, every round from a copy of the filled report put back; min and median of both.
# Targets: each run at most 10x the reference; per-row time of each step at the largest scale
# at most 2x that at the smallest (nothing grows faster than the rows; steps under 0.05 s at the
# largest scale are too short to judge); memory growth at most 64 MiB.
# With ROVALT_BENCH_BASELINE naming the bench program of another build, each run is first made by
# that build from a copy of the report (tables and audit entries), the copy put back, and the end
# states compared: CHECKSUM TABLE of every table of the report and the audit entries.
# Needs a built tree (build/, or ROVALT_BUILD) and the private MariaDB of the test command.
set -euo pipefail
ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
BUILD="${ROVALT_BUILD:-$ROOT/build}"
BIN="$BUILD/bench/bench_lapbul_update_data"
GEN="$BUILD/tools/demo-bank/demo-bank"
[ -x "$BIN" ] && [ -x "$GEN" ] || { echo "build first: $BIN or $GEN missing" >&2; exit 1; }
: "${ROVALT_TEST_DB_HOST:?set ROVALT_TEST_DB_HOST/_PORT/_USER/_PASSWORD as scripts/test.sh does}"
: "${ROVALT_TEST_DB_PORT:?}" "${ROVALT_TEST_DB_USER:?}" "${ROVALT_TEST_DB_PASSWORD:?}"
export ROVALT_TEST_DB_HOST ROVALT_TEST_DB_PORT ROVALT_TEST_DB_USER ROVALT_TEST_DB_PASSWORD
CLIENT="$(command -v mariadb || command -v mysql)"
MYSQL=("$CLIENT" -h "$ROVALT_TEST_DB_HOST" -P "$ROVALT_TEST_DB_PORT" -u "$ROVALT_TEST_DB_USER"
       "-p$ROVALT_TEST_DB_PASSWORD")
ACCOUNT=(--host "$ROVALT_TEST_DB_HOST" --port "$ROVALT_TEST_DB_PORT" --user "$ROVALT_TEST_DB_USER"
         --password "$ROVALT_TEST_DB_PASSWORD")
SCALES="${ROVALT_BENCH_SCALES:-medium large}"

# The generator keeps its users' passwords in its working folder: a throw-away one.
WORK="$(mktemp -d)"
trap 'rm -rf "$WORK"' EXIT
fig() { sed -n "s/^$1=//p" "$2"; }
# shellcheck source=bench/bench_lib.sh
source "$ROOT/bench/bench_lib.sh"

# The other build's run of LABEL from a copy of the report, which is then put back.
baseline() {
  [ -n "${ROVALT_BENCH_BASELINE:-}" ] || return 0
  # Both runs start from the copy put back, so that new rows get the same ids.
  "$BIN" snapshot
  "$BIN" restore > /dev/null
  "$ROVALT_BENCH_BASELINE" run "$1 (build acuan)" | grep -F "$1 (build acuan):" || true
  "$BIN" checksum > "$WORK/base-$1.sum"
  "$BIN" restore
}
# Whether this build's run of LABEL ended as the other build's.
same() {
  [ -n "${ROVALT_BENCH_BASELINE:-}" ] || return 0
  "$BIN" checksum > "$WORK/this-$1.sum"
  if diff "$WORK/base-$1.sum" "$WORK/this-$1.sum" > "$WORK/diff-$1.txt"; then
    echo "$1: keadaan akhir sama dengan build acuan ($(grep -c '^checksum_' "$WORK/this-$1.sum") tabel, $(fig audit_entries "$WORK/this-$1.sum") entri audit)"
  else
    echo "$1: keadaan akhir BERBEDA dari build acuan:"; sed 's/^/  /' "$WORK/diff-$1.txt"; status=1
  fi
}

status=0
for scale in $SCALES; do
  DB="rovalt_bench_lapbul_ud_$scale"
  export ROVALT_BENCH_DB="$DB"
  echo "== skala $scale ($DB)"
  if [ "${ROVALT_BENCH_FRESH:-0}" = 1 ] || ! "${MYSQL[@]}" -e "USE \`$DB\`" 2>/dev/null; then
    (cd "$WORK" && "$GEN" --scale "$scale" --months 13 --generation 2 --rebuild "${ACCOUNT[@]}" \
      --main-db "$DB" --sys-db "${DB}_sys" | tail -1)
  fi
  "$BIN" setup
  (cd "$WORK" && "$GEN" --fill-lapbul 202512_0 "${ACCOUNT[@]}" --main-db "$DB" \
    --sys-db "${DB}_sys" | tail -1)
  "$BIN" ledger
  # Every round starts from the forms as filled: the reference and the pipeline in turn, three
  # rounds on the filled forms, then three on the disturbed ones (the other build's run, when
  # named, in the last disturbed round, whose start it copies).
  "$BIN" snapshot
  # `rounds <label> <file> <disturb> <baseline round>`: three rounds, each from the filled copy
  # put back (then disturbed when <disturb> is 1); leaves RUN_S and REF_S.
  rounds() {
    local label="$1" file="$2" disturb="$3" at="$4" round
    RUN_S=() REF_S=()
    for round in 1 2 3; do
      "$BIN" restore > /dev/null
      if [ "$disturb" = 1 ]; then "$BIN" disturb | grep -Ev '^[a-z_0-9]+='; fi
      if [ "$round" = "$at" ]; then baseline "$label"; fi
      "$BIN" reference | tee "$WORK/ref-$scale.txt" | grep -Ev '^[a-z_0-9]+='
      REF_S+=("$(fig reference_s "$WORK/ref-$scale.txt")")
      "$BIN" run "$label" | tee "$file" | grep -Ev '^[a-z_0-9]+=' || status=1
      RUN_S+=("$(fig total_s "$file")")
      if [ "$round" = "$at" ]; then same "$label"; fi
    done
  }
  rounds terisi "$WORK/filled-$scale.txt" 0 1
  FILLED_S=("${RUN_S[@]}") REF_F_S=("${REF_S[@]}")
  rounds diganggu "$WORK/disturbed-$scale.txt" 1 3
  DISTURBED_S=("${RUN_S[@]}") REF_D_S=("${REF_S[@]}")
  bench_verdict "skala $scale: update data terisi / acuan" 10 "${FILLED_S[@]}" -- "${REF_F_S[@]}"
  bench_verdict "skala $scale: update data diganggu / acuan" 10 "${DISTURBED_S[@]}" -- "${REF_D_S[@]}"
  awk -v gf="$(fig growth_kib "$WORK/filled-$scale.txt")" -v gd="$(fig growth_kib "$WORK/disturbed-$scale.txt")" \
      -v ef="$(fig entries "$WORK/filled-$scale.txt")" -v ed="$(fig entries "$WORK/disturbed-$scale.txt")" 'BEGIN {
    ok = "met"; no = "missed"
    printf "entri koreksi: terisi %d, diganggu %d\n", ef, ed
    printf "pertumbuhan memori puncak: terisi %.1f MiB, diganggu %.1f MiB (target <= 64 MiB: %s)\n",
           gf / 1024, gd / 1024, (gf <= 65536 && gd <= 65536 ? ok : no)
  }'
done

# Per-row time of every step, smallest scale against largest, for both runs.
set -- $SCALES
small="$1"; large="${!#}"
if [ "$small" != "$large" ]; then
  for run in filled disturbed; do
    echo "== waktu per baris per langkah ($run): $large / $small"
    paste <(grep '^step_' "$WORK/$run-$small.txt") <(grep '^step_' "$WORK/$run-$large.txt") |
      awk -F'[=\t]' -v rs="$(fig rows "$WORK/$run-$small.txt")" -v rl="$(fig rows "$WORK/$run-$large.txt")" '
      { s = $2; l = $4; step = substr($1, 6)
        if (l < 0.05) { printf "  langkah %2d: %.3f s / %.3f s (terlalu singkat)\n", step, l, s; next }
        ratio = (l / rl) / ((s > 0 ? s : 0.0001) / rs)
        worst = ratio > worst ? ratio : worst
        printf "  langkah %2d: %.3f s / %.3f s, per baris %.2fx\n", step, l, s, ratio }
      END { printf "terburuk %.2fx (target <= 2x: %s)\n", worst, (worst <= 2 ? "met" : "missed") }'
  done
fi
exit "$status"
