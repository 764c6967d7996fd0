#!/usr/bin/env bash
# Soundness-rating load benchmark on a large generated demo bank (made once into
# rovalt_bench_tks, ROVALT_BENCH_DB to change; ROVALT_BENCH_SCALE for the size): report 202512_0
# registered through the server and filled by `demo-bank --fill-lapbul 202512_0` when it is
# missing, the TKS report of 20251231 and its ratio work paper stored through the routes; then,
# in one run of bench_tks_load, GET /api/tks/laporan/20251231 from 8 concurrent clients in turn
# for three rounds with the bare reads the load stands on (the stored row, the profile's Form 00
# row and Form 01 bank totals) on one connection. Target: the route's median at most 3x the bare reads'.
# Needs a built tree (build/, or ROVALT_BUILD) and the private MariaDB of the test command
# (ROVALT_TEST_DB_*). BENCH_PORT picks the server's port (45995).
set -euo pipefail
ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
BUILD="${ROVALT_BUILD:-$ROOT/build}"
BIN="$BUILD/bench/bench_tks_load"
GEN="$BUILD/tools/demo-bank/demo-bank"
SERVER="$BUILD/src/rovalt"
for f in "$BIN" "$GEN" "$SERVER"; do [ -x "$f" ] || { echo "build first: $f missing" >&2; exit 1; }; done
: "${ROVALT_TEST_DB_HOST:?set ROVALT_TEST_DB_HOST/_PORT/_USER/_PASSWORD as scripts/test.sh does}"
: "${ROVALT_TEST_DB_PORT:?}" "${ROVALT_TEST_DB_USER:?}" "${ROVALT_TEST_DB_PASSWORD:?}"
export ROVALT_TEST_DB_HOST ROVALT_TEST_DB_PORT ROVALT_TEST_DB_USER ROVALT_TEST_DB_PASSWORD
DB="${ROVALT_BENCH_DB:-rovalt_bench_tks}"
export ROVALT_BENCH_DB="$DB"
PORT="${BENCH_PORT:-45995}"
URL="http://127.0.0.1:$PORT"

say() { printf '==> %s\n' "$*" >&2; }
die() { printf 'ERROR: %s\n' "$*" >&2; exit 1; }
CLIENT="$(command -v mariadb || command -v mysql)" || die "no mariadb client"
sql() { MYSQL_PWD="$ROVALT_TEST_DB_PASSWORD" "$CLIENT" --no-defaults -h "$ROVALT_TEST_DB_HOST" \
  -P "$ROVALT_TEST_DB_PORT" -u "$ROVALT_TEST_DB_USER" -N -B -e "$1"; }
GEN_ARGS=(--host "$ROVALT_TEST_DB_HOST" --port "$ROVALT_TEST_DB_PORT" --user "$ROVALT_TEST_DB_USER"
          --password "$ROVALT_TEST_DB_PASSWORD" --main-db "$DB" --sys-db "${DB}_sys")

# The generator keeps its users' passwords in its working folder, which outlives the run so that
# the bank made once can be signed in to again; without it the bank is made anew.
STATE="$BUILD/bench-tks-load"
mkdir -p "$STATE" && chmod 700 "$STATE"
if ! sql "USE \`$DB\`" 2>/dev/null || [ ! -s "$STATE/.data/demo-bank-passwords.txt" ]; then
  say "demo bank --scale ${ROVALT_BENCH_SCALE:-large} into $DB (once)"
  (cd "$STATE" && "$GEN" --scale "${ROVALT_BENCH_SCALE:-large}" --rebuild "${GEN_ARGS[@]}" >/dev/null)
  sql "DROP DATABASE IF EXISTS \`${DB}_pelaporan\`"
fi

WORK="$(mktemp -d)"
chmod 700 "$WORK"
PID=""
cleanup() {
  if [ -n "$PID" ]; then kill "$PID" 2>/dev/null || true; wait "$PID" 2>/dev/null || true; fi
  rm -rf "$WORK"
}
trap cleanup EXIT
python3 - "$WORK/config.json" "$PORT" "$DB" <<'PY'
import json, os, sys
path, port, main = sys.argv[1], int(sys.argv[2]), sys.argv[3]
db = lambda name: {"host": os.environ["ROVALT_TEST_DB_HOST"], "port": int(os.environ["ROVALT_TEST_DB_PORT"]),
                   "name": name, "user": os.environ["ROVALT_TEST_DB_USER"], "password": os.environ["ROVALT_TEST_DB_PASSWORD"]}
with open(os.open(path, os.O_WRONLY | os.O_CREAT, 0o600), "w") as f:
    json.dump({"server": {"port": port, "bpr_name": "Bench"}, "database_main": db(main), "database_sys": db(main + "_sys")}, f)
PY
(cd "$WORK" && HOME="$WORK" HEADLESS=true exec "$SERVER" >"$WORK/server.log" 2>&1) &
PID=$!

# curl with the page's host and, once signed in, the session; the body goes on stdin and the
# session in a header file, so that neither shows in the process list. The reply on stdout.
HEADERS="$WORK/headers"
printf 'Host: 127.0.0.1:%s\nContent-Type: application/json\n' "$PORT" >"$HEADERS"
api() {
  if [ -z "${3:-}" ]; then curl -s -X "$1" -H "@$HEADERS" "$URL$2"; return; fi
  printf '%s' "$3" | curl -s -X "$1" -H "@$HEADERS" --data-binary @- "$URL$2"
}
field() { python3 -c 'import json,sys; d=json.load(sys.stdin); print(eval(sys.argv[1], {"json": json}, {"d": d}))' "$1"; }

# The first start patches the bank's schema; sign-in answers once the server is ready.
TOKEN=""
DIGEST="$(awk '$1 == "ADMIN" { printf "%s", toupper($2) }' "$STATE/.data/demo-bank-passwords.txt" | sha1sum | cut -d' ' -f1)"
for _ in $(seq 1 600); do
  kill -0 "$PID" 2>/dev/null || { tail -20 "$WORK/server.log" >&2; die "the server stopped"; }
  TOKEN="$(api POST /api/auth/login "{\"username\":\"ADMIN\",\"password\":\"$DIGEST\"}" |
    field 'd["responseData"][0]["token"]' 2>/dev/null || true)"
  [ -n "$TOKEN" ] && break
  sleep 0.5
done
[ -n "$TOKEN" ] || die "signing in as ADMIN failed"
printf 'Authorization: Bearer %s\n' "$TOKEN" >>"$HEADERS"
export ROVALT_BENCH_TOKEN="$TOKEN"

if [ -z "$(sql "SELECT id FROM \`$DB\`.status_pelaporan WHERE prefix_table = '202512_0'" 2>/dev/null)" ]; then
  say "report 202512_0 registered and filled"
  api POST /api/lapbul/create-laporan \
    '{"tahun":"2025","bulan":"12","jenis_pelaporan":"0","nomor_surat":"","duplikasi_data":"tidak"}' |
    field 'd["responseCode"]' | grep -qx 00 || die "registering 202512_0 failed"
  (cd "$STATE" && "$GEN" --fill-lapbul 202512_0 "${GEN_ARGS[@]}" >/dev/null)
fi

say "TKS report and work paper of 20251231 stored"
api GET /api/tks/laporan/20251231 | field 'json.dumps(d["data"])' >"$WORK/report.json" 2>/dev/null ||
  die "loading the report failed"
api POST /api/tks/laporan "$(cat "$WORK/report.json")" | field 'd["success"]' | grep -qx True ||
  die "saving the report failed"
api GET '/api/tks/rasio-workpaper?periode=20251231' | field 'json.dumps(d["data"])' >"$WORK/paper.json" 2>/dev/null ||
  die "loading the work paper failed"
api POST /api/tks/rasio-workpaper/save "$(cat "$WORK/paper.json")" | field 'd["success"]' | grep -qx True ||
  die "saving the work paper failed"
[ "$(sql "SELECT rasio_workpaper IS NOT NULL FROM \`$DB\`.tks_laporan WHERE periode = '20251231'")" = 1 ] ||
  die "the stored report holds no work paper"

echo "== GET /api/tks/laporan/20251231 (8 clients) beside the bare reads (one connection)"
"$BIN" "$PORT"
api POST /api/auth/logout >/dev/null || true
