#!/usr/bin/env bash
# Ratio work-paper fills benchmark on a generated demo bank (generation 2, made once into
# rovalt_bench_tks_workpaper unless it exists; --scale large by default, ROVALT_BENCH_SCALE to
# change, ROVALT_BENCH_FRESH=1 to make it anew). Report 202512_0 is created through the register
# and filled by `demo-bank --fill-lapbul`; then, each in a process of its own, three alternating
# rounds (medians printed) of:
# - the fill from LAPBUL of 20251231 (one streamed pass each over Forms 06 and 06_1) beside a
#   bare SELECT kualitas, SUM(baki_debet) ... GROUP BY kualitas plus a full read of Form 06_1;
# - the fill from the core of 20251231 beside a bare GROUP BY over the loan table it reads
#   (snapshot, else the generation-2 history of the date) plus GetSaldoMap of the date alone.
# Targets: each fill at most 2x its reference; memory growth of the LAPBUL fill at most the
# 06_1 collateral map + 32 MiB (the core fill: at most 32 MiB over the ledger map).
# On a shared machine other work moves the figures; the alternating rounds move both alike.
# Needs a built tree (build/, or ROVALT_BUILD) and the private MariaDB of the test command.
set -euo pipefail
ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
BUILD="${ROVALT_BUILD:-$ROOT/build}"
BIN="$BUILD/bench/bench_tks_workpaper"
GEN="$BUILD/tools/demo-bank/demo-bank"
# shellcheck source=bench/bench_lib.sh
source "$ROOT/bench/bench_lib.sh"
bench_kept_bank rovalt_bench_tks_workpaper --generation 2 --rebuild
"$BIN" setup
(cd "$WORK" && "$GEN" --fill-lapbul 202512_0 "${GENARGS[@]}" | tail -1)

fig() { sed -n "s/^$1=//p" "$2"; }
status=0
"$BIN" lapbul | tee "$WORK/lapbul.txt" | grep -Ev '^[a-z_]+=' || status=1
"$BIN" core | tee "$WORK/core.txt" | grep -Ev '^[a-z_]+=' || status=1
[ "$status" = 0 ] || exit "$status"
awk -v lf="$(fig fill_s "$WORK/lapbul.txt")" -v lr="$(fig reference_s "$WORK/lapbul.txt")" \
    -v lg="$(fig growth_kib "$WORK/lapbul.txt")" -v map="$(fig map_mib "$WORK/lapbul.txt")" \
    -v cf="$(fig fill_s "$WORK/core.txt")" -v cr="$(fig reference_s "$WORK/core.txt")" \
    -v cg="$(fig growth_kib "$WORK/core.txt")" 'BEGIN {
  ok = "met"; no = "missed"
  printf "isi dari Lapbul: %.3f s, acuan %.3f s = %.2fx (target <= 2x: %s)\n", lf, lr, (lr > 0 ? lf / lr : 0), (lf <= 2 * lr ? ok : no)
  printf "  memori +%.1f MiB, peta 06_1 %.1f MiB (target <= peta + 32 MiB: %s)\n", lg / 1024, map, (lg / 1024 <= map + 32 ? ok : no)
  printf "isi dari Core: %.3f s, acuan %.3f s = %.2fx (target <= 2x: %s)\n", cf, cr, (cr > 0 ? cf / cr : 0), (cf <= 2 * cr ? ok : no)
  printf "  memori +%.1f MiB (peta saldo perkiraan termasuk)\n", cg / 1024
  print "(median 3 putaran bergantian di mesin bersama: angka ikut beban pekerjaan lain)"
}'
