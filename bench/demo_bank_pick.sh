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

# `demo_bank_browser <tag> <scale>`: the setup of a browser benchmark on the built rovalt and the
# demo generator beside it (ROOT names the tree): checks both are built, picks the bank as
# demo_bank_pick does and exports ROVALT_BENCH_WORK and the sign-in's password file.
demo_bank_browser() {
  export ROVALT_BIN="${ROVALT_BIN:-$ROOT/build/src/rovalt}"
  local build
  build="$(dirname "$(dirname "$ROVALT_BIN")")"
  GEN="${ROVALT_DEMO_BANK_BIN:-$build/tools/demo-bank/demo-bank}"
  export ROVALT_DEMO_BANK_BIN="$GEN"
  [ -x "$ROVALT_BIN" ] && [ -x "$GEN" ] || { echo "build first: $ROVALT_BIN or $GEN missing" >&2; exit 1; }
  # shellcheck source=bench/demo_bank_env.sh
  source "$ROOT/bench/demo_bank_env.sh"
  demo_bank_pick "$1" "$2"
  export ROVALT_BENCH_WORK="$WORK" ROVALT_BROWSER_PASSWORD_FILE="$ROVALT_BENCH_PASSWORD_FILE"
}

# `demo_bank_kit <tag> <scale>`: demo_bank_browser for a benchmark that sets the real page beside
# the data kit's table: the test-only fixture server checked too, the browser checks' helpers
# told the bank's names, and the kit's test page built under WORK (never into web/dist) into
# ROVALT_BENCH_KIT_DIR.
demo_bank_kit() {
  export ROVALT_BIN="${ROVALT_BIN:-$ROOT/build/src/rovalt}"
  export ROVALT_KIT_FIXTURE_BIN="${ROVALT_KIT_FIXTURE_BIN:-$(dirname "$(dirname "$ROVALT_BIN")")/tests/datakit_fixture/datakit_fixture_server}"
  [ -x "$ROVALT_KIT_FIXTURE_BIN" ] || { echo "build first: $ROVALT_KIT_FIXTURE_BIN missing" >&2; exit 1; }
  demo_bank_browser "$1" "$2"
  export ROVALT_BROWSER_MAIN_DB="$ROVALT_BENCH_MAIN_DB" ROVALT_BROWSER_SYS_DB="$ROVALT_BENCH_SYS_DB"
  export ROVALT_BENCH_KIT_DIR="$WORK/kit-page"
  (cd "$ROOT/web" && npx vite build --config tests/browser/kit/vite.config.ts --outDir "$ROVALT_BENCH_KIT_DIR" --emptyOutDir >/dev/null)
}
