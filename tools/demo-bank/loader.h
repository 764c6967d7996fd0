#pragma once
// Fast loading: rows are gathered into multi-row INSERT statements of a few hundred rows with
// bound values, inside one transaction per table, never one statement per row.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "pkg/database/database.h"
#include "schema.h"

namespace rovalt::demobank {

// One table's rows on one connection. Begin() opens a transaction; Finish() sends what is left
// and commits. Destroying an unfinished loader rolls its transaction back. Not thread-safe: one
// loader per connection at a time.
class BulkInsert {
 public:
  BulkInsert(db::Conn& conn, const std::string& db, const std::string& table, const TableDef& def);
  ~BulkInsert();
  BulkInsert(const BulkInsert&) = delete;
  BulkInsert& operator=(const BulkInsert&) = delete;

  // Starts a row: every column is DEFAULT until set. Set ignores a column the table's shape
  // does not have (a variant column), so the generator fills every alternative blindly.
  BulkInsert& Row();
  BulkInsert& Set(std::string_view column, std::string value);
  BulkInsert& Set(std::string_view column, int64_t value);
  BulkInsert& Set(std::string_view column, int value) { return Set(column, int64_t{value}); }
  BulkInsert& Set(std::string_view column, const char* value) { return Set(column, std::string(value)); }
  BulkInsert& SetNull(std::string_view column);
  // An optional text: nullopt is NULL.
  BulkInsert& Set(std::string_view column, const std::optional<std::string>& value);

  // Sends the gathered rows and commits. Throws rovalt::Error "gagal mengisi tabel <t>: <cause>".
  void Finish();
  uint64_t rows() const { return rows_; }

 private:
  void Append();
  void Send();
  int Index(std::string_view column);

  db::Conn& conn_;
  std::string table_;
  std::string head_;
  const TableDef& def_;
  std::unordered_map<std::string_view, int> index_;  // views into def_'s column names
  std::vector<std::optional<db::Value>> row_;
  bool in_row_ = false;
  std::string sql_;
  std::vector<db::Value> args_;
  int pending_ = 0;
  uint64_t rows_ = 0;
  bool open_ = false;
};

}  // namespace rovalt::demobank
