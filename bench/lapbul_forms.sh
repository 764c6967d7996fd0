#!/usr/bin/env bash
# LAPBUL form routes benchmark on a generated demo bank (made once into rovalt_bench_lapbul unless
# it exists; --scale large by default, ROVALT_BENCH_SCALE to change): the Form 11 listing with
# customer names, unpaged and with limit=5000 (wall time, peak memory), next to the mysql client
# streaming the same rows with the same name lookup to /dev/null; then raw-bulk-insert of 100,000
# rows (one transaction, batches of 500 with a per-row fallback) next to a multi-row INSERT
# script through the mysql client; each side in turn for three rounds. Targets: listing within
# 2x the client, memory growth under 256 MiB; bulk insert at least half the script's rows/s (at
# most twice its time); each printed met or missed.
# Needs a built tree (build/, or ROVALT_BUILD) and the private MariaDB of the test command.
set -euo pipefail
ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
BUILD="${ROVALT_BUILD:-$ROOT/build}"
BIN="$BUILD/bench/bench_lapbul_forms"
GEN="$BUILD/tools/demo-bank/demo-bank"
[ -x "$BIN" ] && [ -x "$GEN" ] || { echo "build first: $BIN or $GEN missing" >&2; exit 1; }
: "${ROVALT_TEST_DB_HOST:?set ROVALT_TEST_DB_HOST/_PORT/_USER/_PASSWORD as scripts/test.sh does}"
: "${ROVALT_TEST_DB_PORT:?}" "${ROVALT_TEST_DB_USER:?}" "${ROVALT_TEST_DB_PASSWORD:?}"
export ROVALT_TEST_DB_HOST ROVALT_TEST_DB_PORT ROVALT_TEST_DB_USER ROVALT_TEST_DB_PASSWORD
DB="${ROVALT_BENCH_DB:-rovalt_bench_lapbul}"
export ROVALT_BENCH_DB="$DB"
# shellcheck source=bench/bench_lib.sh
source "$ROOT/bench/bench_lib.sh"
MYSQL=(mysql -h "$ROVALT_TEST_DB_HOST" -P "$ROVALT_TEST_DB_PORT" -u "$ROVALT_TEST_DB_USER"
       "-p$ROVALT_TEST_DB_PASSWORD")

WORK="$(mktemp -d)"
trap 'rm -rf "$WORK"' EXIT
if ! "${MYSQL[@]}" -e "USE \`$DB\`" 2>/dev/null; then
  (cd "$WORK" && "$GEN" --scale "${ROVALT_BENCH_SCALE:-large}" --host "$ROVALT_TEST_DB_HOST" \
    --port "$ROVALT_TEST_DB_PORT" --user "$ROVALT_TEST_DB_USER" \
    --password "$ROVALT_TEST_DB_PASSWORD" --main-db "$DB" --sys-db "${DB}_sys" | tail -1)
fi
"$BIN" setup

F11="\`${DB}_pelaporan\`.\`202512_0_lbi_2018_11\`"
NAME="COALESCE(NULLIF((SELECT n.nama_nasabah FROM \`$DB\`.nasabah n WHERE n.nasabah_id = t.nomor_cif LIMIT 1), ''),
  NULLIF((SELECT n.nama_nasabah FROM \`$DB\`.nasabah n WHERE n.no_cif_slik = t.nomor_cif AND n.no_cif_slik NOT IN ('', '0') LIMIT 1), ''),
  NULLIF((SELECT n.nama_nasabah FROM \`$DB\`.tabung a JOIN \`$DB\`.nasabah n ON n.nasabah_id = a.nasabah_id WHERE a.no_rekening = t.no_rekening AND t.no_rekening <> '' LIMIT 1), ''), '-')"
for limit in "" 5000; do
  ROUTE_S=() CLIENT_S=() GROWTH=0
  for _ in 1 2 3; do
    "$BIN" list $limit | tee "$WORK/list.txt"
    ROUTE_S+=("$(sed -n 's/^list[^:]*: \([0-9.e+-]*\) s,.*/\1/p' "$WORK/list.txt")")
    GROWTH=$(sed -n 's/.*(pertumbuhan \(-\?[0-9]*\) MiB).*/\1/p' "$WORK/list.txt" | awk -v g="$GROWTH" '{print ($1 > g ? $1 : g)}')
    bench_time /usr/bin/time -f "mysql${limit:+ limit=$limit}: %e s, puncak %M KiB" "${MYSQL[@]}" --quick -N -e \
      "SELECT t.*, $NAME AS nama_nasabah FROM $F11 t ORDER BY t.id ${limit:+LIMIT $limit}" >/dev/null
    CLIENT_S+=("$BENCH_S")
  done
  bench_verdict "Form 11${limit:+ limit=$limit} / mysql client" 2 "${ROUTE_S[@]}" -- "${CLIENT_S[@]}"
  bench_bound "Form 11${limit:+ limit=$limit} memory growth" "$GROWTH" MiB "<=" 256
done

python3 - "$WORK/bulk.sql" "$DB" <<'PY'
import sys
path, db = sys.argv[1], sys.argv[2]
with open(path, "w") as f:
    f.write("START TRANSACTION;\n")
    for start in range(0, 100000, 500):
        rows = ",".join("('D01','001','C%d','R%d')" % (i, i) for i in range(start, start + 500))
        f.write("INSERT INTO `%s_pelaporan`.bench_bulk (flag_detail, sandi_kantor, nomor_cif, no_rekening) VALUES %s;\n" % (db, rows))
    f.write("COMMIT;\n")
PY
"${MYSQL[@]}" -e "CREATE TABLE IF NOT EXISTS \`${DB}_pelaporan\`.bench_bulk LIKE \`${DB}_pelaporan\`.\`202512_0_lbi_2018_12\`"
BULK_S=() SCRIPT_S=()
for _ in 1 2 3; do
  "$BIN" bulk | tee "$WORK/bulk.txt"
  BULK_S+=("$(sed -n 's/^bulk: 100000 baris dalam \([0-9.e+-]*\) s.*/\1/p' "$WORK/bulk.txt")")
  "${MYSQL[@]}" -e "TRUNCATE \`${DB}_pelaporan\`.bench_bulk"
  bench_time "${MYSQL[@]}" < "$WORK/bulk.sql"
  SCRIPT_S+=("$BENCH_S")
done
bench_verdict "raw-bulk-insert 100000 / mysql multi-row INSERT" 2 "${BULK_S[@]}" -- "${SCRIPT_S[@]}"
"${MYSQL[@]}" -e "DROP TABLE \`${DB}_pelaporan\`.bench_bulk"
