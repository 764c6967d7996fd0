// Excel export benchmark: a 500,000-row × 20-column query streamed into a styled workbook, next
// to libxlsxwriter writing the same cells from memory (the library's own ceiling).
//
//   bench_excel_stream setup    creates the database rovalt_bench_excel with the table
//   bench_excel_stream stream   StreamQueryToXlsx of the whole table
//   bench_excel_stream ceiling  the same cells, read into memory first, written bare
//   bench_excel_stream compare [rounds]  the two in turn (three rounds at least), with the verdict
//
// The server account comes from ROVALT_TEST_DB_HOST/_PORT/_USER/_PASSWORD. Each run prints its
// rows per second and the process's peak memory (the export's against its bound).
// bench/excel_stream.sh runs all of them and Python's openpyxl for comparison.

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <utility>

#include "bench_env.h"
#include "pkg/database/database.h"
#include "pkg/utils/excel_builder.h"
#include "pkg/utils/excel_stream_util.h"

namespace {

using namespace rovalt;
using namespace rovalt::bench;
constexpr const char* kDb = "rovalt_bench_excel";
constexpr const char* kSelect = "SELECT * FROM t ORDER BY id";

void Report(const char* what, size_t rows, std::chrono::steady_clock::time_point start) {
  const double s = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  std::printf("%-8s %zu rows in %.2f s = %.0f rows/s, peak RSS %ld MiB\n", what, rows, s,
              rows / s, PeakRssKiB() / 1024);
}

void Setup() {
  auto admin = db::Pool::Create(Account(""));
  admin->Exec(std::string("DROP DATABASE IF EXISTS ") + kDb);
  admin->Exec(std::string("CREATE DATABASE ") + kDb);
  auto pool = db::Pool::Create(Account(kDb));
  pool->Exec(
      "CREATE TABLE t (id INT PRIMARY KEY, kode_kantor_cabang CHAR(3), no_rekening VARCHAR(20), "
      "cif VARCHAR(12), nama VARCHAR(60), alamat VARCHAR(100), kode_pos CHAR(5), "
      "tgl_realisasi DATE, tgl_jatuh_tempo DATE, plafon DECIMAL(18,2), baki_debet DECIMAL(18,2), "
      "saldo DECIMAL(18,2), tunggakan_pokok DECIMAL(18,2), suku_bunga DECIMAL(6,3), "
      "frekuensi INT, kualitas CHAR(1), kode_valuta CHAR(3), jenis_agunan VARCHAR(3), "
      "keterangan VARCHAR(60), sektor VARCHAR(10))");
  pool->Exec(
      "INSERT INTO t SELECT seq, LPAD(seq % 40, 3, '0'), LPAD(seq, 12, '0'), "
      "CONCAT('C', LPAD(seq, 9, '0')), CONCAT('Nasabah Nomor ', seq), "
      "CONCAT('Jl. Merdeka No. ', seq % 500, ', Kota Contoh'), LPAD(40000 + seq % 999, 5, '0'), "
      "DATE_ADD('2015-01-01', INTERVAL seq % 3000 DAY), "
      "DATE_ADD('2025-01-01', INTERVAL seq % 3000 DAY), seq * 1000.5, seq * 750.25, "
      "seq * 12.75, seq % 1000 * 3.5, 6 + seq % 900 / 100, seq % 36, 1 + seq % 5, 'IDR', "
      "LPAD(seq % 20, 3, '0'), IF(seq % 7 = 0, 'restrukturisasi', ''), "
      "CONCAT('S', seq % 99) FROM seq_1_to_500000");
  std::printf("setup: %s.t with 500000 rows\n", kDb);
}

// Writes the whole table through StreamQueryToXlsx; its rows and file size.
std::pair<size_t, uintmax_t> StreamOnce(const db::PoolPtr& pool) {
  const std::string path = utils::StreamQueryToXlsx(pool, kSelect, {}, "Data", "rovalt_bench", "t");
  const uintmax_t bytes = std::filesystem::file_size(path);
  std::filesystem::remove(path);
  size_t rows = 0;
  pool->Acquire().Stream("SELECT COUNT(*) FROM t", {}, [](auto&) {},
                         [&](const db::Row& r) { return rows = std::stoul(*r[0]), true; });
  return {rows, bytes};
}

// The cells of `rs` written bare by libxlsxwriter from memory; its seconds (the read before it
// not counted).
double CeilingOnce(const db::ResultSet& rs) {
  const std::string path = (std::filesystem::temp_directory_path() / "ceiling.xlsx").string();
  const auto start = std::chrono::steady_clock::now();
  lxw_workbook_options opt{};
  opt.constant_memory = LXW_TRUE;
  lxw_workbook* wb = workbook_new_opt(path.c_str(), &opt);
  lxw_worksheet* ws = workbook_add_worksheet(wb, "Data");
  // A style on every cell, so the sheet carries as much markup as the styled export.
  lxw_format* number = workbook_add_format(wb);
  format_set_num_format(number, "#,##0");
  lxw_format* text = workbook_add_format(wb);
  format_set_num_format(text, "@");
  for (size_t c = 0; c < rs.columns.size(); ++c) {
    worksheet_write_string(ws, 0, static_cast<lxw_col_t>(c), rs.columns[c].name.c_str(), nullptr);
  }
  for (size_t r = 0; r < rs.rows.size(); ++r) {
    for (size_t c = 0; c < rs.columns.size(); ++c) {
      const auto& cell = rs.rows[r][c];
      const auto kind = rs.columns[c].kind;
      const auto row = static_cast<lxw_row_t>(r + 1);
      const auto col = static_cast<lxw_col_t>(c);
      if (!cell) continue;
      if (kind == db::ColumnKind::kInteger || kind == db::ColumnKind::kDecimal) {
        worksheet_write_number(ws, row, col, std::strtod(cell->c_str(), nullptr), number);
      } else {
        worksheet_write_string(ws, row, col, cell->c_str(), text);
      }
    }
  }
  workbook_close(wb);
  const double s = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  std::filesystem::remove(path);
  return s;
}

// The export alone, in a process of its own: its rows a second and its peak memory against the
// bound of a streamed export (the table is 500,000 rows; the process holds none of them).
void Stream() {
  auto pool = db::Pool::Create(Account(kDb));
  const auto start = std::chrono::steady_clock::now();
  const auto [rows, bytes] = StreamOnce(pool);
  Report("stream", rows, start);
  std::printf("         file %.1f MiB\n", bytes / 1048576.0);
  PrintBound("stream peak RSS", PeakRssKiB() / 1024.0, "MiB", true, 64);
}

void Ceiling() {
  auto pool = db::Pool::Create(Account(kDb));
  db::ResultSet rs = pool->Query(kSelect);
  const auto start = std::chrono::steady_clock::now();
  CeilingOnce(rs);
  Report("ceiling", rs.rows.size(), start);
}

// The export and the library writing the same cells from memory, in turn for `rounds` rounds:
// the export reads its rows from the database as it writes, so twice the bare writer's time is
// its budget.
void Compare(int rounds) {
  auto pool = db::Pool::Create(Account(kDb));
  const db::ResultSet rs = pool->Query(kSelect);
  const Rounds r = Alternate(
      rounds, [&] { StreamOnce(pool); }, [&] { return CeilingOnce(rs); });
  PrintVerdict("StreamQueryToXlsx from the database / libxlsxwriter from memory", r, 2);
}

}  // namespace

int main(int argc, char** argv) {
  const std::string mode = argc > 1 ? argv[1] : "";
  try {
    if (mode == "setup") Setup();
    else if (mode == "stream") Stream();
    else if (mode == "ceiling") Ceiling();
    else if (mode == "compare") Compare(argc > 2 ? std::atoi(argv[2]) : kMinRounds);
    else {
      std::fprintf(stderr, "usage: %s setup|stream|ceiling|compare [rounds]\n", argv[0]);
      return 2;
    }
  } catch (const std::exception& e) {
    std::fprintf(stderr, "%s: %s\n", mode.c_str(), e.what());
    return 1;
  }
  return 0;
}
