#!/usr/bin/env bash
# Excel export benchmark: StreamQueryToXlsx of 500,000 rows × 20 columns from MariaDB, next to
# libxlsxwriter writing the same cells from memory (the library's ceiling) and Python's openpyxl
# in write-only mode (what a user would otherwise script). Prints rows/s and peak memory of each,
# the export's peak against its bound (64 MiB), and the export alternated with the ceiling for
# three rounds against its target (at most twice the ceiling's time), with met/missed.
# Needs a built tree (build/bench/bench_excel_stream, or ROVALT_BENCH_BIN) and the private
# MariaDB of the test command (ROVALT_TEST_DB_* as the test command exports them).
set -euo pipefail
ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
BIN="${ROVALT_BENCH_BIN:-$ROOT/build/bench/bench_excel_stream}"
[ -x "$BIN" ] || { echo "build first: $BIN missing" >&2; exit 1; }
: "${ROVALT_TEST_DB_HOST:?set ROVALT_TEST_DB_HOST/_PORT/_USER/_PASSWORD as scripts/test.sh does}"
: "${ROVALT_TEST_DB_PORT:?}" "${ROVALT_TEST_DB_USER:?}" "${ROVALT_TEST_DB_PASSWORD:?}"
export ROVALT_TEST_DB_HOST ROVALT_TEST_DB_PORT ROVALT_TEST_DB_USER ROVALT_TEST_DB_PASSWORD

"$BIN" setup
"$BIN" stream
"$BIN" ceiling
"$BIN" compare 3

# Debian's openpyxl lives with the system interpreter; the same values, generated in memory.
/usr/bin/python3 - <<'PY'
import datetime, os, resource, tempfile, time
import openpyxl

n = 500000
path = os.path.join(tempfile.gettempdir(), "openpyxl_bench.xlsx")
start = time.time()
wb = openpyxl.Workbook(write_only=True)
ws = wb.create_sheet("Data")
ws.append(["id", "kode_kantor_cabang", "no_rekening", "cif", "nama", "alamat", "kode_pos",
           "tgl_realisasi", "tgl_jatuh_tempo", "plafon", "baki_debet", "saldo", "tunggakan_pokok",
           "suku_bunga", "frekuensi", "kualitas", "kode_valuta", "jenis_agunan", "keterangan",
           "sektor"])
d0, d1 = datetime.date(2015, 1, 1), datetime.date(2025, 1, 1)
for s in range(1, n + 1):
    ws.append([s, "%03d" % (s % 40), "%012d" % s, "C%09d" % s, "Nasabah Nomor %d" % s,
               "Jl. Merdeka No. %d, Kota Contoh" % (s % 500), "%05d" % (40000 + s % 999),
               str(d0 + datetime.timedelta(days=s % 3000)),
               str(d1 + datetime.timedelta(days=s % 3000)), s * 1000.5, s * 750.25, s * 12.75,
               s % 1000 * 3.5, 6 + s % 900 / 100, s % 36, str(1 + s % 5), "IDR",
               "%03d" % (s % 20), "restrukturisasi" if s % 7 == 0 else "", "S%d" % (s % 99)])
wb.save(path)
secs = time.time() - start
peak = resource.getrusage(resource.RUSAGE_SELF).ru_maxrss // 1024
print("openpyxl %d rows in %.2f s = %.0f rows/s, peak RSS %d MiB" % (n, secs, n / secs, peak))
os.remove(path)
PY
