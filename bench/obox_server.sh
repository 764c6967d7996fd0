# shellcheck shell=bash
# Sourced by the OBOX and SCV benchmarks. `obox_bench_server <scale> [generation]` makes the
# demo bank rovalt_bench_obox_<scale> (generation 2 by default; generation 1 adds "_g1") once (ROVALT_BENCH_FRESH=1 makes it anew; ROVALT_BENCH_DB names
# another), its generator's folder kept under the build tree so the users' passwords outlive the
# run; lays the OBOX templates into it through "$BIN --patch", starts the built rovalt on it and
# waits for the start-up patch. Leaves DB, PORT and DIGEST (the administrator's sign-in as the
# page sends it) set and stops the server when the script exits. Needs BIN and BUILD set and
# the private MariaDB of the test command (ROVALT_TEST_DB_*). Brings bench/bench_lib.sh along.
# shellcheck source=bench/bench_lib.sh
source "$(dirname "${BASH_SOURCE[0]}")/bench_lib.sh"

obox_bench_server() {
  local scale="$1" generation="${2:-2}"
  local server="${ROVALT_BIN:-$BUILD/src/rovalt}" gen="$BUILD/tools/demo-bank/demo-bank"
  bench_need "$BIN" "$gen" "$server"
  bench_need_db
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

obox_bench_stop() {
  kill "$OBOX_SERVER_PID" 2>/dev/null
  wait "$OBOX_SERVER_PID" 2>/dev/null || true
  rm -rf "$OBOX_SERVER_WORK"
}
