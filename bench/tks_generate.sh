#!/usr/bin/env bash
# Upload-file generation benchmark (soundness rating): the generator of the 43 TKSBPRKS files and
# their archive beside writing the same bytes and zipping them with libzip directly, 100 runs
# each, in a scratch temp folder; then checks that no run folder older than the 24-hour clean-up
# rule remains. Needs a built tree (build/bench/bench_tks_generate, or ROVALT_BENCH_BIN).
set -euo pipefail
ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
BIN="${ROVALT_BENCH_BIN:-$ROOT/build/bench/bench_tks_generate}"
[ -x "$BIN" ] || { echo "build first: $BIN missing" >&2; exit 1; }
SCRATCH="$(mktemp -d)"
trap 'rm -rf "$SCRATCH"' EXIT
TMPDIR="$SCRATCH" "$BIN"
