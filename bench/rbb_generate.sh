#!/usr/bin/env bash
# Business-plan package benchmark: a plan with four 20 MiB PDF attachments on scratch databases
# of the test server, its package generated three times by the module, beside writing the same
# files and zipping them with libzip directly, three times, in the same run. Prints seconds and
# peak memory growth of every run (target: at most 1.3 times the direct run; growth below
# 32 MiB plus one attachment, the entries being streamed from disk).
# Needs a built tree (build/bench/bench_rbb_generate, or ROVALT_BENCH_BIN) and the private
# MariaDB of the test command (ROVALT_TEST_DB_*).
set -euo pipefail
ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
BIN="${ROVALT_BENCH_BIN:-$ROOT/build/bench/bench_rbb_generate}"
[ -x "$BIN" ] || { echo "build first: $BIN missing" >&2; exit 1; }
: "${ROVALT_TEST_DB_HOST:?set ROVALT_TEST_DB_HOST/_PORT/_USER/_PASSWORD as scripts/test.sh does}"
DIR="$(mktemp -d)"
trap '"$BIN" drop "$DIR" || true; rm -rf "$DIR"' EXIT
"$BIN" setup "$DIR"
"$BIN" ours "$DIR"
"$BIN" libzip "$DIR"
