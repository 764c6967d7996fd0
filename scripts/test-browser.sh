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
# The checks that fill a report themselves run the same generator.
export ROVALT_DEMO_BANK_BIN="${ROVALT_DEMO_BANK_BIN:-$(dirname "$(dirname "$ROVALT_BIN")")/tools/demo-bank/demo-bank}"
DEMO_BANK="$ROVALT_DEMO_BANK_BIN"
# The data kit's checks run the test-only fixture server built with the tests.
export ROVALT_KIT_FIXTURE_BIN="${ROVALT_KIT_FIXTURE_BIN:-$(dirname "$(dirname "$ROVALT_BIN")")/tests/datakit_fixture/datakit_fixture_server}"

fail() { echo "$1" >&2; echo "0 passed, 1 failed"; exit 1; }
for v in ROVALT_TEST_DB_HOST ROVALT_TEST_DB_PORT ROVALT_TEST_DB_USER ROVALT_TEST_DB_PASSWORD; do
  [ -n "${!v:-}" ] || fail "$v is not set"
done
[ -x "$ROVALT_BIN" ] || fail "no executable at $ROVALT_BIN"
[ -x /usr/bin/chromium ] || fail "Debian's chromium is not installed"
[ -x "$DEMO_BANK" ] || fail "no demo bank generator at $DEMO_BANK"
[ -x "$ROVALT_KIT_FIXTURE_BIN" ] || fail "no data-kit fixture server at $ROVALT_KIT_FIXTURE_BIN"

# Two throwaway databases holding the demo bank: the settings dialog's connection test reaches
# real schemas, and the administration check signs in as the bank's users. The server's
# start-up patch adds the reporting database and the snapshot beside them.
SUFFIX="$$_$(date +%s)"
export ROVALT_BROWSER_MAIN_DB="rovalt_br_main_$SUFFIX" ROVALT_BROWSER_SYS_DB="rovalt_br_sys_$SUFFIX"
sql() {
  MYSQL_PWD="$ROVALT_TEST_DB_PASSWORD" mariadb --protocol=tcp -h "$ROVALT_TEST_DB_HOST" -P "$ROVALT_TEST_DB_PORT" \
    -u "$ROVALT_TEST_DB_USER" -e "$1"
}
DEMO_DIR="$(mktemp -d)"
cleanup() {
  sql "DROP DATABASE IF EXISTS \`$ROVALT_BROWSER_MAIN_DB\`; DROP DATABASE IF EXISTS \`$ROVALT_BROWSER_SYS_DB\`;
       DROP DATABASE IF EXISTS \`${ROVALT_BROWSER_MAIN_DB}_pelaporan\`; DROP DATABASE IF EXISTS \`${ROVALT_BROWSER_MAIN_DB}_re\`;" >/dev/null 2>&1
  rm -rf "$DEMO_DIR"
}
trap cleanup EXIT
sql "CREATE DATABASE \`$ROVALT_BROWSER_MAIN_DB\`; CREATE DATABASE \`$ROVALT_BROWSER_SYS_DB\`;" || fail "cannot create the test databases"
# The generator writes the sign-in passwords into .data of the folder it runs in.
(cd "$DEMO_DIR" && "$DEMO_BANK" --main-db "$ROVALT_BROWSER_MAIN_DB" --sys-db "$ROVALT_BROWSER_SYS_DB" \
  --host "$ROVALT_TEST_DB_HOST" --port "$ROVALT_TEST_DB_PORT" --user "$ROVALT_TEST_DB_USER" \
  --password "$ROVALT_TEST_DB_PASSWORD" >/dev/null) || fail "loading the demo bank failed"
export ROVALT_BROWSER_PASSWORD_FILE="$DEMO_DIR/.data/demo-bank-passwords.txt"

# Pages for the tests only (tests/browser/harness) are built beside the screenshots, never into
# web/dist: the executable embeds web/dist, and the product gets no test page.
export ROVALT_BROWSER_HARNESS_DIR="$ROVALT_TEST_OUTPUT/harness-page"
(cd "$ROOT/web" && npx vite build --config tests/browser/harness/vite.config.ts \
  --outDir "$ROVALT_BROWSER_HARNESS_DIR" --emptyOutDir) || fail "building the test pages failed"
# The data kit's test page, which the fixture server serves itself.
export ROVALT_BROWSER_KIT_DIR="$ROVALT_TEST_OUTPUT/kit-page"
(cd "$ROOT/web" && npx vite build --config tests/browser/kit/vite.config.ts \
  --outDir "$ROVALT_BROWSER_KIT_DIR" --emptyOutDir) || fail "building the data-kit test page failed"

cd "$ROOT/web" && node tests/browser/run.mjs
