/*
 * Answers schema questions for the report jobs, parses periods and amounts, and writes many rows
 * by key in few statements. Schema answers pass through two process-wide caches under one rule:
 * the generation is read before the server is asked, and the answer is kept only if it still holds
 * afterwards. The bulk writers turn keys and values into CASE updates of at most 500 entries, the
 * resetting one handing what exceeds its first statement to the plain one. Splitting a table goes
 * from its integer primary key to inclusive key ranges, and a small runner executes numbered parts
 * on threads of their own.
 */
#include "modules/lapbul/worker_helper.h"

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <optional>
#include <shared_mutex>
#include <thread>

#include "pkg/utils/error.h"
#include "pkg/utils/global_helper.h"
#include "pkg/utils/strings.h"

namespace rovalt::lapbul {
namespace {

bool AllDigits(std::string_view s) {
  if (s.empty()) return false;
  for (char c : s)
    if (c < '0' || c > '9') return false;
  return true;
}

// Answers about the schema kept for the process: all of them go when the schema-probe
// generation moves. An answer asked under an older generation, by a stopped job, or from a read
// that failed is not kept: it may describe a schema that has changed since, or nothing at all.
template <typename V>
class SchemaCache {
 public:
  // Compares the generation under the same lock as the lookup, so entries left from an older one
  // are not returned; a shared lock allows no clearing, which is left to Keep.
  std::optional<V> Find(const std::string& key, uint64_t gen) {
    std::shared_lock lk(mu_);
    if (generation_ != gen) return std::nullopt;
    auto it = answers_.find(key);
    if (it == answers_.end()) return std::nullopt;
    return it->second;
  }
  void Keep(const Context& ctx, const std::string& key, const V& answer, uint64_t gen) {
    // If the generation moves just after this check, the answer is stored under the old number,
    // and a Find asking with the new one misses it.
    if (ctx.Done() || utils::SchemaProbeGeneration() != gen) return;
    std::unique_lock lk(mu_);
    // One generation number covers the whole map, so the first answer of another generation must
    // empty it before it is stored.
    if (generation_ != gen) {
      answers_.clear();
      generation_ = gen;
    }
    answers_[key] = answer;
  }

 private:
  std::shared_mutex mu_;
  uint64_t generation_ = 0;
  std::map<std::string, V> answers_;
};

using Listing = std::shared_ptr<const std::set<std::string>>;

SchemaCache<bool>& Probes() {
  static SchemaCache<bool> c;
  return c;
}

// The cache holds shared pointers: a caller goes on using its set even when another thread clears
// the map meanwhile.
SchemaCache<Listing>& Listings() {
  static SchemaCache<Listing> c;
  return c;
}

// `sql` must give a number in its first cell; above 0 means yes. A failure gives false as well, so
// the caller cannot tell "no" from "could not ask", but a failure is not cached and the next call
// asks again.
bool Probe(const Context& ctx, db::Pool& pool, const std::string& key, const std::string& sql,
           const std::vector<db::Value>& args) {
  // Must come before the query: read afterwards, a schema change in between would go unnoticed and
  // the outdated answer would be kept as current.
  const uint64_t gen = utils::SchemaProbeGeneration();
  if (std::optional<bool> known = Probes().Find(key, gen)) return *known;
  try {
    ctx.Check();
    auto rs = pool.Query(sql, args);
    const bool answer = !rs.rows.empty() && rs.rows[0][0] && std::atoll(rs.rows[0][0]->c_str()) > 0;
    Probes().Keep(ctx, key, answer, gen);
    return answer;
  } catch (const std::exception&) {
    return false;
  }
}

}  // namespace

// The result is not null and holds lower-case names. An empty set means that the server listed no
// columns, which is cached, or that both reads failed, which is asked again next time.
std::shared_ptr<const std::set<std::string>> ListColumns(const Context& ctx, db::Pool& pool,
                                                         const std::string& schema,
                                                         const std::string& table) {
  const uint64_t gen = utils::SchemaProbeGeneration();
  const std::string key = schema + "." + table;
  if (std::optional<Listing> known = Listings().Find(key, gen)) return *known;
  auto names = std::make_shared<std::set<std::string>>();
  bool listed = false;
  try {
    ctx.Check();
    // The columns of an empty result describe the table: the server opens it as any read does,
    // a fraction of what a listing of information_schema costs. Whatever cannot be read so (no
    // such table, a name this layer refuses, a column withheld from this account) is listed the
    // long way, which answers as it always has.
    for (const db::Column& col :
         pool.Query("SELECT * FROM " + db::QuoteIdent(schema, table) + " LIMIT 0").columns)
      names->insert(utils::Lower(col.name));
    listed = true;
  } catch (const std::exception& e) {
    // The loop may have inserted some names before it failed; a partial set must not mix with the
    // second listing.
    names->clear();
    listed = IsMissingTable(e, schema, table);  // none, as the listing would say
  }
  if (!listed) {
    try {
      ctx.Check();
      for (const auto& r : pool.Query("SELECT COLUMN_NAME FROM information_schema.COLUMNS WHERE "
                                      "TABLE_SCHEMA = ? AND TABLE_NAME = ?",
                                      {schema, table})
                               .rows)
        if (!r.empty() && r[0]) names->insert(utils::Lower(*r[0]));
      listed = true;
    } catch (const std::exception&) {
      names->clear();
    }
  }
  if (listed) Listings().Keep(ctx, key, names, gen);
  return names;
}

// Folds only `column`; the set must already be in lower case, as ListColumns builds it.
bool IsListed(const std::set<std::string>& listing, std::string_view column) {
  return listing.count(utils::Lower(column)) > 0;
}

// Accepts blanks around the six digits. "202402" gives year 2024, month 2, day 29 (leap year), ymd
// "20240229", iso "2024-02-29" and yymmdd "240229".
EndOfMonth ParseEndOfMonth(std::string_view periode) {
  const std::string_view p = utils::TrimSpace(periode);
  if (p.size() != 6)
    throw Error("periode harus format YYYYMM (6 digit), didapat: " + std::string(periode));
  if (!AllDigits(p)) throw Error("format periode tidak valid: " + std::string(periode));
  EndOfMonth e;
  e.year = std::atoi(std::string(p.substr(0, 4)).c_str());
  e.month = std::atoi(std::string(p.substr(4, 2)).c_str());
  if (e.month < 1 || e.month > 12) throw Error("format periode tidak valid: " + std::string(periode));
  using namespace std::chrono;
  const year_month_day_last last{year{e.year} / month{static_cast<unsigned>(e.month)} / std::chrono::last};
  e.day = static_cast<int>(static_cast<unsigned>(last.day()));
  char buf[32];
  std::snprintf(buf, sizeof buf, "%04d%02d%02d", e.year, e.month, e.day);
  e.ymd = buf;
  std::snprintf(buf, sizeof buf, "%04d-%02d-%02d", e.year, e.month, e.day);
  e.iso = buf;
  std::snprintf(buf, sizeof buf, "%02d%02d%02d", e.year % 100, e.month, e.day);
  e.yymmdd = buf;
  return e;
}

bool CheckColumnExists(const Context& ctx, db::Pool& pool, const std::string& schema,
                       const std::string& table, const std::string& column) {
  return IsListed(*ListColumns(ctx, pool, schema, table), column);
}

bool CheckTableExists(const Context& ctx, db::Pool& pool, const std::string& schema,
                      const std::string& table) {
  // A table already listed with its columns exists: no statement.
  if (std::optional<Listing> known =
          Listings().Find(schema + "." + table, utils::SchemaProbeGeneration()))
    if (!(*known)->empty()) return true;
  // Reached when no listing is cached or the cached one is empty, which is not taken as proof that
  // the table is absent.
  return Probe(ctx, pool, "tbl:" + schema + "." + table,
               "SELECT COUNT(*) FROM information_schema.TABLES WHERE TABLE_SCHEMA=? AND "
               "TABLE_NAME=?",
               {schema, table});
}

// Asks on each call, since rows come and go without a change of schema. False also covers a
// missing table or a failed read, so it does not prove the table empty.
bool CheckTableHasData(const Context& ctx, db::Pool& pool, const std::string& schema,
                       const std::string& table) {
  try {
    ctx.Check();
    return !pool.Query("SELECT 1 FROM " + db::QuoteIdent(schema, table) + " LIMIT 1").rows.empty();
  } catch (const std::exception&) {
    return false;
  }
}

// The code alone is not enough: the error must name this very table in quotes. The comparison is
// case-sensitive; a name reported in other letters gives false, and ListColumns then asks
// information_schema.
bool IsMissingTable(const std::exception& e, std::string_view schema, std::string_view table) {
  const auto* d = dynamic_cast<const db::DbError*>(&e);
  if (!d || d->code() != db::kErrNoSuchTable) return false;
  const std::string named = "'" + std::string(schema) + "." + std::string(table) + "'";
  return std::string_view(d->what()).find(named) != std::string_view::npos;
}

double ParseFloat(std::string_view text) {
  std::string s(utils::TrimSpace(text));
  if (s.empty()) return 0;
  const size_t dot = s.rfind('.'), comma = s.rfind(',');
  // With both separators present the last one is the decimal: "1.234.567,89" gives 1234567.89 and
  // "1,234.50" gives 1234.5.
  if (dot != std::string::npos && comma != std::string::npos) {
    const char thousands = dot > comma ? ',' : '.';
    std::string t;
    for (char c : s)
      if (c != thousands) t += c == ',' ? '.' : c;
    s = t;
  } else {
    // With one kind only, a comma counts as the decimal, so "1,234" gives 1.234. Repeated
    // separators as in "1.234.567" fail the full-length check below and give 0.
    for (char& c : s)
      if (c == ',') c = '.';
  }
  // strtod also reads hex, "inf" and "nan"; only plain decimal notation counts here.
  for (char c : s)
    if (!((c >= '0' && c <= '9') || c == '.' || c == '-' || c == '+' || c == 'e' || c == 'E'))
      return 0;
  errno = 0;
  char* end = nullptr;
  const double v = std::strtod(s.c_str(), &end);
  // Text that passes the character filter can still be malformed: for "12-3" strtod stops after
  // 12, and the result is 0, not 12.
  if (end != s.c_str() + s.size() || end == s.c_str()) return 0;
  return v;  // out of range gives ±HUGE_VAL, that is ±infinity
}

// Halves go away from zero: 2.5 gives 3 and -2.5 gives -3. `v` must be finite and within int64_t,
// as llround's result is otherwise unspecified.
int64_t RoundAmount(double v) { return static_cast<int64_t>(std::llround(v)); }

namespace {

constexpr size_t kEntriesPerStatement = 500;

// Names cannot be bound as parameters and go into the SQL text, so anything but ASCII letters,
// digits and underscores is refused.
std::string ColumnName(std::string_view n) {
  bool ok = !n.empty();
  for (char c : n)
    ok = ok && ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                c == '_');
  if (!ok) throw Error("nama kolom tidak valid: " + std::string(n));
  return "`" + std::string(n) + "`";
}

}  // namespace

// `table` and `where` enter the SQL as given, and `where` can have no placeholders because nothing
// is bound for it. The batches open no transaction here; if one fails, undoing the earlier ones is
// up to the caller.
void UpdateByKey(db::Conn& conn, const std::string& table, std::string_view key,
                 const std::vector<std::string_view>& columns, std::string_view where,
                 const std::vector<KeyedValues>& entries) {
  const auto name = ColumnName;
  const std::string k = name(key);
  std::vector<std::string> cols;
  for (std::string_view c : columns) cols.push_back(name(c));
  for (size_t from = 0; from < entries.size(); from += kEntriesPerStatement) {
    // 1200 entries run as 500, 500 and 200. A key repeated in a later batch is written again
    // there, in line with the last entry winning within a batch.
    const size_t to = std::min(entries.size(), from + kEntriesPerStatement);
    std::string sql = "UPDATE " + table + " SET ";
    std::vector<db::Value> args;
    for (size_t c = 0; c < cols.size(); ++c) {
      sql += (c ? ", " : "") + cols[c] + " = CASE " + k;
      // Last entry first: CASE takes the first WHEN that matches.
      for (size_t i = to; i-- > from;) {
        if (entries[i].values.size() != cols.size())
          throw Error("jumlah nilai tidak sesuai kolom untuk " + table);
        sql += " WHEN ? THEN ?";
        args.push_back(entries[i].key);
        args.push_back(entries[i].values[c]);
      }
      sql += " END";
    }
    // The CASE has no ELSE and would set other rows to NULL; the IN list over the same keys keeps
    // them out. Its arguments are bound by position and so follow those of the CASE.
    sql += " WHERE " + k + " IN (" + db::Placeholders(to - from) + ")";
    for (size_t i = from; i < to; ++i) args.push_back(entries[i].key);
    if (!where.empty()) sql += " AND (" + std::string(where) + ")";
    conn.Exec(sql, args);
  }
}

// Has no WHERE, so it reaches every row: one without an entry gets 0 in `columns`, or keeps its
// value where the column is in `keep_unmatched`.
void ResetAndUpdateByKey(db::Conn& conn, const std::string& table, std::string_view key,
                         const std::vector<std::string_view>& columns,
                         const std::vector<std::string_view>& keep_unmatched,
                         const std::vector<std::string_view>& zeroed,
                         const std::vector<KeyedValues>& entries) {
  const std::string k = ColumnName(key);
  // Checks all entries before the first statement, so a wrong number of values leaves the table
  // untouched.
  for (const KeyedValues& e : entries)
    if (e.values.size() != columns.size())
      throw Error("jumlah nilai tidak sesuai kolom untuk " + table);
  const size_t first = std::min(entries.size(), kEntriesPerStatement);
  std::string sql = "UPDATE " + table + " SET ";
  std::vector<db::Value> args;
  bool any = false;
  for (size_t at = 0; at < columns.size(); ++at) {
    const std::string_view c = columns[at];
    const std::string col = ColumnName(c);
    const bool keep =
        std::find(keep_unmatched.begin(), keep_unmatched.end(), c) != keep_unmatched.end();
    sql += (any ? ", " : "") + col + " = ";
    any = true;
    // A CASE without any WHEN is not valid SQL, so with no entries the column is assigned
    // directly.
    if (first == 0) {
      sql += keep ? col : "0";
      continue;
    }
    sql += "CASE " + k;
    // Last entry first: CASE takes the first WHEN that matches.
    for (size_t i = first; i-- > 0;) {
      sql += " WHEN ? THEN ?";
      args.push_back(entries[i].key);
      args.push_back(entries[i].values[at]);
    }
    sql += " ELSE " + (keep ? col : std::string("0")) + " END";
  }
  for (std::string_view z : zeroed) {
    // A column in both lists keeps its CASE; a second assignment to 0 would override the values
    // just set.
    if (std::find(columns.begin(), columns.end(), z) != columns.end()) continue;
    sql += (any ? ", " : "") + ColumnName(z) + " = 0";
    any = true;
  }
  if (!any) return;
  conn.Exec(sql, args);
  // Must follow the reset, which has just treated these rows as unmatched. Of 1200 entries, 700
  // are written here; until then their rows show 0 in columns not kept.
  if (entries.size() > first)
    UpdateByKey(conn, table, key, columns, "",
                std::vector<KeyedValues>(entries.begin() + static_cast<ptrdiff_t>(first),
                                         entries.end()));
}

// The whole text must be the number: a leading minus is fine, while a plus, blanks, "12a" or a
// value beyond int64_t gives nullopt.
std::optional<int64_t> WholeNumber(std::string_view text) {
  int64_t out = 0;
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), out);
  if (text.empty() || ec != std::errc() || end != text.data() + text.size()) return std::nullopt;
  return out;
}

// Keys 1 to 100 in 4 parts: width 99, step 25, ranges 1-25, 26-50, 51-75 and 76-100, both ends
// included. The split is by key value, so gaps make the row counts uneven. Empty tables and spans
// below `min_span` give no ranges.
std::vector<KeyRange> KeyRanges(db::Conn& conn, const std::string& table, const std::string& column,
                                int parts, uint64_t min_span) {
  const db::ResultSet ends =
      conn.Query("SELECT MIN(" + db::QuoteIdent(column) + "), MAX(" + db::QuoteIdent(column) + ") FROM " + table);
  if (parts < 1 || ends.rows.size() != 1 || ends.rows[0].size() != 2 || !ends.rows[0][0] || !ends.rows[0][1])
    return {};
  const auto lo = WholeNumber(*ends.rows[0][0]), hi = WholeNumber(*ends.rows[0][1]);
  if (!lo || !hi || *hi < *lo) return {};
  // Offsets from the lowest key in unsigned arithmetic: the span of any two keys fits.
  const uint64_t width = static_cast<uint64_t>(*hi) - static_cast<uint64_t>(*lo);
  if (width < min_span || width < static_cast<uint64_t>(parts)) return {};
  const uint64_t step = width / static_cast<uint64_t>(parts) + 1;
  std::vector<KeyRange> out;
  // The size bound also ends the loop when `first` wraps: over the full 64-bit span in 2 parts the
  // step is 2^63, and the third `first` would be 0 again.
  for (uint64_t first = 0; first <= width && out.size() < static_cast<size_t>(parts); first += step) {
    // Compares what remains with the step, because `first + step - 1` could overflow before it is
    // compared with `width`.
    const uint64_t last = width - first < step - 1 ? width : first + step - 1;
    out.push_back({static_cast<int64_t>(static_cast<uint64_t>(*lo) + first),
                   static_cast<int64_t>(static_cast<uint64_t>(*lo) + last)});
  }
  return out;
}

// nullopt tells the caller to treat the table as one piece; database errors are passed on.
std::optional<KeySplit> SplitByIntegerKey(db::Conn& conn, const std::string& schema,
                                          const std::string& table, int parts, uint64_t min_span) {
  std::optional<std::string> key = IntegerPrimaryKey(conn, schema, table);
  if (!key) return std::nullopt;
  KeySplit split{*key, KeyRanges(conn, db::QuoteIdent(schema, table), *key, parts, min_span)};
  if (split.ranges.empty()) return std::nullopt;
  return split;
}

// Brings texts that differ only in ASCII case or trailing spaces to one form: "ab1 " becomes
// "AB1". Leading spaces and non-ASCII bytes stay.
std::string ServerFolded(std::string_view text) {
  while (!text.empty() && text.back() == ' ') text.remove_suffix(1);
  std::string out(text);
  for (char& c : out)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  return out;
}

// `part` runs on `n` threads at once and must allow that. A failing part does not stop the others;
// the error of the lowest index is rethrown and the rest are dropped.
void RunAtOnce(size_t n, const std::function<void(size_t)>& part) {
  std::vector<std::exception_ptr> errors(n);
  {
    // Joined on the way out, also when starting the next one fails.
    std::vector<std::jthread> threads;
    for (size_t i = 0; i < n; ++i)
      threads.emplace_back([&, i] {
        // An exception leaving a thread function would terminate the process. Each thread writes
        // only its own slot, so no lock is needed.
        try {
          part(i);
        } catch (...) {
          errors[i] = std::current_exception();
        }
      });
  }
  for (const std::exception_ptr& e : errors)
    if (e) std::rethrow_exception(e);
}

std::optional<std::string> IntegerPrimaryKey(db::Conn& conn, const std::string& schema,
                                             const std::string& table) {
  const db::ResultSet key = conn.Query(
      "SELECT COLUMN_NAME, DATA_TYPE FROM information_schema.COLUMNS WHERE TABLE_SCHEMA = ? AND "
      "TABLE_NAME = ? AND COLUMN_KEY = 'PRI'",
      {schema, table});
  static const std::set<std::string> kIntegers = {"tinyint", "smallint", "mediumint", "int", "bigint"};
  // Each column of a composite key is marked PRI, so exactly one row means a single-column key.
  // DATA_TYPE does not show the sign: an unsigned bigint passes, and keys beyond int64_t then make
  // KeyRanges return nothing.
  if (key.rows.size() != 1 || !key.rows[0][0] || !key.rows[0][1] || !kIntegers.count(*key.rows[0][1]))
    return std::nullopt;
  return *key.rows[0][0];
}

}  // namespace rovalt::lapbul
