#!/usr/bin/env bash
# Shared report services benchmark on a large generated demo bank (generation 2, made once into
# rovalt_bench_common unless it exists; ROVALT_BENCH_SCALE picks another size): PreloadSaldo of
# 2025-12-31 from acc_history and from the journal, each in turn with its grouped SELECT streamed
# bare into a map for three rounds (entries, time, peak memory); two dates loading at once
# against the slower alone (target <= 1.2x); GetSaldo and GetVal hits from 8 threads against a
# bare std::unordered_map under a shared lock (at least 0.5x and 0.8x its rate); LogBatch of
# 50,000 entries against a bare chunked multi-row INSERT (at least 0.9x its rate; and one INSERT
# per entry). Each comparison alternates for three rounds and prints met or missed. Needs a built tree (build/, or
# ROVALT_BUILD) and the private MariaDB of the test command (ROVALT_TEST_DB_*).
set -euo pipefail
ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
BUILD="${ROVALT_BUILD:-$ROOT/build}"
BIN="$BUILD/bench/bench_common_services"
GEN="$BUILD/tools/demo-bank/demo-bank"
[ -x "$BIN" ] && [ -x "$GEN" ] || { echo "build first: $BIN or $GEN missing" >&2; exit 1; }
: "${ROVALT_TEST_DB_HOST:?set ROVALT_TEST_DB_HOST/_PORT/_USER/_PASSWORD as scripts/test.sh does}"
: "${ROVALT_TEST_DB_PORT:?}" "${ROVALT_TEST_DB_USER:?}" "${ROVALT_TEST_DB_PASSWORD:?}"
export ROVALT_TEST_DB_HOST ROVALT_TEST_DB_PORT ROVALT_TEST_DB_USER ROVALT_TEST_DB_PASSWORD
DB="${ROVALT_BENCH_DB:-rovalt_bench_common}"
export ROVALT_BENCH_DB="$DB"

# The generator keeps its users' passwords in its working folder: a throw-away one.
WORK="$(mktemp -d)"
trap 'rm -rf "$WORK"' EXIT
(cd "$WORK" && "$GEN" --scale "${ROVALT_BENCH_SCALE:-large}" --host "$ROVALT_TEST_DB_HOST" --port "$ROVALT_TEST_DB_PORT" \
  --user "$ROVALT_TEST_DB_USER" --password "$ROVALT_TEST_DB_PASSWORD" --main-db "$DB" \
  --sys-db "${DB}_sys" | tail -1)

for source in history journal; do
  for _ in 1 2 3; do
    "$BIN" preload "$source"
    "$BIN" bare "$source"
  done
done
"$BIN" two
"$BIN" lookups
"$BIN" audit
