#!/usr/bin/env bash
# Customer-list benchmark on a large generated demo bank (made once into rovalt_bench_sipesat
# unless it exists), against the real program (headless) over HTTP:
#   - GET /api/sipesat/data?mode=initial&page_size=-1 (every customer) beside `mariadb --batch
#     --quick` running the same SELECT into /dev/null (target: 3x its time);
#   - GET /api/sipesat/export-excel?mode=initial (the upload workbook) beside the same SELECT
#     (target: 3x), and the program's peak memory growth over the export (target: 32 MiB).
#   - the page's .xls export of them in chromium (time, JS heap) beside its JSON fetch of the list.
# One run each after one warm-up; prints rows/s and the ratios, never fails on a figure. Needs a
# built tree (build/, or ROVALT_BUILD; ROVALT_BIN for the program) and the private MariaDB of the
# test command (ROVALT_TEST_DB_*). BENCH_PORT sets the program's port (45997).
set -euo pipefail
ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
# shellcheck source=bench/bench_lib.sh
source "$ROOT/bench/bench_lib.sh"
bench_large_bank "${ROVALT_BENCH_DB:-rovalt_bench_sipesat}"
"${MDB[@]}" -e "REPLACE INTO \`${DB}_sys\`.sys_mysysid (KEYNAME, KEYVALUE) VALUES ('SIPESAT_ID_PJK', '0012345')"
bench_admin_server "${BENCH_PORT:-45997}" 'BENCH-SIPESAT'

seconds() { local s e; s=$(date +%s.%N); "$@"; e=$(date +%s.%N); awk -v s="$s" -v e="$e" 'BEGIN{printf "%.3f", e - s}'; }
ratio() { awk -v a="$1" -v b="$2" 'BEGIN{printf "%.2f", a / b}'; }
per_second() { awk -v n="$1" -v t="$2" 'BEGIN{printf "%.0f", n / t}'; }

SELECT="SELECT nasabah_id, nama_nasabah, jenis_debitur, tgl_register, tempatlahir, kota_kab_lahir, tgllahir, alamat_ktp, alamat, no_id, online_id, no_paspor, npwp, slik_npwp FROM nasabah ORDER BY tgl_register ASC, nasabah_id ASC"
ROWS="$("${MDB[@]}" -N "$DB" -e "SELECT COUNT(*) FROM nasabah")"
bare() { "${MDB[@]}" --batch --quick "$DB" -e "$SELECT" >/dev/null; }
list() { curl -s -o "$WORK/list.json" -H "Authorization: Bearer $TOKEN" "http://127.0.0.1:$PORT/api/sipesat/data?mode=initial&page_size=-1"; }
export_xlsx() { curl -s -o "$WORK/list.xlsx" -H "Authorization: Bearer $TOKEN" "http://127.0.0.1:$PORT/api/sipesat/export-excel?mode=initial"; }

bare
t_bare=$(seconds bare)
echo "$ROWS customers; mariadb --batch --quick ${t_bare}s ($(per_second "$ROWS" "$t_bare") rows/s)"

# Memory: the program's peak before and after the first export (before any list reply, whose
# buffered page would hide it); time: a second export.
before=$(awk '/VmHWM/{print $2}' "/proc/$SPID/status")
export_xlsx
after=$(awk '/VmHWM/{print $2}' "/proc/$SPID/status")
t_export=$(seconds export_xlsx)
echo "GET /api/sipesat/export-excel ${t_export}s ($(per_second "$ROWS" "$t_export") rows/s, $(($(stat -c %s "$WORK/list.xlsx") / 1024)) KiB), ratio $(ratio "$t_export" "$t_bare") (target 3)"
echo "peak memory growth over the export $(((after - before) / 1024)) MiB (target 32)"

list
t_list=$(seconds list)
echo "GET /api/sipesat/data (all) ${t_list}s ($(per_second "$ROWS" "$t_list") rows/s, $(($(stat -c %s "$WORK/list.json") / 1024)) KiB), ratio $(ratio "$t_list" "$t_bare") (target 3)"

# The page's .xls export of the same customers, in chromium on the same program.
(cd "$ROOT/web" && node "$ROOT/bench/sipesat_xls.mjs" "http://127.0.0.1:$PORT" 'BENCH-SIPESAT')
