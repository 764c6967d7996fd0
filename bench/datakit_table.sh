#!/usr/bin/env bash
# Data table benchmark: the test-only data-kit fixture server (tests/datakit_fixture) over a large
# generated demo bank, Debian's chromium through playwright-core at 1366×868 on the kit's test
# page. Two LBI savings tables of 100,000 accounts (month ends of November and December 2025):
# client-mode DataTable over every row beside a bare TanStack Virtual list of the same cells (the
# ceiling) — first paint (the two in turn for three rounds), scripted-scroll frame times (p50,
# p95, dropped), long tasks, heap, DOM
# nodes at 10,000 and 100,000 rows —, the same two side by side on F01's 51 columns over 40,000
# rows (first paint in turn for three rounds, scroll frames), keystroke and sort to paint, a
# 500-row server page beside the same GET from Node, and compareTables of the two months. Prints
# each figure beside its target, met or missed, and the verdict line. Not part of the test command. Needs a built tree with the tests (ROVALT_BIN names
# build/src/rovalt) and the private MariaDB of the test command (ROVALT_TEST_DB_*);
# ROVALT_BENCH_SCALE (default large) picks the demo bank's size, small for a quick try of the script.
set -euo pipefail
ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
export ROVALT_BIN="${ROVALT_BIN:-$ROOT/build/src/rovalt}"
BUILD="$(dirname "$(dirname "$ROVALT_BIN")")"
GEN="${ROVALT_DEMO_BANK_BIN:-$BUILD/tools/demo-bank/demo-bank}"
export ROVALT_KIT_FIXTURE_BIN="${ROVALT_KIT_FIXTURE_BIN:-$BUILD/tests/datakit_fixture/datakit_fixture_server}"
[ -x "$ROVALT_KIT_FIXTURE_BIN" ] && [ -x "$GEN" ] || { echo "build first: $ROVALT_KIT_FIXTURE_BIN or $GEN missing" >&2; exit 1; }
source "$ROOT/bench/demo_bank_env.sh"
demo_bank_env bk "${ROVALT_BENCH_SCALE:-large}"
# The kit's test page, built beside the run (never into web/dist).
export ROVALT_BENCH_KIT_DIR="$WORK/kit-page"
(cd "$ROOT/web" && npx vite build --config tests/browser/kit/vite.config.ts --outDir "$ROVALT_BENCH_KIT_DIR" --emptyOutDir >/dev/null)
cd "$ROOT/web" && node "$ROOT/bench/datakit_table.mjs"
