#!/usr/bin/env bash
# SQL console benchmark on a large generated demo bank (generation 2, made once into
# rovalt_bench_console, or rovalt_bench_console_<scale> for a smaller one, unless it exists),
# against the real program (headless) over HTTP:
#   - POST /api/raw-query of 200,000 journal lines (loan transactions, BENCH_JOURNAL_TABLE)
#     against the database sending the same SELECT's rows (bound: 2x its time), and the
#     program's peak memory growth against the reply's size (bound: 2x);
#   - GET /api/nasabah (every customer) against the database sending its bare SELECT's rows
#     (bound: 1.5x).
# Each route in turn with its SELECT for three rounds after one warm-up, both from one driver on
# one connection each (bench_route_vs_select: no client start is timed); prints the verdicts.
# Usage: bench/console.sh [--scale small|medium|large] (large by default). Needs a built tree (build/, or
# ROVALT_BUILD; ROVALT_BIN for the program) and the private MariaDB of the test command
# (ROVALT_TEST_DB_*). BENCH_PORT sets the program's port (45995).
set -euo pipefail
ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
# shellcheck source=bench/bench_lib.sh
source "$ROOT/bench/bench_lib.sh"
bench_scale "$@"
bench_large_bank "${ROVALT_BENCH_DB:-rovalt_bench_console}$([ "$SCALE" = large ] || echo "_$SCALE")" "$SCALE"
bench_admin_server "${BENCH_PORT:-45995}" 'BENCH-CONSOLE'

ratio() { awk -v a="$1" -v b="$2" 'BEGIN{printf "%.2f", a / b}'; }

# The loan transaction journal: the demo bank's general journal is far smaller than 200,000 lines.
JOURNAL="SELECT * FROM ${BENCH_JOURNAL_TABLE:-kretrans} LIMIT 200000"
console() {
  curl -s -o "$WORK/reply.json" -H "Authorization: Bearer $TOKEN" -H 'Content-Type: application/json' \
    -H 'X-Silent: true' -d "{\"query\":\"$JOURNAL\"}" "http://127.0.0.1:$PORT/api/raw-query"
}

echo "== POST /api/raw-query: $JOURNAL"
# Memory: the first reply's peak over the idle program; time: the rounds after both warmed up.
before=$(awk '/VmHWM/{print $2}' "/proc/$SPID/status")
console
after=$(awk '/VmHWM/{print $2}' "/proc/$SPID/status")
rows=$(grep -o '},{' "$WORK/reply.json" | wc -l)
bytes=$(stat -c %s "$WORK/reply.json")
head -c 120 "$WORK/reply.json"; echo " …"
echo "console: $((rows + 1)) rows, $((bytes / 1024)) KiB"
bench_route_vs_select "POST /api/raw-query / the database sending its rows" 2 POST /api/raw-query \
  "{\"query\":\"$JOURNAL\"}" "$JOURNAL"
bench_bound "peak RSS growth over the reply's size, $(((after - before) / 1024)) MiB for $((bytes / 1048576)) MiB," "$(ratio "$((after - before))" "$((bytes / 1024))")" x "<=" 2

NASABAH="SELECT nasabah_id, nama_nasabah, alamat, jenis_debitur FROM nasabah ORDER BY nasabah_id"
echo "== GET /api/nasabah ($("${MDB[@]}" -N "$DB" -e 'SELECT COUNT(*) FROM nasabah') customers)"
bench_route_vs_select "GET /api/nasabah / the database sending its SELECT's rows" 1.5 GET /api/nasabah \
  "" "$NASABAH"
