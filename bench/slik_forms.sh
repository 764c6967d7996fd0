#!/usr/bin/env bash
# SLIK segment form benchmark: the built rovalt (headless) on a large generated demo bank and,
# beside it, the test-only data-kit fixture server with the kit's test page, both on the same
# databases; Debian's chromium through playwright-core at 1366×868. Reports 202511_0 and
# 202512_0 are created and filled by `demo-bank --fill-slik`; FormF01 of 202512_0 (every loan,
# about 40,000 rows, plus the month comparison's two reads) is timed to its first drawn rows,
# scrolled and weighed, beside the kit's client-mode DataTable fed the same rows. Prints each
# figure beside its target; not part of the test command. Needs a built tree with the tests
# (ROVALT_BIN names build/src/rovalt) and the private MariaDB of the test command
# (ROVALT_TEST_DB_*); ROVALT_BENCH_SCALE (default large) picks the demo bank's size, small for a
# quick try of the script.
set -euo pipefail
ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
# ROVALT_BENCH_BANK_WORK (with ROVALT_BENCH_MAIN_DB and ROVALT_BENCH_SYS_DB) runs on a bank an
# earlier `demo-bank --scale` made from that folder instead, and leaves it in place.
# shellcheck source=bench/demo_bank_pick.sh
source "$ROOT/bench/demo_bank_pick.sh"
demo_bank_kit bs "${ROVALT_BENCH_SCALE:-large}"
cd "$ROOT/web" && node "$ROOT/bench/slik_forms.mjs"
