#!/usr/bin/env bash
# LAPBUL ledger forms benchmark on a generated demo bank (generation 2: the history and the
# journal of the same ledger; made once into rovalt_bench_lapbul_gl unless it exists, --scale
# large --months 13 by default, ROVALT_BENCH_SCALE and ROVALT_BENCH_MONTHS to change). Report
# 202512_0 is created through the register; then, for the journal source and for the history
# source (the bank's setting LBI_VARIAN_QXB, put back to the history at the end):
# - the reference: per date (2025-12-31, 2024-12-31) one plain grouped SELECT on the ledger
#   source, streamed, the median of 3 after one warm-up, the two medians added;
# - forms 01, 011, 02, 09, 10, 14 and 0018, each process from a cold balance cache, one after the
#   other (in turn with the reference for three rounds, min and median of both) and then all
#   seven at once: wall times, ledger loads (2 expected), peak memory growth.
# Targets: journal source in turn at most 2x the reference, at once at most in turn, memory
# growth at most 64 MiB; history source in turn less than 2 s beyond the reference.
# ROVALT_BENCH_TRACE=1 prints the engine's log with milliseconds on stderr (where a form's time
# goes: ledger loads, template reads, the rewrite and Form 02's recap).
# Needs a built tree (build/, or ROVALT_BUILD) and the private MariaDB of the test command.
set -euo pipefail
ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
BUILD="${ROVALT_BUILD:-$ROOT/build}"
BIN="$BUILD/bench/bench_lapbul_gl_forms"
GEN="$BUILD/tools/demo-bank/demo-bank"
[ -x "$BIN" ] && [ -x "$GEN" ] || { echo "build first: $BIN or $GEN missing" >&2; exit 1; }
: "${ROVALT_TEST_DB_HOST:?set ROVALT_TEST_DB_HOST/_PORT/_USER/_PASSWORD as scripts/test.sh does}"
: "${ROVALT_TEST_DB_PORT:?}" "${ROVALT_TEST_DB_USER:?}" "${ROVALT_TEST_DB_PASSWORD:?}"
export ROVALT_TEST_DB_HOST ROVALT_TEST_DB_PORT ROVALT_TEST_DB_USER ROVALT_TEST_DB_PASSWORD
DB="${ROVALT_BENCH_DB:-rovalt_bench_lapbul_gl}"
export ROVALT_BENCH_DB="$DB"
CLIENT="$(command -v mariadb || command -v mysql)"
MYSQL=("$CLIENT" -h "$ROVALT_TEST_DB_HOST" -P "$ROVALT_TEST_DB_PORT" -u "$ROVALT_TEST_DB_USER"
       "-p$ROVALT_TEST_DB_PASSWORD")

# The generator keeps its users' passwords in its working folder: a throw-away one.
WORK="$(mktemp -d)"
restore() {
  "${MYSQL[@]}" -e "UPDATE \`${DB}_sys\`.sys_mysysid SET KEYVALUE = 'QXB Gen 2' WHERE KEYNAME = 'LBI_VARIAN_QXB'" 2>/dev/null || true
  rm -rf "$WORK"
}
trap restore EXIT
if ! "${MYSQL[@]}" -e "USE \`$DB\`" 2>/dev/null; then
  (cd "$WORK" && "$GEN" --scale "${ROVALT_BENCH_SCALE:-large}" --months "${ROVALT_BENCH_MONTHS:-13}" \
    --generation 2 --host "$ROVALT_TEST_DB_HOST" --port "$ROVALT_TEST_DB_PORT" \
    --user "$ROVALT_TEST_DB_USER" --password "$ROVALT_TEST_DB_PASSWORD" --main-db "$DB" \
    --sys-db "${DB}_sys" | tail -1)
fi
"$BIN" setup
fig() { sed -n "s/^$1=//p" "$2"; }
# shellcheck source=bench/bench_lib.sh
source "$ROOT/bench/bench_lib.sh"

status=0
for source in journal history; do
  echo "== sumber $source"
  # The reference and the seven forms in turn, three rounds; then all seven at once.
  SEQ_S=() REF_S=()
  for round in 1 2 3; do
    "$BIN" reference "$source" | tee "$WORK/ref.txt" | grep -Ev '^[a-z_]+='
    REF_S+=("$(fig reference_s "$WORK/ref.txt")")
    "$BIN" inturn "$source" | tee "$WORK/inturn.txt" | grep -Ev '^[a-z_]+=' || status=1
    SEQ_S+=("$(fig total_s "$WORK/inturn.txt")")
  done
  "$BIN" atonce "$source" | tee "$WORK/atonce.txt" | grep -Ev '^[a-z_]+=' || status=1
  if [ "$source" = journal ]; then
    bench_verdict "sumber journal: berurutan / acuan" 2 "${SEQ_S[@]}" -- "${REF_S[@]}"
  else
    # At most 2 s beyond the reference, as a ratio of the reference's median.
    target=$(printf '%s\n' "${REF_S[@]}" | sort -g | sed -n 2p | awk '{ printf "%.4f", ($1 + 2) / ($1 > 0 ? $1 : 0.001) }')
    bench_verdict "sumber history: berurutan / acuan (target: acuan + 2 s)" "$target" "${SEQ_S[@]}" -- "${REF_S[@]}"
  fi
  SEQ_MED=$(printf '%s\n' "${SEQ_S[@]}" | sort -g | sed -n 2p)
  awk -v src="$source" \
      -v lines="$(fig journal_lines "$WORK/ref.txt")" -v hist="$(fig history_rows "$WORK/ref.txt")" \
      -v seq="$SEQ_MED" -v par="$(fig total_s "$WORK/atonce.txt")" \
      -v lseq="$(fig loads "$WORK/inturn.txt")" -v lpar="$(fig loads "$WORK/atonce.txt")" \
      -v gseq="$(fig growth_kib "$WORK/inturn.txt")" -v gpar="$(fig growth_kib "$WORK/atonce.txt")" 'BEGIN {
    ok = "met"; no = "missed"
    printf "baris jurnal s.d. 2025-12-31: %d; baris riwayat kedua tanggal: %d\n", lines, hist
    printf "sekaligus %.3f s = %.2fx berurutan (median)\n", par, par / (seq > 0 ? seq : 0.001)
    printf "muat buku besar: berurutan %d, sekaligus %d (target 2: %s)\n", lseq, lpar,
           (lseq == 2 && lpar == 2 ? ok : no)
    if (src == "journal") {
      printf "target sekaligus <= berurutan: %s\n", (par <= seq ? ok : no)
      printf "pertumbuhan memori puncak: berurutan %.1f MiB, sekaligus %.1f MiB (target <= 64 MiB: %s)\n",
             gseq / 1024, gpar / 1024, (gseq <= 65536 && gpar <= 65536 ? ok : no)
    } else {
      printf "pertumbuhan memori %.1f / %.1f MiB\n", gseq / 1024, gpar / 1024
    }
  }'
done
exit "$status"
