#!/usr/bin/env bash
# HTTP backbone benchmark: GET /api/health and a 1 MiB POST through the whole middleware chain,
# measured from a second process (wrk), and the server's peak memory during a 100 MiB upload.
# Needs a built tree (scripts/test.sh or scripts/run.sh builds it). Prints its figures.
set -euo pipefail
ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
BIN="${ROVALT_BIN:-$ROOT/build/src/rovalt}"
[ -x "$BIN" ] || { echo "build first: $BIN missing" >&2; exit 1; }
command -v wrk >/dev/null || { echo "wrk missing (apt-get install wrk)" >&2; exit 1; }

WORK="$(mktemp -d)"
PORT="${BENCH_PORT:-45993}"
trap 'kill "$PID" 2>/dev/null; wait "$PID" 2>/dev/null; rm -rf "$WORK"' EXIT
# Databases point at a closed port: the backbone is measured, not MariaDB.
db='{"host":"127.0.0.1","port":1,"name":"bench","user":"bench","password":""}'
echo "{\"server\":{\"port\":$PORT,\"bpr_name\":\"Bench\"},\"database_main\":$db,\"database_sys\":$db,\"database_ckpn\":$db}" >"$WORK/config.json"
(cd "$WORK" && HOME="$WORK" HEADLESS=true exec "$BIN" >"$WORK/out.log" 2>&1) &
PID=$!
for _ in $(seq 1 100); do curl -fs "http://127.0.0.1:$PORT/api/health" >/dev/null 2>&1 && break; sleep 0.1; done
SPID="$(pgrep -P "$PID" rovalt || echo "$PID")"

echo "== GET /api/health (4 threads, 32 connections, 10 s)"
wrk -t4 -c32 -d10s --latency "http://127.0.0.1:$PORT/api/health" | grep -E 'Requests/sec|50%|90%|99%|Latency '

# A 1 MiB JSON body on a route that parses it and answers 200 (a connection test to a closed port).
cat >"$WORK/post.lua" <<'LUA'
wrk.method = "POST"
wrk.headers["Content-Type"] = "application/json"
wrk.body = '{"database":{"host":"127.0.0.1","port":1,"name":"x","user":"x","password":"p"},"pad":"' .. string.rep("a", 1048576) .. '"}'
LUA
echo "== POST /api/config/test with a 1 MiB body (4 threads, 16 connections, 10 s)"
wrk -t4 -c16 -d10s --latency -s "$WORK/post.lua" "http://127.0.0.1:$PORT/api/config/test" | grep -E 'Requests/sec|50%|90%|99%|Latency '

echo "== Peak memory during a 100 MiB upload"
before=$(awk '/VmHWM/{print $2}' "/proc/$SPID/status")
head -c $((100 * 1024 * 1024)) /dev/zero | tr '\0' 'a' >"$WORK/big.bin"
curl -s -o /dev/null -w 'status %{http_code}, %{time_total}s\n' -H 'Content-Type: application/octet-stream' \
  --data-binary @"$WORK/big.bin" "http://127.0.0.1:$PORT/api/config/test"
after=$(awk '/VmHWM/{print $2}' "/proc/$SPID/status")
echo "peak RSS before: $((before / 1024)) MiB, after: $((after / 1024)) MiB (body 100 MiB; limit 300 MiB)"
