#!/usr/bin/env bash
# LAPBUL loan forms benchmark on a generated demo bank (generation 2, made once into
# rovalt_bench_lapbul_loans unless it exists; --scale large by default, ROVALT_BENCH_SCALE to
# change, ROVALT_BENCH_FRESH=1 to make it anew). Report 202512_0 is created through the register;
# then:
# - the reference: eight Form 06 columns (quality by CASE) of the month end's active loans of
#   kredit_history written by the server with one INSERT ... SELECT into a scratch copy of Form
#   06, the median of 3 after one warm-up;
# - Forms 06, 061, 15 and 07, each in a process of its own (cold program caches) in that order
#   (06_1 reads the published Form 06): time, rows, pairs, the server's Com_select / Com_insert
#   during the run, the most statements running at once, peak memory growth. Form 06 runs in
#   turn with the reference for three rounds (min and median of both printed).
# Targets: Form 06 at most 2x the reference per row; statements that grow with pairs and offices,
# not accounts (here: fewer statements than rows written, which a query per account could not
# give); memory growth at most 128 MiB;
# at most 8 pairs at once (at most 17 statements at once: a read and a write per pair and the
# coordinator). Com_* are global counters of the server: other sessions on it are counted too.
# Needs a built tree (build/, or ROVALT_BUILD) and the private MariaDB of the test command.
set -euo pipefail
ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
BUILD="${ROVALT_BUILD:-$ROOT/build}"
BIN="$BUILD/bench/bench_lapbul_loan_forms"
GEN="$BUILD/tools/demo-bank/demo-bank"
# shellcheck source=bench/bench_lib.sh
source "$ROOT/bench/bench_lib.sh"
bench_kept_bank rovalt_bench_lapbul_loans --generation 2 --rebuild
"$BIN" setup
fig() { sed -n "s/^$1=//p" "$2"; }
OFFICES=$("${MYSQL[@]}" -N -e "SELECT COUNT(DISTINCT sandi_cabang) FROM \`$DB\`.app_kode_kantor")
LOANS=$("${MYSQL[@]}" -N -e "SELECT COUNT(*) FROM \`$DB\`.kredit")

status=0
# Form 06 and the reference in turn, three rounds; the reference's time scaled to Form 06's rows,
# so the ratio is the one per row. Then 06_1, 15 and 07 once each (06_1 reads the last Form 06).
F06_S=() REF_S=()
for round in 1 2 3; do
  "$BIN" reference | tee "$WORK/ref.txt" | grep -Ev '^[a-z_]+='
  "$BIN" form 06 | tee "$WORK/06.txt" | grep -Ev '^[a-z_]+=' || status=1
  F06_S+=("$(fig seconds "$WORK/06.txt")")
  REF_S+=("$(awk -v s="$(fig reference_s "$WORK/ref.txt")" -v rr="$(fig reference_rows "$WORK/ref.txt")" \
             -v r="$(fig rows "$WORK/06.txt")" 'BEGIN { printf "%.6f", (rr > 0 ? s * r / rr : s) }')")
done
for code in 061 15 07; do
  "$BIN" form "$code" | tee "$WORK/$code.txt" | grep -Ev '^[a-z_]+=' || status=1
done
echo "kantor $OFFICES, rekening kredit $LOANS"
bench_verdict "Form 06 / acuan INSERT ... SELECT (per baris: acuan pada baris Form 06)" 2 "${F06_S[@]}" -- "${REF_S[@]}"
awk -v offices="$OFFICES" -v loans="$LOANS" \
    -v stm="$(for c in 06 061 15 07; do printf '%s:%s:%s:%s:%s:%s:%s ' "$c" \
              "$(fig com_select "$WORK/$c.txt")" "$(fig com_insert "$WORK/$c.txt")" \
              "$(fig pairs "$WORK/$c.txt")" "$(fig growth_kib "$WORK/$c.txt")" \
              "$(fig busiest "$WORK/$c.txt")" "$(fig rows "$WORK/$c.txt")"; done)" 'BEGIN {
  ok = "met"; no = "missed"
  n = split(stm, forms, " ")
  for (i = 1; i <= n; i++) {
    split(forms[i], f, ":")
    pairs = (f[4] < 0) ? 1 : f[4]; statements = f[2] + f[3]
    printf "Form %-3s: %d pernyataan (%d SELECT, %d INSERT) untuk %d kombinasi, %d baris (target < baris: %s); ", \
           f[1], statements, f[2], f[3], pairs, f[7], ((statements < f[7]) ? ok : no)
    printf "memori +%.1f MiB (target <= 128 MiB: %s); paling banyak %d bersamaan (target <= 17: %s)\n",
           f[5] / 1024, ((f[5] <= 131072) ? ok : no), f[6], ((f[6] <= 17) ? ok : no)
  }
}'
exit "$status"
