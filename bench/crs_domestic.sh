#!/usr/bin/env bash
# CRS domestic calculation benchmark: POST /api/crs/domestik/hitung (include_all, so every
# account with a year-end balance is taken) through the real server on a generated demo bank of
# each core generation (bench/obox_server.sh's server, the banks kept between runs; the
# generations in CRS_BENCH_GENERATIONS, "2 1" by default), with the server's peak memory growth,
# alternated for ROUNDS rounds (3 by default, ROVALT_BENCH_ROUNDS) with one set-based
# `INSERT INTO <scratch> SELECT` of the same selection and the year's movements on one
# connection. The reference also gives the size of the loaded rows (the bytes of their values).
# Prints min and median of both sides. Targets: at most 3 times the reference, memory growth at
# most the loaded rows plus 64 MiB, each with met/missed; never fails on them.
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
SELECT ROUND(SUM(LENGTH(identitas_unik) + LENGTH(nomor_cif) + LENGTH(nomor_rekening) +
  LENGTH(jenis_simpanan) + LENGTH(nama_pemegang_rek) + LENGTH(id_pemegang_rek) +
  LENGTH(IFNULL(alamat_dom_pemegang_rek, '')) + 4 * 8) / 1048576, 1) FROM \`$db\`.crs_bench_scratch;
DROP TABLE \`$db\`.crs_bench_scratch;
SQL
}

ROUNDS="${ROVALT_BENCH_ROUNDS:-3}"
for gen in ${CRS_BENCH_GENERATIONS:-2 1}; do
  crs_bench_server "$gen"
  echo "== $SCALE, generation $gen ($DB)"
  "${mysql[@]}" -e "DELETE FROM \`$DB\`.rovalt_crs_domestik WHERE tahun_data = '2025'"
  if [ "$gen" = 2 ]; then
    tab="(SELECT no_rekening, saldo_akhir FROM \`$DB\`.tabung_history WHERE tanggal = '2025-12-31')"
    dep="(SELECT no_rekening, saldo_akhir FROM \`$DB\`.deposito_history WHERE tanggal = '2025-12-31')"
  else
    tab="\`${DB}_re\`.tabung_251231"; dep="\`${DB}_re\`.deposito_251231"
  fi
  srv_s="" ref_s="" growth="" loaded=0
  for run in $(seq 1 "$ROUNDS"); do
    echo 5 > "/proc/$OBOX_SERVER_PID/clear_refs" 2>/dev/null || true
    rss0="$(kib "$OBOX_SERVER_PID" VmRSS)"
    t0="$(now)"
    reply="$(crs_call POST /crs/domestik/hitung '{"tahun":"2025","include_all":true}')"
    t1="$(now)"
    hwm="$(kib "$OBOX_SERVER_PID" VmHWM)"
    rows="$(python3 -c 'import json,sys; print(json.loads(sys.argv[1])["responseData"]["saved"])' "$reply")"
    t2="$(now)"
    loaded="$(reference_sql "$DB" "$tab" "$dep" | "${mysql[@]}")"
    t3="$(now)"
    read -r srv ref grow <<<"$(awk -v s="$t1" -v e="$t0" -v rs="$t3" -v re="$t2" -v m0="$rss0" -v m1="$hwm" \
      'BEGIN { printf "%.3f %.3f %.1f", s - e, rs - re, (m1 - m0) / 1024 }')"
    printf 'round %d: server %.2f s (%d rows), reference INSERT ... SELECT %.2f s, peak memory growth %.1f MiB\n' \
      "$run" "$srv" "$rows" "$ref" "$grow"
    srv_s+="${srv_s:+,}$srv"; ref_s+="${ref_s:+,}$ref"; growth+="${growth:+,}$grow"
  done
  crs_ratio "calculation of $rows rows" 3 "$srv_s" "$ref_s"
  echo "  loaded rows: $rows rows, $loaded MiB of values"
  crs_bound "  peak memory growth (bound: loaded rows $loaded MiB + 64 MiB)" MiB \
    "$(awk -v l="$loaded" 'BEGIN { print l + 64 }')" "$growth"
  obox_bench_stop
  trap - EXIT
done
