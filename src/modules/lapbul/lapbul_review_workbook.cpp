/*
 * Builds one workbook from the tables in ExportList. GenerateExcelFolder checks the prefix,
 * creates the work folder, then fills one sheet per table over a single database connection. A
 * table that fails is skipped or kept partly filled, while failures of the folder, the connection
 * or the save end the export.
 */
#include "modules/lapbul/lapbul_review_workbook.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>

#include "modules/lapbul/lapbul_catalogue.h"
#include "pkg/database/database.h"
#include "pkg/logger/logger.h"
#include "pkg/utils/excel_builder.h"

namespace rovalt::lapbul {
namespace fs = std::filesystem;

ExportWork LapbulReviewWorkbook::GenerateExcelFolder(const Context& ctx, const std::string& prefix) {
  if (!prefix.empty() && !IsReportPrefix(prefix)) throw InvalidInput("prefix tabel tidak valid: " + prefix);
  const auto& tables = ExportList();
  ROVALT_LOG("📊 [LAPBUL Export Excel] Memulai ekspor Excel untuk prefix {} ({} tabel)...", prefix,
             tables.size());
  const auto t = target_->Get();
  if (!t->pool) throw Error("koneksi database belum aktif");
  // An empty prefix skips the register check and reads the unprefixed tables of the reporting
  // database.
  if (!prefix.empty()) RequireReport(*t->pool, t->main_name, prefix);
  ExportWork work = [] {
    try {
      return ExportWork::Create("lapbul_excel_");
    } catch (const std::exception& e) {
      ROVALT_LOG("❌ [LAPBUL Export Excel] Gagal membuat file temporer: {}", e.what());
      throw;
    }
  }();
  const std::string path = (fs::path(work.dir()) / "lapbul_excel.xlsx").string();
  int sheets = 0;
  {
    utils::XlsxWorkbook wb(path);
    // A caller without a deadline gets 30 minutes for the connection; otherwise its own deadline
    // applies.
    db::Conn conn = t->pool->Acquire(ctx.deadline() == Context::Clock::time_point::max()
                                         ? Context::Clock::now() + std::chrono::minutes(30)
                                         : ctx.deadline());
    for (const std::string& table : tables) {
      // Stands outside the try, so a stop raised here ends the export instead of passing for a
      // missing table.
      ctx.Check();
      const std::string quoted =
          db::QuoteIdent(t->reporting_name, prefix.empty() ? table : prefix + "_" + table);
      try {
        utils::BuildStyledSheetFromSqlRows(wb, table, table, conn, "SELECT * FROM " + quoted);
        ++sheets;
      } catch (const utils::SheetBuildError& e) {
        ++sheets;  // the sheet stays as far as it was filled
        ROVALT_LOG("⚠️ [LAPBUL Export Excel] Sheet {} tidak lengkap: {}", table, e.what());
      } catch (const std::exception&) {
        // a table the report lacks gives no sheet
      }
    }
    try {
      wb.Save();
    } catch (const std::exception& e) {
      ROVALT_LOG("❌ [LAPBUL Export Excel] Gagal menyimpan workbook Excel: {}", e.what());
      throw;
    }
  }
  ROVALT_LOG("✅ [LAPBUL Export Excel] Berhasil ekspor Excel: {} ({} sheet dibuat)", path, sheets);
  // The inner block has ended, so workbook and connection are already released when the path is
  // handed over.
  work.set_zip(path);
  return work;
}

}  // namespace rovalt::lapbul
