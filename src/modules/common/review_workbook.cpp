/*
 * Fills a workbook sheet by sheet over one database connection and saves it once at the end, so an
 * error that leaves the loop skips the save.
 */
#include "modules/common/review_workbook.h"

#include <chrono>

#include "pkg/logger/logger.h"
#include "pkg/utils/excel_builder.h"

namespace rovalt::service {

void WriteReviewWorkbook(const std::string& path, db::Pool& pool,
                         const std::vector<ReviewSheet>& sheets, std::string_view tag,
                         const Context& ctx) {
  utils::XlsxWorkbook wb(path);
  auto conn = pool.Acquire();
  for (const ReviewSheet& s : sheets) {
    ctx.Check();
    try {
      // s.source() is called inside the try, so a table lookup that throws ends up as an error
      // cell like a failed query.
      utils::BuildStyledSheetFromSqlRows(wb, s.sheet, s.sheet, conn, "SELECT * FROM " + s.source(),
                                         {}, /*blank_nulls=*/true);
    } catch (const utils::SheetBuildError&) {
      // Caught ahead of the general handler, which would otherwise turn a sheet that cannot be
      // written into an error cell and carry on.
      throw;
    } catch (const std::exception& e) {
      ROVALT_LOG("⚠️ [{} Export Excel] {} tidak terbaca: {}", tag, s.sheet, e.what());
      utils::WriteCellText(wb.Sheet(s.sheet), 0, 0,
                           utils::CleanCellText("ERROR: " + std::string(e.what())), nullptr);
    }
  }
  wb.Save();
}

std::string ReviewWorkbookHandler::WorkbookName(std::string_view stem, const std::string& date) {
  const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(
                      std::chrono::system_clock::now().time_since_epoch())
                      .count();
  return std::string(stem) + "_" + date + "_" + std::to_string(ms) + ".xlsx";
}

}  // namespace rovalt::service
