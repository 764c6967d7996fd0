#pragma once
// What the modules' raw-table endpoints share once the table itself is admitted: its columns as
// the catalogue lists them, the catalogue's spelling of a request's key, and a database failure
// in the user's words. Stateless and thread-safe.

#include <exception>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "pkg/database/database.h"
#include "pkg/response/json.h"

namespace rovalt::service {

// The column names of `schema`.`table`, in their defined order; empty when there is no such
// table. Throws what the pool throws.
std::vector<std::string> CatalogueColumns(db::Pool& pool, const std::string& schema,
                                          const std::string& table);

// The catalogue's spelling of `key` (column names ignore letter case), or "".
std::string ColumnOf(const std::vector<std::string>& columns, std::string_view key);

// The first key of the object `obj` that names no column, or "".
std::string UnknownKey(const std::vector<std::string>& columns, const json::Json& obj);

// One row's INSERT into `qualified`: the keys of `row` in the catalogue's spelling, the values
// bound. The keys must be columns.
struct RawInsert {
  std::string sql;
  std::vector<std::string> columns;
  std::vector<db::Value> args;
};
RawInsert BuildRawInsert(const std::vector<std::string>& catalogue, const std::string& qualified,
                         const json::Json& row);

// " WHERE …" of a raw update's conditions ("" for an empty object): one per key of `where`, in
// the catalogue's spelling, joined by AND; a value that `blank` calls no value matches NULL or
// '', any other is compared with "=" and appended to `args`. The keys must be columns.
std::string RawWhere(const std::vector<std::string>& columns, const json::Json& where,
                     const std::function<bool(const json::Json&)>& blank,
                     std::vector<db::Value>& args);

// One cell of a raw read as JSON: NULL null, integer and floating-point columns as numbers,
// dates and date-times as RFC 3339 text in the local zone (a zero date null), the rest as text.
json::OrderedJson RawCell(const db::Column& c, const std::optional<std::string>& cell);

// A failure of a statement on `table` as the user reads it: a duplicate key, a missing table, a
// link to another table or "kesalahan database (kode <n>)"; a rovalt::Error keeps its text. The
// server's own text goes to the log under `tag`.
std::string DbCause(const std::exception& e, std::string_view tag, const std::string& table);

// Why a write of `rows` (values in `columns` order) to `qualified` was refused: the first value
// that does not fit its column, in the form's words ("baris <n>: " before it when there are
// several rows), else the kind of refusal (DbCause). Reads the catalogue; never throws.
std::string RawWriteCause(db::Pool& pool, const std::string& qualified, const std::string& name,
                          std::string_view tag, const std::vector<std::string>& columns,
                          const std::vector<std::vector<db::Value>>& rows, const std::exception& e);

}  // namespace rovalt::service
