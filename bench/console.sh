#!/usr/bin/env bash
# SQL console benchmark on a large generated demo bank (generation 2, made once into
# rovalt_bench_console unless it exists), against the real program (headless) over HTTP:
#   - POST /api/raw-query of 200,000 journal lines (loan transactions, BENCH_JOURNAL_TABLE) against `mariadb --batch --quick` of the same
#     SELECT into /dev/null (bound: 2x its time), and the program's peak memory growth against
#     the reply's size (bound: 2x);
#   - GET /api/nasabah (every customer) against its bare SELECT through `mariadb --batch --quick`
#     (bound: 1.5x).
# One run each after one warm-up; prints its figures. Needs a built tree (build/, or
# ROVALT_BUILD; ROVALT_BIN for the program) and the private MariaDB of the test command
# (ROVALT_TEST_DB_*). BENCH_PORT sets the program's port (45995).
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
DB="${ROVALT_BENCH_DB:-rovalt_bench_console}"
PORT="${BENCH_PORT:-45995}"
MDB=(mariadb --host="$ROVALT_TEST_DB_HOST" --port="$ROVALT_TEST_DB_PORT" --user="$ROVALT_TEST_DB_USER"
     --password="$ROVALT_TEST_DB_PASSWORD" --protocol=TCP)

WORK="$(mktemp -d)"
PID=""
trap '[ -n "$PID" ] && kill "$PID" 2>/dev/null; [ -n "$PID" ] && wait "$PID" 2>/dev/null; rm -rf "$WORK"' EXIT

# The generator keeps its users' passwords in its working folder: a throw-away one.
(cd "$WORK" && "$GEN" --scale large --host "$ROVALT_TEST_DB_HOST" --port "$ROVALT_TEST_DB_PORT" \
  --user "$ROVALT_TEST_DB_USER" --password "$ROVALT_TEST_DB_PASSWORD" --main-db "$DB" \
  --sys-db "${DB}_sys" | tail -1)

# ADMIN signs in with a password of the benchmark's own (SHA-1 of the upper-cased text).
PASSWORD_DIGEST="$(printf '%s' 'BENCH-CONSOLE' | sha1sum | cut -d' ' -f1)"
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

# The loan transaction journal: the demo bank's general journal is far smaller than 200,000 lines.
JOURNAL="SELECT * FROM ${BENCH_JOURNAL_TABLE:-kretrans} LIMIT 200000"
console() {
  curl -s -o "$WORK/reply.json" -H "Authorization: Bearer $TOKEN" -H 'Content-Type: application/json' \
    -H 'X-Silent: true' -d "{\"query\":\"$JOURNAL\"}" "http://127.0.0.1:$PORT/api/raw-query"
}
bare_journal() { "${MDB[@]}" --batch --quick "$DB" -e "$JOURNAL" >/dev/null; }

echo "== POST /api/raw-query: $JOURNAL"
# Memory: the first reply's peak over the idle program; time: a second run after both warmed up.
before=$(awk '/VmHWM/{print $2}' "/proc/$SPID/status")
console
after=$(awk '/VmHWM/{print $2}' "/proc/$SPID/status")
bare_journal
t_console=$(seconds console)
t_bare=$(seconds bare_journal)
rows=$(grep -o '},{' "$WORK/reply.json" | wc -l)
bytes=$(stat -c %s "$WORK/reply.json")
head -c 120 "$WORK/reply.json"; echo " …"
echo "console ${t_console}s ($((rows + 1)) rows, $((bytes / 1024)) KiB), mariadb --batch --quick ${t_bare}s, ratio $(ratio "$t_console" "$t_bare") (bound 2)"
echo "peak RSS growth $(((after - before) / 1024)) MiB for a $((bytes / 1048576)) MiB reply, ratio $(ratio "$((after - before))" "$((bytes / 1024))") (bound 2)"

NASABAH="SELECT nasabah_id, nama_nasabah, alamat, jenis_debitur FROM nasabah ORDER BY nasabah_id"
lookup() { curl -s -o "$WORK/nasabah.json" -H "Authorization: Bearer $TOKEN" -H 'X-Silent: true' "http://127.0.0.1:$PORT/api/nasabah"; }
bare_nasabah() { "${MDB[@]}" --batch --quick "$DB" -e "$NASABAH" >/dev/null; }
echo "== GET /api/nasabah ($("${MDB[@]}" -N "$DB" -e 'SELECT COUNT(*) FROM nasabah') customers)"
lookup
bare_nasabah
t_lookup=$(seconds lookup)
t_bare=$(seconds bare_nasabah)
echo "lookup ${t_lookup}s ($(stat -c %s "$WORK/nasabah.json") bytes), bare SELECT ${t_bare}s, ratio $(ratio "$t_lookup" "$t_bare") (bound 1.5)"
