#!/usr/bin/env bash
# Data table benchmark: the test-only data-kit fixture server (tests/datakit_fixture) over a large
# generated demo bank, Debian's chromium through playwright-core at 1366×868 on the kit's test
# page. Two LBI savings tables of 100,000 accounts (month ends of November and December 2025):
# client-mode DataTable over every row beside a bare TanStack Virtual list of the same cells (the
# ceiling) — first paint, scripted-scroll frame times (p50, p95, dropped), long tasks, heap, DOM
# nodes at 10,000 and 100,000 rows —, keystroke and sort to paint, a 500-row server page beside
# the same GET from Node, and compareTables of the two months. Prints each figure beside its
# target. Not part of the test command. Needs a built tree with the tests (ROVALT_BIN names
# build/src/rovalt) and the private MariaDB of the test command (ROVALT_TEST_DB_*);
# ROVALT_BENCH_SCALE (default large) picks the demo bank's size, small for a quick try of the script.
set -euo pipefail
ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
export ROVALT_BIN="${ROVALT_BIN:-$ROOT/build/src/rovalt}"
BUILD="$(dirname "$(dirname "$ROVALT_BIN")")"
GEN="${ROVALT_DEMO_BANK_BIN:-$BUILD/tools/demo-bank/demo-bank}"
export ROVALT_KIT_FIXTURE_BIN="${ROVALT_KIT_FIXTURE_BIN:-$BUILD/tests/datakit_fixture/datakit_fixture_server}"
[ -x "$ROVALT_KIT_FIXTURE_BIN" ] && [ -x "$GEN" ] || { echo "build first: $ROVALT_KIT_FIXTURE_BIN or $GEN missing" >&2; exit 1; }
[ -x /usr/bin/chromium ] || { echo "Debian's chromium is not installed" >&2; exit 1; }
: "${ROVALT_TEST_DB_HOST:?set ROVALT_TEST_DB_HOST/_PORT/_USER/_PASSWORD as scripts/test.sh does}"
: "${ROVALT_TEST_DB_PORT:?}" "${ROVALT_TEST_DB_USER:?}" "${ROVALT_TEST_DB_PASSWORD:?}"
export ROVALT_TEST_DB_HOST ROVALT_TEST_DB_PORT ROVALT_TEST_DB_USER ROVALT_TEST_DB_PASSWORD

SUFFIX="$$_$(date +%s)"
export ROVALT_BENCH_MAIN_DB="rovalt_bk_main_$SUFFIX" ROVALT_BENCH_SYS_DB="rovalt_bk_sys_$SUFFIX"
sql() {
  MYSQL_PWD="$ROVALT_TEST_DB_PASSWORD" mariadb --protocol=tcp -h "$ROVALT_TEST_DB_HOST" -P "$ROVALT_TEST_DB_PORT" \
    -u "$ROVALT_TEST_DB_USER" -e "$1"
}
WORK="$(mktemp -d)"
cleanup() {
  sql "DROP DATABASE IF EXISTS \`$ROVALT_BENCH_MAIN_DB\`; DROP DATABASE IF EXISTS \`$ROVALT_BENCH_SYS_DB\`;
       DROP DATABASE IF EXISTS \`${ROVALT_BENCH_MAIN_DB}_pelaporan\`; DROP DATABASE IF EXISTS \`${ROVALT_BENCH_MAIN_DB}_re\`;" >/dev/null 2>&1
  rm -rf "$WORK"
}
trap cleanup EXIT
sql "CREATE DATABASE \`$ROVALT_BENCH_MAIN_DB\`; CREATE DATABASE \`$ROVALT_BENCH_SYS_DB\`;"
# The generator keeps its users' passwords in its working folder.
(cd "$WORK" && "$GEN" --scale "${ROVALT_BENCH_SCALE:-large}" --main-db "$ROVALT_BENCH_MAIN_DB" --sys-db "$ROVALT_BENCH_SYS_DB" \
  --host "$ROVALT_TEST_DB_HOST" --port "$ROVALT_TEST_DB_PORT" --user "$ROVALT_TEST_DB_USER" \
  --password "$ROVALT_TEST_DB_PASSWORD" >/dev/null)
export ROVALT_BENCH_PASSWORD_FILE="$WORK/.data/demo-bank-passwords.txt"
# The kit's test page, built beside the run (never into web/dist).
export ROVALT_BENCH_KIT_DIR="$WORK/kit-page"
(cd "$ROOT/web" && npx vite build --config tests/browser/kit/vite.config.ts --outDir "$ROVALT_BENCH_KIT_DIR" --emptyOutDir >/dev/null)
cd "$ROOT/web" && node "$ROOT/bench/datakit_table.mjs"
