#pragma once
// Whether an edited value fits the column it is written to, judged by the column's declared type
// as the server's catalogue gives it: a date that is a real date, a number that is a number within
// its type's range and digits, a text within the column's length. Every form edit of every module
// goes through it, so that a value the server would store changed (NULL for an unreadable date, a
// clamped number, a cut text) or refuse with an error of its own is refused first, with the field
// named, and nothing is written.
//
// Thread-safe: the catalogue cache has its own lock, held only around lookup and store.

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "pkg/database/database.h"
#include "pkg/response/json.h"
#include "pkg/utils/error.h"

namespace rovalt::utils {

// One column as information_schema.COLUMNS describes it.
struct ColumnType {
  std::string name;
  std::string data_type;    // DATA_TYPE in lower case: "varchar", "decimal", "date", "int"
  std::string column_type;  // COLUMN_TYPE in lower case: "decimal(20,2)", "int(10) unsigned"
  int64_t max_chars = 0;    // CHARACTER_MAXIMUM_LENGTH (0: none)
  int64_t max_bytes = 0;    // CHARACTER_OCTET_LENGTH (0: none)
  int precision = 0;        // NUMERIC_PRECISION
  int scale = 0;            // NUMERIC_SCALE
  bool is_unsigned = false;
};

struct TableTypes {
  std::vector<ColumnType> columns;  // in the table's order
  // The column of that name (exact, else ignoring letter case), or null.
  const ColumnType* Find(std::string_view name) const;
};

// The columns of `table_ref` ("`db`.`table`", or "`table`" in the connection's own database).
// Cached per table until SchemaProbeGeneration moves, or until `refresh`; a table the catalogue
// does not know gives no columns and is not cached. Throws the database's error.
std::shared_ptr<const TableTypes> ColumnTypes(db::Conn& conn, std::string_view table_ref,
                                             bool refresh = false);

// A value refused for its column (HTTP 400). what() is "<label>: <reason>"; `field` the column.
struct FieldMisfit : InvalidInput {
  FieldMisfit(std::string column, const std::string& message)
      : InvalidInput(message), field(std::move(column)) {}
  std::string field;
};

// What a text longer than its column gets: a manual edit refuses it; a bulk import cuts it to
// the column's length and reports the column.
enum class LongText { kRefuse, kCut };

struct FitOptions {
  LongText long_text = LongText::kRefuse;
  // The field's name in the message (the module's label); empty or "" answered: the column.
  std::function<std::string(const std::string& column)> label;
  // The module reads a text column whose name holds "tanggal" or "tgl" as a date (DatedByName):
  // such a column then takes only a real date in the shapes the date normaliser writes.
  bool dates_by_name = false;
};

// Why `value` does not fit `col` ("tanggal tidak valid (kemarin)", "paling banyak 1 karakter
// (diisi 3)"), or nullopt. With LongText::kCut a text longer than the column is cut (by
// characters, on a whole UTF-8 character) in place and `*cut` set instead. `dated`: the column is
// read as a date by its name. NULL always fits (the server's own NOT NULL rule stands).
std::optional<std::string> Misfit(const ColumnType& col, db::Value& value, bool dated,
                                  LongText mode, bool* cut);

// Checks the row about to be written to `table_ref`, `columns[i]` taking `values[i]`: throws
// FieldMisfit "<label>: <reason>" for the first value (in row order) that does not fit, before
// anything is written. `seen_types` (optional, one per column) are the types the caller read
// with SHOW COLUMNS: a column the cache lacks or describes otherwise reloads it once. Columns the
// catalogue does not know are passed over (the caller's own column list decides what is written).
// Returns the columns whose text was cut (LongText::kCut), in row order.
std::vector<std::string> FitRow(db::Conn& conn, std::string_view table_ref,
                                const std::vector<std::string>& columns,
                                std::vector<db::Value>& values, const FitOptions& options,
                                const std::vector<std::string>* seen_types = nullptr);

// Why the server refused to store a row (`refused`, its error on writing `values` into
// `columns` of `table_ref`), in words for the user instead of the server's own text: the first
// value that does not fit its column ("<label>: <reason>", FitRow's rule with LongText::kRefuse),
// else the kind of refusal ("data dengan kunci yang sama sudah ada", "kolom X wajib diisi", …).
// Reads the catalogue on `conn`; never throws (a failed read falls back to the kind).
std::string RefusalText(db::Conn& conn, std::string_view table_ref,
                        const std::vector<std::string>& columns, std::vector<db::Value> values,
                        const FitOptions& options, const db::DbError& refused);

// A date column's value from an edit: nullopt (NULL) for no date (null, "", "null", "<nil>",
// "00000000", "0000-00-00…", "0001-01-01…"), the date shaped for `column_type` as
// NormalizeDateForColumn shapes it, else the value as sent (as text), which FitRow then refuses:
// an unreadable date is never stored as NULL.
std::optional<std::string> DateForColumn(const json::Json& value, std::string_view column_type);

// Whether a column is read as a date by its name ("tanggal" or "tgl" in it, any letter case).
bool DatedByName(std::string_view column);

// A request value as a statement parameter: null NULL, a boolean or integer as such (an unsigned
// beyond int64 as its decimal text), a fraction as a double, a text as it is, an array or object
// as its JSON text.
db::Value JsonToDbValue(const json::Json& v);

// A column name or an upper-case label as a field's name in a message: "tanggal_mulai" and
// "TANGGAL MULAI" give "Tanggal Mulai".
std::string TitleLabel(std::string_view name);

}  // namespace rovalt::utils
