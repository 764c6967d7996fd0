#include "modules/common/workbook_import.h"

#include <algorithm>
#include <map>
#include <string_view>
#include <utility>

#include "pkg/logger/logger.h"
#include "pkg/utils/column_fit.h"
#include "pkg/utils/strings.h"

namespace rovalt::service {
namespace {

using utils::Lower;

// Rows per INSERT: a working table holds a few hundred rows, so a sheet is one or two statements.
constexpr size_t kInsertBatch = 500;

std::string Trim(std::string_view s) { return std::string(utils::TrimSpace(s)); }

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

bool IsRetryable(const db::DbError& e) {
  return e.code() == db::kErrLockDeadlock || e.code() == db::kErrLockWaitTimeout;
}

// Replaces the rows of `qt` by `rows` (numbered as in the sheet): one DELETE, then multi-row
// INSERTs. A refused statement is retried row by row to name the refused row.
size_t ReplaceRows(db::Conn& conn, const std::string& tag, const std::string& sheet,
                   const std::string& qt,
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
          ROVALT_LOG("❌ {} sheet {} baris {}: {}", tag, sheet, rows[i].first,
                     row_error.what());
          throw WorkbookRefused("Gagal import excel: sheet " + sheet + " baris " +
                              std::to_string(rows[i].first) + ": " +
                              utils::RefusalText(conn, qt, names, rows[i].second, {}, row_error));
        }
      }
      ROVALT_LOG("❌ {} sheet {}: {}", tag, sheet, e.what());
      throw WorkbookRefused("Gagal import excel: sheet " + sheet + ": baris ditolak database (kode " +
                          std::to_string(e.code()) + ")");
    }
  }
  return rows.size();
}

// One sheet into its table inside the open transaction; a sheet that cannot be used is skipped
// with the reason and its table keeps its rows.
SheetResult ImportSheet(db::Conn& conn, utils::XlsxReader& reader, size_t index,
                        const WorkbookImportRules& rules) {
  SheetResult r;
  r.sheet = Trim(reader.SheetNames()[index]);
  SheetTarget target = rules.target(r.sheet);
  if (target.skipped || target.table.empty()) {
    r.skipped = target.skipped.value_or("bukan tabel kerja laporan");
    return r;
  }
  r.table = std::move(target.table);
  const std::string& reporting = rules.schema;
  std::map<std::string, TargetColumn> by_name;  // lower-case name → column
  for (const auto& row : conn.Query("SELECT COLUMN_NAME, DATA_TYPE FROM information_schema.COLUMNS "
                                    "WHERE TABLE_SCHEMA = ? AND TABLE_NAME = ?",
                                    {reporting, r.table})
                             .rows) {
    const std::string name = row[0].value_or("");
    by_name[Lower(name)] = {name, rules.empty_is_null || EmptyIsNull(Lower(row[1].value_or("")))};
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
  r.rows = ReplaceRows(conn, rules.log_tag, r.sheet, db::QuoteIdent(reporting, r.table), columns, rows);
  return r;
}

}  // namespace

std::vector<SheetResult> ImportWorkbookSheets(db::Conn& conn, utils::XlsxReader& reader,
                                              const WorkbookImportRules& rules) {
  std::vector<SheetResult> out;
  for (size_t s = 0; s < reader.SheetNames().size(); ++s)
    out.push_back(ImportSheet(conn, reader, s, rules));
  return out;
}

}  // namespace rovalt::service
