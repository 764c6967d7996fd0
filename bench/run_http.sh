#!/usr/bin/env bash
# HTTP backbone benchmark: GET /api/health and a 1 MiB POST through the whole middleware chain,
# measured from a second process (wrk), each next to the HTTP library alone answering the same
# body (bench_bare_http, the floor), and the server's peak memory during a 100 MiB upload.
# Needs a built tree (scripts/test.sh or scripts/run.sh builds it). Prints its figures.
#   ROVALT_BIN        the program (default build/src/rovalt)
#   ROVALT_BARE_BIN   the bare server (default bench/bench_bare_http of the same build)
#   BENCH_PORT, BENCH_BARE_PORT   their ports (45993, 45994)
set -euo pipefail
ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
BIN="${ROVALT_BIN:-$ROOT/build/src/rovalt}"
[ -x "$BIN" ] || { echo "build first: $BIN missing" >&2; exit 1; }
BARE="${ROVALT_BARE_BIN:-$(dirname "$BIN")/../bench/bench_bare_http}"
[ -x "$BARE" ] || { echo "build first: $BARE missing" >&2; exit 1; }
command -v wrk >/dev/null || { echo "wrk missing (apt-get install wrk)" >&2; exit 1; }

WORK="$(mktemp -d)"
PORT="${BENCH_PORT:-45993}"
BARE_PORT="${BENCH_BARE_PORT:-45994}"
BARE_PID=""
trap 'kill "$PID" ${BARE_PID:+"$BARE_PID"} 2>/dev/null; wait "$PID" ${BARE_PID:+"$BARE_PID"} 2>/dev/null || true; rm -rf "$WORK"' EXIT
# Databases point at a closed port: the backbone is measured, not MariaDB.
db='{"host":"127.0.0.1","port":1,"name":"bench","user":"bench","password":""}'
echo "{\"server\":{\"port\":$PORT,\"bpr_name\":\"Bench\"},\"database_main\":$db,\"database_sys\":$db,\"database_ckpn\":$db}" >"$WORK/config.json"
(cd "$WORK" && HOME="$WORK" HEADLESS=true exec "$BIN" >"$WORK/out.log" 2>&1) &
PID=$!
for _ in $(seq 1 100); do curl -fs "http://127.0.0.1:$PORT/api/health" >/dev/null 2>&1 && break; sleep 0.1; done
SPID="$(pgrep -P "$PID" rovalt || echo "$PID")"
HEALTH="$(curl -fs "http://127.0.0.1:$PORT/api/health")"
"$BARE" "$BARE_PORT" "$HEALTH" >"$WORK/bare.log" 2>&1 &
BARE_PID=$!
for _ in $(seq 1 100); do curl -fs "http://127.0.0.1:$BARE_PORT/api/health" >/dev/null 2>&1 && break; sleep 0.1; done

# wrk against the chain, then the same against the bare library, then their ratio.
compare() {
  local path=$1 chain bare
  shift
  echo "-- chain"
  wrk "$@" --latency "http://127.0.0.1:$PORT$path" | tee "$WORK/chain.txt" | grep -E 'Requests/sec|50%|90%|99%|Latency '
  echo "-- bare library"
  wrk "$@" --latency "http://127.0.0.1:$BARE_PORT$path" | tee "$WORK/bare.txt" | grep -E 'Requests/sec|50%|90%|99%|Latency '
  chain=$(awk '/Requests\/sec/{print $2}' "$WORK/chain.txt")
  bare=$(awk '/Requests\/sec/{print $2}' "$WORK/bare.txt")
  awk -v c="$chain" -v b="$bare" 'BEGIN{printf "requests/s chain %.0f, bare %.0f, chain/bare %.2f\n", c, b, c / b}'
}

echo "== GET /api/health (4 threads, 32 connections, 10 s)"
compare /api/health -t4 -c32 -d10s

# A 1 MiB JSON body on a route that parses it and answers 200 (a connection test to a closed port).
cat >"$WORK/post.lua" <<'LUA'
wrk.method = "POST"
wrk.headers["Content-Type"] = "application/json"
wrk.body = '{"database":{"host":"127.0.0.1","port":1,"name":"x","user":"x","password":"p"},"pad":"' .. string.rep("a", 1048576) .. '"}'
LUA
echo "== POST /api/config/test with a 1 MiB body (4 threads, 16 connections, 10 s)"
compare /api/config/test -t4 -c16 -d10s -s "$WORK/post.lua"

echo "== Peak memory during a 100 MiB upload"
before=$(awk '/VmHWM/{print $2}' "/proc/$SPID/status")
head -c $((100 * 1024 * 1024)) /dev/zero | tr '\0' 'a' >"$WORK/big.bin"
curl -s -o /dev/null -w 'status %{http_code}, %{time_total}s\n' -H 'Content-Type: application/octet-stream' \
  --data-binary @"$WORK/big.bin" "http://127.0.0.1:$PORT/api/config/test"
after=$(awk '/VmHWM/{print $2}' "/proc/$SPID/status")
echo "peak RSS before: $((before / 1024)) MiB, after: $((after / 1024)) MiB (body 100 MiB; limit 300 MiB)"
