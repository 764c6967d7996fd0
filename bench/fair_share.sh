#!/usr/bin/env bash
# A fair share per user, on a small demo bank made afresh, against the real program (headless):
# CS02 signs in 30 times and sends 300 multipart uploads that drip one byte every 4 s, while
# TELLER01 signs in 27 times and sends 270 console statements of 5 MB replies it never reads.
# Meanwhile the administrator reads GET /api/users, GET /api/crs/summary and a SLIK progress,
# 4 times each; the reference is the same 12 reads on the idle server, alternated with the
# attack for 3 rounds. Targets: every read under attack within 1 s (12 of 12 in each round),
# and the server's RSS 30 s after the attacking clients closed within 64 MiB of its RSS before
# the first attack. Needs a built tree and the private MariaDB of the test command
# (ROVALT_TEST_DB_*); BENCH_PORT sets the program's port (45997).
set -euo pipefail
ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
# shellcheck source=bench/bench_lib.sh
source "$ROOT/bench/bench_lib.sh"
PORT="${BENCH_PORT:-45997}"
bench_small_bank_server "rovalt_bench_share_$$" "$PORT"
ADMIN_TOKEN="$TOKEN"

digest_of() {
  local pw
  pw="$(awk -v u="$1" '$1 == u {print $2}' "$WORK/gen/.data/demo-bank-passwords.txt")"
  printf %s "${pw^^}" | sha1sum | cut -d' ' -f1
}
# `sign_ins <user> <n>`: n tokens of the user, comma-separated.
sign_ins() {
  local digest tokens="" t
  digest="$(digest_of "$1")"
  for _ in $(seq 1 "$2"); do
    t="$(curl -s -H 'Content-Type: application/json' -d "{\"username\":\"$1\",\"password\":\"$digest\"}" \
      "$URL/api/auth/login" | sed -n 's/.*"token":"\([^"]*\)".*/\1/p')"
    [ -n "$t" ] || { echo "signing in as $1 failed" >&2; exit 1; }
    tokens="${tokens:+$tokens,}$t"
  done
  echo "$tokens"
}
DRIPS="$(sign_ins CS02 30)"
CONSOLE="$(sign_ins TELLER01 27)"
rss() { awk '/VmRSS/{print int($2 / 1024)}' "/proc/$SPID/status"; }

# `reads <drip tokens> <console tokens>`: the 12 timed reads; prints "<answered within 1 s> <min>
# <median> <max>" of their seconds.
reads() {
  python3 "$ROOT/bench/fair_share.py" "$PORT" "$ADMIN_TOKEN" "$1" "$2" 4 >"$WORK/reads.txt"
  awk '$1 == "read" { n++; t[n] = $4; if ($3 == "200" && $4 <= 1.0) ok++ }
       END { asort(t); printf "%d %.3f %.3f %.3f\n", ok, t[1], (t[int((n + 1) / 2)] + t[int(n / 2) + 1]) / 2, t[n] }' \
    "$WORK/reads.txt"
}

reads - - >/dev/null  # warm-up: the first reads make their tables and caches
START_RSS="$(rss)"
echo "RSS before the attacks: $START_RSS MiB"
worst_ok=12
last_rss="$START_RSS"
ref_medians=()
att_medians=()
for round in 1 2 3; do
  read -r ok mn med mx < <(reads - -)
  ref_medians+=("$med")
  echo "round $round reference: $ok/12 within 1 s, min ${mn}s median ${med}s max ${mx}s"
  read -r ok mn med mx < <(reads "$DRIPS" "$CONSOLE")
  att_medians+=("$med")
  [ "$ok" -lt "$worst_ok" ] && worst_ok="$ok"
  peak="$(awk '/VmHWM/{print int($2 / 1024)}' "/proc/$SPID/status")"
  echo "round $round attack:    $ok/12 within 1 s, min ${mn}s median ${med}s max ${mx}s; peak RSS so far $peak MiB"
  grep -v '^read .* 200 ' "$WORK/reads.txt" | grep '^read' || true
  sleep 30  # the figure is taken 30 s after the clients closed
  last_rss="$(rss)"
  echo "round $round RSS 30 s after the clients closed: $last_rss MiB ($((last_rss - START_RSS)) MiB over the start)"
done
med() { printf '%s\n' "$@" | sort -g | awk '{v[NR] = $1} END {print (v[int((NR + 1) / 2)] + v[int(NR / 2) + 1]) / 2}'; }
echo "median of the rounds' medians: reference $(med "${ref_medians[@]}")s, under attack $(med "${att_medians[@]}")s"
verdict() { if [ "$1" = 1 ]; then echo met; else echo missed; fi; }
echo "administrator's reads under attack: worst round $worst_ok/12 within 1 s (target 12/12): $(verdict "$((worst_ok == 12))")"
grow=$((last_rss - START_RSS))
echo "RSS 30 s after the last attack: $grow MiB over the start (target <= 64): $(verdict "$((grow <= 64))")"
