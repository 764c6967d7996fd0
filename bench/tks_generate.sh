#!/usr/bin/env bash
# Upload-file generation benchmark (soundness rating), two parts in one run:
# 1. the generator of the 43 TKSBPRKS files and their archive beside writing the same bytes and
#    zipping them with libzip directly, in turn for 100 rounds, in a scratch temp folder;
# 2. POST /api/tks/generate-txt mode "ALL" on a real server over a fresh small demo bank, signed
#    in, in turn with the report load (GET /api/tks/laporan/<periode>) on its own for 100 rounds,
#    beside the direct write + zip of the same 43 byte strings the server answered: target route
#    <= 1.5 x direct + load. Both parts then check that no run folder older than the 24-hour clean-up rule
#    remains (a planted one 25 hours old must be gone).
# Needs a built tree (build/, or ROVALT_BUILD) and the private MariaDB of the test command
# (ROVALT_TEST_DB_*). BENCH_PORT picks the server's port (45995).
set -euo pipefail
ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
# shellcheck source=bench/bench_lib.sh
source "$ROOT/bench/bench_lib.sh"
BUILD="${ROVALT_BUILD:-$ROOT/build}"
BIN="${ROVALT_BENCH_BIN:-$BUILD/bench/bench_tks_generate}"
SERVER="${ROVALT_BIN:-$BUILD/src/rovalt}"
GEN="$BUILD/tools/demo-bank/demo-bank"
bench_need "$BIN" "$SERVER" "$GEN"
bench_need_db
PERIODE=20251231
bench_scratch_bank "${ROVALT_BENCH_DB:-rovalt_bench_tks}"

# Folders named like run folders under $1: how many, how many older than 24 hours.
folders() {
  local all old
  all=$(find "$1" -mindepth 1 -maxdepth 1 -name 'tks_vozav_*' | wc -l)
  old=$(find "$1" -mindepth 1 -maxdepth 1 -name 'tks_vozav_*' -mmin +1440 | wc -l)
  echo "run folders left $all, older than 24 h $old, planted one $([ -e "$1/tks_vozav_1" ] && echo 'still there' || echo removed)"
  [ "$old" -eq 0 ]
}

echo "== the generator in process"
mkdir -p "$WORK/direct"
TMPDIR="$WORK/direct" "$BIN"

echo "== POST /api/tks/generate-txt mode ALL on a real server (small demo bank)"
bench_fresh_small_bank
mkdir -p "$WORK/tmp/tks_vozav_1"
touch -d '25 hours ago' "$WORK/tmp/tks_vozav_1"
bench_serve "$SERVER" "$WORK/home" "${BENCH_PORT:-45995}" "$DIGEST" "$WORK/tmp"

# The period's report (the default built from the bank's profile) saved, and a work paper.
api "$URL/api/tks/laporan/$PERIODE" | python3 -c 'import json,sys; print(json.dumps(json.load(sys.stdin)["data"]))' >"$WORK/report.json"
api -d @"$WORK/report.json" "$URL/api/tks/laporan" >/dev/null
api -d "{\"periode\":\"$PERIODE\",\"kpmm\":{\"modalDisetor\":9000000000},\"atmr\":{\"rows\":[{\"kode\":\"012\",\"nominal\":30000000000}]},\"rentabilitas\":{\"roa\":1.3,\"bopo\":88,\"nim\":5.1}}" \
  "$URL/api/tks/rasio-workpaper/save" >/dev/null

api -o "$WORK/reply.json" -d "{\"periode\":\"$PERIODE\",\"targetModule\":\"ALL\"}" "$URL/api/tks/generate-txt"
python3 -c 'import json,sys; d=json.load(open(sys.argv[1]))["data"]; assert d["totalFiles"] == 43, d["totalFiles"]; print("reply: %d files, %d bytes of previews" % (d["totalFiles"], sum(f["size"] for f in d["files"])))' "$WORK/reply.json"

# curl's own clock of each request (connection on the loopback included), 100 runs each.
median_ms() {
  sort -n | awk '{v[NR] = $1} END {printf "%.3f", v[int(NR / 2) + 1] * 1000}'
}
: >"$WORK/route.txt"
: >"$WORK/load.txt"
for _ in $(seq 1 100); do
  api -o /dev/null -w '%{time_total}\n' -d "{\"periode\":\"$PERIODE\",\"targetModule\":\"ALL\"}" "$URL/api/tks/generate-txt" >>"$WORK/route.txt"
  api -o /dev/null -w '%{time_total}\n' "$URL/api/tks/laporan/$PERIODE" >>"$WORK/load.txt"
done
ROUTE="$(median_ms <"$WORK/route.txt")"
LOAD="$(median_ms <"$WORK/load.txt")"
mkdir -p "$WORK/ref"
DIRECT="$(TMPDIR="$WORK/ref" "$BIN" direct "$WORK/reply.json" | awk '/^DIRECT_MS/ {print $2}')"
awk -v r="$ROUTE" -v d="$DIRECT" -v l="$LOAD" 'BEGIN {
  t = 1.5 * d + l
  printf "route median %.2f ms, direct write + libzip of the same bytes %.2f ms, report load %.2f ms\n", r, d, l
  printf "route / direct %.2f; target route <= 1.5 x direct + load = %.2f ms: %s\n", r / d, t, (r <= t ? "met" : "missed")
}'
folders "$WORK/tmp"
