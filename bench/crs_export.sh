#!/usr/bin/env bash
# CRS domestic listing and export benchmark: on a generated demo bank (large by default,
# generation 2), every 2025 account calculated with include_all and included by SQL, then GET
# /api/crs/domestik (the listing), GET /api/crs/domestik/export-xml and GET
# /api/crs/domestik/export-excel through the real server, each alternated for ROUNDS rounds (3 by
# default, ROVALT_BENCH_ROUNDS) with the reference: the database writing the same rows (the
# year's rows with each customer's total, in the list's order) into a file itself, by SELECT ...
# INTO OUTFILE where the server's secure-file-priv allows it, else `mariadb --batch --quick`.
# Prints per side min and median seconds, the reply's MB and MB/s, the server's peak memory
# growth (the listing's also on its first request, before the exports' freed memory stands in
# the process) and the listing's time to its first byte. Targets: listing and XML at most 3 times the
# reference, workbook at most 5 times; each at most 64 MiB of growth; the listing's first byte
# within 3 s. Prints figures and met/missed, never fails on them.
# Usage: bench/crs_export.sh [--scale small|medium|large].
# Needs a built tree (build/, or ROVALT_BUILD) and the private MariaDB of the test command.
set -euo pipefail
ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
# shellcheck source=bench/crs_bench.sh
source "$ROOT/bench/crs_bench.sh" "$@"
ROUNDS="${ROVALT_BENCH_ROUNDS:-3}"

crs_bench_server
echo "== $SCALE ($DB)"
crs_bench_included
rows="$CRS_ROWS"
# A server that has run nothing yet: the calculation's freed memory would hide the listing's.
obox_bench_stop
crs_bench_server
out="$(mktemp -d)"
trap 'rm -rf "$out"; obox_bench_stop' EXIT

cif="CAST(nomor_cif AS BINARY)"
reference_select="SELECT d.*, SUM(saldo_atau_nilai) OVER (PARTITION BY $cif) AS total_cif
  FROM \`$DB\`.rovalt_crs_domestik d WHERE tahun_data = '2025'
  ORDER BY (is_included = 1) DESC, total_cif DESC, $cif, saldo_atau_nilai DESC, id"
priv="$("${mysql[@]}" -e 'SELECT IFNULL(@@secure_file_priv, "")')"
if [ -n "$priv" ] && [ -d "$priv" ] && [ -w "$priv" ] &&
   "${mysql[@]}" -e "$reference_select INTO OUTFILE '${priv%/}/crs_ref_probe_$$'" 2>/dev/null; then
  rm -f "${priv%/}/crs_ref_probe_$$"
  how="SELECT ... INTO OUTFILE"
  reference() {
    rm -f "${priv%/}/crs_ref_$$"
    "${mysql[@]}" -e "$reference_select INTO OUTFILE '${priv%/}/crs_ref_$$'"
    rm -f "${priv%/}/crs_ref_$$"
  }
else
  how="mariadb --batch --quick into a file (the server's secure-file-priv forbids OUTFILE)"
  reference() { "${mysql[@]}" --quick -e "$reference_select" >"$out/reference.tsv"; }
fi
echo "reference: $how"

# One timed reference run: its seconds.
timed_reference() {
  local t0 t1
  t0="$(now)"; reference; t1="$(now)"
  awk -v a="$t0" -v b="$t1" 'BEGIN { printf "%.3f", b - a }'
}

# One GET: "<seconds> <first byte seconds> <bytes> <peak growth MiB>".
measure() {
  local path="$1" rss0 hwm w
  # The peak is reset for each call (clear_refs 5), so each figure is that call's own.
  echo 5 > "/proc/$OBOX_SERVER_PID/clear_refs" 2>/dev/null || true
  rss0="$(kib "$OBOX_SERVER_PID" VmRSS)"
  w="$(curl -fsS "http://127.0.0.1:$PORT/api$path" -H "Authorization: Bearer $TOKEN" -o "$out/reply" \
        -w '%{time_total} %{time_starttransfer} %{size_download}')"
  hwm="$(kib "$OBOX_SERVER_PID" VmHWM)"
  echo "$w $(awk -v a="$rss0" -v b="$hwm" 'BEGIN { printf "%.1f", (b - a) / 1024 }')"
}

declare -A prog ref ttfb grow mb
names=(listing xml xlsx)
declare -A paths=([listing]="/crs/domestik?tahun=2025" [xml]="/crs/domestik/export-xml?tahun=2025"
                  [xlsx]="/crs/domestik/export-excel?tahun=2025")
# One pass first so that both sides read warm tables. Its listing is the server's first
# request of the rows: its growth is the one no earlier reply's freed memory can hide.
reference
read -r _ _ _ fresh_growth <<<"$(measure "${paths[listing]}")"
for n in xml xlsx; do measure "${paths[$n]}" >/dev/null; done
for round in $(seq 1 "$ROUNDS"); do
  for n in "${names[@]}"; do
    r="$(timed_reference)"
    read -r sec first bytes growth <<<"$(measure "${paths[$n]}")"
    printf 'round %d %-8s %.2f s (first byte %.2f s), %.1f MB, peak growth %.1f MiB; reference %.2f s\n' \
      "$round" "$n" "$sec" "$first" "$(awk -v b="$bytes" 'BEGIN { print b / 1048576 }')" "$growth" "$r"
    prog[$n]+="${prog[$n]:+,}$sec"; ref[$n]+="${ref[$n]:+,}$r"; ttfb[$n]+="${ttfb[$n]:+,}$first"
    grow[$n]+="${grow[$n]:+,}$growth"; mb[$n]="$(awk -v b="$bytes" 'BEGIN { printf "%.1f", b / 1048576 }')"
  done
done
echo "== $rows rows of 2025, $ROUNDS rounds alternated"
declare -A target=([listing]=3 [xml]=3 [xlsx]=5)
for n in "${names[@]}"; do
  crs_ratio "$n (${mb[$n]} MB)" "${target[$n]}" "${prog[$n]}" "${ref[$n]}"
  crs_bound "  $n peak memory growth" MiB 64 "${grow[$n]}"
done
crs_bound "listing peak memory growth, first request on the fresh server" MiB 64 "$fresh_growth"
crs_bound "listing time to first byte" s 3 "${ttfb[listing]}"
