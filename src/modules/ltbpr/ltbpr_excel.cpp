#include "modules/ltbpr/ltbpr_excel.h"

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include <re2/re2.h>

#include "http/handler_util.h"
#include "modules/common/export_work.h"
#include "modules/ltbpr/ltbpr_catalogue.h"
#include "modules/ltbpr/ltbpr_reply.h"
#include "pkg/logger/logger.h"
#include "pkg/utils/date_util.h"
#include "pkg/utils/excel_builder.h"
#include "pkg/utils/global_helper.h"

namespace rovalt::ltbpr {
namespace fs = std::filesystem;
namespace {

void WriteText(lxw_worksheet* ws, lxw_row_t row, lxw_col_t col, const std::string& text) {
  worksheet_write_string(ws, row, col, utils::CleanCellText(text).c_str(), nullptr);
}

// One cell as the import reads it back: numbers as numbers, dates as YYYYMMDD, the rest as text.
void WriteCell(lxw_worksheet* ws, lxw_row_t row, lxw_col_t col, const db::Column& c,
               const std::optional<std::string>& cell) {
  if (!cell) return WriteText(ws, row, col, "");
  switch (c.kind) {
    case db::ColumnKind::kInteger:
    case db::ColumnKind::kFloat: {
      char* end = nullptr;
      const double d = std::strtod(cell->c_str(), &end);
      if (end && *end == '\0' && !cell->empty()) {
        worksheet_write_number(ws, row, col, d, nullptr);
        return;
      }
      return WriteText(ws, row, col, *cell);
    }
    case db::ColumnKind::kDate:
    case db::ColumnKind::kDateTime: {
      const std::string& s = *cell;
      if (s.size() >= 10 && s[4] == '-' && s[7] == '-' && s.compare(0, 4, "0000") != 0)
        return WriteText(ws, row, col, s.substr(0, 4) + s.substr(5, 2) + s.substr(8, 2));
      return WriteText(ws, row, col, "");
    }
    default:
      return WriteText(ws, row, col, *cell);
  }
}

}  // namespace

void LtbprExcelHandler::GenerateExcelFolder(http::Request& req, http::Response& res) {
  const auto body = http::ParseObject(req.body);
  const json::Json none = json::Json::object();
  const json::Json& b = body ? *body : none;
  std::string periode = Text(b, "periode"), prefix = Text(b, "prefixTable");
  if (periode.empty()) periode = req.Query("periode");
  if (prefix.empty()) prefix = req.Query("prefixTable");
  if (periode.empty()) return WriteFailure(res, 400, "99", "Periode wajib disertakan");
  static const RE2 period_re("[0-9]{4}(0[1-9]|1[0-2])([0-9]{2})?");
  if (!RE2::FullMatch(periode, period_re))
    return WriteFailure(res, 400, "99", "Periode tidak valid: " + periode);
  if (!prefix.empty() && !IsValidPrefix(prefix))
    return WriteFailure(res, 400, "99", "prefixTable tidak valid: " + prefix);
  std::string stamp = periode;
  if (stamp.size() == 6) {
    char day[3];
    std::snprintf(day, sizeof day, "%02d",
                  utils::DaysInMonth(std::stoi(stamp.substr(0, 4)), std::stoi(stamp.substr(4, 2))));
    stamp += day;
  }
  const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(
                      std::chrono::system_clock::now().time_since_epoch())
                      .count();
  const std::string name = "ltbpr_" + stamp + "_" + std::to_string(ms) + ".xlsx";

  const auto t = target_->Get();
  if (!t->pool) return WriteFailure(res, 500, "99", "Koneksi database belum tersedia");
  try {
    // Removed with the workbook when this scope ends, on every path.
    service::ExportWork work = service::ExportWork::Create("ltbpr_xlsx_");
    const std::string path = (fs::path(work.dir()) / name).string();
    {
      utils::XlsxWorkbook wb(path);
      for (const LtbprForm& f : kForms) {
        const std::string table = prefix.empty() ? std::string(f.tmpl) : WorkingTable(prefix, f.tmpl);
        lxw_worksheet* ws = wb.Sheet(f.tmpl);
        lxw_row_t row = 0;
        std::vector<db::Column> cols;
        try {
          t->pool->Acquire().Stream(
              "SELECT * FROM " + db::QuoteIdent(t->reporting_name, table) + " ORDER BY `id`", {},
              [&](const std::vector<db::Column>& c) {
                cols = c;
                for (size_t i = 0; i < cols.size(); ++i) WriteText(ws, 0, static_cast<lxw_col_t>(i), cols[i].name);
                row = 1;
              },
              [&](const db::Row& r) {
                for (size_t i = 0; i < r.size() && i < cols.size(); ++i)
                  WriteCell(ws, row, static_cast<lxw_col_t>(i), cols[i], r[i]);
                ++row;
                return true;
              });
        } catch (const db::DbError& e) {
          ROVALT_LOG("❌ [LTBPR Excel] Gagal membaca {}: {}", table, e.what());
          WriteText(ws, 0, 0, "ERROR");
          WriteText(ws, 1, 0, "Gagal ambil data: database gagal (kode " + std::to_string(e.code()) + ")");
        }
      }
      wb.Save();
    }
    std::ifstream in(path, std::ios::binary);
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (in.bad()) return WriteFailure(res, 500, "99", "Gagal membaca workbook");
    res.SetHeader("Content-Disposition", "attachment; filename=\"" + name + "\"");
    res.Send(200, "application/vnd.openxmlformats-officedocument.spreadsheetml.sheet", std::move(bytes));
  } catch (const std::exception& e) {
    ROVALT_LOG("❌ [LTBPR Excel] {}", e.what());
    return WriteFailure(res, 500, "99", std::string("Gagal membuat file Excel: ") + e.what());
  }
}

}  // namespace rovalt::ltbpr
