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
# shellcheck source=bench/obox_server.sh
source "$ROOT/bench/obox_server.sh"
BUILD="${ROVALT_BUILD:-$ROOT/build}"
BIN="${ROVALT_BIN:-$BUILD/src/rovalt}"
GEN="$BUILD/tools/demo-bank/demo-bank"
[ -x "$BIN" ] && [ -x "$GEN" ] || { echo "build first: $BIN or $GEN missing" >&2; exit 1; }
: "${ROVALT_TEST_DB_HOST:?set ROVALT_TEST_DB_HOST/_PORT/_USER/_PASSWORD as scripts/test.sh does}"
: "${ROVALT_TEST_DB_PORT:?}" "${ROVALT_TEST_DB_USER:?}" "${ROVALT_TEST_DB_PASSWORD:?}"
command -v mariadb >/dev/null || { echo "the mariadb client is missing" >&2; exit 1; }
DB="${ROVALT_BENCH_DB:-rovalt_bench_sipesat}"
PORT="${BENCH_PORT:-45997}"
MDB=(mariadb --host="$ROVALT_TEST_DB_HOST" --port="$ROVALT_TEST_DB_PORT" --user="$ROVALT_TEST_DB_USER"
     --password="$ROVALT_TEST_DB_PASSWORD" --protocol=TCP)

WORK="$(mktemp -d)"
PID=""
trap '[ -n "$PID" ] && kill "$PID" 2>/dev/null; [ -n "$PID" ] && wait "$PID" 2>/dev/null; rm -rf "$WORK"' EXIT

if ! "${MDB[@]}" -N -e "SELECT 1 FROM information_schema.TABLES WHERE TABLE_SCHEMA = '$DB' AND TABLE_NAME = 'nasabah'" | grep -q 1; then
  (cd "$WORK" && "$GEN" --scale large --host "$ROVALT_TEST_DB_HOST" --port "$ROVALT_TEST_DB_PORT" \
    --user "$ROVALT_TEST_DB_USER" --password "$ROVALT_TEST_DB_PASSWORD" --main-db "$DB" \
    --sys-db "${DB}_sys" | tail -1)
fi
"${MDB[@]}" -e "REPLACE INTO \`${DB}_sys\`.sys_mysysid (KEYNAME, KEYVALUE) VALUES ('SIPESAT_ID_PJK', '0012345')"

PASSWORD_DIGEST="$(printf '%s' 'BENCH-SIPESAT' | sha1sum | cut -d' ' -f1)"
"${MDB[@]}" -e "UPDATE \`${DB}_sys\`.sys_daftar_user SET user_web_password = '$PASSWORD_DIGEST' WHERE user_name = 'ADMIN'"

dbjson() {
  printf '{"host":"%s","port":%s,"name":"%s","user":"%s","password":"%s"}' "$ROVALT_TEST_DB_HOST" \
    "$ROVALT_TEST_DB_PORT" "$1" "$ROVALT_TEST_DB_USER" "$ROVALT_TEST_DB_PASSWORD"
}
echo "{\"server\":{\"port\":$PORT,\"bpr_name\":\"Bench\"},\"database_main\":$(dbjson "$DB"),\"database_sys\":$(dbjson "${DB}_sys")}" >"$WORK/config.json"
(cd "$WORK" && HOME="$WORK" HEADLESS=true exec "$BIN" >"$WORK/out.log" 2>&1) &
PID=$!
bench_sign_in "http://127.0.0.1:$PORT" "$PASSWORD_DIGEST" "$WORK/out.log"
SPID="$(pgrep -P "$PID" rovalt || echo "$PID")"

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
