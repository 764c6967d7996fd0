#!/usr/bin/env bash
# HTTP backbone benchmark: GET /api/health and a 1 MiB POST through the whole middleware chain,
# measured from a second process (wrk), each next to the HTTP library alone answering the same
# body (bench_bare_http, the floor), alternated for three rounds, min and median of both, the
# median ratio against its target (>= 0.5 of bare's requests a second) with met/missed. Like for like: the POST goes
# to the connection-test route, whose handler parses the JSON body, and the bare side parses the
# same body with the same JSON library before it answers, so the ratio is the chain's own cost
# (its body reading among it), not the parse's; GET /api/health again while 100 connections hold a POST head
# whose body never comes and 70 slow requests are in flight, beside its idle figure of the same
# run; a 100 MiB body on a route without an upload (refused from its head); and the server's peak
# memory during a 100 MiB JSON upload that an upload route takes (bench_upload_http: the
# program's server, chain and upload reader), from the upload's own baseline.
# Needs a built tree (scripts/test.sh or scripts/run.sh builds it). Prints its figures.
#   ROVALT_BIN        the program (default build/src/rovalt)
#   ROVALT_BARE_BIN   the bare server (default bench/bench_bare_http of the same build)
#   BENCH_PORT, BENCH_BARE_PORT, BENCH_UPLOAD_PORT   their ports (45993, 45994, 45996)
set -euo pipefail
ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
# shellcheck source=bench/bench_lib.sh
source "$ROOT/bench/bench_lib.sh"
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
# The ports lie among the system's outgoing ones, so a client's connection can hold one: a bare
# side that could not listen would leave every figure of it an error.
kill -0 "$BARE_PID" 2>/dev/null || { echo "the bare server did not start (BENCH_BARE_PORT picks another port):" >&2; cat "$WORK/bare.log" >&2; exit 1; }

# wrk against the chain and against the bare library, alternated for three rounds; the verdict
# (bench_verdict) on the time a request takes at each side's rate, whose ratio at most 2 is the
# chain at least half the bare library's requests a second, and that rate ratio beside it.
compare() {
  local path=$1 round chain bare chain_s=() bare_s=()
  shift
  for round in 1 2 3; do
    wrk "$@" --latency "http://127.0.0.1:$PORT$path" >"$WORK/chain.txt"
    wrk "$@" --latency "http://127.0.0.1:$BARE_PORT$path" >"$WORK/bare.txt"
    chain=$(awk '/Requests\/sec/{print $2}' "$WORK/chain.txt")
    bare=$(awk '/Requests\/sec/{print $2}' "$WORK/bare.txt")
    chain_s+=("$(awk -v r="$chain" 'BEGIN {printf "%.9f", 1 / r}')")
    bare_s+=("$(awk -v r="$bare" 'BEGIN {printf "%.9f", 1 / r}')")
    echo "round $round: chain $chain req/s (p50 $(awk '$1 == "50%" {print $2}' "$WORK/chain.txt")), bare $bare req/s (p50 $(awk '$1 == "50%" {print $2}' "$WORK/bare.txt")); $(errors "$WORK/chain.txt")"
  done
  bench_verdict "$path, time a request (1 / requests a second), chain / bare" 2 "${chain_s[@]}" -- "${bare_s[@]}"
  awk -v c="$(printf '%s\n' "${chain_s[@]}" | sort -g | sed -n 2p)" \
      -v b="$(printf '%s\n' "${bare_s[@]}" | sort -g | sed -n 2p)" \
      'BEGIN { printf "requests/s chain/bare (medians) %.2f (target >= 0.50): %s\n", b / c, (b / c >= 0.5 ? "met" : "missed") }'
}
errors() { awk '/Socket errors|Non-2xx/ { print; found = 1 } END { if (!found) print "no errors" }' "$1"; }

echo "== GET /api/health (4 threads, 32 connections, 5 s a side, three rounds)"
compare /api/health -t4 -c32 -d5s

# A 1 MiB JSON body on a route that parses it and answers 200 (a connection test to a closed port;
# the bare side parses it too).
cat >"$WORK/post.lua" <<'LUA'
wrk.method = "POST"
wrk.headers["Content-Type"] = "application/json"
wrk.body = '{"database":{"host":"127.0.0.1","port":1,"name":"x","user":"x","password":"p"},"pad":"' .. string.rep("a", 1048576) .. '"}'
LUA
echo "== POST /api/config/test with a 1 MiB body (4 threads, 16 connections, 5 s a side, three rounds)"
compare /api/config/test -t4 -c16 -d5s -s "$WORK/post.lua"

# The two loads that must not starve the server: connections that send a POST head and never its
# body, and slow requests in flight (a connection test against a database that accepts and never
# greets, each held for the 4 s connection time limit and sent again at once).
cat >"$WORK/hold.py" <<'PY'
import socket, sys, threading, time
port, silent_port, seconds = int(sys.argv[1]), int(sys.argv[2]), float(sys.argv[3])
end = time.time() + seconds
silent = socket.socket(); silent.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
silent.bind(("127.0.0.1", silent_port)); silent.listen(512)
held, told, took = [], [], []
def accept():
    while True:
        c, _ = silent.accept(); held.append(c)  # never greets
threading.Thread(target=accept, daemon=True).start()
def stall():
    while time.time() < end:
        s = socket.create_connection(("127.0.0.1", port))
        s.sendall(b"POST /api/config/test HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Type: application/json\r\nContent-Length: 1000\r\n\r\n")
        s.settimeout(max(0.1, end - time.time()))
        try:
            if s.recv(4096).startswith(b"HTTP/1.1 408"): told.append(1)  # after the body time-out
        except OSError: pass
        s.close()
body = ('{"database":{"host":"127.0.0.1","port":%d,"name":"x","user":"x","password":"p"}}' % silent_port).encode()
req = b"POST /api/config/test HTTP/1.1\r\nHost: 127.0.0.1\r\nX-Silent: true\r\nContent-Type: application/json\r\nContent-Length: %d\r\nConnection: close\r\n\r\n%s" % (len(body), body)
def slow():
    while time.time() < end:
        t0 = time.time()
        s = socket.create_connection(("127.0.0.1", port)); s.sendall(req); s.settimeout(30)
        try:
            while s.recv(65536): pass
        except OSError: pass
        s.close()
        took.append(time.time() - t0)
threads = [threading.Thread(target=stall, daemon=True) for _ in range(100)]
threads += [threading.Thread(target=slow, daemon=True) for _ in range(70)]
for t in threads: t.start()
time.sleep(seconds)
print("load: %d slow requests answered (mean %.1f s), %d stalled bodies answered 408" %
      (len(took), sum(took) / max(1, len(took)), len(told)))
PY
echo "== GET /api/health idle, then with 100 stalled POST bodies and 70 slow requests (2 threads, 8 connections, 8 s)"
wrk -t2 -c8 -d8s --latency "http://127.0.0.1:$PORT/api/health" >"$WORK/idle.txt"
python3 "$WORK/hold.py" "$PORT" "${BENCH_SILENT_PORT:-45995}" 14 &
HOLD_PID=$!
sleep 3  # the load builds up: every slow request has reached the server
wrk -t2 -c8 -d8s --latency "http://127.0.0.1:$PORT/api/health" >"$WORK/loaded.txt"
wait "$HOLD_PID" || true
p99() { awk '$1 == "99%" { v = $2; if (v ~ /us$/) { sub(/us$/, "", v); v /= 1000 } else if (v ~ /ms$/) sub(/ms$/, "", v); else if (v ~ /s$/) { sub(/s$/, "", v); v *= 1000 }; print v }' "$1"; }
idle=$(p99 "$WORK/idle.txt")
loaded=$(p99 "$WORK/loaded.txt")
echo "idle:   $(grep 'Requests/sec' "$WORK/idle.txt"), p99 ${idle} ms; $(errors "$WORK/idle.txt")"
echo "loaded: $(grep 'Requests/sec' "$WORK/loaded.txt"), p99 ${loaded} ms; $(errors "$WORK/loaded.txt")"
awk -v i="$idle" -v l="$loaded" 'BEGIN { r = l / i; printf "health p99 loaded/idle %.2f (target <= 3)%s\n", r, (r > 3 ? "  ** ABOVE TARGET **" : "") }'

# The peak is reset before each upload, so each figure is that upload's alone.
peak_during() {  # pid, then curl's arguments; prints "<status> <grew MiB> <before MiB> <peak MiB>"
  local pid=$1 before after status
  shift
  echo 5 >"/proc/$pid/clear_refs"
  before=$(awk '/VmRSS/{print $2}' "/proc/$pid/status")
  status=$(curl -s -o /dev/null -w '%{http_code}' "$@")
  after=$(awk '/VmHWM/{print $2}' "/proc/$pid/status")
  echo "$status $(((after - before) / 1024)) $((before / 1024)) $((after / 1024))"
}

# A 100 MiB JSON body on a route without an upload (the connection test): refused from its head
# by the default bound, so nothing of it is held.
echo "== A 100 MiB JSON body on a route without an upload"
awk 'BEGIN { printf "{\"database\":{\"host\":\"127.0.0.1\",\"port\":1,\"name\":\"x\",\"user\":\"x\",\"password\":\"p\"},\"pad\":\"" }' >"$WORK/big.json"
head -c $((100 * 1024 * 1024)) /dev/zero | tr '\0' 'a' >>"$WORK/big.json"
printf '"}' >>"$WORK/big.json"
read -r status grew before after < <(peak_during "$SPID" -H 'Content-Type: application/json' \
  --data-binary @"$WORK/big.json" "http://127.0.0.1:$PORT/api/config/test")
echo "status $status (413: refused from the head), RSS before $before MiB, peak $after MiB, grew $grew MiB"
rm -f "$WORK/big.json"

# A 100 MiB JSON upload (a 75 MiB file in Base64, as the window sends files) to an upload route
# that takes it: the program's server and chain with one upload route (bench_upload_http; the
# program's own upload routes need a signed-in session, so a database).
echo "== Peak memory during a 100 MiB JSON upload"
UPLOAD="$(dirname "$BARE")/bench_upload_http"
[ -x "$UPLOAD" ] || { echo "build first: $UPLOAD missing" >&2; exit 1; }
UPLOAD_PORT="${BENCH_UPLOAD_PORT:-45996}"
"$UPLOAD" "$UPLOAD_PORT" >"$WORK/upload.log" 2>&1 &
UPLOAD_PID=$!
trap 'kill "$PID" ${BARE_PID:+"$BARE_PID"} "$UPLOAD_PID" 2>/dev/null; wait "$PID" ${BARE_PID:+"$BARE_PID"} "$UPLOAD_PID" 2>/dev/null || true; rm -rf "$WORK"' EXIT
for _ in $(seq 1 100); do curl -fs "http://127.0.0.1:$UPLOAD_PORT/api/health" >/dev/null 2>&1 && break; sleep 0.1; done
kill -0 "$UPLOAD_PID" 2>/dev/null || { cat "$WORK/upload.log" >&2; exit 1; }
{
  printf '{"filename":"besar.bin","prefixTable":"202512_0","file_base64":"'
  head -c $((75 * 1024 * 1024)) /dev/urandom | base64 -w0
  printf '"}'
} >"$WORK/upload.json"
body=$(($(stat -c %s "$WORK/upload.json") / 1024 / 1024))
read -r status grew before after < <(peak_during "$UPLOAD_PID" -H 'Content-Type: application/json' \
  -H 'Authorization: Bearer bench' --data-binary @"$WORK/upload.json" \
  "http://127.0.0.1:$UPLOAD_PORT/api/bench/upload")
limit=300
echo "status $status, RSS before $before MiB, peak during the upload $after MiB, grew $grew MiB (body $body MiB, file 75 MiB; limit $limit MiB)$([ "$grew" -gt "$limit" ] && echo '  ** ABOVE LIMIT **')"
