#!/usr/bin/env bash
# SLIK export benchmark on a generated demo bank (made once into rovalt_bench_slik unless it
# exists; --scale large by default, ROVALT_BENCH_SCALE to change): report 202512_0 is created
# through the route and filled by `demo-bank --fill-slik`; then the upload-file export (lines a
# second, peak memory growth) in turn for three rounds with the server writing the same columns
# of the nine tables with SELECT ... INTO OUTFILE (or, where the server may not write files,
# reading them to the end), in the export's line order and as the export reads them: the nine
# statements at once; each side warmed once, with the verdict; then the workbook export.
# Targets: the export at most twice the server's time (at least half its lines a second);
# memory growth below 64 MiB plus the archive.
# Needs a built tree (build/, or ROVALT_BUILD) and the private MariaDB of the test command.
set -euo pipefail
ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
BUILD="${ROVALT_BUILD:-$ROOT/build}"
BIN="$BUILD/bench/bench_slik_text_export"
GEN="$BUILD/tools/demo-bank/demo-bank"
# shellcheck source=bench/bench_lib.sh
source "$ROOT/bench/bench_lib.sh"
bench_kept_bank rovalt_bench_slik
"$BIN" setup >/dev/null
(cd "$WORK" && "$GEN" --fill-slik 202512_0 "${GENARGS[@]}")
"$BIN" txt
"$BIN" xlsx
