#pragma once
// Values read generically from the database, turned into numbers and texts in one agreed way, and
// the schema probes every report module asks: does a column exist, does a table exist, and is
// the core-banking database of the second QXB generation.
//
// A value keeps where it came from: the server hands text and DECIMAL columns over as bytes
// (kBytes), while texts the program made itself are kText. The two convert differently on
// purpose: bytes are read exactly as stored (no trimming, no removal of ","), texts are cleaned.

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "pkg/database/database.h"

namespace rovalt::utils {

// A DATE, DATETIME or TIMESTAMP as the server wrote it in the connection's (local) zone.
// All-zero date fields are the zero date-time ("0000-00-00…").
struct CellDateTime {
  int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0;
  int microsecond = 0;
  bool IsZero() const { return year == 0 && month == 0 && day == 0; }
  bool operator==(const CellDateTime&) const = default;
};

struct DbValue {
  enum class Kind { kNull, kBytes, kText, kInt, kFloat, kBool, kDateTime };
  Kind kind = Kind::kNull;
  std::string str;  // kBytes, kText
  int64_t i = 0;    // kInt, kBool (0/1)
  double f = 0;     // kFloat
  CellDateTime dt;  // kDateTime

  static DbValue Null() { return {}; }
  static DbValue Bytes(std::string s) { return {Kind::kBytes, std::move(s), 0, 0, {}}; }
  static DbValue Text(std::string s) { return {Kind::kText, std::move(s), 0, 0, {}}; }
  static DbValue Int(int64_t v) { return {Kind::kInt, {}, v, 0, {}}; }
  static DbValue Float(double v) { return {Kind::kFloat, {}, 0, v, {}}; }
  static DbValue Bool(bool v) { return {Kind::kBool, {}, v ? 1 : 0, 0, {}}; }
  static DbValue Time(CellDateTime t) { return {Kind::kDateTime, {}, 0, 0, t}; }

  // One cell of a result as the report modules see it: NULL → kNull; integer columns → kInt;
  // FLOAT/DOUBLE → kFloat; DATE/DATETIME/TIMESTAMP → kDateTime (a cell that does not read as a
  // date stays kBytes); every other column (texts, DECIMAL, TIME, binary) → kBytes.
  static DbValue FromCell(const db::Column& column, const std::optional<std::string>& cell);

  bool operator==(const DbValue&) const = default;
};

// A row by column name; lookups take a string_view without a copy.
using RowMap = std::map<std::string, DbValue, std::less<>>;

// The row as a map (a later column of the same name replaces an earlier one).
RowMap MakeRowMap(const std::vector<db::Column>& columns, const db::Row& row);

// NULL → 0; numbers as they are; text trimmed, every "," removed, then read; bytes read exactly
// as they are; anything else through its printed form. Whatever does not read as a finite
// decimal number (the whole text) gives 0.
double ToFloat64(const DbValue& v);

// NULL → ""; bytes unchanged; anything else its printed form, trimmed: integers in decimal,
// floats in their shortest exact form without exponent for ordinary magnitudes (1234567, 0.5),
// bools "true"/"false", date-times "YYYY-MM-DD HH:MM:SS".
std::string ToString(const DbValue& v);

// Bytes and texts become texts without NUL bytes; the zero date-time becomes NULL, a date-time at
// 00:00:00 becomes "YYYY-MM-DD" and any other "YYYY-MM-DD HH:MM:SS"; everything else unchanged.
DbValue NormalizeRawBytes(const DbValue& v);

// The column's value as trimmed text ("" when the key is absent or NULL).
std::string GetString(const RowMap& row, std::string_view key);
// What GetString gives for a row holding `v`.
std::string GetString(const DbValue& v);
// The column's value through ToFloat64 (0 when the key is absent or NULL).
double GetFloat64(const RowMap& row, std::string_view key);

// Whether the core-banking database `core_db` is of the second generation. The variant texts
// (the settings LBI_VARIAN_QXB, SYS_KODE_VARIAN_QXB, OBX_VARIAN_QXB as the caller picks) decide
// first, in order, each trimmed and lower-cased, empty ones skipped: "gen 1"/"gen1"/"umum" → no,
// "07" → no, "gen 2"/"gen2" → yes; any other non-empty variant → no. Only when every variant is
// empty is the database asked: yes when `core_db` holds `ph_kredit_pyad` or `tabung_history`.
// No pool, an empty name or a failed query (logged) answer no. Keeps nothing between calls.
bool IsQXBGen2(const db::PoolPtr& pool, std::string_view core_db,
               const std::vector<std::string>& variants);

// Whether `schema`.`table` has the column `column`. Back-quotes are removed from schema and
// table; a table written "s.t" names its schema itself (the schema argument is then unused).
// Answers are cached for the process (negative ones too) until ClearSchemaProbeCaches; a failed
// query (logged) answers no and is not cached, so the next call asks again. No pool: no (not cached). Thread-safe: the cache
// has its own read-write lock, held only around lookup and store, never over the query.
bool CheckColumnExists(const db::PoolPtr& pool, std::string_view schema, std::string_view table,
                       std::string_view column);

// Whether `schema`.`table` exists; same rules and caching as CheckColumnExists (own cache).
bool CheckTableExists(const db::PoolPtr& pool, std::string_view schema, std::string_view table);

// Forgets every cached schema answer: the two probe caches above and the caches of every
// DbColumnHelper. Whoever changes the schema while the program runs (the schema patcher, a
// restore) calls it afterwards. An answer whose query was still running is not kept.
void ClearSchemaProbeCaches();

// Counts the ClearSchemaProbeCaches calls; schema caches kept elsewhere compare it to the value
// they were filled under, so they never keep an answer from before a clear.
uint64_t SchemaProbeGeneration();

}  // namespace rovalt::utils
