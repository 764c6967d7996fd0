#!/usr/bin/env bash
# The page in a real browser against the real server: starts the built rovalt headless from an
# empty folder (the page must come from inside the executable), drives Debian's chromium with
# playwright-core and writes screenshots under build/test-output/browser. Needs the test
# database account in ROVALT_TEST_DB_*; ROVALT_BIN names the executable. Prints
# "<N> passed, <M> failed" last and exits non-zero on failure.
set -uo pipefail
ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
export ROVALT_BIN="${ROVALT_BIN:-$ROOT/build/src/rovalt}"
export ROVALT_TEST_OUTPUT="${ROVALT_TEST_OUTPUT:-$ROOT/build/test-output/browser}"

fail() { echo "$1" >&2; echo "0 passed, 1 failed"; exit 1; }
for v in ROVALT_TEST_DB_HOST ROVALT_TEST_DB_PORT ROVALT_TEST_DB_USER ROVALT_TEST_DB_PASSWORD; do
  [ -n "${!v:-}" ] || fail "$v is not set"
done
[ -x "$ROVALT_BIN" ] || fail "no executable at $ROVALT_BIN"
[ -x /usr/bin/chromium ] || fail "Debian's chromium is not installed"

# Two throwaway databases, so the settings dialog's connection test has real schemas to reach.
SUFFIX="$$_$(date +%s)"
export ROVALT_BROWSER_MAIN_DB="rovalt_br_main_$SUFFIX" ROVALT_BROWSER_SYS_DB="rovalt_br_sys_$SUFFIX"
sql() {
  MYSQL_PWD="$ROVALT_TEST_DB_PASSWORD" mariadb --protocol=tcp -h "$ROVALT_TEST_DB_HOST" -P "$ROVALT_TEST_DB_PORT" \
    -u "$ROVALT_TEST_DB_USER" -e "$1"
}
cleanup() {
  sql "DROP DATABASE IF EXISTS \`$ROVALT_BROWSER_MAIN_DB\`; DROP DATABASE IF EXISTS \`$ROVALT_BROWSER_SYS_DB\`;" >/dev/null 2>&1
}
trap cleanup EXIT
sql "CREATE DATABASE \`$ROVALT_BROWSER_MAIN_DB\`; CREATE DATABASE \`$ROVALT_BROWSER_SYS_DB\`;" || fail "cannot create the test databases"

cd "$ROOT/web" && node tests/browser/run.mjs
