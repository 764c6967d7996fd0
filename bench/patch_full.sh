#!/usr/bin/env bash
# Schema patch benchmark: two full patch runs on a freshly generated demo bank, once without the
# pauses between statements (the statements' own cost) and once with them (the run as it ships),
# so the difference is the time spent pausing. Needs a built tree (build/tests/maintenance/test_maintenance,
# or ROVALT_BENCH_BIN) and the private MariaDB of the test command (ROVALT_TEST_DB_*).
set -euo pipefail
ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
BIN="${ROVALT_BENCH_BIN:-$ROOT/build/tests/maintenance/test_maintenance}"
[ -x "$BIN" ] || { echo "build first: $BIN missing" >&2; exit 1; }
: "${ROVALT_TEST_DB_HOST:=127.0.0.1}" "${ROVALT_TEST_DB_PORT:=44306}"
: "${ROVALT_TEST_DB_USER:?set ROVALT_TEST_DB_* as scripts/test.sh does}" "${ROVALT_TEST_DB_PASSWORD:?}"
export ROVALT_TEST_DB_HOST ROVALT_TEST_DB_PORT ROVALT_TEST_DB_USER ROVALT_TEST_DB_PASSWORD

# The case loads its own demo bank and runs the patch twice (first run and repeat run).
CASE="PatchServiceTest.DemoBankRunsCleanTwiceAndKeepsUserEdits"
run() {
  local start end
  start=$(date +%s.%N)
  "$BIN" --gtest_filter="$CASE" >/dev/null 2>&1
  end=$(date +%s.%N)
  echo "$end - $start" | bc
}
bare=$(run)
paused=$(ROVALT_PATCH_PAUSES=1 run)
printf 'two runs without pauses: %6.1f s (demo bank load and statements)\n' "$bare"
printf 'two runs with pauses:    %6.1f s\n' "$paused"
printf 'spent pausing:           %6.1f s (%.0f%% of the shipped run)\n' \
  "$(echo "$paused - $bare" | bc)" "$(echo "($paused - $bare) * 100 / $paused" | bc -l)"
