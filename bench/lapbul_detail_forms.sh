#!/usr/bin/env bash
# LAPBUL account-level forms benchmark on a generated demo bank (generation 2, made once into
# rovalt_bench_lapbul_detail unless it exists; --scale large by default, ROVALT_BENCH_SCALE to
# change, ROVALT_BENCH_FRESH=1 to make it anew). Report 202512_0 is created through the register
# (the loan forms benchmark's setup); then:
# - the references, each the median of 3 after one warm-up: eight Form 06 columns of the month
#   end's active loans written by one INSERT ... SELECT (the loan forms benchmark's reference),
#   and, for Form 00_15, one SELECT of December's savings transactions grouped by code;
# - the thirteen forms 05, 06, 06_1, 07, 08, 11, 12, 13, 15, 17, 00_7, 00_15, 00_16, each in a
#   process of its own (cold program caches) in the dialog's order: time, rows, pairs, the
#   server's SELECT/INSERT/UPDATE counts during the run, the most statements at once, peak memory
#   growth; the references and the forms in turn for three rounds, min and median of each;
# - all thirteen at once in one process (06_1 once 06 has ended): wall time, peak memory growth.
# Targets: each form at most 2x the reference per row (00_15: at most 2x its SELECT); statements
# that grow with pairs, offices and template rows, not accounts (here: fewer statements than
# max(rows, 200), which a query per account could not give); at most 8 pairs at once (at most 17
# statements at once: a read and a write per pair and the coordinator); memory growth at most
# 256 MiB with all at once. Also measured: the floor, one transaction that empties a table and
# writes one row; where its share per row alone is over the target (a form of a few rows), the
# line says so. Com_* are global counters of the server: other sessions are counted
# too. Needs a built tree (build/, or ROVALT_BUILD) and the private MariaDB of the test command.
set -euo pipefail
ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
BUILD="${ROVALT_BUILD:-$ROOT/build}"
BIN="$BUILD/bench/bench_lapbul_detail_forms"
LOANS_BIN="$BUILD/bench/bench_lapbul_loan_forms"
GEN="$BUILD/tools/demo-bank/demo-bank"
# shellcheck source=bench/bench_lib.sh
source "$ROOT/bench/bench_lib.sh"
bench_need "$LOANS_BIN"
bench_kept_bank rovalt_bench_lapbul_detail --generation 2 --rebuild
"$LOANS_BIN" setup
fig() { sed -n "s/^$1=//p" "$2"; }
OFFICES=$("${MYSQL[@]}" -N -e "SELECT COUNT(DISTINCT sandi_cabang) FROM \`$DB\`.app_kode_kantor")
ACCOUNTS=$("${MYSQL[@]}" -N -e "SELECT (SELECT COUNT(*) FROM \`$DB\`.kredit) + (SELECT COUNT(*) FROM \`$DB\`.tabung) + (SELECT COUNT(*) FROM \`$DB\`.deposito)")

"$BIN" floor | tee "$WORK/floor.txt" | grep -Ev '^[a-z_]+='
CODES="05 06 061 07 08 11 12 13 15 17 0007 0015 0016"
status=0
# Three rounds, each the references and then every form in the dialog's order; a form's rounds
# against the references of the same rounds, the INSERT ... SELECT scaled to the form's rows (so
# the ratio is the one per row), Form 00_15 against its SELECT.
declare -A PROG_S REF_S
for round in 1 2 3; do
  "$LOANS_BIN" reference | tee "$WORK/ref.txt" | grep -Ev '^[a-z_]+='
  "$BIN" reference | tee "$WORK/sel.txt" | grep -Ev '^[a-z_]+='
  for code in $CODES; do
    "$BIN" form "$code" | tee "$WORK/$code.txt" | grep -Ev '^[a-z_]+=' || status=1
    PROG_S[$code]+="$(fig seconds "$WORK/$code.txt") "
    if [ "$code" = 0015 ]; then
      REF_S[$code]+="$(fig select_s "$WORK/sel.txt") "
    else
      REF_S[$code]+="$(awk -v s="$(fig reference_s "$WORK/ref.txt")" -v rr="$(fig reference_rows "$WORK/ref.txt")" \
                       -v r="$(fig rows "$WORK/$code.txt")" 'BEGIN { printf "%.6f", (rr > 0 ? s * r / rr : s) }') "
    fi
  done
done
for code in $CODES; do
  # shellcheck disable=SC2086
  bench_verdict "Form $code / $([ "$code" = 0015 ] && echo "SELECT tabtrans" || echo "acuan INSERT ... SELECT per baris")" 2 \
    ${PROG_S[$code]} -- ${REF_S[$code]}
done
"$BIN" all | tee "$WORK/all.txt" | grep -Ev '^[a-z_]+=' || status=1
awk -v floor="$(fig floor_s "$WORK/floor.txt")" -v offices="$OFFICES" -v accounts="$ACCOUNTS" \
    -v refrows="$(fig reference_rows "$WORK/ref.txt")" -v ref="$(fig reference_s "$WORK/ref.txt")" \
    -v all_s="$(fig all_seconds "$WORK/all.txt")" -v all_kib="$(fig all_growth_kib "$WORK/all.txt")" \
    -v all_busiest="$(fig all_busiest "$WORK/all.txt")" \
    -v forms="$(for c in $CODES; do printf '%s:%s:%s:%s:%s:%s:%s ' "$c" \
              "$(fig seconds "$WORK/$c.txt")" "$(fig rows "$WORK/$c.txt")" \
              "$(fig statements "$WORK/$c.txt")" "$(fig pairs "$WORK/$c.txt")" \
              "$(fig busiest "$WORK/$c.txt")" "$(fig growth_kib "$WORK/$c.txt")"; done)" 'BEGIN {
  ok = "met"; no = "missed"
  pr = refrows > 0 ? ref / refrows : 0
  printf "kantor %d, rekening %d\n", offices, accounts
  n = split(forms, list, " ")
  for (i = 1; i <= n; i++) {
    split(list[i], f, ":")
    code = f[1]; rows = f[3]; st = f[4]; pairs = (f[5] < 0) ? 1 : f[5]
    printf "Form %-4s: ", code
    # Under the floor share per row the target cannot be met by any form of this size.
    if (code != "0015" && rows > 0 && floor / rows > 2 * pr) printf "(lantai transaksi saja %.0f us per baris); ", floor / rows * 1e6
    limit = rows > 200 ? rows : 200
    printf "%d pernyataan, %d kombinasi, %d baris (target < max(baris, 200): %s); ", st, pairs, rows, ((st < limit) ? ok : no)
    printf "paling banyak %d bersamaan (target <= 17: %s); memori +%.1f MiB\n", f[6], ((f[6] <= 17) ? ok : no), f[7] / 1024
  }
  printf "semua sekaligus: %.3f s, paling banyak %d bersamaan, memori +%.1f MiB (target <= 256 MiB: %s)\n", \
         all_s, all_busiest, all_kib / 1024, ((all_kib <= 262144) ? ok : no)
}'
exit "$status"
