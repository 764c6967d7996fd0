#!/usr/bin/env bash
# LAPBUL form tab benchmark: the real rovalt (headless, the page it embeds) over a large generated
# demo bank, report 202512_0 created through the API and filled by the generator, Debian's
# chromium through playwright-core at 1366×868. The Form 1100 tab (about 200,000 savings rows):
# time from the tab click to the first page, then 50 pages through "Berikutnya" (per page p50,
# p95 and the whole run), the JS heap after a collection at pages 1, 25 and 50. Beside it, in the
# same run and the same page, the same 51 pages answered from static JSON files (recorded from
# the server's own answers) — the table's ceiling without the server. Prints each figure beside
# its target, and the requests the first page waited for. Not part of the test command. Needs a built tree (ROVALT_BIN names
# build/src/rovalt, the demo generator beside it) and the private MariaDB of the test command
# (ROVALT_TEST_DB_*); ROVALT_BENCH_SCALE (default large) picks the demo bank's size, small for a
# quick try of the script.
set -euo pipefail
ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
# ROVALT_BENCH_BANK_WORK (with ROVALT_BENCH_MAIN_DB and ROVALT_BENCH_SYS_DB) runs on a bank an
# earlier `demo-bank --scale` made from that folder instead, and leaves it in place: a second
# run of the figures without generating the bank again (its 202512_0 is made and filled once).
# shellcheck source=bench/demo_bank_pick.sh
source "$ROOT/bench/demo_bank_pick.sh"
demo_bank_browser bf "${ROVALT_BENCH_SCALE:-large}"
cd "$ROOT/web" && node "$ROOT/bench/lapbul_form_tab.mjs"
