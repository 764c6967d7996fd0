#pragma once
// Small helpers every LAPBUL calculator uses: the report month's last day in the three text
// forms that go into queries and table names, cached schema probes, a non-empty-table probe,
// a lenient number reader, exact whole-amount rounding and a keyed set update.
//
// Thread-safe. The probe cache is process-wide and starts over whenever the schema-probe
// generation moves (utils::ClearSchemaProbeCaches); a probe whose query failed, or that ran while
// the job was being stopped, is answered but not kept.

#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "pkg/database/database.h"
#include "pkg/utils/context.h"

namespace rovalt::lapbul {

struct EndOfMonth {
  int year = 0, month = 0, day = 0;
  std::string ymd;     // YYYYMMDD
  std::string iso;     // YYYY-MM-DD
  std::string yymmdd;  // YYMMDD
};

// The last day of the month YYYYMM (blanks around allowed). Throws rovalt::Error
// "periode harus format YYYYMM (6 digit), didapat: <as sent>" for another length and
// "format periode tidak valid: <as sent>" when a part is not a number or the month is not 01–12.
EndOfMonth ParseEndOfMonth(std::string_view periode);

// The column names of `schema`.`table`, lower-cased (ASCII): the columns an empty read of the
// table describes, or information_schema's listing where the table cannot be read so; none for
// a missing table. Kept per table like the probes, so the probes of several columns of one
// table cost one statement.
std::shared_ptr<const std::set<std::string>> ListColumns(const Context& ctx, db::Pool& pool,
                                                         const std::string& schema,
                                                         const std::string& table);

// Whether `column` is in a listing of ListColumns.
bool IsListed(const std::set<std::string>& listing, std::string_view column);

// Whether the column / table exists (values bound). A column is looked up in its table's
// listing (ASCII letter case ignored, as the server compares names); a table already listed with
// columns exists without a statement, any other is asked of information_schema.
bool CheckColumnExists(const Context& ctx, db::Pool& pool, const std::string& schema,
                       const std::string& table, const std::string& column);
bool CheckTableExists(const Context& ctx, db::Pool& pool, const std::string& schema,
                      const std::string& table);
// Whether the table holds a row; a missing table or any failure gives false. Never cached.
bool CheckTableHasData(const Context& ctx, db::Pool& pool, const std::string& schema,
                       const std::string& table);

// Whether `e` is the server's "table does not exist" (1146) about `schema`.`table` itself, as
// its message names it; the same error about another table, or any other failure, is not.
bool IsMissingTable(const std::exception& e, std::string_view schema, std::string_view table);

// A number from text: blanks trimmed, empty or unreadable gives 0. With both "." and "," the
// last of them is the decimal separator and the other marks thousands ("1.234,56" and
// "1,234.56" give 1234.56); a lone kind of comma is a decimal comma ("12,5" gives 12.5).
double ParseFloat(std::string_view text);

// Whole amount, halves away from zero (2.5 → 3, -2.5 → -3).
int64_t RoundAmount(double v);

// A whole number as the server writes one ("-12", "340"); none for any other text.
std::optional<int64_t> WholeNumber(std::string_view text);

// A range of whole-number keys, both ends included.
struct KeyRange {
  int64_t from = 0, to = 0;
};

// The values of `column` over `table` (both already quoted) cut into at most `parts` ranges of
// one width, lowest first (the last may be narrower), so that the parts of a scan or an update
// can run at once, each on its own connection. None (the work then runs whole) for an empty
// table, a bound that is not a whole number, or a span below `min_span`. Throws the query's
// error.
std::vector<KeyRange> KeyRanges(db::Conn& conn, const std::string& table, const std::string& column,
                                int parts, uint64_t min_span);

// The one-column whole-number primary key of `schema`.`table` and its values cut by KeyRanges;
// none for another key or a span KeyRanges does not cut. Throws the queries' errors.
struct KeySplit {
  std::string column;
  std::vector<KeyRange> ranges;
};
std::optional<KeySplit> SplitByIntegerKey(db::Conn& conn, const std::string& schema,
                                          const std::string& table, int parts, uint64_t min_span);

// Text as the server's default comparison sees ASCII: letters upper-cased, trailing blanks
// dropped, any other byte as it is.
std::string ServerFolded(std::string_view text);

// Runs part(0) … part(n - 1) at once, each on a thread of its own, and returns once all have
// ended; then throws the error of the lowest part that failed.
void RunAtOnce(size_t n, const std::function<void(size_t)>& part);

// The one-column whole-number primary key of `schema`.`table`; none for another key. Its
// column listing alone: a join of information_schema's tables would open every table of the
// server. Throws the query's error.
std::optional<std::string> IntegerPrimaryKey(db::Conn& conn, const std::string& schema,
                                             const std::string& table);

// One row's new values for UpdateByKey: the key it is found by and a value per column.
struct KeyedValues {
  db::Value key;
  std::vector<db::Value> values;
};

// Sets `columns` of the rows of `table` (already quoted) whose column `key` equals an entry's
// key, as `key = ?` compares, and that `where` (statement text; empty for none) admits, to that
// entry's values: one UPDATE per 500 entries (`SET c = CASE key WHEN ? THEN ? … END`) instead
// of one per row. A key given twice takes its later entry, as statements in order would. The
// names must be letters, digits and "_" (rovalt::Error otherwise); throws the database's error.
void UpdateByKey(db::Conn& conn, const std::string& table, std::string_view key,
                 const std::vector<std::string_view>& columns, std::string_view where,
                 const std::vector<KeyedValues>& entries);

// What UpdateByKey without a condition does after a reset of every row, in one statement: every
// row of `table` takes, in each of `columns`, its entry's value when its `key` equals an entry's
// key, else 0, or its own value for a column listed in `keep_unmatched`; each of `zeroed` is set
// to 0 in every row. Entries past the first 500 follow as UpdateByKey statements. Same names
// rule and failures as UpdateByKey.
void ResetAndUpdateByKey(db::Conn& conn, const std::string& table, std::string_view key,
                         const std::vector<std::string_view>& columns,
                         const std::vector<std::string_view>& keep_unmatched,
                         const std::vector<std::string_view>& zeroed,
                         const std::vector<KeyedValues>& entries);

}  // namespace rovalt::lapbul
