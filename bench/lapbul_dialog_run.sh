#!/usr/bin/env bash
# LAPBUL calculation window benchmark: the real rovalt (headless, the page it embeds) over a fresh
# small demo bank, report 202512_0 created through the API and filled by the generator, Debian's
# chromium through playwright-core at 1366×868, signed in through the page. The report's "Hitung"
# window with all 30 forms ticked: the wall time from the "Ya, Mulai Hitung" click to the outcome
# box (the last form done), next to the sum of the server's own per-form times (its worker's
# "Selesai kalkulasi dalam …" lines in the program's output), the ratio and the target
# (≤ 2 × the sum + 1 s, flagged when missed); per form the server's time beside the page's.
# Not part of the test command. Needs a built tree (ROVALT_BIN names build/src/rovalt, the demo
# generator beside it) and the private MariaDB of the test command (ROVALT_TEST_DB_*);
# ROVALT_BENCH_SCALE (default small) picks the demo bank's size.
set -euo pipefail
ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
# ROVALT_BENCH_BANK_WORK (with ROVALT_BENCH_MAIN_DB and ROVALT_BENCH_SYS_DB) runs on a bank an
# earlier `demo-bank --scale` made from that folder instead, and leaves it in place.
# shellcheck source=bench/demo_bank_pick.sh
source "$ROOT/bench/demo_bank_pick.sh"
demo_bank_browser ld "${ROVALT_BENCH_SCALE:-small}"
cd "$ROOT/web" && node "$ROOT/bench/lapbul_dialog_run.mjs"
