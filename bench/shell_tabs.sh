#!/usr/bin/env bash
# Workspace tab benchmark: the built rovalt (headless) on a small generated demo bank, Debian's
# chromium through playwright-core, ADMIN with seven tabs open. Prints the median and p95 of a
# tab switch (click to the second frame, 100 switches) next to a fresh mount of the same screen
# until its rows show, DOM mutations in the hidden tabs and long tasks during 10 s of idling,
# and the JS heap at one and at seven tabs. Needs a built tree (build/src/rovalt, or ROVALT_BIN)
# and the private MariaDB of the test command (ROVALT_TEST_DB_*).
set -euo pipefail
ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
export ROVALT_BIN="${ROVALT_BIN:-$ROOT/build/src/rovalt}"
GEN="${ROVALT_DEMO_BANK_BIN:-$(dirname "$(dirname "$ROVALT_BIN")")/tools/demo-bank/demo-bank}"
[ -x "$ROVALT_BIN" ] && [ -x "$GEN" ] || { echo "build first: $ROVALT_BIN or $GEN missing" >&2; exit 1; }
[ -x /usr/bin/chromium ] || { echo "Debian's chromium is not installed" >&2; exit 1; }
: "${ROVALT_TEST_DB_HOST:?set ROVALT_TEST_DB_HOST/_PORT/_USER/_PASSWORD as scripts/test.sh does}"
: "${ROVALT_TEST_DB_PORT:?}" "${ROVALT_TEST_DB_USER:?}" "${ROVALT_TEST_DB_PASSWORD:?}"
export ROVALT_TEST_DB_HOST ROVALT_TEST_DB_PORT ROVALT_TEST_DB_USER ROVALT_TEST_DB_PASSWORD

SUFFIX="$$_$(date +%s)"
export ROVALT_BENCH_MAIN_DB="rovalt_bt_main_$SUFFIX" ROVALT_BENCH_SYS_DB="rovalt_bt_sys_$SUFFIX"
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
(cd "$WORK" && "$GEN" --scale small --main-db "$ROVALT_BENCH_MAIN_DB" --sys-db "$ROVALT_BENCH_SYS_DB" \
  --host "$ROVALT_TEST_DB_HOST" --port "$ROVALT_TEST_DB_PORT" --user "$ROVALT_TEST_DB_USER" \
  --password "$ROVALT_TEST_DB_PASSWORD" >/dev/null)
export ROVALT_BENCH_PASSWORD_FILE="$WORK/.data/demo-bank-passwords.txt"
cd "$ROOT/web" && node "$ROOT/bench/shell_tabs.mjs"
