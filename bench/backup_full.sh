#!/usr/bin/env bash
# Full backup and restore benchmark: a `--scale large` demo bank, copies of its largest tables
# (about 10 million rows) in the reporting database, then BackupFullPelaporan and
# RestoreFullPelaporan, each in turn for three rounds with `mariadb-dump --single-transaction
# --quick` and a `mariadb` load of that dump. Prints rows/s and peak memory of each and the
# verdicts (targets: at least half the dump's and the load's rate, i.e. at most twice their time;
# peak memory under 200 MiB).
# Needs a built tree (build/bench/bench_backup_full and build/tools/demo-bank/demo-bank, or
# ROVALT_BENCH_BIN and ROVALT_DEMO_BANK) and the private MariaDB of the test command
# (ROVALT_TEST_DB_*). ROVALT_BENCH_ROWS changes the row count, ROVALT_BENCH_SCALE the bank.
set -euo pipefail
ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
BIN="${ROVALT_BENCH_BIN:-$ROOT/build/bench/bench_backup_full}"
BANK="${ROVALT_DEMO_BANK:-$ROOT/build/tools/demo-bank/demo-bank}"
[ -x "$BIN" ] || { echo "build first: $BIN missing" >&2; exit 1; }
[ -x "$BANK" ] || { echo "build first: $BANK missing" >&2; exit 1; }
: "${ROVALT_TEST_DB_HOST:?set ROVALT_TEST_DB_HOST/_PORT/_USER/_PASSWORD as scripts/test.sh does}"
: "${ROVALT_TEST_DB_PORT:?}" "${ROVALT_TEST_DB_USER:?}" "${ROVALT_TEST_DB_PASSWORD:?}"
export ROVALT_TEST_DB_HOST ROVALT_TEST_DB_PORT ROVALT_TEST_DB_USER ROVALT_TEST_DB_PASSWORD

MAIN=rovalt_bench_bk
REP=${MAIN}_pelaporan
WORK="$(mktemp -d)"
export TMPDIR="$WORK"
DB=(--host="$ROVALT_TEST_DB_HOST" --port="$ROVALT_TEST_DB_PORT" --user="$ROVALT_TEST_DB_USER"
    --password="$ROVALT_TEST_DB_PASSWORD" --protocol=TCP)
cleanup() {
  mariadb "${DB[@]}" -e "DROP DATABASE IF EXISTS $MAIN; DROP DATABASE IF EXISTS ${MAIN}_s; \
    DROP DATABASE IF EXISTS $REP; DROP DATABASE IF EXISTS ${REP}_load" || true
  rm -rf "$WORK"
}
trap cleanup EXIT

"$BANK" --scale "${ROVALT_BENCH_SCALE:-large}" --host "$ROVALT_TEST_DB_HOST" --port "$ROVALT_TEST_DB_PORT" \
  --user "$ROVALT_TEST_DB_USER" --password "$ROVALT_TEST_DB_PASSWORD" \
  --main-db "$MAIN" --sys-db "${MAIN}_s" >/dev/null
"$BIN" setup "$MAIN" "${ROVALT_BENCH_ROWS:-10000000}" | tail -1
ROWS=$(mariadb "${DB[@]}" -N -e "SELECT SUM(TABLE_ROWS) FROM information_schema.TABLES WHERE TABLE_SCHEMA='$REP'")

# shellcheck source=bench/bench_lib.sh
source "$ROOT/bench/bench_lib.sh"
# The program's runs on their own clocks (the row count before each is not theirs), the tools'
# from their start; every run's line is kept for its peak memory.
ours() {  # backup|restore
  "$BIN" "$1" "$MAIN" "$WORK/full.zo4vezeve" | tee -a "$WORK/ours.txt" | tee "$WORK/last.txt"
  OURS_S+=("$(sed -n 's/.* rows in \([0-9.]*\) s = .*/\1/p' "$WORK/last.txt")")
}
tool() {  # label, then the command
  local label=$1
  shift
  bench_time /usr/bin/time -f "%M" -o "$WORK/rss" "$@"
  TOOL_S+=("$BENCH_S")
  printf '%-14s ~%s rows in %.2f s = %.0f rows/s, peak RSS %d MiB\n' "$label" "$ROWS" "$BENCH_S" \
    "$(echo "$ROWS / $BENCH_S" | bc -l)" "$(($(cat "$WORK/rss") / 1024))"
}
OURS_S=() TOOL_S=()
for _ in 1 2 3; do
  ours backup
  tool mariadb-dump sh -c "mariadb-dump ${DB[*]} --single-transaction --quick $REP > '$WORK/dump.sql'"
done
bench_verdict "BackupFullPelaporan / mariadb-dump" 2 "${OURS_S[@]}" -- "${TOOL_S[@]}"
OURS_S=() TOOL_S=()
for _ in 1 2 3; do
  ours restore
  mariadb "${DB[@]}" -e "DROP DATABASE IF EXISTS ${REP}_load; CREATE DATABASE ${REP}_load"
  tool "mariadb load" sh -c "mariadb ${DB[*]} ${REP}_load < '$WORK/dump.sql'"
done
bench_verdict "RestoreFullPelaporan / mariadb load of the dump" 2 "${OURS_S[@]}" -- "${TOOL_S[@]}"
bench_bound "the program's largest peak memory" \
  "$(sed -n 's/.*peak RSS \([0-9]*\) MiB.*/\1/p' "$WORK/ours.txt" | sort -n | tail -1)" MiB "<=" 200
