#!/usr/bin/env bash
# Package archive benchmark: the run-folder writer packing four 20 MiB attachments and 17 text
# files streamed from disk, next to libzip doing the same directly. Prints seconds and peak
# memory growth of three runs each (target: at most 1.3 times libzip, growth well below one
# attachment). Needs a built tree (build/bench/bench_run_folder_zip, or ROVALT_BENCH_BIN).
set -euo pipefail
ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
BIN="${ROVALT_BENCH_BIN:-$ROOT/build/bench/bench_run_folder_zip}"
[ -x "$BIN" ] || { echo "build first: $BIN missing" >&2; exit 1; }
DIR="$(mktemp -d)"
trap 'rm -rf "$DIR"' EXIT
"$BIN" setup "$DIR"
"$BIN" ours "$DIR"
"$BIN" libzip "$DIR"
