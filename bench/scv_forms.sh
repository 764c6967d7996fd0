#!/usr/bin/env bash
# SCV deposits form benchmark: the built rovalt (headless, the page it embeds) on a large
# generated demo bank and, beside it, the test-only data-kit fixture server with the kit's test
# page, both on the same databases; Debian's chromium through playwright-core at 1366×868.
# Reports 202511_0 (the comparison's month) and 202512_0 are created through the API and their
# customers and deposits computed through the progress routes; the "Data Simpanan" tab of
# 202512_0 (its three reads: the table, and last month's and this month's rows for the
# comparison) is timed to its first drawn rows and to the comparison, its JS heap weighed,
# in turn for three rounds with the kit's client-mode DataTable fed the same rows
# (bench/datakit_table.mjs's table, in a browser context of its own). Prints each figure beside
# its target (within 1.5× the kit), met or missed; not part of the test command.
# Needs a built tree with the tests (ROVALT_BIN names build/src/rovalt) and the private MariaDB
# of the test command (ROVALT_TEST_DB_*); ROVALT_BENCH_SCALE (default large) picks the demo
# bank's size, small for a quick try of the script.
set -euo pipefail
ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
# ROVALT_BENCH_BANK_WORK (with ROVALT_BENCH_MAIN_DB and ROVALT_BENCH_SYS_DB) runs on a bank an
# earlier `demo-bank --scale` made from that folder instead, and leaves it in place.
# shellcheck source=bench/demo_bank_pick.sh
source "$ROOT/bench/demo_bank_pick.sh"
demo_bank_kit bv "${ROVALT_BENCH_SCALE:-large}"
cd "$ROOT/web" && node "$ROOT/bench/scv_forms.mjs"
