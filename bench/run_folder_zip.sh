#!/usr/bin/env bash
# Package archive benchmark: the run-folder writer packing four 20 MiB attachments and 17 text
# files streamed from disk, in turn with libzip doing the same directly for three rounds. Prints
# seconds and peak memory growth of each run and the verdict (target: at most 1.3 times libzip;
# growth well below one attachment). Needs a built tree (build/bench/bench_run_folder_zip, or ROVALT_BENCH_BIN).
set -euo pipefail
ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
BIN="${ROVALT_BENCH_BIN:-$ROOT/build/bench/bench_run_folder_zip}"
[ -x "$BIN" ] || { echo "build first: $BIN missing" >&2; exit 1; }
DIR="$(mktemp -d)"
trap 'rm -rf "$DIR"' EXIT
"$BIN" setup "$DIR"
# shellcheck source=bench/bench_lib.sh
source "$ROOT/bench/bench_lib.sh"
ours() { "$BIN" ours "$DIR"; }
direct() { "$BIN" libzip "$DIR"; }
bench_alternate 3 ours direct
bench_verdict "run-folder writer / libzip directly" 1.3
