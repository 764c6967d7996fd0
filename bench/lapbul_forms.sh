#!/usr/bin/env bash
# LAPBUL form routes benchmark on a generated demo bank (made once into rovalt_bench_lapbul unless
# it exists; --scale large by default, ROVALT_BENCH_SCALE to change): the Form 11 listing with
# customer names, unpaged and with limit=5000 (wall time, peak memory), next to the same rows with
# the same name lookup streamed from the server and dropped; then raw-bulk-insert of 100,000 rows
# (one transaction, batches of 500 with a per-row fallback) next to the same rows as multi-row
# INSERTs of 500 in one transaction. Each side in turn for three rounds inside the driver, on
# connections it opened before the first round: no client start is timed on either side.
# Targets: listing within 2x its reference, memory growth under 256 MiB; bulk insert at most
# twice its reference's time; each printed met or missed.
# Needs a built tree (build/, or ROVALT_BUILD) and the private MariaDB of the test command.
set -euo pipefail
ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
BUILD="${ROVALT_BUILD:-$ROOT/build}"
BIN="$BUILD/bench/bench_lapbul_forms"
GEN="$BUILD/tools/demo-bank/demo-bank"
[ -x "$BIN" ] && [ -x "$GEN" ] || { echo "build first: $BIN or $GEN missing" >&2; exit 1; }
: "${ROVALT_TEST_DB_HOST:?set ROVALT_TEST_DB_HOST/_PORT/_USER/_PASSWORD as scripts/test.sh does}"
: "${ROVALT_TEST_DB_PORT:?}" "${ROVALT_TEST_DB_USER:?}" "${ROVALT_TEST_DB_PASSWORD:?}"
export ROVALT_TEST_DB_HOST ROVALT_TEST_DB_PORT ROVALT_TEST_DB_USER ROVALT_TEST_DB_PASSWORD
DB="${ROVALT_BENCH_DB:-rovalt_bench_lapbul}"
export ROVALT_BENCH_DB="$DB"
# shellcheck source=bench/bench_lib.sh
source "$ROOT/bench/bench_lib.sh"
MYSQL=(mysql -h "$ROVALT_TEST_DB_HOST" -P "$ROVALT_TEST_DB_PORT" -u "$ROVALT_TEST_DB_USER"
       "-p$ROVALT_TEST_DB_PASSWORD")

WORK="$(mktemp -d)"
trap 'rm -rf "$WORK"' EXIT
if ! "${MYSQL[@]}" -e "USE \`$DB\`" 2>/dev/null; then
  (cd "$WORK" && "$GEN" --scale "${ROVALT_BENCH_SCALE:-large}" --host "$ROVALT_TEST_DB_HOST" \
    --port "$ROVALT_TEST_DB_PORT" --user "$ROVALT_TEST_DB_USER" \
    --password "$ROVALT_TEST_DB_PASSWORD" --main-db "$DB" --sys-db "${DB}_sys" | tail -1)
fi
"$BIN" setup

status=0
"$BIN" list || status=1
"$BIN" list 5000 || status=1
"$BIN" bulk || status=1
exit "$status"
