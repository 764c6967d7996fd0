#!/usr/bin/env bash
# The run command's build beside the whole build: both from an empty build folder of their own
# (Release, Ninja, the compiler cache switched off so every object is compiled), the run's as
# scripts/run.sh configures and builds it (test suites and benchmarks off, the targets rovalt and
# demo-bank), the whole one as scripts/test.sh does (everything). Alternated, ROUNDS rounds
# (default 1: a whole build takes a quarter of an hour on 8 cores), each build's steps counted
# first from Ninja's plan. Target: the run's build at most half the whole build's time.
# Usage: bench/run_build.sh [--steps-only] ; JOBS (default 8) and ROUNDS set the parallelism and
# the rounds. Needs the page built into web/dist (cd web && npm run build) and the run's packages.
set -euo pipefail
ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
JOBS="${JOBS:-8}"
ROUNDS="${ROUNDS:-1}"
STEPS_ONLY=0
[ "${1:-}" = --steps-only ] && STEPS_ONLY=1
[ -f "$ROOT/web/dist/index.html" ] || { echo "build the page first: (cd web && npm run build)" >&2; exit 1; }
WORK="$(mktemp -d "${TMPDIR:-/tmp}/rovalt-run-build.XXXXXX")"
trap 'rm -rf "$WORK"' EXIT

configure() {  # configure DIR ON|OFF
  rm -rf "$1"
  cmake -S "$ROOT" -B "$1" -G Ninja -DCMAKE_BUILD_TYPE=Release \
    -DROVALT_BUILD_TESTS="$2" -DROVALT_BUILD_BENCH="$2" >/dev/null
}
# steps DIR [TARGET...]: the number of commands a build from the empty folder runs.
steps() { local d="$1"; shift; ninja -C "$d" -t commands "$@" | wc -l; }
# timed DIR [TARGET...]: seconds of a build from the empty folder.
timed() {
  local d="$1" start end; shift
  start=$(date +%s.%N)
  CCACHE_DISABLE=1 cmake --build "$d" -j "$JOBS" ${1:+--target "$@"} >"$d.log" 2>&1 \
    || { tail -20 "$d.log" >&2; exit 1; }
  end=$(date +%s.%N)
  echo "$end - $start" | bc
}

configure "$WORK/run" OFF
configure "$WORK/all" ON
run_steps=$(steps "$WORK/run" rovalt demo-bank)
all_steps=$(steps "$WORK/all")
printf 'build steps: run %d, whole %d (%.0f%%)\n' "$run_steps" "$all_steps" \
  "$(echo "$run_steps * 100 / $all_steps" | bc -l)"
[ "$STEPS_ONLY" = 1 ] && exit 0

run_total=0 all_total=0
for r in $(seq 1 "$ROUNDS"); do
  configure "$WORK/run" OFF
  t_run=$(timed "$WORK/run" rovalt demo-bank)
  configure "$WORK/all" ON
  t_all=$(timed "$WORK/all")
  printf 'round %d: run %7.1f s, whole %7.1f s\n' "$r" "$t_run" "$t_all"
  run_total=$(echo "$run_total + $t_run" | bc)
  all_total=$(echo "$all_total + $t_all" | bc)
done
ratio=$(echo "$run_total / $all_total" | bc -l)
verdict=missed
[ "$(echo "$ratio <= 0.5" | bc)" = 1 ] && verdict=met
printf 'run build %.1f s against the whole build %.1f s (%.0f%%); target at most 50%%: %s\n' \
  "$(echo "$run_total / $ROUNDS" | bc -l)" "$(echo "$all_total / $ROUNDS" | bc -l)" \
  "$(echo "$ratio * 100" | bc -l)" "$verdict"
