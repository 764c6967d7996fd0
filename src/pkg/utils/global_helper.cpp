/*
 * Turns text cells from the database into typed values, reads those values back as numbers or
 * text, and answers questions about the schema. FromCell types a cell by its column's kind,
 * MakeRowMap does this for a row, and the getters look values up in that map by name. The column
 * and table checks go through Probe, which keeps answers in two process-wide caches. A shared
 * generation counter ties Probe to ClearSchemaProbeCaches, so an answer that was being fetched
 * during a clear is not stored.
 */
#include "pkg/utils/global_helper.h"

#include <fmt/format.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <charconv>
#include <cmath>
#include <mutex>
#include <shared_mutex>
#include <unordered_map>

#include "pkg/logger/logger.h"
#include "pkg/utils/strings.h"

namespace rovalt::utils {

namespace {

// Reads exactly `n` digits at s[pos].
bool Digits(std::string_view s, size_t pos, size_t n, int& out) {
  // Text that is too short leaves `out` untouched, while a non-digit leaves it partly built, so
  // `out` counts only after a true result.
  if (pos + n > s.size()) return false;
  out = 0;
  for (size_t k = pos; k < pos + n; ++k) {
    if (s[k] < '0' || s[k] > '9') return false;
    out = out * 10 + (s[k] - '0');
  }
  return true;
}

// "YYYY-MM-DD", optionally followed by " HH:MM:SS" and a fraction of up to six digits.
std::optional<CellDateTime> ParseCellDate(std::string_view s) {
  CellDateTime t;
  // The size test comes before s[4] and s[7] are read. Only the shape is checked, not the ranges,
  // so "0000-00-00" parses too.
  if (!Digits(s, 0, 4, t.year) || s.size() < 10 || s[4] != '-' || !Digits(s, 5, 2, t.month) ||
      s[7] != '-' || !Digits(s, 8, 2, t.day)) {
    return std::nullopt;
  }
  if (s.size() == 10) return t;
  if (s.size() < 19 || s[10] != ' ' || !Digits(s, 11, 2, t.hour) || s[13] != ':' ||
      !Digits(s, 14, 2, t.minute) || s[16] != ':' || !Digits(s, 17, 2, t.second)) {
    return std::nullopt;
  }
  if (s.size() == 19) return t;
  const size_t frac = s.size() - 20;
  if (s[19] != '.' || frac == 0 || frac > 6 || !Digits(s, 20, frac, t.microsecond)) {
    return std::nullopt;
  }
  // Scales the fraction to microseconds: ".5" is read as 5 with frac 1, and five rounds make it
  // 500000.
  for (size_t k = frac; k < 6; ++k) t.microsecond *= 10;
  return t;
}

std::string FormatDate(const CellDateTime& t) {
  return fmt::format("{:04d}-{:02d}-{:02d}", t.year, t.month, t.day);
}

std::string FormatDateTime(const CellDateTime& t) {
  return fmt::format("{} {:02d}:{:02d}:{:02d}", FormatDate(t), t.hour, t.minute, t.second);
}

// Without a precision, to_chars writes the shortest digits that read back as the same double, so
// 0.1 prints as "0.1". From 1e21 up, and below 1e-6, it may choose an exponent.
std::string FormatFloat(double v) {
  char buf[512];
  const double a = std::fabs(v);
  // Fixed notation for every magnitude a report shows, so 100000000 never prints as 1e+08.
  const auto r = (a == 0 || (a >= 1e-6 && a < 1e21))
                     ? std::to_chars(buf, buf + sizeof buf, v, std::chars_format::fixed)
                     : std::to_chars(buf, buf + sizeof buf, v);
  return std::string(buf, r.ptr);
}

std::string PrintValue(const DbValue& v) {
  switch (v.kind) {
    case DbValue::Kind::kNull:
      return {};
    case DbValue::Kind::kBytes:
    case DbValue::Kind::kText:
      return v.str;
    case DbValue::Kind::kInt:
      return std::to_string(v.i);
    case DbValue::Kind::kFloat:
      return FormatFloat(v.f);
    case DbValue::Kind::kBool:
      return v.i ? "true" : "false";
    case DbValue::Kind::kDateTime:
      return FormatDateTime(v.dt);
  }
  return {};
}

// The whole text as a finite decimal number (an optional leading "+" as well), else 0.
double ParseDecimal(std::string_view s) {
  // from_chars refuses a leading "+", so it is dropped here. With a second sign, as in "+-5", it
  // stays and the parse fails, giving 0.
  if (s.size() > 1 && s[0] == '+' && s[1] != '-' && s[1] != '+') s.remove_prefix(1);
  double out = 0;
  const auto r = std::from_chars(s.data(), s.data() + s.size(), out);
  // The end pointer must reach the end of the text, so "12abc" gives 0 and not 12. "inf" and "nan"
  // do parse, and isfinite turns them into 0.
  if (r.ec != std::errc() || r.ptr != s.data() + s.size() || !std::isfinite(out)) return 0;
  return out;
}

std::string WithoutNul(std::string s) {
  s.erase(std::remove(s.begin(), s.end(), '\0'), s.end());
  return s;
}

// One process-wide map of probe answers behind its own read-write lock.
struct ProbeCache {
  std::shared_mutex mu;
  std::unordered_map<std::string, bool> answers;
};

ProbeCache& ColumnCache() {
  static ProbeCache cache;
  return cache;
}

ProbeCache& TableCache() {
  static ProbeCache cache;
  return cache;
}

// Raised by each clear of the caches; Probe compares it before and after its query.
std::atomic<uint64_t> g_generation{0};

// The cached answer for `key`, else the count query's answer (> 0), stored unless the caches
// were cleared while it ran. A failed query answers "absent" and is not kept: a lost connection
// must not hide a table for the rest of the process. The lock is never held over the query.
bool Probe(ProbeCache& cache, const db::PoolPtr& pool, const std::string& key,
           std::string_view sql, const std::vector<db::Value>& args) {
  {
    std::shared_lock lock(cache.mu);
    if (auto it = cache.answers.find(key); it != cache.answers.end()) return it->second;
  }
  // Must be read before the query starts. If it reads 4 and a clear makes it 5 meanwhile, the
  // answer is still returned but not stored.
  const uint64_t generation = g_generation.load();
  bool yes = false;
  try {
    const db::ResultSet rs = pool->Query(sql, args);
    yes = !rs.rows.empty() && !rs.rows[0].empty() && rs.rows[0][0] &&
          ParseDecimal(*rs.rows[0][0]) > 0;
  } catch (const std::exception& e) {
    ROVALT_LOG("⚠️ Gagal memeriksa skema {}: {}", key, e.what());
    return false;
  }
  std::unique_lock lock(cache.mu);
  // Compared under the exclusive lock. A clear that raises the counter just after this test still
  // has to wait for the lock, and then erases the entry stored here.
  if (generation == g_generation.load()) cache.answers[key] = yes;
  return yes;
}

// Back-quotes removed; "s.t" in the table names its own schema.
std::pair<std::string, std::string> SplitSchemaTable(std::string_view schema,
                                                     std::string_view table) {
  auto strip = [](std::string_view s) {
    std::string out(s);
    out.erase(std::remove(out.begin(), out.end(), '`'), out.end());
    return out;
  };
  std::string sch = strip(schema), tbl = strip(table);
  // A schema inside the table name wins over the argument: schema "x" with table "`a`.`b`" gives
  // {"a", "b"}. The split is at the first dot.
  if (const size_t dot = tbl.find('.'); dot != std::string::npos) {
    sch = tbl.substr(0, dot);
    tbl.erase(0, dot + 1);
  }
  return {sch, tbl};
}


}  // namespace

DbValue DbValue::FromCell(const db::Column& column, const std::optional<std::string>& cell) {
  // Only a missing cell is NULL here. An empty string goes on to the switch and, in a number or
  // date column, fails to parse and stays as empty bytes.
  if (!cell) return Null();
  switch (column.kind) {
    case db::ColumnKind::kNull:
      return Null();
    case db::ColumnKind::kInteger: {
      int64_t v = 0;
      const auto r = std::from_chars(cell->data(), cell->data() + cell->size(), v);
      // BIGINT UNSIGNED beyond int64 keeps its digits rather than wrapping.
      if (r.ec == std::errc() && r.ptr == cell->data() + cell->size()) return Int(v);
      return Bytes(*cell);
    }
    case db::ColumnKind::kFloat: {
      double v = 0;
      const auto r = std::from_chars(cell->data(), cell->data() + cell->size(), v);
      if (r.ec == std::errc() && r.ptr == cell->data() + cell->size()) return Float(v);
      return Bytes(*cell);
    }
    case db::ColumnKind::kDate:
    case db::ColumnKind::kDateTime:
      // Text that does not have the date shape is kept as it came, so no cell content is lost.
      if (auto t = ParseCellDate(*cell)) return Time(*t);
      return Bytes(*cell);
    default:
      return Bytes(*cell);
  }
}

RowMap MakeRowMap(const std::vector<db::Column>& columns, const db::Row& row) {
  RowMap out;
  // Stops at the shorter of the two lists. When two columns share a name, the later one replaces
  // the earlier.
  for (size_t k = 0; k < columns.size() && k < row.size(); ++k) {
    out.insert_or_assign(columns[k].name, DbValue::FromCell(columns[k], row[k]));
  }
  return out;
}

// Text is trimmed and loses its commas first, so "1,234.5" gives 1234.5. Bytes are parsed as they
// stand, so the same characters give 0. Whatever does not parse counts as 0.
double ToFloat64(const DbValue& v) {
  switch (v.kind) {
    case DbValue::Kind::kNull:
      return 0;
    case DbValue::Kind::kInt:
      return static_cast<double>(v.i);
    case DbValue::Kind::kFloat:
      return v.f;
    case DbValue::Kind::kText: {
      std::string s(TrimSpace(v.str));
      s.erase(std::remove(s.begin(), s.end(), ','), s.end());
      return ParseDecimal(s);
    }
    case DbValue::Kind::kBytes:
      return ParseDecimal(v.str);
    default:
      return ParseDecimal(PrintValue(v));
  }
}

std::string ToString(const DbValue& v) {
  // Bytes keep their surrounding blanks here, whereas GetString trims them as well.
  if (v.kind == DbValue::Kind::kBytes) return v.str;
  return std::string(TrimSpace(PrintValue(v)));
}

DbValue NormalizeRawBytes(const DbValue& v) {
  switch (v.kind) {
    case DbValue::Kind::kBytes:
    case DbValue::Kind::kText:
      return DbValue::Text(WithoutNul(v.str));
    case DbValue::Kind::kDateTime:
      if (v.dt.IsZero()) return DbValue::Null();
      // Dates and date-times share one kind, so midnight is taken to mean a plain date:
      // "2024-05-01 00:00:00" becomes "2024-05-01".
      if (v.dt.hour == 0 && v.dt.minute == 0 && v.dt.second == 0) {
        return DbValue::Text(FormatDate(v.dt));
      }
      return DbValue::Text(FormatDateTime(v.dt));
    default:
      return v;
  }
}

std::string GetString(const RowMap& row, std::string_view key) {
  const auto it = row.find(key);
  if (it == row.end()) return {};
  return GetString(it->second);
}

std::string GetString(const DbValue& v) { return std::string(TrimSpace(PrintValue(v))); }

double GetFloat64(const RowMap& row, std::string_view key) {
  const auto it = row.find(key);
  // A column that is absent reads as 0, the same as a NULL one.
  return it == row.end() ? 0 : ToFloat64(it->second);
}

// The labels are tried in order and the first one with a known marker decides, the
// first-generation markers being tested before "gen 2" within a label. The database is asked only
// when every label is blank, and that answer is not cached.
bool IsQXBGen2(const db::PoolPtr& pool, std::string_view core_db,
               const std::vector<std::string>& variants) {
  bool given = false;
  for (const auto& raw : variants) {
    const std::string v = Lower(TrimSpace(raw));
    if (v.empty()) continue;
    auto has = [&v](std::string_view part) { return v.find(part) != std::string::npos; };
    if (has("gen 1") || has("gen1") || has("umum")) return false;
    // A "07" variant is a first-generation build even when its label also says "gen 2".
    if (has("07")) return false;
    if (has("gen 2") || has("gen2")) return true;
    // A label without any marker still counts as given, so the result is then false without a
    // query.
    given = true;
  }
  if (given || !pool || core_db.empty()) return false;
  try {
    const db::ResultSet rs = pool->Query(
        "SELECT COUNT(*) FROM information_schema.tables WHERE table_schema = ? "
        "AND table_name IN ('ph_kredit_pyad', 'tabung_history')",
        {std::string(core_db)});
    return !rs.rows.empty() && rs.rows[0][0] && ParseDecimal(*rs.rows[0][0]) > 0;
  } catch (const std::exception& e) {
    ROVALT_LOG("⚠️ Gagal memeriksa generasi QXB pada {}: {}", core_db, e.what());
    return false;
  }
}

bool CheckColumnExists(const db::PoolPtr& pool, std::string_view schema, std::string_view table,
                       std::string_view column) {
  if (!pool) return false;
  auto [sch, tbl] = SplitSchemaTable(schema, table);
  // Built from the names after the split, so ("a", "b") and ("x", "a.b") share one cached answer.
  const std::string key = sch + "." + tbl + "." + std::string(column);
  return Probe(ColumnCache(), pool, key,
               "SELECT COUNT(*) FROM information_schema.COLUMNS WHERE TABLE_SCHEMA = ? "
               "AND TABLE_NAME = ? AND COLUMN_NAME = ?",
               {sch, tbl, std::string(column)});
}

bool CheckTableExists(const db::PoolPtr& pool, std::string_view schema, std::string_view table) {
  if (!pool) return false;
  auto [sch, tbl] = SplitSchemaTable(schema, table);
  const std::string key = sch + "." + tbl;
  return Probe(TableCache(), pool, key,
               "SELECT COUNT(*) FROM information_schema.TABLES WHERE TABLE_SCHEMA = ? "
               "AND TABLE_NAME = ?",
               {sch, tbl});
}

void ClearSchemaProbeCaches() {
  // Raised before the maps are emptied. The other way round, a running Probe could store its old
  // answer after the clear and still find the counter unchanged.
  ++g_generation;
  for (ProbeCache* cache : {&ColumnCache(), &TableCache()}) {
    // Each lock is released before the next is taken, so the two are never held together.
    std::unique_lock lock(cache->mu);
    cache->answers.clear();
  }
}

uint64_t SchemaProbeGeneration() { return g_generation.load(); }

}  // namespace rovalt::utils
