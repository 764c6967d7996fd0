# shellcheck shell=bash
# Sourced by the OBOX and SCV benchmarks. `obox_bench_server <scale> [generation]` makes the
# demo bank rovalt_bench_obox_<scale> (generation 2 by default; generation 1 adds "_g1") once (ROVALT_BENCH_FRESH=1 makes it anew; ROVALT_BENCH_DB names
# another), its generator's folder kept under the build tree so the users' passwords outlive the
# run; lays the OBOX templates into it through "$BIN --patch", starts the built rovalt on it and
# waits for the start-up patch. Leaves DB, PORT and DIGEST (the administrator's sign-in as the
# page sends it) set and stops the server when the script exits. Needs BIN and BUILD set and
# the private MariaDB of the test command (ROVALT_TEST_DB_*).
obox_bench_server() {
  local scale="$1" generation="${2:-2}"
  local server="${ROVALT_BIN:-$BUILD/src/rovalt}" gen="$BUILD/tools/demo-bank/demo-bank"
  [ -x "$BIN" ] && [ -x "$gen" ] && [ -x "$server" ] || {
    echo "build first: $BIN, $gen or $server missing" >&2; exit 1; }
  : "${ROVALT_TEST_DB_HOST:?set ROVALT_TEST_DB_HOST/_PORT/_USER/_PASSWORD as scripts/test.sh does}"
  : "${ROVALT_TEST_DB_PORT:?}" "${ROVALT_TEST_DB_USER:?}" "${ROVALT_TEST_DB_PASSWORD:?}"
  export ROVALT_TEST_DB_HOST ROVALT_TEST_DB_PORT ROVALT_TEST_DB_USER ROVALT_TEST_DB_PASSWORD
  local -a mysql=(mariadb --protocol=tcp -h "$ROVALT_TEST_DB_HOST" -P "$ROVALT_TEST_DB_PORT"
                  -u "$ROVALT_TEST_DB_USER" "-p$ROVALT_TEST_DB_PASSWORD")
  DB="${ROVALT_BENCH_DB:-rovalt_bench_obox}_$scale"
  [ "$generation" = 2 ] || DB="${DB}_g$generation"
  local bank="$BUILD/bench-banks/$DB"
  local passwords="$bank/.data/demo-bank-passwords.txt"
  mkdir -p "$bank"
  if [ "${ROVALT_BENCH_FRESH:-0}" = 1 ] || [ ! -f "$passwords" ] || ! "${mysql[@]}" -e "USE \`$DB\`" 2>/dev/null; then
    echo "generating the $scale demo bank $DB..."
    "${mysql[@]}" -e "DROP DATABASE IF EXISTS \`${DB}_pelaporan\`"
    (cd "$bank" && "$gen" --scale "$scale" --generation "$generation" --rebuild \
      --host "$ROVALT_TEST_DB_HOST" --port "$ROVALT_TEST_DB_PORT" --user "$ROVALT_TEST_DB_USER" \
      --password "$ROVALT_TEST_DB_PASSWORD" --main-db "$DB" --sys-db "${DB}_sys" | tail -1)
  fi
  "${mysql[@]}" -e "CREATE DATABASE IF NOT EXISTS \`${DB}_ckpn\`"
  "$BIN" --patch "$DB"
  OBOX_SERVER_WORK="$(mktemp -d)"
  PORT="$(python3 -c 'import socket; s=socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])')"
  local conn
  conn="\"host\":\"$ROVALT_TEST_DB_HOST\",\"port\":$ROVALT_TEST_DB_PORT,\"user\":\"$ROVALT_TEST_DB_USER\",\"password\":\"$ROVALT_TEST_DB_PASSWORD\""
  echo "{\"server\":{\"port\":$PORT,\"bpr_name\":\"Bench\"},\"database_main\":{$conn,\"name\":\"$DB\"},\"database_sys\":{$conn,\"name\":\"${DB}_sys\"},\"database_ckpn\":{$conn,\"name\":\"${DB}_ckpn\"}}" \
    >"$OBOX_SERVER_WORK/config.json"
  (cd "$OBOX_SERVER_WORK" && HOME="$OBOX_SERVER_WORK" HEADLESS=true exec "$server" >"$OBOX_SERVER_WORK/out.log" 2>&1) &
  OBOX_SERVER_PID=$!
  trap obox_bench_stop EXIT
  local ready=0
  for _ in $(seq 1 1200); do
    grep -q "Struktur tabel inti siap" "$OBOX_SERVER_WORK/out.log" 2>/dev/null && { ready=1; break; }
    kill -0 "$OBOX_SERVER_PID" 2>/dev/null || break
    sleep 0.1
  done
  [ "$ready" = 1 ] || { echo "the server did not come up:" >&2; tail -20 "$OBOX_SERVER_WORK/out.log" >&2; exit 1; }
  local pw
  pw="$(awk '$1 == "ADMIN" {print $2}' "$passwords")"
  DIGEST="$(printf %s "${pw^^}" | sha1sum | cut -d' ' -f1)"
}

# `bench_sign_in <url> <digest> <server log>`: waits for the server to answer, signs in as the
# demo ADMIN and defines `api` (curl with the session token and a JSON body type); leaves TOKEN.
bench_sign_in() {
  local url="$1" digest="$2" log="$3"
  for _ in $(seq 1 300); do curl -fs "$url/api/health" >/dev/null 2>&1 && break; sleep 0.1; done
  TOKEN=""
  for _ in $(seq 1 100); do
    TOKEN="$(curl -s -H 'Content-Type: application/json' -d "{\"username\":\"ADMIN\",\"password\":\"$digest\"}" \
      "$url/api/auth/login" | sed -n 's/.*"token":"\([^"]*\)".*/\1/p')"
    [ -n "$TOKEN" ] && break
    sleep 0.2
  done
  [ -n "$TOKEN" ] || { echo "signing in failed; server log:" >&2; tail -20 "$log" >&2; exit 1; }
  api() { curl -s -H "Authorization: Bearer $TOKEN" -H 'Content-Type: application/json' "$@"; }
}

obox_bench_stop() {
  kill "$OBOX_SERVER_PID" 2>/dev/null
  wait "$OBOX_SERVER_PID" 2>/dev/null || true
  rm -rf "$OBOX_SERVER_WORK"
}

# `bench_scale "$@"`: the scripts' one option, `--scale small|medium|large`, into SCALE (large
# when not given).
bench_scale() {
  SCALE=large
  while [ $# -gt 0 ]; do
    case "$1" in
      --scale) SCALE="$2"; shift 2 ;;
      *) echo "opsi tidak dikenal: $1" >&2; exit 2 ;;
    esac
  done
}
