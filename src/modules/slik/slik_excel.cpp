// The review workbook of a SLIK report: every segment table in full, one sheet each.

#include <algorithm>
#include <cctype>
#include <exception>
#include <map>

#include "modules/slik/slik_segments.h"
#include "modules/slik/slik_service.h"
#include "pkg/logger/logger.h"
#include "pkg/utils/column_fit.h"
#include "pkg/utils/excel_builder.h"
#include "pkg/utils/global_helper.h"
#include "pkg/utils/xlsx_reader.h"
#include "pkg/utils/strings.h"

namespace rovalt::slik {

void SlikService::GenerateExcelFolder(const Context& ctx, const std::string& prefix,
                                      const std::string& periode, const std::string& path) {
  (void)periode;
  // The prefix becomes part of the table names below, so it is checked before any of them is
  // built.
  if (!IsValidPrefix(prefix)) throw BadRequest("prefix laporan tidak valid: " + prefix);
  const Names n = Snapshot();
  RequireReport(n, prefix);
  utils::XlsxWorkbook wb(path);
  for (const std::string& tmpl : kSegmentTemplates) {
    ctx.Check();
    std::string sheet = tmpl;
    for (char& c : sheet) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    auto conn = n.db->Acquire();
    try {
      // The sheet name is the template in upper case, which the import lower-cases again to find
      // the segment, so an exported workbook can be read back in.
      utils::BuildStyledSheetFromSqlRows(
          wb, sheet, tmpl, conn, "SELECT * FROM " + db::QuoteIdent(n.pelaporan, prefix + "_" + tmpl), {},
          /*blank_nulls=*/true);
    } catch (const utils::SheetBuildError&) {
      // Must stand before the general handler, which would otherwise be able to turn a failed
      // sheet build into an error sheet and carry on.
      throw;
    } catch (const std::exception& e) {
      // An unreadable table still gets its sheet, telling why.
      lxw_worksheet* ws = wb.FindSheet(sheet) ? wb.FindSheet(sheet) : wb.Sheet(sheet);
      worksheet_write_string(ws, 0, 0, "ERROR", nullptr);
      utils::WriteCellText(ws, 1, 0, utils::CleanCellText(e.what()), nullptr);
    }
  }
  // Reached only when every segment has its sheet, be it data or an error text; an exception that
  // leaves the loop skips the save.
  wb.Save();
}

}  // namespace rovalt::slik

// ---- Import ---------------------------------------------------------------------------------

namespace rovalt::slik {
namespace {

// Upper bound on the rows held in memory and sent in one INSERT; a refused batch is retried row by
// row, so it also bounds that retry.
constexpr size_t kInsertBatch = 500;

using utils::Lower;

std::string TrimText(const std::string& s) {
  const size_t b = s.find_first_not_of(" \t\r\n");
  if (b == std::string::npos) return "";
  return s.substr(b, s.find_last_not_of(" \t\r\n") - b + 1);
}

// Column types whose empty cell means NULL (an empty text is no number or date).
bool EmptyIsNull(const std::string& data_type) {
  // The comparison is exact, so the caller passes the bare type name in lower case. Types not
  // listed, such as varchar, keep an empty cell as an empty text.
  static const char* kTypes[] = {"tinyint", "smallint", "mediumint", "int", "integer", "bigint",
                                 "decimal", "numeric", "float", "double", "real", "bit",
                                 "date", "datetime", "timestamp", "time", "year"};
  for (const char* t : kTypes)
    if (data_type == t) return true;
  return false;
}

struct TargetColumn {
  // Spelled as the schema has it, whatever the letter case of the sheet's heading.
  std::string name;
  bool empty_is_null = false;
};

}  // namespace

// Opens the workbook before the transaction starts, so an unreadable one touches no table. All
// sheets then share one transaction: an exception from any of them undoes the sheets before it,
// while a skipped sheet only records its reason and lets the others go on.
std::vector<ImportSheetResult> SlikService::ImportExcelFolder(const Context& ctx,
                                                              const std::string& prefix,
                                                              std::string_view bytes) {
  std::optional<utils::XlsxReader> reader;
  try {
    reader.emplace(bytes);
  } catch (const utils::WorkbookTooLarge&) {
    throw;
  } catch (const std::exception& e) {
    throw Wrap("Gagal membaca excel", e);
  }
  const Names n = Snapshot();
  const bool prefix_ok = IsValidPrefix(prefix);
  std::vector<ImportSheetResult> results;

  n.db->WithTx([&](db::Conn& conn) {
    // Starts the list afresh with the body, so results of an earlier pass through it could not be
    // reported twice.
    results.clear();
    for (size_t s = 0; s < reader->SheetNames().size(); ++s) {
      ctx.Check();
      ImportSheetResult res;
      res.sheet = reader->SheetNames()[s];
      const std::string tmpl = Lower(res.sheet);
      // Unlike the export, a bad prefix does not throw here: each sheet is reported as skipped and
      // no table name is built from it.
      if (!prefix_ok) {
        res.skipped = "prefix laporan tidak valid";
        results.push_back(res);
        continue;
      }
      if (std::find(kSegmentTemplates.begin(), kSegmentTemplates.end(), tmpl) ==
          kSegmentTemplates.end()) {
        res.skipped = "bukan sheet tabel segmen";
        results.push_back(res);
        continue;
      }
      res.table = prefix + "_" + tmpl;
      std::map<std::string, TargetColumn> by_name;  // lower-case name → column
      for (const auto& r : conn.Query("SELECT COLUMN_NAME, DATA_TYPE FROM information_schema.COLUMNS "
                                      "WHERE TABLE_SCHEMA = ? AND TABLE_NAME = ?",
                                      {n.pelaporan, res.table})
                               .rows) {
        const std::string name = r[0].value_or("");
        by_name[Lower(name)] = {name, EmptyIsNull(Lower(r[1].value_or("")))};
      }
      // No columns in information_schema is how a missing table shows.
      if (by_name.empty()) {
        res.skipped = "tabel " + res.table + " tidak ada";
        results.push_back(res);
        continue;
      }
      const std::string qt = db::QuoteIdent(n.pelaporan, res.table);
      std::vector<TargetColumn> columns;
      std::string insert_head;
      // Set once the old rows are deleted, which waits for the first data row. A sheet with a
      // refused heading or no data therefore leaves its table as it was.
      bool emptied = false;
      std::vector<std::pair<uint32_t, std::vector<db::Value>>> batch;

      auto flush = [&] {
        if (batch.empty()) return;
        // One group of marks per row: three columns and two rows give "(?,?,?),(?,?,?)", with the
        // values appended row after row in the same order.
        std::string one = "(" ;
        for (size_t c = 0; c < columns.size(); ++c) one += c ? ",?" : "?";
        one += ")";
        std::string sql = insert_head;
        std::vector<db::Value> args;
        for (size_t i = 0; i < batch.size(); ++i) {
          sql += i ? "," + one : one;
          args.insert(args.end(), batch[i].second.begin(), batch[i].second.end());
        }
        try {
          conn.Exec(sql, args);
        } catch (const db::DbError& e) {
          // InnoDB rolls back the whole transaction on a deadlock, so retrying rows here would
          // insert them without the DELETE that came before. Both lock errors leave with their own
          // type instead.
          if (e.code() == db::kErrLockDeadlock || e.code() == db::kErrLockWaitTimeout) throw;
          // The statement alone was undone: row by row names the refused one, in the user's
          // words (the server's own text goes to the log).
          for (const auto& [number, values] : batch) {
            try {
              conn.Exec(insert_head + one, values);
            } catch (const db::DbError& row_error) {
              if (row_error.code() == db::kErrLockDeadlock ||
                  row_error.code() == db::kErrLockWaitTimeout)
                throw;
              ROVALT_LOG("❌ [SLIK Import Excel] sheet {} baris {}: {}", res.sheet, number,
                         row_error.what());
              std::vector<std::string> names;
              for (const auto& c : columns) names.push_back(c.name);
              utils::FitOptions fit;
              fit.label = SegmentFieldLabel;
              throw Error("Gagal import excel: sheet " + res.sheet + " baris " +
                          std::to_string(number) + ": " +
                          utils::RefusalText(conn, qt, names, values, fit, row_error));
            }
          }
          // Reached when every row went in alone although the batch was refused. It still throws,
          // so those single inserts are undone with the rest.
          ROVALT_LOG("❌ [SLIK Import Excel] sheet {}: {}", res.sheet, e.what());
          throw Error("Gagal import excel: sheet " + res.sheet + ": baris ditolak database (kode " +
                      std::to_string(e.code()) + ")");
        }
        res.rows += batch.size();
        batch.clear();
      };

      bool header = true;
      try {
        // Failures of the database are carried past the XML parser's C frames, not thrown
        // through them.
        std::exception_ptr row_failure;
        // Takes the first row as the heading and every later one as data; returning false ends the
        // reading of this sheet. The order of `columns` set by the heading decides which cell goes
        // where.
        auto on_row = [&](uint32_t number, const std::vector<std::string>& cells) -> bool {
          if (header) {
            header = false;
            for (const std::string& raw : cells) {
              const std::string h = Lower(TrimText(raw));
              auto it = by_name.find(h);
              // The heading is tried as written first, then with underscores: "Nama Debitur" is
              // looked up as "nama debitur" and then as "nama_debitur".
              if (it == by_name.end()) {
                std::string underscored = h;
                std::replace(underscored.begin(), underscored.end(), ' ', '_');
                it = by_name.find(underscored);
              }
              // One blank or unknown heading refuses the whole sheet, even between known ones,
              // since cells are matched to columns by position.
              if (h.empty() || it == by_name.end()) {
                res.skipped = "kolom tidak dikenal: " + TrimText(raw);
                return false;
              }
              columns.push_back(it->second);
            }
            if (columns.empty()) {
              res.skipped = "baris judul kosong";
              return false;
            }
            insert_head = "INSERT INTO " + qt + " (";
            for (size_t c = 0; c < columns.size(); ++c)
              insert_head += (c ? "," : "") + db::QuoteIdent(columns[c].name);
            insert_head += ") VALUES ";
            return true;
          }
          if (!emptied) {
            // DELETE stays inside the transaction, whereas TRUNCATE commits implicitly in MySQL
            // and MariaDB and could not be undone by a later failure.
            conn.Exec("DELETE FROM " + qt);
            emptied = true;
          }
          std::vector<db::Value> values;
          values.reserve(columns.size());
          for (size_t c = 0; c < columns.size(); ++c) {
            // A row shorter than the heading gets NULL for the missing cells whatever their type:
            // two cells under three headings leave the third NULL. Cells beyond the last heading
            // are ignored.
            if (c >= cells.size() || (cells[c].empty() && columns[c].empty_is_null))
              values.emplace_back(db::Null{});
            else
              values.emplace_back(cells[c]);
          }
          // The sheet's row number travels with the values so that a refusal can name the row.
          batch.emplace_back(number, std::move(values));
          if (batch.size() >= kInsertBatch) flush();
          return true;
        };
        reader->ReadRows(s, [&](uint32_t number, const std::vector<std::string>& cells) {
          try {
            return on_row(number, cells);
          } catch (...) {
            row_failure = std::current_exception();
            return false;
          }
        });
        // Rethrown inside the try, so the handlers below sort a stored failure just like one
        // thrown by the reader itself.
        if (row_failure) std::rethrow_exception(row_failure);
      } catch (const db::DbError&) {
        throw;
      } catch (const utils::WorkbookTooLarge&) {
        throw;  // the whole transaction is undone: nothing of the workbook stays
      } catch (const std::exception& e) {
        const std::string what = e.what();
        // Messages built by flush already name the sheet and are passed on unchanged; other
        // failures get the reading prefix.
        if (what.rfind("Gagal import excel", 0) == 0) throw;
        throw Error("Gagal membaca excel: " + what);
      }
      // Sends what is left below a full batch: of 1203 rows, two lots of 500 went out while
      // reading and 203 go here. It does nothing for a skipped sheet, whose batch is empty.
      flush();
      if (!res.skipped && !emptied) res.skipped = "tidak ada baris data";
      results.push_back(res);
    }
  });
  // Runs only after WithTx has returned; an import that throws does not get here.
  utils::ClearSchemaProbeCaches();
  return results;
}

}  // namespace rovalt::slik
