#!/usr/bin/env bash
# Full backup and restore benchmark: a `--scale large` demo bank, copies of its largest tables
# (about 10 million rows) in the reporting database, then BackupFullPelaporan and
# RestoreFullPelaporan beside `mariadb-dump --single-transaction --quick` and a `mariadb` load of
# that dump, in the same run. Prints rows/s and peak memory of each (targets: at least half the
# dump's and the load's rate, peak memory under 200 MiB).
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

"$BIN" backup "$MAIN" "$WORK/full.zo4vezeve"
"$BIN" restore "$MAIN" "$WORK/full.zo4vezeve"

# The same database through the server's own tools; rates over the (estimated) row count.
timed() {  # label, then the command; prints seconds and peak RSS of the command
  local label=$1
  shift
  local start end
  start=$(date +%s.%N)
  /usr/bin/time -f "%M" -o "$WORK/rss" "$@"
  end=$(date +%s.%N)
  printf '%-14s ~%s rows in %.2f s = %.0f rows/s, peak RSS %d MiB\n' "$label" "$ROWS" \
    "$(echo "$end - $start" | bc)" "$(echo "$ROWS / ($end - $start)" | bc -l)" "$(($(cat "$WORK/rss") / 1024))"
}
timed mariadb-dump sh -c "mariadb-dump ${DB[*]} --single-transaction --quick $REP > '$WORK/dump.sql'"
mariadb "${DB[@]}" -e "CREATE DATABASE ${REP}_load"
timed "mariadb load" sh -c "mariadb ${DB[*]} ${REP}_load < '$WORK/dump.sql'"
