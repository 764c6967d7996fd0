#!/usr/bin/env bash
# Update download benchmark: the updater's download, SHA-256 and staging (then the swap) of a
# 500 MiB release from a local TLS update service, in turn for three rounds with `curl -o` plus
# `sha256sum` of the same file from the same service. Prints MiB/s and peak memory of each run
# and the verdicts (targets: at least 0.7x the reference's rate, i.e. at most 1/0.7 = 1.43x its
# time; memory flat: under +32 MiB over the updater's start).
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

# shellcheck source=bench/bench_lib.sh
source "$ROOT/bench/bench_lib.sh"
update() {
  cp /bin/true "$WORK/app/rovalt"
  "$BIN" update "$BASE" ca.pem "$WORK/app/rovalt" | tee -a updates.txt
  cmp -s release app/rovalt || { echo "the installed file differs from the release" >&2; exit 1; }
}
reference() {
  /usr/bin/time -f "%M" -o rss sh -c "curl -s --cacert ca.pem -o fetched '$BASE/files/release' && sha256sum fetched >/dev/null"
  rm -f fetched
  printf '%-36s peak RSS %d MiB\n' "curl -o + sha256sum (reference)" "$(($(cat rss) / 1024))"
}
bench_alternate 3 update reference
rate() { printf '%s\n' "$@" | sort -n | awk -v m="$MIB" '{v[NR] = $1} END {printf "%.1f", m / v[int(NR / 2) + 1]}'; }
echo "$MIB MiB a run: updater $(rate "${PROGRAM_S[@]}") MiB/s, reference $(rate "${REFERENCE_S[@]}") MiB/s (medians, process starts included on both sides)"
bench_verdict "updater / curl -o + sha256sum" 1.43
bench_bound "updater's largest memory growth over its start" \
  "$(sed -n 's/.*(+\([0-9]*\) MiB over the start).*/\1/p' updates.txt | sort -n | tail -1)" MiB "<=" 32
