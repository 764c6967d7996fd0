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
BUILD="${ROVALT_BUILD:-$ROOT/build}"
# The CRS tables need no report templates: the server helper's template step is a no-op here.
BIN="$(type -P true)"
export ROVALT_BENCH_DB="${ROVALT_BENCH_DB:-rovalt_bench_crs}"
# shellcheck source=bench/obox_server.sh
source "$ROOT/bench/obox_server.sh"
bench_scale "$@"
mysql=(mariadb --protocol=tcp -h "$ROVALT_TEST_DB_HOST" -P "$ROVALT_TEST_DB_PORT"
       -u "$ROVALT_TEST_DB_USER" "-p$ROVALT_TEST_DB_PASSWORD" -N -B)
now() { date +%s.%N; }
kib() { awk -v k="$2" '$1 == k":" {print $2}' "/proc/$1/status"; }

obox_bench_server "$SCALE" 2
echo "== $SCALE ($DB)"
api="http://127.0.0.1:$PORT/api"
token="$(curl -fsS "$api/auth/login" -H 'Content-Type: application/json' \
  -d "{\"username\":\"ADMIN\",\"password\":\"$DIGEST\"}" |
  python3 -c 'import json,sys; print(json.load(sys.stdin)["responseData"][0]["token"])')"
call() { curl -fsS -X "$1" "$api$2" -H "Authorization: Bearer $token" -H 'Content-Type: application/json' ${3:+-d "$3"}; }
call POST /crs/config '{"npwp_lk_pelapor":"0123.4567.8901.2345","threshold_op":100000000}' >/dev/null
call POST /crs/domestik/hitung '{"tahun":"2025","include_all":true}' >/dev/null
"${mysql[@]}" -e "UPDATE \`$DB\`.rovalt_crs_domestik SET is_included = 1 WHERE tahun_data = '2025'"
rows="$("${mysql[@]}" -e "SELECT COUNT(*) FROM \`$DB\`.rovalt_crs_domestik WHERE tahun_data = '2025'")"
out="$(mktemp -d)"
trap 'rm -rf "$out"; obox_bench_stop' EXIT

# One GET: seconds, bytes and the peak memory growth over it.
measure() {
  local name="$1" path="$2" rss0 t0 t1 hwm bytes
  # The peak is reset for each call (clear_refs 5), so each figure is that call's own.
  echo 5 > "/proc/$OBOX_SERVER_PID/clear_refs" 2>/dev/null || true
  rss0="$(kib "$OBOX_SERVER_PID" VmRSS)"
  t0="$(now)"
  curl -fsS "$api$path" -H "Authorization: Bearer $token" -o "$out/$name"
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
