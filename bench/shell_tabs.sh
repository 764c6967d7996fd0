#!/usr/bin/env bash
# Workspace tab benchmark: the built rovalt (headless) on a small generated demo bank, Debian's
# chromium through playwright-core, ADMIN with seven tabs open. Prints the min and median of a
# tab switch (click to the second frame, six switches a round) in turn with a fresh mount of the
# same screen until its rows show for 20 rounds, their ratio against its target (≤ 0.5) and their
# p95, DOM mutations in the hidden tabs and long tasks during 10 s of idling,
# and the JS heap at one and at seven tabs. Needs a built tree (build/src/rovalt, or ROVALT_BIN)
# and the private MariaDB of the test command (ROVALT_TEST_DB_*).
set -euo pipefail
ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
export ROVALT_BIN="${ROVALT_BIN:-$ROOT/build/src/rovalt}"
GEN="${ROVALT_DEMO_BANK_BIN:-$(dirname "$(dirname "$ROVALT_BIN")")/tools/demo-bank/demo-bank}"
[ -x "$ROVALT_BIN" ] && [ -x "$GEN" ] || { echo "build first: $ROVALT_BIN or $GEN missing" >&2; exit 1; }
source "$ROOT/bench/demo_bank_env.sh"
demo_bank_env bt "small"
cd "$ROOT/web" && node "$ROOT/bench/shell_tabs.mjs"
