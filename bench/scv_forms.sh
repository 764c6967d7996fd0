#!/usr/bin/env bash
# SCV deposits form benchmark: the built rovalt (headless, the page it embeds) on a large
# generated demo bank and, beside it, the test-only data-kit fixture server with the kit's test
# page, both on the same databases; Debian's chromium through playwright-core at 1366×868.
# Reports 202511_0 (the comparison's month) and 202512_0 are created through the API and their
# customers and deposits computed through the progress routes; the "Data Simpanan" tab of
# 202512_0 (its three reads: the table, and last month's and this month's rows for the
# comparison) is timed to its first drawn rows and to the comparison, its JS heap weighed,
# beside the kit's client-mode DataTable fed the same rows (bench/datakit_table.mjs's table).
# Prints each figure beside its target (within 1.5× the kit); not part of the test command.
# Needs a built tree with the tests (ROVALT_BIN names build/src/rovalt) and the private MariaDB
# of the test command (ROVALT_TEST_DB_*); ROVALT_BENCH_SCALE (default large) picks the demo
# bank's size, small for a quick try of the script.
set -euo pipefail
ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
export ROVALT_BIN="${ROVALT_BIN:-$ROOT/build/src/rovalt}"
BUILD="$(dirname "$(dirname "$ROVALT_BIN")")"
export ROVALT_DEMO_BANK_BIN="${ROVALT_DEMO_BANK_BIN:-$BUILD/tools/demo-bank/demo-bank}"
export ROVALT_KIT_FIXTURE_BIN="${ROVALT_KIT_FIXTURE_BIN:-$BUILD/tests/datakit_fixture/datakit_fixture_server}"
[ -x "$ROVALT_BIN" ] && [ -x "$ROVALT_KIT_FIXTURE_BIN" ] && [ -x "$ROVALT_DEMO_BANK_BIN" ] ||
  { echo "build first: $ROVALT_BIN, $ROVALT_KIT_FIXTURE_BIN or $ROVALT_DEMO_BANK_BIN missing" >&2; exit 1; }
GEN="$ROVALT_DEMO_BANK_BIN"
# ROVALT_BENCH_BANK_WORK (with ROVALT_BENCH_MAIN_DB and ROVALT_BENCH_SYS_DB) runs on a bank an
# earlier `demo-bank --scale` made from that folder instead, and leaves it in place.
# shellcheck source=bench/demo_bank_env.sh
source "$ROOT/bench/demo_bank_env.sh"
# shellcheck source=bench/demo_bank_pick.sh
source "$ROOT/bench/demo_bank_pick.sh"
demo_bank_pick bv "${ROVALT_BENCH_SCALE:-large}"
export ROVALT_BROWSER_PASSWORD_FILE="$ROVALT_BENCH_PASSWORD_FILE"
export ROVALT_BROWSER_MAIN_DB="$ROVALT_BENCH_MAIN_DB" ROVALT_BROWSER_SYS_DB="$ROVALT_BENCH_SYS_DB"
export ROVALT_BENCH_WORK="$WORK"
# The kit's test page, built beside the run (never into web/dist).
export ROVALT_BENCH_KIT_DIR="$WORK/kit-page"
(cd "$ROOT/web" && npx vite build --config tests/browser/kit/vite.config.ts --outDir "$ROVALT_BENCH_KIT_DIR" --emptyOutDir >/dev/null)
cd "$ROOT/web" && node "$ROOT/bench/scv_forms.mjs"
