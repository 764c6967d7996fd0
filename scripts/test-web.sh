#!/usr/bin/env bash
# The page's own checks: type check and the Vitest suite. Prints "<N> passed, <M> failed" last.
set -uo pipefail
WEB="$(cd "$(dirname "${BASH_SOURCE[0]}")/../web" && pwd)"
cd "$WEB"
rc=0
npx tsc -b --noEmit || rc=1
REPORT="$(mktemp)"
npx vitest run --reporter=default --reporter=json --outputFile="$REPORT" || rc=1
node -e '
  const r = JSON.parse(require("fs").readFileSync(process.argv[1], "utf8"));
  const typeFail = Number(process.argv[2]);
  console.log(`${r.numPassedTests} passed, ${r.numFailedTests + typeFail} failed`);
' "$REPORT" "$rc" 2>/dev/null || echo "0 passed, 1 failed"
rm -f "$REPORT"
exit $rc
