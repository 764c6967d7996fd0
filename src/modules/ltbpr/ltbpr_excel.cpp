#include "modules/ltbpr/ltbpr_excel.h"

#include <algorithm>
#include <cctype>
#include <chrono>
#include <optional>
#include <set>
#include <vector>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include <re2/re2.h>

#include "http/handler_util.h"
#include "http/upload_reader.h"
#include "modules/common/module_reply.h"
#include "modules/common/export_work.h"
#include "modules/ltbpr/ltbpr_catalogue.h"
#include "modules/ltbpr/ltbpr_reply.h"
#include "pkg/logger/logger.h"
#include "pkg/utils/date_util.h"
#include "pkg/utils/excel_builder.h"
#include "pkg/utils/global_helper.h"
#include "pkg/utils/strings.h"
#include "pkg/utils/upload_util.h"
#include "pkg/utils/xlsx_reader.h"
#include "pkg/utils/cat.h"

namespace rovalt::ltbpr {
namespace fs = std::filesystem;
namespace {

void WriteText(lxw_worksheet* ws, lxw_row_t row, lxw_col_t col, const std::string& text) {
  utils::WriteCellText(ws, row, col, utils::CleanCellText(text), nullptr);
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

namespace rovalt::ltbpr {
namespace {

constexpr size_t kMaxSheetRows = 100000;
constexpr size_t kInsertBatch = 500;

struct ImportRefusal {
  std::string message;
};

struct SheetOutcome {
  std::string sheet, table;
  size_t rows = 0;
  bool skipped = false;
};

void WriteImportFailure(http::Response& res, int status, const std::string& message) {
  json::OrderedJson j;
  j["success"] = false;
  j["responseCode"] = "99";
  j["responseMessage"] = message;
  j["message"] = message;
  service::WriteModuleJson(res, status, j);
}

std::string Lower(std::string s) {
  for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return s;
}

}  // namespace

void LtbprExcelHandler::ImportExcelFolder(http::Request& req, http::Response& res) {
  utils::UploadedFile up;
  try {
    up = http::ReadUploadedFile(req, {"file"});
  } catch (const std::exception& e) {
    return WriteImportFailure(res, 400, std::string("Gagal membaca berkas: ") + e.what());
  }
  if (up.Bytes.size() > kMaxImportBytes)
    return WriteImportFailure(res, 400, "berkas excel melebihi batas 32 MiB");
  const std::string prefix(utils::TrimSpace(up.GetParam("prefixTable")));
  if (prefix.empty()) return WriteImportFailure(res, 400, "prefixTable wajib diisi");
  if (!IsValidPrefix(prefix)) return WriteImportFailure(res, 400, "prefixTable tidak valid: " + prefix);
  const auto t = target_->Get();
  if (!t->pool) return WriteImportFailure(res, 500, "Koneksi database belum tersedia");

  std::optional<utils::XlsxReader> book;
  try {
    book.emplace(up.Bytes);
  } catch (const std::exception& e) {
    return WriteImportFailure(res, 400, std::string("File Excel tidak valid: ") + e.what());
  }

  std::vector<SheetOutcome> outcomes;
  try {
    t->pool->WithTx([&](db::Conn& conn) {
      outcomes.clear();
      for (size_t s = 0; s < book->SheetNames().size(); ++s) {
        const std::string sheet = book->SheetNames()[s];
        const std::string wanted = Lower(std::string(utils::TrimSpace(sheet)));
        const LtbprForm* form = nullptr;
        for (const LtbprForm& f : kForms)
          if (Lower(std::string(f.tmpl)) == wanted) form = &f;
        if (!form) continue;
        SheetOutcome out{sheet, WorkingTable(prefix, form->tmpl)};
        std::vector<std::string> header;
        std::vector<std::vector<std::string>> rows;
        try {
          book->ReadRows(s, [&](uint32_t n, const std::vector<std::string>& cells) {
            if (n == 1 && header.empty() && rows.empty()) {
              header = cells;
              return true;
            }
            if (rows.size() >= kMaxSheetRows)
              throw ImportRefusal{"Import Excel gagal: sheet " + sheet + " melebihi batas 100000 baris"};
            rows.push_back(cells);
            return true;
          });
        } catch (const utils::WorkbookTooLarge& e) {
          throw ImportRefusal{std::string("File Excel tidak valid: ") + e.what()};
        } catch (const ImportRefusal&) {
          throw;
        } catch (const std::exception& e) {
          ROVALT_LOG("⚠️ [LTBPR Excel] Sheet {} tidak terbaca: {}", sheet, e.what());
          header.clear();
        }
        std::set<std::string> columns;
        for (const auto& row : conn.Query("SELECT COLUMN_NAME FROM information_schema.COLUMNS "
                                          "WHERE TABLE_SCHEMA = ? AND TABLE_NAME = ?",
                                          {t->reporting_name, out.table})
                                   .rows)
          if (row[0]) columns.insert(*row[0]);
        bool known = !header.empty() && !rows.empty();
        for (const std::string& h : header) known = known && columns.count(h) > 0;
        if (!known) {
          out.skipped = true;
          outcomes.push_back(out);
          continue;
        }
        const std::string table = db::QuoteIdent(t->reporting_name, out.table);
        std::string cols;
        for (const std::string& h : header) cols += (cols.empty() ? "" : ", ") + db::QuoteIdent(h);
        const std::string one = utils::Cat({"(", db::Placeholders(header.size()), ")"});
        conn.Exec("DELETE FROM " + table);
        auto values = [&](size_t i, std::vector<db::Value>& args) {
          for (size_t c = 0; c < header.size(); ++c) {
            if (c < rows[i].size() && !rows[i][c].empty())
              args.emplace_back(rows[i][c]);
            else
              args.emplace_back(db::Null{});
          }
        };
        for (size_t at = 0; at < rows.size(); at += kInsertBatch) {
          const size_t end = std::min(rows.size(), at + kInsertBatch);
          std::string sql = "INSERT INTO " + table + " (" + cols + ") VALUES ";
          std::vector<db::Value> args;
          for (size_t i = at; i < end; ++i) {
            sql += (i == at ? "" : ", ") + one;
            values(i, args);
          }
          try {
            conn.Exec(sql, args);
          } catch (const db::DbError& batch) {
            if (batch.code() == db::kErrLockDeadlock || batch.code() == db::kErrLockWaitTimeout) throw;
            // The failed statement left nothing behind; row by row names the refused one.
            for (size_t i = at; i < end; ++i) {
              std::vector<db::Value> single;
              values(i, single);
              try {
                conn.Exec("INSERT INTO " + table + " (" + cols + ") VALUES " + one, single);
              } catch (const db::DbError& e) {
                ROVALT_LOG("❌ [LTBPR Excel] {} baris {}: {}", sheet, i + 2, e.what());
                throw ImportRefusal{"Import Excel gagal: sheet " + sheet + " baris " +
                                    std::to_string(i + 2) + ": database menolak nilai (kode " +
                                    std::to_string(e.code()) + ")"};
              }
            }
            throw ImportRefusal{"Import Excel gagal: sheet " + sheet + ": database menolak sheet (kode " +
                                std::to_string(batch.code()) + ")"};
          }
        }
        out.rows = rows.size();
        outcomes.push_back(out);
      }
    });
  } catch (const ImportRefusal& r) {
    return WriteImportFailure(res, 400, r.message);
  } catch (const db::DbError& e) {
    ROVALT_LOG("❌ [LTBPR Excel] Import gagal: {}", e.what());
    return WriteImportFailure(res, 500, "Import Excel gagal: database gagal (kode " + std::to_string(e.code()) + ")");
  } catch (const std::exception& e) {
    ROVALT_LOG("❌ [LTBPR Excel] Import gagal: {}", e.what());
    return WriteImportFailure(res, 500, std::string("Import Excel gagal: ") + e.what());
  }
  json::OrderedJson j;
  j["success"] = true;
  j["message"] = "Import Excel berhasil.";
  json::OrderedJson list = json::OrderedJson::array();
  for (const SheetOutcome& o : outcomes)
    list.push_back({{"sheet", o.sheet}, {"table", o.table}, {"rows", o.rows}, {"skipped", o.skipped}});
  j["sheets"] = list;
  service::WriteModuleJson(res, 200, j);
}

}  // namespace rovalt::ltbpr
