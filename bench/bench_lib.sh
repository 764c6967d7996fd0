# shellcheck shell=bash
# Sourced by the benchmark scripts (bench/obox_server.sh brings it along): what they check first,
# the demo banks they run on (made anew, or made once and kept), the built rovalt started on one
# and signed in to, and the summaries several print alike. Each function stops the script with a
# message when what it needs is missing.

# `bench_sign_in <url> <digest> <server log>`: waits for the server to answer, signs in as the
# demo ADMIN and defines `api` (curl with the session token and a JSON body type); leaves TOKEN.
bench_sign_in() {
  local url="$1" digest="$2" log="$3"
  for _ in $(seq 1 300); do curl -fs "$url/api/health" >/dev/null 2>&1 && break; sleep 0.1; done
  TOKEN=""
  for _ in $(seq 1 100); do
    TOKEN="$(curl -s -H 'Content-Type: application/json' -d "{\"username\":\"ADMIN\",\"password\":\"$digest\"}" \
      "$url/api/auth/login" | sed -n 's/.*"token":"\([^"]*\)".*/\1/p')"
    [ -n "$TOKEN" ] && break
    sleep 0.2
  done
  [ -n "$TOKEN" ] || { echo "signing in failed; server log:" >&2; tail -20 "$log" >&2; exit 1; }
  api() { curl -s -H "Authorization: Bearer $TOKEN" -H 'Content-Type: application/json' "$@"; }
}

# `bench_scale "$@"`: the scripts' one option, `--scale small|medium|large`, into SCALE (large
# when not given).
bench_scale() {
  SCALE=large
  while [ $# -gt 0 ]; do
    case "$1" in
      --scale) SCALE="$2"; shift 2 ;;
      *) echo "opsi tidak dikenal: $1" >&2; exit 2 ;;
    esac
  done
}

# `bench_need <file>...`: every file is a built executable.
bench_need() {
  local f
  for f in "$@"; do [ -x "$f" ] || { echo "build first: $f missing" >&2; exit 1; }; done
}

# `bench_need_db`: the test command's private MariaDB account is in ROVALT_TEST_DB_*.
bench_need_db() {
  : "${ROVALT_TEST_DB_HOST:?set ROVALT_TEST_DB_HOST/_PORT/_USER/_PASSWORD as scripts/test.sh does}"
  : "${ROVALT_TEST_DB_PORT:?}" "${ROVALT_TEST_DB_USER:?}" "${ROVALT_TEST_DB_PASSWORD:?}"
}

# `bench_db_json <database>`: a config.json database entry on the test account.
bench_db_json() {
  printf '{"host":"%s","port":%s,"name":"%s","user":"%s","password":"%s"}' "$ROVALT_TEST_DB_HOST" \
    "$ROVALT_TEST_DB_PORT" "$1" "$ROVALT_TEST_DB_USER" "$ROVALT_TEST_DB_PASSWORD"
}

# `bench_serve <server> <home> <port> <digest> [tmp]`: writes <home>/config.json for DB and
# DB_sys, starts <server> headless in <home> (its temporary files under [tmp] when given), waits
# until it signs the administrator in with <digest>. Leaves PID, URL, TOKEN and `api` (see
# bench_sign_in); the log is <home>/server.log.
bench_serve() {
  local server="$1" home="$2" port="$3" digest="$4" tmp="${5:-}"
  mkdir -p "$home" ${tmp:+"$tmp"}
  echo "{\"server\":{\"port\":$port,\"bpr_name\":\"Bench\"},\"database_main\":$(bench_db_json "$DB"),\"database_sys\":$(bench_db_json "${DB}_sys")}" >"$home/config.json"
  (cd "$home" && exec env HOME="$home" ${tmp:+TMPDIR="$tmp"} HEADLESS=true "$server" >"$home/server.log" 2>&1) &
  PID=$!
  URL="http://127.0.0.1:$port"
  bench_sign_in "$URL" "$digest" "$home/server.log"
}

# `bench_stop_server`: stops the server bench_serve started, if any.
bench_stop_server() {
  if [ -n "${PID:-}" ]; then kill "$PID" 2>/dev/null || true; wait "$PID" 2>/dev/null || true; fi
}

# `bench_large_bank <database> [scale]`: a generated demo bank (large unless [scale] says
# otherwise) in <database>, made once (kept while its customer table exists), for the built rovalt of ROOT's tree (ROVALT_BUILD, ROVALT_BIN
# pick others). Leaves BUILD, BIN, GEN (the generator), DB, MDB (the client on the test account)
# and WORK (removed, with the server stopped, when the script exits).
bench_large_bank() {
  BUILD="${ROVALT_BUILD:-$ROOT/build}"
  BIN="${ROVALT_BIN:-$BUILD/src/rovalt}"
  GEN="$BUILD/tools/demo-bank/demo-bank"
  bench_need "$BIN" "$GEN"
  bench_need_db
  command -v mariadb >/dev/null || { echo "the mariadb client is missing" >&2; exit 1; }
  MDB=(mariadb --host="$ROVALT_TEST_DB_HOST" --port="$ROVALT_TEST_DB_PORT" --user="$ROVALT_TEST_DB_USER"
       --password="$ROVALT_TEST_DB_PASSWORD" --protocol=TCP)
  DB="$1"
  WORK="$(mktemp -d)"
  PID=""
  trap 'bench_stop_server; rm -rf "$WORK"' EXIT
  if ! "${MDB[@]}" -N -e "SELECT 1 FROM information_schema.TABLES WHERE TABLE_SCHEMA = '$DB' AND TABLE_NAME = 'nasabah'" | grep -q 1; then
    # The generator keeps its users' passwords in its working folder: a throw-away one.
    (cd "$WORK" && "$GEN" --scale "${2:-large}" --host "$ROVALT_TEST_DB_HOST" --port "$ROVALT_TEST_DB_PORT" \
      --user "$ROVALT_TEST_DB_USER" --password "$ROVALT_TEST_DB_PASSWORD" --main-db "$DB" \
      --sys-db "${DB}_sys" | tail -1)
  fi
}

# `bench_admin_server <port> <password>`: the administrator of DB given <password> of the
# benchmark's own (SHA-1 of the upper-cased text, as the page sends it) and the built rovalt BIN
# started on DB in WORK. Leaves PORT, PASSWORD_DIGEST, PID, SPID (the serving process, for its
# memory figures), URL and TOKEN.
bench_admin_server() {
  PORT="$1"
  PASSWORD_DIGEST="$(printf '%s' "$2" | sha1sum | cut -d' ' -f1)"
  "${MDB[@]}" -e "UPDATE \`${DB}_sys\`.sys_daftar_user SET user_web_password = '$PASSWORD_DIGEST' WHERE user_name = 'ADMIN'"
  bench_serve "$BIN" "$WORK" "$PORT" "$PASSWORD_DIGEST"
  SPID="$(pgrep -P "$PID" rovalt || echo "$PID")"
}

# `bench_gen_args [database]`: GENARGS, the generator's account and databases for <database>
# (DB when not given).
bench_gen_args() {
  local db="${1:-$DB}"
  GENARGS=(--host "$ROVALT_TEST_DB_HOST" --port "$ROVALT_TEST_DB_PORT" --user "$ROVALT_TEST_DB_USER"
           --password "$ROVALT_TEST_DB_PASSWORD" --main-db "$db" --sys-db "${db}_sys")
}

# `bench_drop_bank`: drops DB and the databases the program makes beside it.
bench_drop_bank() {
  local d
  for d in "$DB" "${DB}_sys" "${DB}_pelaporan" "${DB}_re"; do
    mariadb -h "$ROVALT_TEST_DB_HOST" -P "$ROVALT_TEST_DB_PORT" -u "$ROVALT_TEST_DB_USER" \
      -p"$ROVALT_TEST_DB_PASSWORD" -e "DROP DATABASE IF EXISTS \`$d\`" 2>/dev/null || true
  done
}

# `bench_scratch_bank <database>`: <database> is the script's own, dropped (with the server
# stopped) when it exits. Leaves DB, WORK (a folder removed then too) and GENARGS (the
# generator's account and databases).
bench_scratch_bank() {
  DB="$1"
  WORK="$(mktemp -d)"
  PID=""
  trap 'bench_stop_server; bench_drop_bank; rm -rf "$WORK"' EXIT
  bench_gen_args
}

# `bench_fresh_small_bank`: a small demo bank made anew in the scratch DB, its generator's folder
# $WORK/gen; leaves DIGEST (the administrator's sign-in as the page sends it).
bench_fresh_small_bank() {
  bench_drop_bank
  mkdir -p "$WORK/gen"
  (cd "$WORK/gen" && "$GEN" --scale small --rebuild "${GENARGS[@]}" >/dev/null)
  local pw
  pw="$(awk '$1 == "ADMIN" {print $2}' "$WORK/gen/.data/demo-bank-passwords.txt")"
  DIGEST="$(printf %s "${pw^^}" | sha1sum | cut -d' ' -f1)"
}

# `bench_driver_setup <file>...`: for a driver run beside kept demo banks: the files built, the
# test account there and exported to the driver; leaves MYSQL (the client on the test account)
# and WORK (the generator's throw-away folder, removed at exit).
bench_driver_setup() {
  bench_need "$@"
  bench_need_db
  export ROVALT_TEST_DB_HOST ROVALT_TEST_DB_PORT ROVALT_TEST_DB_USER ROVALT_TEST_DB_PASSWORD
  MYSQL=("$(command -v mariadb || command -v mysql)" -h "$ROVALT_TEST_DB_HOST" -P "$ROVALT_TEST_DB_PORT"
         -u "$ROVALT_TEST_DB_USER" "-p$ROVALT_TEST_DB_PASSWORD")
  # The generator keeps its users' passwords in its working folder: a throw-away one.
  WORK="$(mktemp -d)"
  trap 'rm -rf "$WORK"' EXIT
}

# `bench_generate_once <database> <scale> [generator option]...`: generates the demo bank
# <database> unless it exists (ROVALT_BENCH_FRESH=1 runs the generator anyway: with --rebuild
# among the options it makes the bank anew); BENCH_GENERATED says whether it ran (1) or not (0).
# Needs GEN, MYSQL and WORK.
bench_generate_once() {
  local db="$1" scale="$2"
  shift 2
  BENCH_GENERATED=0
  if [ "${ROVALT_BENCH_FRESH:-0}" = 1 ] || ! "${MYSQL[@]}" -e "USE \`$db\`" 2>/dev/null; then
    local GENARGS
    bench_gen_args "$db"
    (cd "$WORK" && "$GEN" --scale "$scale" "$@" "${GENARGS[@]}" | tail -1)
    BENCH_GENERATED=1
  fi
}

# `bench_kept_bank <database> [generator option]...`: bench_driver_setup for BIN and GEN, and a
# demo bank in <database> (or ROVALT_BENCH_DB, exported for the driver) made once at
# ROVALT_BENCH_SCALE (large by default) with the generator options given. Leaves DB, MYSQL,
# GENARGS and WORK.
bench_kept_bank() {
  bench_driver_setup "$BIN" "$GEN"
  DB="${ROVALT_BENCH_DB:-$1}"
  shift
  export ROVALT_BENCH_DB="$DB"
  bench_gen_args
  bench_generate_once "$DB" "${ROVALT_BENCH_SCALE:-large}" "$@"
}

# The one way a script compares the program with its reference (bench/rounds.h is the drivers'):
# both run in turn for at least three rounds, and the verdict shows the minimum and median of
# each, the ratio of the medians (the program's time over the reference's), the target (its upper
# bound) and "met" or "missed".

# `bench_alternate <rounds> <program> <reference>`: runs the commands (functions or programs,
# each one word) in turn <rounds> times (three at least), each timed on the shell's own clock;
# leaves PROGRAM_S and REFERENCE_S, their seconds a round.
bench_alternate() {
  local rounds="$1" program="$2" reference="$3" i t0
  [ "$rounds" -ge 3 ] || rounds=3
  PROGRAM_S=() REFERENCE_S=()
  for ((i = 0; i < rounds; i++)); do
    t0=$EPOCHREALTIME
    "$program"
    PROGRAM_S+=("$(awk -v a="$t0" -v b="$EPOCHREALTIME" 'BEGIN {printf "%.6f", b - a}')")
    t0=$EPOCHREALTIME
    "$reference"
    REFERENCE_S+=("$(awk -v a="$t0" -v b="$EPOCHREALTIME" 'BEGIN {printf "%.6f", b - a}')")
  done
}

# `bench_time <command>...`: runs it; BENCH_S is left its seconds on the shell's own clock.
bench_time() {
  local t0=$EPOCHREALTIME
  "$@"
  BENCH_S="$(awk -v a="$t0" -v b="$EPOCHREALTIME" 'BEGIN {printf "%.6f", b - a}')"
}

# `bench_verdict <label> <target> [program seconds...] -- [reference seconds...]`: the verdict
# line of the rounds given (PROGRAM_S and REFERENCE_S when none are); VERDICT is left "met" or
# "missed".
bench_verdict() {
  local label="$1" target="$2"
  shift 2
  local p=() r=()
  if [ $# -eq 0 ]; then
    p=("${PROGRAM_S[@]}") r=("${REFERENCE_S[@]}")
  else
    while [ $# -gt 0 ] && [ "$1" != -- ]; do p+=("$1"); shift; done
    [ $# -gt 0 ] && shift
    r=("$@")
  fi
  local line
  line="$(python3 - "$label" "$target" "${#p[@]}" "${p[@]}" "${r[@]}" <<'PY'
import statistics, sys
label, target, n = sys.argv[1], float(sys.argv[2]), int(sys.argv[3])
p = [float(t) for t in sys.argv[4:4 + n]]
r = [float(t) for t in sys.argv[4 + n:]]
def med(v):
    return sorted(v)[len(v) // 2]
def t(s):
    if s < 0.001:
        return '%.1f µs' % (s * 1e6)
    return '%.1f ms' % (s * 1000) if s < 1 else '%.3f s' % s
ratio = med(p) / max(med(r), 1e-9)
print('%s: program min %s median %s; reference min %s median %s (%d/%d rounds); '
      'ratio %.2fx (target <= %.2fx): %s'
      % (label, t(min(p)), t(med(p)), t(min(r)), t(med(r)), len(p), len(r), ratio, target,
         'met' if ratio <= target else 'missed'))
PY
)"
  echo "$line"
  VERDICT="${line##* }"
}

# `bench_bound <label> <value> <unit> <= | >= <bound>`: a figure with a bound of its own (memory,
# rows a second): "<label> <value> <unit> (target <= <bound> <unit>): met|missed".
bench_bound() {
  awk -v l="$1" -v v="$2" -v u="$3" -v op="$4" -v b="$5" 'BEGIN {
    met = (op == "<=") ? (v <= b) : (v >= b)
    printf "%s %.2f %s (target %s %.2f %s): %s\n", l, v, u, op, b, u, (met ? "met" : "missed")
  }'
}

# `bench_small_bank_server <database> <port>`: the built rovalt of ROOT's tree (ROVALT_BUILD,
# ROVALT_BIN pick others) started on a small demo bank made afresh in <database> (dropped at
# exit), its temporary files in WORK/tmp, signed in as the administrator. Leaves BUILD, BIN, GEN,
# DB, WORK (the generator's folder WORK/gen with its users' passwords), DIGEST, PID, SPID (the
# serving process), URL, TOKEN and `api`.
bench_small_bank_server() {
  BUILD="${ROVALT_BUILD:-$ROOT/build}"
  BIN="${ROVALT_BIN:-$BUILD/src/rovalt}"
  GEN="$BUILD/tools/demo-bank/demo-bank"
  bench_need "$BIN" "$GEN"
  bench_need_db
  bench_scratch_bank "$1"
  bench_fresh_small_bank
  bench_serve "$BIN" "$WORK/home" "$2" "$DIGEST" "$WORK/tmp"
  SPID="$(pgrep -P "$PID" rovalt || echo "$PID")"
}

# `bench_route_vs_select <label> <target> <GET|POST> <path> <JSON body> <SELECT> [rounds]`: the
# route of the server bench_admin_server or bench_serve started (PORT or URL's, TOKEN) beside the
# database sending the SELECT's rows of DB, alternated [rounds] (three) times from one driver
# (bench_route_vs_select: one kept-alive connection to each, so no client start is timed); prints
# its verdict line and leaves VERDICT.
bench_route_vs_select() {
  local driver="${BUILD:-$ROOT/build}/bench/bench_route_vs_select" line
  bench_need "$driver"
  line="$("$driver" "${PORT:-${URL##*:}}" "$TOKEN" "$3" "$4" "$5" "$DB" "$6" "${7:-3}" "$2" "$1")"
  echo "$line"
  VERDICT="${line##* }"
}
