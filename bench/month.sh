#!/usr/bin/env bash
# A bank's whole reporting month through the server's routes, as the report dialogs run it: SLIK
# (TablePrep, UpdateDefault, PerhitunganSlik, UpdateData, the upload files), LAPBUL (its 29 forms,
# Update Data, the files), TKS (the report saved, its files), OBOX (eleven forms, Update Data, the
# package) and SCV (DN, DK, DS, Update Data, the files), each step followed through its progress
# route to its end. Run twice in one server: first on a freshly generated demo bank, then again.
# Beside every step that writes tables, in the same run, its floor: the server copying the same
# rows set-based (CREATE TABLE <scratch> LIKE <t>; INSERT INTO <scratch> SELECT * FROM <t> for
# each table the step wrote), three rounds after the step, median and min printed. Targets on the
# large bank: the first run <= 120 s, the rerun <= 75 s; every step <= 5x its floor; each printed
# with met/missed. The file steps write no table and print their time only. Each step also prints
# the server's peak memory growth, each month the server's RSS once idle; ROVALT_MONTH_ROUNDS=3
# runs three months and checks that memory comes back (bench/month.py says how).
# Usage: bench/month.sh [--scale small|medium|large] (large by default). ROVALT_BENCH_FRESH=0 keeps
# a bank an earlier run generated (its first run is then no longer on fresh data).
# Needs a built tree (build/, or ROVALT_BUILD: rovalt, demo-bank, bench_obox_forms and
# bench_scv_calc) and the private MariaDB of the
# test command (ROVALT_TEST_DB_*).
set -euo pipefail
ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
BUILD="${ROVALT_BUILD:-$ROOT/build}"
# The OBOX forms driver lays the OBOX templates in (obox_bench_server calls "$BIN --patch"), the
# SCV driver then the SCV ones, before the server starts.
BIN="$BUILD/bench/bench_obox_forms"
SCV_PATCH="$BUILD/bench/bench_scv_calc"
export ROVALT_BENCH_DB="${ROVALT_BENCH_DB:-rovalt_bench_month}"
export ROVALT_BENCH_FRESH="${ROVALT_BENCH_FRESH:-1}"
# shellcheck source=bench/obox_server.sh
source "$ROOT/bench/obox_server.sh"
bench_scale "$@"
bench_need "$SCV_PATCH"
# obox_bench_server patches, generates and starts in one; the SCV templates go in between.
OBOX_PATCH_BIN="$BIN"
BIN_WRAPPED="$(mktemp)"
printf '#!/usr/bin/env bash\n"%s" "$@" && "%s" "$@"\n' "$OBOX_PATCH_BIN" "$SCV_PATCH" >"$BIN_WRAPPED"
chmod +x "$BIN_WRAPPED"
BIN="$BIN_WRAPPED"
obox_bench_server "$SCALE"
rm -f "$BIN_WRAPPED"
python3 "$ROOT/bench/month.py" "http://127.0.0.1:$PORT" "$DIGEST" "$DB" "$SCALE" "$OBOX_SERVER_PID"
