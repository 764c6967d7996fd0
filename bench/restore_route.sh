#!/usr/bin/env bash
# A full restore above 1 GiB through its route: a small demo bank made afresh, whose reporting
# database gets one table of repeated rows until its full backup is about 1.5 GiB
# (BENCH_RESTORE_MIB changes the size). The backup is fetched through
# GET /api/backup/dbpelaporan-full-backup, then restored through
# POST /api/backup/dbpelaporan-full-restore as a multipart upload, alternated with the same
# restore by the backup service alone (bench_backup_full restore, the reference: no HTTP, no
# upload), for BENCH_ROUNDS rounds (3, at least). Prints each round's memory growth of the server
# during the route's restore (peak over its RSS before), the min and median of both sides'
# times; targets: the route at most 1.5x the service alone, growth at most 64 MiB.
# Needs a built tree (build/bench/bench_backup_full, the generator) and the private MariaDB of
# the test command (ROVALT_TEST_DB_*); BENCH_PORT sets the program's port (45998).
set -euo pipefail
ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
# shellcheck source=bench/bench_lib.sh
source "$ROOT/bench/bench_lib.sh"
PORT="${BENCH_PORT:-45998}"
# The work files of the upload and the backup go to the script's folder, removed at exit.
bench_small_bank_server "rovalt_bench_restore_$$" "$PORT"
REF="$BUILD/bench/bench_backup_full"
bench_need "$REF"
MDB=(mariadb --host="$ROVALT_TEST_DB_HOST" --port="$ROVALT_TEST_DB_PORT" --user="$ROVALT_TEST_DB_USER"
     --password="$ROVALT_TEST_DB_PASSWORD" --protocol=TCP)
REP="${DB}_pelaporan"

# About 1 KiB a row: the backup's size in MiB is close to the rows in thousands.
ROWS=$(( ${BENCH_RESTORE_MIB:-1536} * 1000 ))
"${MDB[@]}" "$REP" -e "CREATE TABLE bench_repeated (id INT PRIMARY KEY, isi VARCHAR(1024) NOT NULL);
  INSERT INTO bench_repeated SELECT seq, REPEAT(MD5(seq MOD 1000), 30) FROM seq_1_to_$ROWS;"
curl -s -o "$WORK/full.zo4vezeve" -w '%{http_code}\n' -H "Authorization: Bearer $TOKEN" -H 'X-Silent: true' \
  "$URL/api/backup/dbpelaporan-full-backup" >"$WORK/status.txt"
SIZE_MIB=$(( $(stat -c %s "$WORK/full.zo4vezeve") >> 20 ))
echo "full backup through the route: status $(cat "$WORK/status.txt"), $SIZE_MIB MiB"
[ "$SIZE_MIB" -gt 1024 ] || echo "note: the backup is not above 1 GiB"

worst=0
round=0
# The route's restore, with the server's memory growth over its RSS before it (peak).
route_restore() {
  round=$((round + 1))
  echo 5 >"/proc/$SPID/clear_refs"
  local before peak grew reply
  before=$(awk '/VmRSS/{print $2}' "/proc/$SPID/status")
  reply="$(curl -s -H "Authorization: Bearer $TOKEN" -H 'X-Silent: true' \
    -F "file=@$WORK/full.zo4vezeve;filename=full.zo4vezeve" "$URL/api/backup/dbpelaporan-full-restore")"
  peak=$(awk '/VmHWM/{print $2}' "/proc/$SPID/status")
  grew=$(( (peak - before) / 1024 ))
  [ "$grew" -gt "$worst" ] && worst=$grew
  echo "round $round: route: server grew $grew MiB (RSS $((before / 1024)) → peak $((peak / 1024)) MiB): ${reply:0:90}"
}
service_restore() {
  echo "round $round: service alone: $("$REF" restore "$DB" "$WORK/full.zo4vezeve" | tail -1)"
}
bench_alternate "${BENCH_ROUNDS:-3}" route_restore service_restore
rows_back=$("${MDB[@]}" -N "$REP" -e "SELECT COUNT(*) FROM bench_repeated")
echo "rows of the repeated table after the restores: $rows_back of $ROWS"
# The route adds the upload's multipart parsing and its work file to the service's restore.
bench_verdict "restore of a $SIZE_MIB MiB full backup through the route beside the service alone" 1.5
bench_bound "server memory growth during the route's restore, worst of the rounds" "$worst" MiB "<=" 64
[ "$rows_back" = "$ROWS" ] || echo "restored rows: $rows_back of $ROWS: missed"
