#!/usr/bin/env bash
# The test command: the same set-up as the run command, then every test against the real
# MariaDB. Ends with a summary line "N passed, N failed"; exits non-zero on any failure.
set -uo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/lib.sh"
source "$ROOT/scripts/db.sh"
set -e
check_tools
install_packages test
build all
db_start
cleanup() { [ "$DB_STARTED_HERE" = 1 ] && db_stop; return 0; }
trap cleanup EXIT

# A test account with a password made for this run only; it is never written to a file.
TEST_PW="$(random_secret)"
db_ensure_user rovalt_test "$TEST_PW"
export ROVALT_TEST_DB_HOST=127.0.0.1 ROVALT_TEST_DB_PORT="$(db_port)" \
       ROVALT_TEST_DB_USER=rovalt_test ROVALT_TEST_DB_PASSWORD="$TEST_PW" \
       ROVALT_BIN="$BUILD_DIR/src/rovalt"
set +e

LOG="$BUILD_DIR/ctest.log"
say "Running the server tests (ctest)"
ctest --test-dir "$BUILD_DIR" --output-on-failure -j "$(nproc)" --timeout 300 2>&1 | tee "$LOG"
rc=${PIPESTATUS[0]}

total=$(sed -n 's/.*tests passed, \([0-9]*\) tests\{0,1\} failed out of \([0-9]*\).*/\2/p' "$LOG" | tail -n1)
failed=$(sed -n 's/.*tests passed, \([0-9]*\) tests\{0,1\} failed out of \([0-9]*\).*/\1/p' "$LOG" | tail -n1)
total=${total:-0}; failed=${failed:-0}
[ "$rc" -ne 0 ] && [ "$failed" -eq 0 ] && failed=1
passed=$((total - failed))

# The page's suites: each script prints "<N> passed, <M> failed" as its last line.
for suite in "$ROOT"/scripts/test-*.sh; do
  [ -f "$suite" ] || continue
  say "Running $(basename "$suite")"
  out="$BUILD_DIR/$(basename "$suite" .sh).log"
  bash "$suite" 2>&1 | tee "$out"
  src=${PIPESTATUS[0]}
  line=$(grep -E '^[0-9]+ passed, [0-9]+ failed' "$out" | tail -n1)
  p=$(echo "$line" | sed -n 's/^\([0-9]*\) passed.*/\1/p'); f=$(echo "$line" | sed -n 's/.* \([0-9]*\) failed.*/\1/p')
  p=${p:-0}; f=${f:-0}
  [ "$src" -ne 0 ] && [ "$f" -eq 0 ] && f=1
  passed=$((passed + p)); failed=$((failed + f))
  [ "$src" -eq 0 ] || rc=1
done

# What failed, named again beside the summary: a long run's tail is often all that is kept.
if [ "$failed" -ne 0 ]; then
  echo
  echo "Failed:"
  sed -n '/The following tests FAILED:/,/^$/p' "$LOG" | sed '1d;/^$/d'
  grep -h -E '^(✗ |FAIL )' "$BUILD_DIR"/test-*.log 2>/dev/null | cut -c1-300
fi
echo
echo "$passed passed, $failed failed"
[ "$rc" -eq 0 ] && [ "$failed" -eq 0 ] && [ "$passed" -gt 0 ]
