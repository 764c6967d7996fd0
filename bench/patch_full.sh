#!/usr/bin/env bash
# Schema patch benchmark: the full patch run twice (first run and repeat) on a freshly generated
# demo bank as it ships, with its pauses between statements, alternated for three rounds with the
# same run without the pauses (the statements' own cost and the bank's load, the reference). The
# pauses keep the core database usable while a patch runs; their target is at most a third more
# than the run without them (ratio <= 1.33x), with met/missed. Needs a built tree
# (build/tests/maintenance/test_maintenance, or ROVALT_BENCH_BIN) and the private MariaDB of the
# test command (ROVALT_TEST_DB_*).
set -euo pipefail
ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
# shellcheck source=bench/bench_lib.sh
source "$ROOT/bench/bench_lib.sh"
BIN="${ROVALT_BENCH_BIN:-$ROOT/build/tests/maintenance/test_maintenance}"
bench_need "$BIN"
bench_need_db
export ROVALT_TEST_DB_HOST ROVALT_TEST_DB_PORT ROVALT_TEST_DB_USER ROVALT_TEST_DB_PASSWORD

# The case loads its own demo bank and runs the patch twice (first run and repeat run).
CASE="PatchServiceTest.DemoBankRunsCleanTwiceAndKeepsUserEdits"
shipped() { ROVALT_PATCH_PAUSES=1 "$BIN" --gtest_filter="$CASE" >/dev/null 2>&1; }
unpaused() { "$BIN" --gtest_filter="$CASE" >/dev/null 2>&1; }
bench_alternate 3 shipped unpaused
bench_verdict "two patch runs with their pauses / without (demo bank load included on both)" 1.33
