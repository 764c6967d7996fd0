#!/usr/bin/env bash
# CRS domestic export benchmark: on a generated demo bank (large by default, generation 2), every
# 2025 account calculated with include_all and included by SQL, then in the same run GET
# /api/crs/domestik (the listing, the reference), GET /api/crs/domestik/export-xml and GET
# /api/crs/domestik/export-excel through the real server: seconds, MB/s of the reply and the
# server's peak memory growth. Targets: XML at most 1.5 times the listing, workbook at most 3
# times, memory growth at most the rows' share + 32 MiB. Prints figures, never fails on them.
# Usage: bench/crs_export.sh [--scale small|medium|large].
# Needs a built tree (build/, or ROVALT_BUILD) and the private MariaDB of the test command.
set -euo pipefail
ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
# shellcheck source=bench/crs_bench.sh
source "$ROOT/bench/crs_bench.sh" "$@"

crs_bench_server
echo "== $SCALE ($DB)"
crs_bench_included
rows="$CRS_ROWS"
out="$(mktemp -d)"
trap 'rm -rf "$out"; obox_bench_stop' EXIT

# One GET: seconds, bytes and the peak memory growth over it.
measure() {
  local name="$1" path="$2" rss0 t0 t1 hwm bytes
  # The peak is reset for each call (clear_refs 5), so each figure is that call's own.
  echo 5 > "/proc/$OBOX_SERVER_PID/clear_refs" 2>/dev/null || true
  rss0="$(kib "$OBOX_SERVER_PID" VmRSS)"
  t0="$(now)"
  curl -fsS "http://127.0.0.1:$PORT/api$path" -H "Authorization: Bearer $TOKEN" -o "$out/$name"
  t1="$(now)"
  hwm="$(kib "$OBOX_SERVER_PID" VmHWM)"
  bytes="$(stat -c %s "$out/$name")"
  echo "$name $t0 $t1 $bytes $rss0 $hwm"
}

for run in 1 2; do
  {
    measure listing "/crs/domestik?tahun=2025"
    measure xml "/crs/domestik/export-xml?tahun=2025"
    measure xlsx "/crs/domestik/export-excel?tahun=2025"
  } | awk -v run="$run" -v rows="$rows" '
    { name[NR] = $1; sec[NR] = $3 - $2; mb[NR] = $4 / 1048576; grow[NR] = ($6 - $5) / 1024 }
    END {
      printf "run %d (%d rows):\n", run, rows
      for (i = 1; i <= NR; i++)
        printf "  %-8s %.2f s, %.1f MB, %.1f MB/s, peak memory growth %.1f MiB\n",
               name[i], sec[i], mb[i], mb[i] / (sec[i] > 0 ? sec[i] : 1), grow[i]
      ref = sec[1] > 0 ? sec[1] : 1
      printf "  ratio XML / listing %.2f (target <= 1.5), workbook / listing %.2f (target <= 3)\n", sec[2] / ref, sec[3] / ref
    }'
done
