# shellcheck shell=bash
# Sourced (after demo_bank_env.sh) by the browser benchmarks that can run again on a bank kept
# from an earlier run. `demo_bank_pick <tag> <scale>`: with ROVALT_BENCH_BANK_WORK (and
# ROVALT_BENCH_MAIN_DB, ROVALT_BENCH_SYS_DB) the bank an earlier `demo-bank --scale` made from
# that folder, left in place when the script ends; without it a bank generated afresh by
# demo_bank_env. Either way WORK and ROVALT_BENCH_PASSWORD_FILE name its folder and passwords.
demo_bank_pick() {
  if [ -n "${ROVALT_BENCH_BANK_WORK:-}" ]; then
    : "${ROVALT_BENCH_MAIN_DB:?}" "${ROVALT_BENCH_SYS_DB:?}" "${ROVALT_TEST_DB_HOST:?}"
    WORK="$ROVALT_BENCH_BANK_WORK"
    export ROVALT_BENCH_MAIN_DB ROVALT_BENCH_SYS_DB ROVALT_BENCH_PASSWORD_FILE="$WORK/.data/demo-bank-passwords.txt"
    echo "on the bank of $WORK ($ROVALT_BENCH_MAIN_DB)"
  else
    echo "generating the $2 demo bank..."
    demo_bank_env "$1" "$2"
  fi
}
