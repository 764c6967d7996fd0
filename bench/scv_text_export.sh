#!/usr/bin/env bash
# SCV upload-file export benchmark: report 202512_0 computed through the real server on a
# generated demo bank (bench/obox_server.sh's server, the bank kept between runs; --scale large
# by default, about 208,000 deposit lines), then the server's export (lines a second, the
# server's peak memory growth) in turn for three rounds with the database writing the four form
# tables in the export's order with SELECT ... INTO OUTFILE ... FIELDS TERMINATED BY '|' LINES
# TERMINATED BY '\r\n' on the driver's connection (or, where the server may not write files,
# reading them to the end), both warmed once. Targets: the export at most twice the reference's
# time (at least half its lines a second); memory growth below 64 MiB plus the archive. Prints
# the verdicts, never fails on them.
# Usage: bench/scv_text_export.sh [--scale small|medium|large]
# Needs a built tree (build/, or ROVALT_BUILD) and the private MariaDB of the test command.
set -euo pipefail
ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
BUILD="${ROVALT_BUILD:-$ROOT/build}"
BIN="$BUILD/bench/bench_scv_text_export"
export ROVALT_BENCH_DB="${ROVALT_BENCH_DB:-rovalt_bench_scv}"
# shellcheck source=bench/obox_server.sh
source "$ROOT/bench/obox_server.sh"
bench_scale "$@"
MYSQL=(mariadb --protocol=tcp -h "$ROVALT_TEST_DB_HOST" -P "$ROVALT_TEST_DB_PORT" -u "$ROVALT_TEST_DB_USER"
       "-p$ROVALT_TEST_DB_PASSWORD")
obox_bench_server "$SCALE" 2
# The core columns the deposits step reads that the generated core lacks: the month-end accrual
# postings and a rollover's own date and former rate.
"${MYSQL[@]}" "$DB" -e "ALTER TABLE deptrans ADD COLUMN IF NOT EXISTS BUNGA_TRANS_BMHD DECIMAL(20,2);
  ALTER TABLE dep_history_perpanjangan ADD COLUMN IF NOT EXISTS tgl_perpanjangan DATE,
    ADD COLUMN IF NOT EXISTS suku_bunga_lama DECIMAL(7,4);
  UPDATE dep_history_perpanjangan SET tgl_perpanjangan = tgl_registrasi_baru, suku_bunga_lama = 7
    WHERE tgl_perpanjangan IS NULL;"
echo "== $SCALE ($DB)"
"$BIN" "$DB" "$PORT" "$DIGEST" "$OBOX_SERVER_PID"
