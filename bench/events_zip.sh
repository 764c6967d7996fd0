#!/usr/bin/env bash
# Event-report archive benchmark: GET /api/v1/lsf/download-zip of an LSF report holding ten PDF
# documents of 2 MiB, on a real server over a fresh small demo bank, signed in, in turn with
# `zip -1` packing the same ten files (an outside zipper at the fastest level, its archive about
# the route's size), ten rounds. Prints the verdict (target: route <= 1.3 x zip) and how far the
# server's peak memory grew over the downloads against the archive's size (target: <= 3 x).
# Installs Debian's zip when it is missing.
# Needs a built tree (build/, or ROVALT_BUILD) and the private MariaDB of the test command
# (ROVALT_TEST_DB_*). BENCH_PORT picks the server's port (45997).
set -euo pipefail
ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
# shellcheck source=bench/bench_lib.sh
source "$ROOT/bench/bench_lib.sh"
BUILD="${ROVALT_BUILD:-$ROOT/build}"
BIN="${ROVALT_BENCH_BIN:-$BUILD/bench/bench_events_zip}"
SERVER="${ROVALT_BIN:-$BUILD/src/rovalt}"
GEN="$BUILD/tools/demo-bank/demo-bank"
bench_need "$BIN" "$SERVER" "$GEN"
bench_need_db
if ! command -v zip >/dev/null; then
  if [ "$(id -u)" = 0 ]; then apt-get install -y -qq zip; else sudo apt-get install -y -qq zip; fi
fi
bench_scratch_bank "${ROVALT_BENCH_DB:-rovalt_bench_events}"

"$BIN" setup "$WORK/pdf"

echo "== GET /api/v1/lsf/download-zip on a real server (small demo bank)"
bench_fresh_small_bank
bench_serve "$SERVER" "$WORK/home" "${BENCH_PORT:-45997}" "$DIGEST" "$WORK/tmp"
auth=(-H "Authorization: Bearer $TOKEN")

ID="$(curl -s "${auth[@]}" -H 'Content-Type: application/json' \
  -d '{"kode_laporan":"RAKB","periode_data":"2025-12-31","items_r01":[{"kode_komponen":"A1","posisi_tahun1":1}]}' \
  "$URL/api/v1/lsf/save" | python3 -c 'import json,sys; print(json.load(sys.stdin)["responseData"]["id"])')"
for i in $(seq 0 9); do
  curl -s "${auth[@]}" -F "laporan_id=$ID" -F "kode_form=R0$i" -F "file=@$WORK/pdf/lampiran$i.pdf;type=application/pdf" \
    "$URL/api/v1/lsf/upload-doc" | grep -q '"responseCode":"00"' || { echo "upload $i failed" >&2; exit 1; }
done
hwm() { awk '/^VmHWM:/ {print $2}' "/proc/$PID/status"; }
BEFORE="$(hwm)"
curl -s "${auth[@]}" -o "$WORK/route.zip" "$URL/api/v1/lsf/download-zip?id=$ID"
FIRST="$(hwm)"
python3 -c 'import sys, zipfile; z = zipfile.ZipFile(sys.argv[1]); n = len(z.namelist()); assert n == 11, n; print("route archive: %d entries" % n)' "$WORK/route.zip"
ZIP_BYTES="$(stat -c %s "$WORK/route.zip")"

download() { curl -s "${auth[@]}" -o /dev/null "$URL/api/v1/lsf/download-zip?id=$ID"; }
outside_zip() { rm -f "$WORK/outside.zip"; (cd "$WORK/pdf" && zip -1 -q -X "$WORK/outside.zip" lampiran?.pdf); }
bench_alternate 10 download outside_zip
AFTER="$(hwm)"
echo "archives: route $(stat -c %s "$WORK/route.zip") bytes, zip -1 $(stat -c %s "$WORK/outside.zip") bytes"
bench_verdict "download-zip / zip -1 of the same files" 1.3
# The first download is one request's own peak; the later ones may land on other workers, whose
# allocator arenas each keep what their request freed, so the figure over all of them is shown beside it.
bench_bound "server peak memory over one download, times the archive" \
  "$(awk -v b="$BEFORE" -v f="$FIRST" -v z="$ZIP_BYTES" 'BEGIN {print (f - b) * 1024 / z}')" x "<=" 3
awk -v b="$BEFORE" -v a="$AFTER" 'BEGIN {
  printf "server peak memory +%.1f MiB over all eleven downloads (kept by the workers%s arenas)\n", (a - b) / 1024, "\047"
}'
