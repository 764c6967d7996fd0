#!/usr/bin/env bash
# CRS domestic tab benchmark: on the large demo bank of bench/crs_export.sh (made once, generation
# 2), every 2025 account calculated with include_all and included by SQL, the built rovalt
# (headless, the page it embeds) and Debian's chromium through playwright-core at 1366×868: the
# CRS screen's 2025 registration opened on its domestic tab, the time from "Buka" to the first
# rows drawn beside the page's own GET /api/crs/domestik of the same opening (and the same GET
# from Node), then the frame intervals (median, p95, longest) and long tasks of a scripted
# scroll through the whole table. Prints figures, never fails on them.
# Usage: bench/crs_tab.sh [--scale small|medium|large].
# Needs a built tree (build/, or ROVALT_BUILD) and the private MariaDB of the test command.
set -euo pipefail
ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
BUILD="${ROVALT_BUILD:-$ROOT/build}"
# The CRS tables need no report templates: the server helper's template step is a no-op here.
BIN="$(type -P true)"
export ROVALT_BENCH_DB="${ROVALT_BENCH_DB:-rovalt_bench_crs}"
# shellcheck source=bench/obox_server.sh
source "$ROOT/bench/obox_server.sh"
bench_scale "$@"
mysql=(mariadb --protocol=tcp -h "$ROVALT_TEST_DB_HOST" -P "$ROVALT_TEST_DB_PORT"
       -u "$ROVALT_TEST_DB_USER" "-p$ROVALT_TEST_DB_PASSWORD" -N -B)

obox_bench_server "$SCALE" 2
echo "== $SCALE ($DB)"
base="http://127.0.0.1:$PORT"
bench_sign_in "$base" "$DIGEST" "$OBOX_SERVER_WORK/out.log"
api -X POST "$base/api/crs/config" -d '{"npwp_lk_pelapor":"0123.4567.8901.2345","threshold_op":100000000}' >/dev/null
api -X POST "$base/api/crs/domestik/hitung" -d '{"tahun":"2025","include_all":true}' >/dev/null
"${mysql[@]}" -e "UPDATE \`$DB\`.rovalt_crs_domestik SET is_included = 1 WHERE tahun_data = '2025'"
echo "2025 domestic rows: $("${mysql[@]}" -e "SELECT COUNT(*) FROM \`$DB\`.rovalt_crs_domestik WHERE tahun_data = '2025'")"

export ROVALT_BENCH_BASE="$base" ROVALT_BENCH_TOKEN="$TOKEN"
export ROVALT_BROWSER_PASSWORD_FILE="$BUILD/bench-banks/$DB/.data/demo-bank-passwords.txt"
cd "$ROOT/web" && node "$ROOT/bench/crs_tab.mjs"
