# Sourced by the browser benchmarks that run on a demo bank generated afresh in the private
# MariaDB of the test command. `demo_bank_env <tag> <scale>` checks chromium and ROVALT_TEST_DB_*,
# creates the databases ROVALT_BENCH_MAIN_DB and ROVALT_BENCH_SYS_DB (named by the tag and this
# run), generates the bank there from the work folder WORK (where the generator keeps its users'
# passwords: ROVALT_BENCH_PASSWORD_FILE), and drops it all again when the script exits.
# GEN names the generator.
demo_bank_env() {
  local tag="$1" scale="$2"
  [ -x /usr/bin/chromium ] || { echo "Debian's chromium is not installed" >&2; exit 1; }
  : "${ROVALT_TEST_DB_HOST:?set ROVALT_TEST_DB_HOST/_PORT/_USER/_PASSWORD as scripts/test.sh does}"
  : "${ROVALT_TEST_DB_PORT:?}" "${ROVALT_TEST_DB_USER:?}" "${ROVALT_TEST_DB_PASSWORD:?}"
  export ROVALT_TEST_DB_HOST ROVALT_TEST_DB_PORT ROVALT_TEST_DB_USER ROVALT_TEST_DB_PASSWORD
  local suffix="$$_$(date +%s)"
  export ROVALT_BENCH_MAIN_DB="rovalt_${tag}_main_$suffix" ROVALT_BENCH_SYS_DB="rovalt_${tag}_sys_$suffix"
  WORK="$(mktemp -d)"
  trap demo_bank_cleanup EXIT
  demo_bank_sql "CREATE DATABASE \`$ROVALT_BENCH_MAIN_DB\`; CREATE DATABASE \`$ROVALT_BENCH_SYS_DB\`;"
  (cd "$WORK" && "$GEN" --scale "$scale" --main-db "$ROVALT_BENCH_MAIN_DB" --sys-db "$ROVALT_BENCH_SYS_DB" \
    --host "$ROVALT_TEST_DB_HOST" --port "$ROVALT_TEST_DB_PORT" --user "$ROVALT_TEST_DB_USER" \
    --password "$ROVALT_TEST_DB_PASSWORD" >/dev/null)
  export ROVALT_BENCH_PASSWORD_FILE="$WORK/.data/demo-bank-passwords.txt"
}

demo_bank_sql() {
  MYSQL_PWD="$ROVALT_TEST_DB_PASSWORD" mariadb --protocol=tcp -h "$ROVALT_TEST_DB_HOST" -P "$ROVALT_TEST_DB_PORT" \
    -u "$ROVALT_TEST_DB_USER" -e "$1"
}

demo_bank_cleanup() {
  demo_bank_sql "DROP DATABASE IF EXISTS \`$ROVALT_BENCH_MAIN_DB\`; DROP DATABASE IF EXISTS \`$ROVALT_BENCH_SYS_DB\`;
       DROP DATABASE IF EXISTS \`${ROVALT_BENCH_MAIN_DB}_pelaporan\`; DROP DATABASE IF EXISTS \`${ROVALT_BENCH_MAIN_DB}_re\`;" >/dev/null 2>&1
  rm -rf "$WORK"
}
