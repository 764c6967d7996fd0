#!/usr/bin/env bash
# Customer-list benchmark on a generated demo bank (made once into rovalt_bench_sipesat, or
# rovalt_bench_sipesat_<scale> for a smaller one, unless it exists), against the real program
# (headless) over HTTP:
#   - GET /api/sipesat/export-excel?mode=initial (the upload workbook) beside the database
#     sending the same SELECT's rows (target: 3x its time), and the program's peak memory growth
#     over the first export (target: 32 MiB);
#   - GET /api/sipesat/data?mode=initial&page_size=-1 (every customer) beside the same SELECT
#     (target: 3x);
#   - the page's .xls export of them in chromium (time, JS heap) beside its JSON fetch of the list.
# Each route in turn with the SELECT for three rounds after one warm-up, both from one driver on
# one connection each (bench_route_vs_select: no client start is timed); prints the verdicts,
# never fails on a figure. Usage: bench/sipesat.sh [--scale small|medium|large]
# (large by default). Needs a built tree (build/, or ROVALT_BUILD; ROVALT_BIN for the program)
# and the private MariaDB of the test command (ROVALT_TEST_DB_*). BENCH_PORT sets the program's
# port (45997).
set -euo pipefail
ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
# shellcheck source=bench/bench_lib.sh
source "$ROOT/bench/bench_lib.sh"
bench_scale "$@"
bench_large_bank "${ROVALT_BENCH_DB:-rovalt_bench_sipesat}$([ "$SCALE" = large ] || echo "_$SCALE")" "$SCALE"
"${MDB[@]}" -e "REPLACE INTO \`${DB}_sys\`.sys_mysysid (KEYNAME, KEYVALUE) VALUES ('SIPESAT_ID_PJK', '0012345')"
bench_admin_server "${BENCH_PORT:-45997}" 'BENCH-SIPESAT'

SELECT="SELECT nasabah_id, nama_nasabah, jenis_debitur, tgl_register, tempatlahir, kota_kab_lahir, tgllahir, alamat_ktp, alamat, no_id, online_id, no_paspor, npwp, slik_npwp FROM nasabah ORDER BY tgl_register ASC, nasabah_id ASC"
ROWS="$("${MDB[@]}" -N "$DB" -e "SELECT COUNT(*) FROM nasabah")"
export_xlsx() { curl -s -o "$WORK/list.xlsx" -H "Authorization: Bearer $TOKEN" "http://127.0.0.1:$PORT/api/sipesat/export-excel?mode=initial"; }

# Memory: the program's peak before and after the first export (before any list reply, whose
# buffered page would hide it), which is also the export's warm-up.
before=$(awk '/VmHWM/{print $2}' "/proc/$SPID/status")
export_xlsx
after=$(awk '/VmHWM/{print $2}' "/proc/$SPID/status")
echo "$ROWS customers; the workbook $(($(stat -c %s "$WORK/list.xlsx") / 1024)) KiB"
bench_route_vs_select "GET /api/sipesat/export-excel / the database sending the SELECT's rows" 3 GET \
  "/api/sipesat/export-excel?mode=initial" "" "$SELECT"
bench_bound "peak memory growth over the first export" "$(awk -v a="$after" -v b="$before" 'BEGIN {print (a - b) / 1024}')" MiB "<=" 32

bench_route_vs_select "GET /api/sipesat/data (all) / the database sending the SELECT's rows" 3 GET \
  "/api/sipesat/data?mode=initial&page_size=-1" "" "$SELECT"

# The page's .xls export of the same customers, in chromium on the same program.
(cd "$ROOT/web" && node "$ROOT/bench/sipesat_xls.mjs" "http://127.0.0.1:$PORT" 'BENCH-SIPESAT')
