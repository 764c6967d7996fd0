#!/usr/bin/env bash
# CRS domestic tab benchmark: on the large demo bank of bench/crs_export.sh (made once, generation
# 2), every 2025 account calculated with include_all and included by SQL, the built rovalt
# (headless, the page it embeds) and Debian's chromium through playwright-core at 1366×868: the
# CRS screen's 2025 registration opened on its domestic tab, the time from "Buka" to the first
# rows drawn, alternated for ROUNDS rounds (3 by default, ROVALT_BENCH_ROUNDS) with the same GET
# /api/crs/domestik read and parsed from Node (the reference: min and median of both, target the
# tab at most twice the reference, met/missed), beside the page's own GET of the last opening;
# then the frame intervals (median, p95, longest) and long tasks of a scripted scroll through
# the whole table. Prints figures, never fails on them.
# Usage: bench/crs_tab.sh [--scale small|medium|large].
# Needs a built tree (build/, or ROVALT_BUILD) and the private MariaDB of the test command.
set -euo pipefail
ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
# shellcheck source=bench/crs_bench.sh
source "$ROOT/bench/crs_bench.sh" "$@"
crs_bench_server
echo "== $SCALE ($DB)"
crs_bench_included
echo "2025 domestic rows: $CRS_ROWS"

base="http://127.0.0.1:$PORT"
export ROVALT_BENCH_BASE="$base" ROVALT_BENCH_TOKEN="$TOKEN"
export ROVALT_BROWSER_PASSWORD_FILE="$BUILD/bench-banks/$DB/.data/demo-bank-passwords.txt"
cd "$ROOT/web" && node "$ROOT/bench/crs_tab.mjs"
