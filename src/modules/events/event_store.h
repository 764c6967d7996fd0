#pragma once
// The store shared by the PKAP/EKAP and LSF reports: one header table, form tables of rows and a
// document table, described by a ReportSchema. Rows travel as JSON objects keyed by column.
//
// Statements name only the schema's own tables and columns (compile-time data); every value is
// bound. The form rows keep the order they were sent in (`order_num`), and read back in it.

#include <optional>
#include <string>
#include <vector>

#include "modules/events/event_rows.h"
#include "pkg/database/database.h"

namespace rovalt::events {

struct ReportSchema {
  std::string_view report_table;
  std::string_view doc_table;
  std::string_view kind_column;    // the report kind ("jenis_laporan", "kode_laporan")
  std::string_view period_column;  // the period ("periode", "periode_data")
  std::vector<Column> header;      // after `id`
  std::vector<RowTable> forms;     // row lists, rewritten by every save
  std::optional<RowTable> single;  // one-object form, rewritten only when a save carries it
  std::vector<Column> docs;        // after `id`
};

// Thrown for a report id that is not stored; what() is the cause the routes name.
struct ReportMissing : Error {
  using Error::Error;
};

class ReportStore {
 public:
  explicit ReportStore(const ReportSchema& schema) : s_(schema) {}

  // Creates the tables when missing and gives older form tables their `order_num`. Throws the
  // database's error of the first statement that fails.
  void EnsureTables(db::Pool& pool) const;

  // Headers only, of one kind when `kind` is not empty, by period descending then kind.
  json::OrderedJson List(db::Pool& pool, const std::string& kind) const;

  // The header, every form (a form that cannot be read stays empty) and the documents ordered
  // by `kode_form`; lists that are empty are left out. Throws ReportMissing
  // "tidak ada laporan dengan id <id>" for an id not stored.
  Row Detail(db::Pool& pool, const std::string& id) const;

  // Writes the report in one transaction: the header inserted, or updated keeping its stored
  // `created_at`; the single form when carried; every form's rows replaced in request order.
  // REQUIRES: every id of the report and its rows already set (so a retried transaction writes
  // the same rows). `header_error` prefixes a failure of the header statement. A failure rolls
  // everything back and is thrown.
  void Save(db::Pool& pool, const Row& report, std::string_view header_error,
            const std::vector<std::string>& form_errors) const;

  // Removes the report's rows of every table in one transaction and returns the `file_path`s of
  // its documents (for the caller to remove once the rows are gone).
  std::vector<std::string> Delete(db::Pool& pool, const std::string& id) const;

  // One document row (every column of `docs`, plus `id`).
  void InsertDoc(db::Pool& pool, const Row& doc) const;

  const ReportSchema& schema() const { return s_; }

 private:
  json::OrderedJson ReadRows(db::Pool& pool, std::string_view table, const std::vector<Column>& cols,
                             std::string_view where, const std::vector<db::Value>& args,
                             std::string_view order, bool skip_bad) const;
  void WriteRows(db::Conn& conn, const RowTable& t, const std::string& laporan_id,
                 const json::OrderedJson& rows) const;

  const ReportSchema& s_;
};

// Bound value of a JSON member by its column kind (missing text "", missing number 0).
db::Value BindOf(const Row& row, const Column& c);

}  // namespace rovalt::events
