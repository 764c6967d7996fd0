#!/usr/bin/env bash
# OBOX credit benchmark: form CR006 of report 20251231_0 through the real server on a generated
# demo bank (bench/obox_server.sh: generation 2, kept between runs), the report created and the
# form started and followed through its progress route, in turn with the reference for three
# rounds: the bench's own candidate query (300) joined to their primary collateral in one
# statement, on the bank with the collateral link's account index the SLIK calculation adds.
# Target: the form at most 1.5 times the reference. Prints the verdict, never fails on it.
# Usage: bench/obox_credit.sh [--scale small|medium|large] (large by default).
# Needs a built tree (build/, or ROVALT_BUILD) and the private MariaDB of the test command.
set -euo pipefail
ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
BUILD="${ROVALT_BUILD:-$ROOT/build}"
BIN="$BUILD/bench/bench_obox_credit"
# shellcheck source=bench/obox_server.sh
source "$ROOT/bench/obox_server.sh"
bench_scale "$@"
obox_bench_server "$SCALE"
echo "== $SCALE, generation 2 ($DB)"
"$BIN" "$DB" "$PORT" "$DIGEST"
