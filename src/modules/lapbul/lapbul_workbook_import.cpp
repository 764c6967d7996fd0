/*
 * Turns an uploaded workbook into INSERT statements, sheet by sheet, inside one database
 * transaction. Import first settles which sheets go to which tables, then reads each sheet through
 * a callback that pairs filled cells with the header's column names. The pairs go to a
 * SheetWriter, which gathers neighbouring rows with the same columns and counts stored and refused
 * rows straight into the sheet's result. The writer holds back its last rows, so Flush has to run
 * before the savepoint is released. A failure costs a single row, one sheet or the entire
 * transaction, depending on its kind.
 */
#include "modules/lapbul/lapbul_workbook_import.h"

#include <algorithm>
#include <cctype>
#include <optional>

#include "modules/lapbul/lapbul_catalogue.h"
#include "modules/lapbul/lapbul_handler.h"
#include "pkg/database/database.h"
#include "pkg/logger/logger.h"
#include "pkg/utils/error.h"
#include "pkg/utils/strings.h"
#include "pkg/utils/xlsx_reader.h"

namespace rovalt::lapbul {
namespace {

constexpr size_t kBatchRows = 500;
// Checked before a row is added, so a batch can pass this by its last row; only text values count
// towards it.
constexpr size_t kBatchBytes = size_t{1} << 20;

// The column a header cell names: "SANDI POS" and " sandi_pos " both give sandi_pos.
std::string ColumnOfHeader(std::string_view cell) {
  std::string out(utils::TrimSpace(cell));
  for (char& c : out) {
    if (c == ' ') c = '_';
    c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  }
  return out;
}

bool ValidColumn(const std::string& c) {
  return !c.empty() && c.size() <= 64 && std::all_of(c.begin(), c.end(), [](char ch) {
    return std::isalnum(static_cast<unsigned char>(ch)) || ch == '_';
  });
}

// A deadlock makes InnoDB roll back the whole transaction, savepoints included, so neither of
// these errors may be treated as a refused row or a lost sheet; both are passed on out of the
// transaction body.
bool Retryable(const db::DbError& e) {
  return e.code() == db::kErrLockDeadlock || e.code() == db::kErrLockWaitTimeout;
}

// Rows of one column set sent as one INSERT; when the server refuses it, row by row, so that
// only the refused rows are lost.
class SheetWriter {
 public:
  SheetWriter(db::Conn& conn, std::string target, SheetImport& out)
      : conn_(conn), target_(std::move(target)), out_(out) {}

  void Add(const std::vector<std::string>& columns, std::vector<db::Value> values) {
    // Waiting rows must go out before head_ and tuple_ change, since Flush builds its SQL from
    // both.
    if (columns != columns_ || rows_.size() >= kBatchRows || bytes_ >= kBatchBytes) Flush();
    if (columns != columns_) {
      columns_ = columns;
      head_ = "INSERT INTO " + target_ + " (";
      for (size_t i = 0; i < columns.size(); ++i) head_.append(i ? ", " : "").append(db::QuoteIdent(columns[i]));
      head_ += ") VALUES ";
      // Three columns give seven characters: position 0 becomes "(", positions 2, 4 and 6 become
      // ",", and the last then turns into ")", which leaves "(?,?,?)".
      std::string tuple(2 * columns.size() + 1, '?');
      for (size_t i = 0; i < tuple.size(); i += 2) tuple[i] = i ? ',' : '(';
      tuple_ = std::move(tuple);
      tuple_.back() = ')';
    }
    for (const auto& v : values)
      if (const auto* s = std::get_if<std::string>(&v)) bytes_ += s->size() + 4;
    rows_.push_back(std::move(values));
  }

  void Flush() {
    if (rows_.empty()) return;
    std::string sql = head_;
    for (size_t i = 0; i < rows_.size(); ++i) sql.append(i ? "," : "").append(conn_.Bind(tuple_, rows_[i]));
    try {
      conn_.Exec(sql);
      out_.inserted += static_cast<int64_t>(rows_.size());
    } catch (const db::DbError& e) {
      if (Retryable(e)) throw;
      // InnoDB undoes a failed INSERT as a whole, so no row of the batch is stored twice when the
      // rows are sent again singly.
      for (const auto& row : rows_) {
        try {
          conn_.Exec(head_ + tuple_, row);
          ++out_.inserted;
        } catch (const db::DbError& e2) {
          if (Retryable(e2)) throw;
          ++out_.skipped;
        }
      }
    }
    rows_.clear();
    bytes_ = 0;
  }

 private:
  db::Conn& conn_;
  std::string target_;
  SheetImport& out_;
  std::vector<std::string> columns_;
  std::string head_, tuple_;
  std::vector<std::vector<db::Value>> rows_;
  size_t bytes_ = 0;
};

}  // namespace

int64_t WorkbookImport::inserted() const {
  int64_t n = 0;
  for (const auto& s : sheets) n += s.inserted;
  return n;
}

json::OrderedJson WorkbookImport::ToJson() const {
  json::OrderedJson list = json::OrderedJson::array();
  for (const auto& s : sheets) {
    json::OrderedJson o;
    o["sheet"] = s.sheet;
    o["inserted"] = s.inserted;
    o["skipped"] = s.skipped;
    list.push_back(std::move(o));
  }
  return list;
}

WorkbookImport LapbulWorkbookImport::Import(const Context& ctx, std::string_view bytes,
                                            const std::string& prefix, const std::string& selector) {
  if (!prefix.empty() && !IsReportPrefix(prefix)) throw InvalidInput("prefix tabel tidak valid: " + prefix);
  const auto t = target_->Get();
  if (!t->pool) throw Error("database utama belum terhubung");
  if (bytes.size() > kMaxBytes) throw Error("berkas unggahan melebihi batas 256 MiB");
  utils::XlsxReader book(bytes);
  struct Admitted {
    size_t index;
    std::string target;
  };
  std::vector<Admitted> admitted;
  for (size_t i = 0; i < book.SheetNames().size(); ++i) {
    const std::string& name = book.SheetNames()[i];
    if (!IsAdmittedTable(prefix.empty() ? name : prefix + "_" + name)) {
      ROVALT_LOG("⚠️ [LAPBUL Import Excel] Sheet {} bukan tabel Lapbul, dilewati", name);
      continue;
    }
    admitted.push_back({i, LapbulHandler::resolveTable(*t, name, prefix, selector)});
  }
  if (admitted.empty()) throw InvalidInput(kNoKnownSheet);

  // One transaction for the whole workbook, so that a workbook refused half-way (past a bound of
  // the reader) leaves nothing behind; each sheet under a savepoint, so that a sheet the server
  // refuses or that cannot be read is dropped alone, as before.
  WorkbookImport result;
  std::vector<std::string> dropped;  // why a sheet was left out, logged once the work is done
  t->pool->WithTx([&](db::Conn& conn) {
    // A repeated run of this body must not keep counts or messages of the run before.
    result = {};
    dropped.clear();
    for (const auto& [i, target] : admitted) {
      ctx.Check();
      const std::string& name = book.SheetNames()[i];
      SheetImport sheet{name, 0, 0};
      int64_t rows = 0;
      conn.Exec("SAVEPOINT rovalt_sheet");
      try {
        SheetWriter writer(conn, target, sheet);
        std::vector<std::string> header;
        bool have_header = false;
        std::vector<std::string> columns;
        std::vector<db::Value> values;
        book.ReadRows(i, [&](uint32_t, const std::vector<std::string>& cells) {
          if (!have_header) {
            for (const auto& c : cells) header.push_back(ColumnOfHeader(c));
            have_header = true;
            return true;
          }
          columns.clear();
          values.clear();
          bool bad = false;
          for (size_t c = 0; c < cells.size() && c < header.size(); ++c) {
            const std::string_view v = utils::TrimSpace(cells[c]);
            // Leaving blank cells out makes the column set differ from row to row, and each change
            // of set starts a new INSERT in SheetWriter.
            if (v.empty() || header[c].empty()) continue;
            // A bad name spoils only the rows that have a filled cell under it.
            if (!ValidColumn(header[c])) bad = true;
            columns.push_back(header[c]);
            values.emplace_back(std::string(v));
          }
          if (columns.empty()) return true;
          ++rows;
          if (bad) {
            ++sheet.skipped;
          } else {
            writer.Add(columns, std::move(values));
            values = {};
          }
          ctx.Check();
          return true;
        });
        writer.Flush();
        conn.Exec("RELEASE SAVEPOINT rovalt_sheet");
      } catch (const db::DbError& e) {
        if (Retryable(e)) throw;
        conn.Exec("ROLLBACK TO SAVEPOINT rovalt_sheet");
        dropped.push_back(name + " tidak tersimpan: " + e.what());
        // Unlike an unreadable sheet, this one stays in the result: 40 inserted and 2 skipped
        // become 0 and 42.
        sheet.skipped += sheet.inserted;
        sheet.inserted = 0;
      } catch (const utils::WorkbookTooLarge&) {
        // Has to come before the general handler, which would drop just this sheet and let the
        // others be stored.
        throw;
      } catch (const std::exception& e) {
        // A cancelled import is no fault of the sheet, so it ends the whole transaction.
        if (ctx.Done()) throw;
        conn.Exec("ROLLBACK TO SAVEPOINT rovalt_sheet");
        dropped.push_back(name + " tidak terbaca: " + e.what());
        // Neither the row count nor the counters of an unreadable sheet reach the result.
        continue;
      }
      result.rows += rows;
      result.sheets.push_back(std::move(sheet));
    }
  });
  for (const auto& why : dropped) ROVALT_LOG("⚠️ [LAPBUL Import Excel] Sheet {}", why);
  return result;
}

}  // namespace rovalt::lapbul
