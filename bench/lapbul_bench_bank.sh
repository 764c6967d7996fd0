# Sourced by the LAPBUL benchmarks that run on a demo bank of generation 2 made once in the
# private MariaDB of the test command. `lapbul_bench_bank <default database>` checks
# ROVALT_TEST_DB_*, names the bank DB (ROVALT_BENCH_DB, else the default; exported as
# ROVALT_BENCH_DB), sets MYSQL (the client with the account) and WORK (a throw-away folder,
# removed at exit, where the generator keeps its users' passwords), and makes the bank with GEN
# unless it exists (--scale large unless ROVALT_BENCH_SCALE; ROVALT_BENCH_FRESH=1 to make it anew).
lapbul_bench_bank() {
  : "${ROVALT_TEST_DB_HOST:?set ROVALT_TEST_DB_HOST/_PORT/_USER/_PASSWORD as scripts/test.sh does}"
  : "${ROVALT_TEST_DB_PORT:?}" "${ROVALT_TEST_DB_USER:?}" "${ROVALT_TEST_DB_PASSWORD:?}"
  export ROVALT_TEST_DB_HOST ROVALT_TEST_DB_PORT ROVALT_TEST_DB_USER ROVALT_TEST_DB_PASSWORD
  DB="${ROVALT_BENCH_DB:-$1}"
  export ROVALT_BENCH_DB="$DB"
  local client
  client="$(command -v mariadb || command -v mysql)"
  MYSQL=("$client" -h "$ROVALT_TEST_DB_HOST" -P "$ROVALT_TEST_DB_PORT" -u "$ROVALT_TEST_DB_USER"
         "-p$ROVALT_TEST_DB_PASSWORD")
  WORK="$(mktemp -d)"
  trap 'rm -rf "$WORK"' EXIT
  if [ "${ROVALT_BENCH_FRESH:-0}" = 1 ] || ! "${MYSQL[@]}" -e "USE \`$DB\`" 2>/dev/null; then
    (cd "$WORK" && "$GEN" --scale "${ROVALT_BENCH_SCALE:-large}" --generation 2 --rebuild \
      --host "$ROVALT_TEST_DB_HOST" --port "$ROVALT_TEST_DB_PORT" --user "$ROVALT_TEST_DB_USER" \
      --password "$ROVALT_TEST_DB_PASSWORD" --main-db "$DB" --sys-db "${DB}_sys" | tail -1)
  fi
}
