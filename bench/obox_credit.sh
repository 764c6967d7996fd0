#!/usr/bin/env bash
# OBOX credit benchmark: form CR006 of report 20251231_0 on a generated demo bank (generation 2,
# made once into rovalt_bench_obox_<scale> unless it exists; ROVALT_BENCH_FRESH=1 to make it
# anew), median of three runs, beside the bench's own candidate query and one collateral query
# per candidate (300) on one connection. Target: the form at most 1.5 times the reference.
# Usage: bench/obox_credit.sh [--scale small|medium|large] (large by default).
# Needs a built tree (build/, or ROVALT_BUILD) and the private MariaDB of the test command.
set -euo pipefail
ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
BUILD="${ROVALT_BUILD:-$ROOT/build}"
BIN="$BUILD/bench/bench_obox_credit"
GEN="$BUILD/tools/demo-bank/demo-bank"
[ -x "$BIN" ] && [ -x "$GEN" ] || { echo "build first: $BIN or $GEN missing" >&2; exit 1; }
: "${ROVALT_TEST_DB_HOST:?set ROVALT_TEST_DB_HOST/_PORT/_USER/_PASSWORD as scripts/test.sh does}"
: "${ROVALT_TEST_DB_PORT:?}" "${ROVALT_TEST_DB_USER:?}" "${ROVALT_TEST_DB_PASSWORD:?}"
export ROVALT_TEST_DB_HOST ROVALT_TEST_DB_PORT ROVALT_TEST_DB_USER ROVALT_TEST_DB_PASSWORD
SCALE=large
while [ $# -gt 0 ]; do
  case "$1" in
    --scale) SCALE="$2"; shift 2 ;;
    *) echo "opsi tidak dikenal: $1" >&2; exit 2 ;;
  esac
done
MYSQL=(mariadb --protocol=tcp -h "$ROVALT_TEST_DB_HOST" -P "$ROVALT_TEST_DB_PORT" -u "$ROVALT_TEST_DB_USER"
       "-p$ROVALT_TEST_DB_PASSWORD")
WORK="$(mktemp -d)"
trap 'rm -rf "$WORK"' EXIT
DB="${ROVALT_BENCH_DB:-rovalt_bench_obox}_$SCALE"
if [ "${ROVALT_BENCH_FRESH:-0}" = 1 ] || ! "${MYSQL[@]}" -e "USE \`$DB\`" 2>/dev/null; then
  (cd "$WORK" && "$GEN" --scale "$SCALE" --generation 2 --rebuild \
    --host "$ROVALT_TEST_DB_HOST" --port "$ROVALT_TEST_DB_PORT" --user "$ROVALT_TEST_DB_USER" \
    --password "$ROVALT_TEST_DB_PASSWORD" --main-db "$DB" --sys-db "${DB}_sys" | tail -1)
fi
echo "== $SCALE, generation 2 ($DB)"
"$BIN" "$DB"
