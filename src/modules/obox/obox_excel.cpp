#include "modules/obox/obox_excel.h"

#include <algorithm>
#include <chrono>
#include <exception>
#include <fstream>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "http/handler_util.h"
#include "http/upload_reader.h"
#include "modules/common/export_work.h"
#include "modules/obox/obox_common.h"
#include "modules/obox/obox_forms.h"
#include "modules/obox/obox_reply.h"
#include "pkg/logger/logger.h"
#include "pkg/utils/column_fit.h"
#include "pkg/utils/excel_builder.h"
#include "pkg/utils/strings.h"
#include "pkg/utils/xlsx_reader.h"

namespace rovalt::obox {
namespace {

using utils::Lower;

// Rows per INSERT: a working table holds a few hundred rows, so a sheet is one or two statements.
constexpr size_t kInsertBatch = 500;

// A refusal of the import in the user's words: the reply is 400 and nothing of the workbook stays.
struct ImportRefused : InvalidInput {
  using InvalidInput::InvalidInput;
};

std::string Trim(std::string_view s) { return std::string(utils::TrimSpace(s)); }

// A body member as text ("" when the body is no object or lacks it), else the query's (which
// also holds the fields of a url-encoded form).
std::string BodyOrQuery(const std::optional<json::Json>& body, const http::Request& req,
                        const char* name) {
  std::string v = body ? Trim(strVal(*body, name)) : "";
  return v.empty() ? Trim(req.Query(name)) : v;
}

// Column types whose empty cell means NULL: an empty text is no number or date.
bool EmptyIsNull(const std::string& data_type) {
  static const char* kTypes[] = {"tinyint", "smallint", "mediumint", "int",      "integer",
                                 "bigint",  "decimal",  "numeric",   "float",    "double",
                                 "real",    "bit",      "date",      "datetime", "timestamp",
                                 "time",    "year"};
  for (const char* t : kTypes)
    if (data_type == t) return true;
  return false;
}

struct TargetColumn {
  std::string name;
  bool empty_is_null = false;
};

// The report's working table a sheet name points at (its template name, lower case), or "".
std::string WorkingTemplate(const std::string& sheet) {
  const std::string name = Lower(Trim(sheet));
  if (name == kUnstructuredTemplate) return name;
  for (const ObxForm& f : Forms())
    if (name == f.tmpl) return name;
  return "";
}

struct SheetResult {
  std::string sheet;
  std::string table;
  size_t rows = 0;
  std::optional<std::string> skipped;
};

bool IsRetryable(const db::DbError& e) {
  return e.code() == db::kErrLockDeadlock || e.code() == db::kErrLockWaitTimeout;
}

// Replaces the rows of `qt` by `rows` (numbered as in the sheet): one DELETE, then multi-row
// INSERTs. A refused statement is retried row by row to name the refused row.
size_t ReplaceRows(db::Conn& conn, const std::string& sheet, const std::string& qt,
                   const std::vector<TargetColumn>& columns,
                   const std::vector<std::pair<uint32_t, std::vector<db::Value>>>& rows) {
  std::string head = "INSERT INTO " + qt + " (";
  std::vector<std::string> names;
  for (size_t c = 0; c < columns.size(); ++c) {
    head += (c ? "," : "") + db::QuoteIdent(columns[c].name);
    names.push_back(columns[c].name);
  }
  head += ") VALUES ";
  const std::string one = "(" + db::Placeholders(columns.size()) + ")";
  conn.Exec("DELETE FROM " + qt);
  for (size_t start = 0; start < rows.size(); start += kInsertBatch) {
    const size_t end = std::min(rows.size(), start + kInsertBatch);
    std::string sql = head;
    std::vector<db::Value> args;
    for (size_t i = start; i < end; ++i) {
      sql += i > start ? "," + one : one;
      args.insert(args.end(), rows[i].second.begin(), rows[i].second.end());
    }
    try {
      conn.Exec(sql, args);
    } catch (const db::DbError& e) {
      if (IsRetryable(e)) throw;
      // Only the statement was undone; the transaction is still open, so row by row is safe.
      for (size_t i = start; i < end; ++i) {
        try {
          conn.Exec(head + one, rows[i].second);
        } catch (const db::DbError& row_error) {
          if (IsRetryable(row_error)) throw;
          ROVALT_LOG("❌ [OBOX Import Excel] sheet {} baris {}: {}", sheet, rows[i].first,
                     row_error.what());
          throw ImportRefused("Gagal import excel: sheet " + sheet + " baris " +
                              std::to_string(rows[i].first) + ": " +
                              utils::RefusalText(conn, qt, names, rows[i].second, {}, row_error));
        }
      }
      ROVALT_LOG("❌ [OBOX Import Excel] sheet {}: {}", sheet, e.what());
      throw ImportRefused("Gagal import excel: sheet " + sheet + ": baris ditolak database (kode " +
                          std::to_string(e.code()) + ")");
    }
  }
  return rows.size();
}

// One sheet into its table inside the open transaction; a sheet that cannot be used is skipped
// with the reason and its table keeps its rows.
SheetResult ImportSheet(db::Conn& conn, utils::XlsxReader& reader, size_t index,
                        const std::string& reporting, const std::string& prefix, bool prefix_ok) {
  SheetResult r;
  r.sheet = Trim(reader.SheetNames()[index]);
  if (!prefix_ok) {
    r.skipped = "prefix laporan tidak valid";
    return r;
  }
  const std::string tmpl = WorkingTemplate(r.sheet);
  if (tmpl.empty()) {
    r.skipped = "bukan tabel kerja laporan";
    return r;
  }
  r.table = prefix + "_" + tmpl;
  std::map<std::string, TargetColumn> by_name;  // lower-case name → column
  for (const auto& row : conn.Query("SELECT COLUMN_NAME, DATA_TYPE FROM information_schema.COLUMNS "
                                    "WHERE TABLE_SCHEMA = ? AND TABLE_NAME = ?",
                                    {reporting, r.table})
                             .rows) {
    const std::string name = row[0].value_or("");
    by_name[Lower(name)] = {name, EmptyIsNull(Lower(row[1].value_or("")))};
  }
  if (by_name.empty()) {
    r.skipped = "tabel " + r.table + " tidak ada";
    return r;
  }

  // The sheet is read whole before anything changes, so that an unreadable sheet leaves its
  // table as it was; a working table holds a few hundred rows.
  std::vector<TargetColumn> columns;
  std::vector<std::pair<uint32_t, std::vector<db::Value>>> rows;
  bool header = true;
  try {
    reader.ReadRows(index, [&](uint32_t number, const std::vector<std::string>& cells) {
      if (header) {
        header = false;
        size_t width = cells.size();
        while (width > 0 && Trim(cells[width - 1]).empty()) --width;
        for (size_t c = 0; c < width; ++c) {
          const std::string h = Lower(Trim(cells[c]));
          auto it = by_name.find(h);
          if (it == by_name.end()) {
            // The export's display form: "NO CIF" names no_cif.
            std::string underscored = h;
            std::replace(underscored.begin(), underscored.end(), ' ', '_');
            it = by_name.find(underscored);
          }
          if (h.empty() || it == by_name.end()) {
            r.skipped = "kolom tidak dikenal: " + Trim(cells[c]);
            return false;
          }
          for (const TargetColumn& seen : columns)
            if (seen.name == it->second.name) {
              r.skipped = "kolom ganda: " + Trim(cells[c]);
              return false;
            }
          columns.push_back(it->second);
        }
        if (columns.empty()) {
          r.skipped = "baris judul kosong";
          return false;
        }
        return true;
      }
      // Cells past the row's last filled cell are NULL; an empty cell inside is "" for a text
      // column and NULL for a number or date column.
      size_t filled = cells.size();
      while (filled > 0 && cells[filled - 1].empty()) --filled;
      std::vector<db::Value> values;
      values.reserve(columns.size());
      for (size_t c = 0; c < columns.size(); ++c) {
        if (c >= filled || (cells[c].empty() && columns[c].empty_is_null))
          values.emplace_back(db::Null{});
        else
          values.emplace_back(cells[c]);
      }
      rows.emplace_back(number, std::move(values));
      return true;
    });
  } catch (const utils::WorkbookTooLarge&) {
    throw;
  } catch (const std::exception& e) {
    r.skipped = std::string("sheet tidak terbaca: ") + e.what();
    return r;
  }
  if (r.skipped) return r;
  if (columns.empty()) {
    r.skipped = "sheet kosong";
    return r;
  }
  if (rows.empty()) {
    r.skipped = "tidak ada baris data";
    return r;
  }
  r.rows = ReplaceRows(conn, r.sheet, db::QuoteIdent(reporting, r.table), columns, rows);
  return r;
}

}  // namespace

void OboxExcelHandler::GenerateExcelFolder(http::Request& req, http::Response& res) {
  const auto body = http::ParseObject(req.body);
  const std::string periode = BodyOrQuery(body, req, "periode");
  std::string prefix = BodyOrQuery(body, req, "prefixTable");
  if (periode.empty()) return writeError(res, 400, "99", "Periode wajib disertakan");
  ROVALT_LOG("📊 [OBOX Export Excel] Memulai ekspor Excel untuk periode {} (prefix: {})...",
             periode, prefix);
  // A prefix the rule refuses reads the bare templates.
  if (!IsValidPrefix(prefix)) prefix.clear();
  const auto t = target_->Get();
  const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(
                      std::chrono::system_clock::now().time_since_epoch())
                      .count();
  const std::string name =
      "obox_" + ParsePeriodeDate(periode).ymd + "_" + std::to_string(ms) + ".xlsx";
  try {
    if (!t->pool) throw Error("koneksi database tidak tersedia");
    // Owner-only and removed with everything in it when the request ends.
    service::ExportWork work = service::ExportWork::Create("obox_xlsx_");
    const std::string path = work.dir() + "/" + name;
    {
      utils::XlsxWorkbook wb(path);
      auto conn = t->pool->Acquire();
      for (const ObxForm& f : Forms()) {
        Context(req.deadline).Check();
        const std::string sheet(f.tmpl);
        std::string source;
        try {
          source = prefix.empty() ? ResolveObxTable(t->pool, t->main_name, f.tmpl)
                                  : db::QuoteIdent(t->reporting_name, WorkTable(prefix, f));
          // blank NULLs: a workbook read back tells a missing value from a zero.
          utils::BuildStyledSheetFromSqlRows(wb, sheet, f.tmpl, conn, "SELECT * FROM " + source,
                                             {}, /*blank_nulls=*/true);
        } catch (const utils::SheetBuildError&) {
          throw;
        } catch (const std::exception& e) {
          ROVALT_LOG("⚠️ [OBOX Export Excel] {} tidak terbaca: {}", sheet, e.what());
          lxw_worksheet* ws = wb.Sheet(sheet);
          worksheet_write_string(ws, 0, 0, utils::CleanCellText("ERROR: " + std::string(e.what())).c_str(),
                                 nullptr);
        }
      }
      wb.Save();
    }
    std::ifstream file(path, std::ios::binary);
    std::ostringstream bytes;
    bytes << file.rdbuf();
    if (!file.good() && !file.eof()) throw Error("workbook tidak terbaca");
    // A whole body: the reply carries its Content-Length.
    res.Send(200, "application/vnd.openxmlformats-officedocument.spreadsheetml.sheet",
             bytes.str());
    res.SetHeader("Content-Disposition", "attachment; filename=\"" + name + "\"");
    ROVALT_LOG("✅ [OBOX Export Excel] Selesai ekspor Excel: {}", name);
  } catch (const db::DbError& e) {
    ROVALT_LOG("❌ [OBOX Export Excel] {}", e.what());
    writeError(res, 500, "99",
               "Gagal generate Excel: database gagal (kode " + std::to_string(e.code()) + ")");
  } catch (const std::exception& e) {
    writeError(res, 500, "99", std::string("Gagal generate Excel: ") + e.what());
  }
}

void OboxExcelHandler::RefuseTooLarge(http::Request&, http::Response& res) {
  writeError(res, 413, "99", "Berkas Excel melebihi batas 256 MiB");
}

void OboxExcelHandler::ImportExcelFolder(http::Request& req, http::Response& res) {
  utils::UploadedFile upload;
  try {
    upload = http::ReadUploadedFile(req, {"file"});
  } catch (const std::exception& e) {
    return writeError(res, 400, "99", std::string("Gagal membaca berkas: ") + e.what());
  }
  std::string prefix = Trim(upload.GetParam("prefixTable"));
  if (prefix.empty()) prefix = Trim(req.Query("prefixTable"));
  std::optional<utils::XlsxReader> reader;
  try {
    reader.emplace(upload.Bytes);
  } catch (const std::exception& e) {
    return writeError(res, 400, "99", std::string("Gagal membaca Excel: ") + e.what());
  }
  const auto t = target_->Get();
  const bool prefix_ok = IsValidPrefix(prefix);
  std::vector<SheetResult> sheets;
  try {
    if (!t->pool) throw Error("koneksi database tidak tersedia");
    // One transaction for the whole workbook: a refused row leaves every table as it was.
    t->pool->WithTx([&](db::Conn& conn) {
      sheets.clear();
      // Not bound to the request: once started, the import runs to its end.
      for (size_t s = 0; s < reader->SheetNames().size(); ++s) {
        sheets.push_back(ImportSheet(conn, *reader, s, t->reporting_name, prefix, prefix_ok));
      }
    });
  } catch (const ImportRefused& e) {
    return writeError(res, 400, "99", e.what());
  } catch (const utils::WorkbookTooLarge& e) {
    return writeError(res, 400, "99", std::string("Gagal import excel: ") + e.what());
  } catch (const db::DbError& e) {
    ROVALT_LOG("❌ [OBOX Import Excel] {}", e.what());
    return writeError(res, 500, "99",
                      "Gagal import excel: database gagal (kode " + std::to_string(e.code()) + ")");
  } catch (const std::exception& e) {
    return writeError(res, http::FailureStatus(e), "99", std::string("Gagal import excel: ") + e.what());
  }
  json::OrderedJson list = json::OrderedJson::array();
  bool imported = false;
  for (const SheetResult& s : sheets) {
    if (!s.skipped) imported = true;
    json::OrderedJson j;
    j["sheet"] = s.sheet;
    j["table"] = s.table;
    j["rows"] = s.rows;
    j["skipped"] = s.skipped ? json::OrderedJson(*s.skipped) : json::OrderedJson(nullptr);
    list.push_back(std::move(j));
  }
  if (!imported) return writeError(res, 400, "99", "Tidak ada sheet yang diimpor");
  json::OrderedJson j;
  j["success"] = true;
  j["message"] = "Import Excel berhasil.";
  j["sheets"] = std::move(list);
  writeJSON(res, 200, j);
}

}  // namespace rovalt::obox
