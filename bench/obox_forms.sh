#!/usr/bin/env bash
# OBOX forms benchmark: forms CR007, CR008, CR009, LQ003 and LQ006 of report 20251231_0 through
# the real server on a generated demo bank (bench/obox_server.sh: generation 2, kept between
# runs), each started and followed through its progress route, in turn with the bench's own
# set-based statement giving the same per-account sums for the same candidates, three rounds.
# Target: each form at most 3 times its reference. Prints each verdict, never fails on one.
# Usage: bench/obox_forms.sh [--scale small|medium|large] (large by default).
# Needs a built tree (build/, or ROVALT_BUILD) and the private MariaDB of the test command.
set -euo pipefail
ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
BUILD="${ROVALT_BUILD:-$ROOT/build}"
BIN="$BUILD/bench/bench_obox_forms"
# shellcheck source=bench/obox_server.sh
source "$ROOT/bench/obox_server.sh"
bench_scale "$@"
obox_bench_server "$SCALE"
# The generator's interbank journal has no current-account amount and no transaction code, both
# of which the interbank step of LQ003 reads: they are added (empty) to the bench bank only.
MYSQL_PWD="$ROVALT_TEST_DB_PASSWORD" mariadb --protocol=tcp -h "$ROVALT_TEST_DB_HOST" \
  -P "$ROVALT_TEST_DB_PORT" -u "$ROVALT_TEST_DB_USER" -e "ALTER TABLE \`$DB\`.abptrans ADD COLUMN IF NOT EXISTS giro_pokok DECIMAL(18,2) NOT NULL DEFAULT 0, ADD COLUMN IF NOT EXISTS kode_trans INT NULL"
echo "== $SCALE, generation 2 ($DB)"
"$BIN" "$DB" "$PORT" "$DIGEST"
