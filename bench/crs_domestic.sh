#!/usr/bin/env bash
# CRS domestic calculation benchmark: POST /api/crs/domestik/hitung (include_all, so every
# account with a year-end balance is taken) through the real server on a generated demo bank of
# each core generation (bench/obox_server.sh's server, the banks kept between runs), with the
# server's peak memory growth, beside one set-based `INSERT INTO <scratch> SELECT` of the same
# selection and the year's movements on one connection. Targets: at most 3 times the reference,
# memory growth at most the loaded rows plus 64 MiB. Prints figures, never fails on them.
# Usage: bench/crs_domestic.sh [--scale small|medium|large] (large by default).
# Needs a built tree (build/, or ROVALT_BUILD) and the private MariaDB of the test command.
set -euo pipefail
ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
# shellcheck source=bench/crs_bench.sh
source "$ROOT/bench/crs_bench.sh" "$@"

# One half of the reference: the accounts of `table` on the balances `hist` with the year's
# movements of `trans` (`pokok` its amount column, `interest` its interest expression).
reference_half() {
  local db="$1" table="$2" kind="$3" hist="$4" trans="$5" pokok="$6" interest="$7"
  cat <<SQL
  SELECT t.nasabah_id, t.no_rekening, '$kind', ROUND(h.saldo_akhir, 0), IFNULL(m.d, 0), IFNULL(m.k, 0),
         IFNULL(m.b, 0), IFNULL(n.nama_nasabah, ''), IFNULL(n.no_id, ''), IFNULL(n.alamat, '')
  FROM \`$db\`.$table t JOIN \`$db\`.nasabah n ON n.nasabah_id = t.nasabah_id
  JOIN $hist h ON h.no_rekening = t.no_rekening
  LEFT JOIN (SELECT no_rekening,
      ROUND(SUM(CASE WHEN FLOOR(my_kode_trans / 100) = 2 THEN IFNULL($pokok, 0) ELSE 0 END), 0) d,
      ROUND(SUM(CASE WHEN FLOOR(my_kode_trans / 100) = 1 THEN IFNULL($pokok, 0) ELSE 0 END), 0) k,
      ROUND(SUM($interest), 0) b
    FROM \`$db\`.$trans WHERE tgl_trans >= '2025-01-01' AND tgl_trans < '2026-01-01'
    GROUP BY no_rekening) m ON m.no_rekening = t.no_rekening
  WHERE h.saldo_akhir > 0
SQL
}

# The reference: the same accounts with their year's movements in one statement.
reference_sql() {
  local db="$1" tab="$2" dep="$3"
  cat <<SQL
DROP TABLE IF EXISTS \`$db\`.crs_bench_scratch;
CREATE TABLE \`$db\`.crs_bench_scratch LIKE \`$db\`.rovalt_crs_domestik;
INSERT INTO \`$db\`.crs_bench_scratch (tahun_data, identitas_unik, nomor_cif, nomor_rekening,
  jenis_simpanan, saldo_atau_nilai, akumulasi_debit, akumulasi_kredit, bunga, nama_pemegang_rek,
  id_pemegang_rek, alamat_dom_pemegang_rek)
SELECT '2025', CONCAT('20250123456789012345', LPAD(ROW_NUMBER() OVER (), 7, '0')), a.* FROM (
$(reference_half "$db" tabung TAB "$tab" tabtrans pokok \
    "CASE WHEN TRIM(kode_trans) = '101' THEN IFNULL(pokok, 0) ELSE 0 END")
  UNION ALL
$(reference_half "$db" deposito DEP "$dep" deptrans pokok_trans \
    "CASE WHEN FLOOR(my_kode_trans / 100) = 1 THEN IFNULL(bunga_trans, 0) ELSE 0 END")
  ) a;
DROP TABLE \`$db\`.crs_bench_scratch;
SQL
}

for gen in 2 1; do
  crs_bench_server "$gen"
  echo "== $SCALE, generation $gen ($DB)"
  "${mysql[@]}" -e "DELETE FROM \`$DB\`.rovalt_crs_domestik WHERE tahun_data = '2025'"
  if [ "$gen" = 2 ]; then
    tab="(SELECT no_rekening, saldo_akhir FROM \`$DB\`.tabung_history WHERE tanggal = '2025-12-31')"
    dep="(SELECT no_rekening, saldo_akhir FROM \`$DB\`.deposito_history WHERE tanggal = '2025-12-31')"
  else
    tab="\`${DB}_re\`.tabung_251231"; dep="\`${DB}_re\`.deposito_251231"
  fi
  for run in 1 2; do
    rss0="$(kib "$OBOX_SERVER_PID" VmRSS)"
    t0="$(now)"
    reply="$(crs_call POST /crs/domestik/hitung '{"tahun":"2025","include_all":true}')"
    t1="$(now)"
    hwm="$(kib "$OBOX_SERVER_PID" VmHWM)"
    rows="$(python3 -c 'import json,sys; print(json.loads(sys.argv[1])["responseData"]["saved"])' "$reply")"
    t2="$(now)"
    reference_sql "$DB" "$tab" "$dep" | "${mysql[@]}"
    t3="$(now)"
    awk -v s="$t1" -v e="$t0" -v r="$rows" -v rs="$t3" -v re="$t2" -v m0="$rss0" -v m1="$hwm" -v run="$run" 'BEGIN {
      srv = s - e; ref = rs - re;
      printf "run %d: server %.2f s (%d rows, %.0f rows/s), reference INSERT ... SELECT %.2f s, ratio %.2f (target <= 3)\n", run, srv, r, r / (srv > 0 ? srv : 1), ref, srv / (ref > 0 ? ref : 1);
      printf "        peak memory growth %.1f MiB (target <= loaded rows + 64 MiB)\n", (m1 - m0) / 1024 }'
  done
  obox_bench_stop
  trap - EXIT
done
