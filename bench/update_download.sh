#!/usr/bin/env bash
# Update download benchmark: the updater's download, SHA-256 and staging (then the swap) of a
# 500 MiB release from a local TLS update service, beside `curl -o` plus `sha256sum` of the same
# file from the same service in the same run. Prints MiB/s and peak memory of each (targets: at
# least 0.7x the reference's rate, memory flat: under +32 MiB over the updater's start).
# Needs a built tree (build/bench/bench_update_download, or ROVALT_BENCH_BIN), openssl and curl.
# ROVALT_BENCH_MIB changes the size.
set -euo pipefail
ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
BIN="${ROVALT_BENCH_BIN:-$ROOT/build/bench/bench_update_download}"
MIB="${ROVALT_BENCH_MIB:-500}"
[ -x "$BIN" ] || { echo "build first: $BIN missing" >&2; exit 1; }
BIN="$(realpath "$BIN")"
WORK="$(mktemp -d)"
SERVER_PID=""
cleanup() {
  [ -n "$SERVER_PID" ] && kill "$SERVER_PID" 2>/dev/null || true
  rm -rf "$WORK"
}
trap cleanup EXIT
cd "$WORK"

# A CA and a "localhost" certificate of its own.
openssl req -x509 -newkey ec -pkeyopt ec_paramgen_curve:P-256 -nodes -keyout ca.key -out ca.pem \
  -days 1 -subj "/CN=ROVALT Bench CA" 2>/dev/null
openssl req -newkey ec -pkeyopt ec_paramgen_curve:P-256 -nodes -keyout server.key -out server.csr \
  -subj "/CN=localhost" 2>/dev/null
printf 'subjectAltName=DNS:localhost\nbasicConstraints=CA:FALSE\n' > san.cnf
openssl x509 -req -in server.csr -CA ca.pem -CAkey ca.key -CAcreateserial -out server.pem -days 1 \
  -extfile san.cnf 2>/dev/null

# The release: a program of this machine followed by random bytes up to the size.
mkdir app
cp /bin/true app/rovalt
chmod 0755 app/rovalt
{ cat /bin/true; head -c "$((MIB * 1024 * 1024))" /dev/urandom; } > release

"$BIN" serve server.pem server.key release port &
SERVER_PID=$!
for _ in $(seq 1 200); do [ -s port ] && break; sleep 0.05; done
PORT="$(cat port)"
BASE="https://localhost:$PORT"

timed() {  # label, then the command; prints MiB/s and the command's peak RSS
  local label=$1
  shift
  local start end
  start=$(date +%s.%N)
  /usr/bin/time -f "%M" -o rss "$@"
  end=$(date +%s.%N)
  printf '%-36s %d MiB in %.2f s = %.1f MiB/s, peak RSS %d MiB\n' "$label" "$MIB" \
    "$(echo "$end - $start" | bc)" "$(echo "$MIB / ($end - $start)" | bc -l)" "$(($(cat rss) / 1024))"
}

"$BIN" update "$BASE" ca.pem "$WORK/app/rovalt"
cmp -s release app/rovalt || { echo "the installed file differs from the release" >&2; exit 1; }
timed "curl -o + sha256sum (reference)" sh -c "curl -s --cacert ca.pem -o fetched '$BASE/files/release' && sha256sum fetched >/dev/null"
