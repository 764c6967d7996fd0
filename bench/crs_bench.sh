# shellcheck shell=bash
# Sourced by the CRS benchmarks with their arguments (`--scale small|medium|large`, large by
# default, into SCALE), after ROOT is set. Their banks are bench/obox_server.sh's, named
# rovalt_bench_crs_<scale> unless ROVALT_BENCH_DB names another; leaves `mysql` (the client on the
# test account, bare rows), `now` (seconds since the epoch) and `kib <pid> <key>` (a KiB figure of
# the process's status).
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

# `crs_call <method> <path under /api> [JSON body]`: one request as the signed-in administrator,
# failing on an error status.
crs_call() {
  curl -fsS -X "$1" "http://127.0.0.1:$PORT/api$2" -H "Authorization: Bearer $TOKEN" \
    -H 'Content-Type: application/json' ${3:+-d "$3"}
}

# `crs_bench_server [generation]`: the server on the bank of SCALE and that core generation (2 by
# default) started, the administrator signed in (TOKEN) and the reporting bank's tax number and
# threshold set.
crs_bench_server() {
  obox_bench_server "$SCALE" "${1:-2}"
  bench_sign_in "http://127.0.0.1:$PORT" "$DIGEST" "$OBOX_SERVER_WORK/out.log"
  crs_call POST /crs/config '{"npwp_lk_pelapor":"0123.4567.8901.2345","threshold_op":100000000}' >/dev/null
}

# `crs_bench_included`: every 2025 account calculated with include_all and included by SQL;
# leaves CRS_ROWS, how many rows the year holds.
crs_bench_included() {
  crs_call POST /crs/domestik/hitung '{"tahun":"2025","include_all":true}' >/dev/null
  "${mysql[@]}" -e "UPDATE \`$DB\`.rovalt_crs_domestik SET is_included = 1 WHERE tahun_data = '2025'"
  CRS_ROWS="$("${mysql[@]}" -e "SELECT COUNT(*) FROM \`$DB\`.rovalt_crs_domestik WHERE tahun_data = '2025'")"
}

# `crs_ratio <label> <target> <program figures> <reference figures>` (figures comma-separated,
# seconds, the rounds alternated): min and median of both sides and the ratio of the medians
# against its target (at most), "met" or "missed".
crs_ratio() {
  python3 - "$@" <<'PY'
import statistics, sys
label, target = sys.argv[1], float(sys.argv[2])
prog, ref = ([float(x) for x in a.split(',')] for a in sys.argv[3:5])
pm, rm = statistics.median(prog), statistics.median(ref)
ratio = pm / max(rm, 1e-9)
print('%s: program min %.2f s, median %.2f s; reference min %.2f s, median %.2f s; ratio %.2f '
      '(target <= %g): %s' % (label, min(prog), pm, min(ref), rm, ratio, target,
                              'met' if ratio <= target else 'missed'))
PY
}

# `crs_bound <label> <unit> <bound> <figures>`: min, median and max of a figure of every round
# against its bound (the max at most the bound), "met" or "missed".
crs_bound() {
  python3 - "$@" <<'PY'
import statistics, sys
label, unit, bound = sys.argv[1], sys.argv[2], float(sys.argv[3])
v = [float(x) for x in sys.argv[4].split(',')]
print('%s: min %.2f %s, median %.2f %s, max %.2f %s (target <= %.2f %s): %s'
      % (label, min(v), unit, statistics.median(v), unit, max(v), unit, bound, unit,
         'met' if max(v) <= bound else 'missed'))
PY
}
