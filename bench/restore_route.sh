#!/usr/bin/env bash
# A full restore above 1 GiB through its route: a small demo bank made afresh, whose reporting
# database gets one table of repeated rows until its full backup is about 1.5 GiB
# (BENCH_RESTORE_MIB changes the size). The backup is fetched through
# GET /api/backup/dbpelaporan-full-backup, then restored through
# POST /api/backup/dbpelaporan-full-restore as a multipart upload, alternated with the same
# restore by the backup service alone (bench_backup_full restore, the reference: no HTTP, no
# upload), for BENCH_ROUNDS rounds (3). Prints each round's times and the server's memory growth
# during the route's restore (peak over its RSS before); target: growth under 64 MiB.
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

seconds_since() { awk -v s="$1" -v e="$(date +%s.%N)" 'BEGIN{printf "%.1f", e - s}'; }
worst=0
for round in $(seq 1 "${BENCH_ROUNDS:-3}"); do
  echo 5 >"/proc/$SPID/clear_refs"
  before=$(awk '/VmRSS/{print $2}' "/proc/$SPID/status")
  start=$(date +%s.%N)
  reply="$(curl -s -H "Authorization: Bearer $TOKEN" -H 'X-Silent: true' \
    -F "file=@$WORK/full.zo4vezeve;filename=full.zo4vezeve" "$URL/api/backup/dbpelaporan-full-restore")"
  t_route=$(seconds_since "$start")
  peak=$(awk '/VmHWM/{print $2}' "/proc/$SPID/status")
  grew=$(( (peak - before) / 1024 ))
  [ "$grew" -gt "$worst" ] && worst=$grew
  start=$(date +%s.%N)
  ref="$("$REF" restore "$DB" "$WORK/full.zo4vezeve" | tail -1)"
  t_ref=$(seconds_since "$start")
  echo "round $round: route ${t_route}s, server grew $grew MiB (RSS $((before / 1024)) → peak $((peak / 1024)) MiB): ${reply:0:90}"
  echo "round $round: service alone ${t_ref}s: $ref"
done
rows_back=$("${MDB[@]}" -N "$REP" -e "SELECT COUNT(*) FROM bench_repeated")
echo "rows of the repeated table after the restores: $rows_back of $ROWS"
verdict() { if [ "$1" = 1 ]; then echo met; else echo missed; fi; }
echo "server memory growth during a $SIZE_MIB MiB restore through the route: worst $worst MiB (target < 64): $(verdict "$((worst < 64 && rows_back == ROWS))")"
