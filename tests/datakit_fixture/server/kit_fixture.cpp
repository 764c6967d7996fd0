/*
 * Answers the fixture's three routes by turning a request into SQL on one admitted table. Each
 * handler takes the pool from Target and passes the table name to Admit, which checks its shape
 * and then reads its columns from information_schema. The resulting Table carries the quoted name
 * and the column list that request keys are checked against before they become identifiers, while
 * values travel separately as bound arguments. ListRows and Distinct report failures through
 * Refuse with an HTTP error status, whereas RawUpdate answers 200 through Envelope and puts the
 * outcome in responseCode.
 */
#include "kit_fixture.h"

#include <re2/re2.h>

#include <algorithm>
#include <optional>
#include <set>
#include <vector>

#include "http/distinct_handler.h"
#include "http/handler_util.h"
#include "http/response_helper.h"
#include "pkg/logger/logger.h"
#include "pkg/response/json.h"
#include "pkg/utils/sql_filter.h"
#include "pkg/utils/strings.h"

namespace rovalt::kitfixture {
namespace {

// The keys of the wire convention that are never column filters.
const std::set<std::string> kControlKeys = {"page",        "limit",       "sortBy",  "sortDir",
                                            "onlySelisih", "prefixTable", "periode", "withTotal"};

// An admitted table: its qualified name and its columns in table order.
struct Table {
  // Already quoted by QuoteIdent, so it is joined into SQL text as it stands and must not be
  // quoted again.
  std::string qualified;
  // Runs parallel to `types`: the same index describes the same column in both.
  std::vector<std::string> columns;
  std::vector<std::string> types;  // DATA_TYPE of each column ("decimal", "varchar", "date", …)
  // The comparison is exact, including case, so a key spelled differently from the column counts
  // as unknown.
  bool Has(const std::string& c) const {
    return std::find(columns.begin(), columns.end(), c) != columns.end();
  }
};

// Returns nullopt both for a badly shaped name and for one that is no base table, so callers give
// one answer for either. The shape is checked first, which spares the server a query for names
// that cannot qualify.
std::optional<Table> Admit(db::Pool& pool, const std::string& reporting, const std::string& name) {
  if (!IsWorkingTableName(name)) return std::nullopt;
  const db::ResultSet rs = pool.Query(
      "SELECT c.COLUMN_NAME, c.DATA_TYPE FROM information_schema.TABLES t JOIN information_schema.COLUMNS c"
      " ON c.TABLE_SCHEMA = t.TABLE_SCHEMA AND c.TABLE_NAME = t.TABLE_NAME"
      " WHERE t.TABLE_SCHEMA = ? AND t.TABLE_NAME = ? AND t.TABLE_TYPE = 'BASE TABLE'"
      " ORDER BY c.ORDINAL_POSITION",
      {reporting, name});
  // The join yields one row per column, so an empty result means there is no such base table in
  // the reporting database.
  if (rs.rows.empty()) return std::nullopt;
  Table t;
  t.qualified = db::QuoteIdent(reporting, name);
  for (const auto& r : rs.rows) {
    // Skipping the whole row keeps `columns` and `types` the same length.
    if (!r[0]) continue;
    t.columns.push_back(*r[0]);
    t.types.push_back(r[1].value_or(""));
  }
  return t;
}

void Refuse(http::Response& res, int status, const std::string& error) {
  json::OrderedJson o;
  o["success"] = false;
  o["error"] = error;
  http::WriteJSON(res, status, o);
}

// Dates as the page's data routes give them (YYYY-MM-DD, midnight dropped), zero dates and NULL
// as null, everything else as the text the server sent.
void AppendCell(std::string& out, const db::Column& c, const std::optional<std::string>& cell) {
  if (!cell) {
    out += "null";
    return;
  }
  std::string s = *cell;
  if (c.kind == db::ColumnKind::kDate || c.kind == db::ColumnKind::kDateTime) {
    // The prefix test catches a zero DATE and a zero DATETIME alike.
    if (s.rfind("0000-00-00", 0) == 0) {
      out += "null";
      return;
    }
    // "2025-01-31 00:00:00" has 19 characters and becomes "2025-01-31"; "2025-01-31 08:30:00"
    // keeps its time.
    if (s.size() == 19 && s.compare(10, 9, " 00:00:00") == 0) s.resize(10);
  }
  // Numbers are quoted too, so a DECIMAL such as 250000000.50 reaches the page with its digits
  // intact.
  json::AppendQuoted(out, s);
}

int64_t QueryNumber(const http::Request& q, const std::string& key, int64_t fallback) {
  const auto v = http::ParseInteger(utils::TrimSpace(q.Query(key)));
  return v ? *v : fallback;
}

// The same `where` and `args` serve the count and the page query, so the total and the rows follow
// the same filters.
void ListRows(const Target& target, http::Request& q, http::Response& res) {
  const db::PoolPtr pool = target.pool();
  if (!pool) return Refuse(res, 503, "database utama belum terhubung");
  try {
    const auto t = Admit(*pool, target.reporting_db(), q.Param("table"));
    if (!t) return Refuse(res, 404, "tabel tidak dikenal: " + q.Param("table"));

    std::string where;
    std::vector<db::Value> args;
    std::set<std::string> seen;
    // The order of the tests matters: a key is marked as seen before its value is looked at, so a
    // blank first value uses the key up and a later value for it is ignored. Control keys are
    // dropped first, so a column that shares such a name cannot be filtered.
    for (const auto& [key, raw] : q.query_params) {
      // The first value of a repeated key counts, as on every data route.
      if (kControlKeys.count(key) || !seen.insert(key).second || !t->Has(key)) continue;
      const std::string value(utils::TrimSpace(raw));
      if (value.empty()) continue;
      utils::SQLFilter f = utils::BuildSQLFilter(key, value);
      if (f.condition.empty()) continue;
      where += where.empty() ? " WHERE " : " AND ";
      where += f.condition;
      // Placeholders are matched by position, so arguments must be appended in the order in which
      // their conditions join the WHERE text.
      args.insert(args.end(), f.args.begin(), f.args.end());
    }
    // Ignored for tables without a `selisih` column. IFNULL makes a NULL count as zero, so such
    // rows are left out as well.
    if (q.Query("onlySelisih") == "true" && t->Has("selisih")) {
      where += where.empty() ? " WHERE " : " AND ";
      where += "IFNULL(`selisih`, 0) <> 0";
    }

    // The first column (the id) breaks ties, so pages never overlap.
    const std::string first = db::QuoteIdent(t->columns.front());
    std::string order = " ORDER BY " + first;
    const std::string sort_by = q.Query("sortBy");
    // An unknown sort key leaves the default order in place instead of causing an error.
    if (!sort_by.empty() && t->Has(sort_by)) {
      // Any direction other than "desc" sorts upwards.
      const bool desc = utils::TrimSpace(q.Query("sortDir")) == "desc";
      order = " ORDER BY " + db::QuoteIdent(sort_by) + (desc ? " DESC" : " ASC") + ", " + first;
    }
    const int64_t page = std::max<int64_t>(1, QueryNumber(q, "page", 1));
    // A negative limit becomes 0, and 0 means no LIMIT clause at all, whatever the page. With
    // limit 2 and page 2 the clause is LIMIT 2 OFFSET 2.
    const int64_t limit = std::max<int64_t>(0, QueryNumber(q, "limit", 50));
    const std::string paging = limit > 0 ? " LIMIT " + std::to_string(limit) + " OFFSET " +
                                               std::to_string((page - 1) * limit)
                                         : "";

    // Counted without ORDER BY or paging, so this is the number of rows that match, not the number
    // on the page.
    const db::ResultSet count = pool->Query("SELECT COUNT(*) FROM " + t->qualified + where, args);
    const std::string total = count.rows.empty() || !count.rows[0][0] ? "0" : *count.rows[0][0];

    std::string rows = "[";
    int64_t n = 0;
    db::Conn conn = pool->Acquire();
    // Filled by the column callback and read by the row callback, which needs the names and kinds
    // to write each cell.
    std::vector<db::Column> cols;
    conn.Stream(
        "SELECT * FROM " + t->qualified + where + order + paging, args,
        [&cols](const std::vector<db::Column>& c) { cols = c; },
        [&](const db::Row& row) {
          // `n` doubles as the comma test: it is 0 for the first row and ends as the number of
          // rows on this page.
          if (n++) rows += ',';
          rows += '{';
          for (size_t i = 0; i < cols.size(); ++i) {
            if (i) rows += ',';
            json::AppendQuoted(rows, cols[i].name);
            rows += ':';
            AppendCell(rows, cols[i], i < row.size() ? row[i] : std::nullopt);
          }
          rows += '}';
          return true;
        });
    rows += ']';

    json::OrderedJson meta = json::OrderedJson::array();
    for (size_t i = 0; i < t->columns.size(); ++i)
      meta.push_back({{"key", t->columns[i]}, {"type", t->types[i]}});
    // The envelope of the form data routes: `rows` and `data` carry the same list.
    std::string out = "{\"success\":true,\"total\":" + total + ",\"count\":" + std::to_string(n) +
                      ",\"page\":" + std::to_string(page) + ",\"limit\":" +
                      std::to_string(limit) + ",\"rows\":" + rows + ",\"data\":" + rows +
                      ",\"columns\":" + json::Encode(meta) + "}\n";
    // Nothing is sent until the whole body is built, so a failure while streaming can still be
    // answered with a 500.
    res.Send(200, "application/json", std::move(out));
  } catch (const std::exception& e) {
    ROVALT_LOG("❌ [KIT] Gagal membaca tabel {}: {}", q.Param("table"), e.what());
    Refuse(res, 500, Wrap("Gagal membaca tabel", e).what());
  }
}

void Distinct(const Target& target, http::Request& q, http::Response& res) {
  const db::PoolPtr pool = target.pool();
  if (!pool) return Refuse(res, 503, "database utama belum terhubung");
  try {
    const auto t = Admit(*pool, target.reporting_db(), q.Param("table"));
    if (!t) return Refuse(res, 404, "tabel tidak dikenal: " + q.Param("table"));
    const std::string column = q.Query("column");
    // An empty column name is not refused here; it goes on to AnswerDistinct.
    if (!column.empty() && !t->Has(column))
      return Refuse(res, 400, "kolom tidak dikenal: " + column);
    http::AnswerDistinct(q, res, *pool, t->qualified, true);
  } catch (const std::exception& e) {
    Refuse(res, 500, Wrap("Gagal membaca nilai kolom", e).what());
  }
}

// The HTTP status is 200 for refusals too, so a caller has to read responseCode: "00" is success
// and "99" a refusal or failure.
void Envelope(http::Response& res, const std::string& code, const std::string& message) {
  json::OrderedJson o;
  o["responseCode"] = code;
  o["responseMessage"] = message;
  http::WriteJSON(res, 200, o);
}

// A JSON value as the text bound for it; nullopt for null (SQL NULL).
std::optional<std::string> BoundText(const json::Json& v) {
  if (v.is_null()) return std::nullopt;
  if (v.is_string()) return v.get<std::string>();
  if (v.is_boolean()) return std::string(v.get<bool>() ? "1" : "0");
  return v.dump();
}

// All checks come before the single Exec at the end, so returning halfway through building the
// statement changes nothing.
void RawUpdate(const Target& target, http::Request& q, http::Response& res) {
  const auto body = http::ParseObject(q.body);
  if (!body) return Envelope(res, "99", "Payload JSON tidak valid");
  std::string table;
  std::string dbname = "pelaporan";
  const json::Json* set = http::Member(*body, "set");
  const json::Json* cond = http::Member(*body, "where");
  if (!http::ReadText(*body, "table", table) || !http::ReadText(*body, "db", dbname) || !set ||
      !set->is_object() || (cond && !cond->is_null() && !cond->is_object()))
    return Envelope(res, "99", "Payload JSON tidak valid");
  // "pelaporan" is the one label accepted from the request; the actual schema name comes from
  // target.reporting_db().
  if (dbname != "pelaporan") return Envelope(res, "99", "Database tidak dikenal: " + dbname);
  if (set->empty()) return Envelope(res, "99", "Tidak ada kolom yang diupdate");

  const db::PoolPtr pool = target.pool();
  if (!pool) return Envelope(res, "99", "database utama belum terhubung");
  try {
    const auto t = Admit(*pool, target.reporting_db(), table);
    if (!t) return Envelope(res, "99", "Tabel tidak dikenal: " + table);
    // SET values go in first and WHERE values after them, matching the placeholders from left to
    // right. Setting keterangan to x where kode_kantor_cabang is 001 binds x, then 001.
    std::vector<db::Value> args;
    std::string sql = "UPDATE " + t->qualified + " SET ";
    bool first = true;
    for (const auto& [key, value] : set->items()) {
      if (!t->Has(key)) return Envelope(res, "99", "Kolom tidak dikenal: " + key);
      if (value.is_object() || value.is_array())
        return Envelope(res, "99", "Payload JSON tidak valid");
      sql += (first ? "" : ", ") + db::QuoteIdent(key) + " = ?";
      first = false;
      const auto v = BoundText(value);
      args.push_back(v ? db::Value(*v) : db::Value(db::Null{}));
    }
    // A missing, null or empty `where` adds no condition, and the update then applies to the whole
    // table.
    if (cond && cond->is_object() && !cond->empty()) {
      first = true;
      for (const auto& [key, value] : cond->items()) {
        if (!t->Has(key)) return Envelope(res, "99", "Kolom tidak dikenal: " + key);
        if (value.is_object() || value.is_array())
          return Envelope(res, "99", "Payload JSON tidak valid");
        const auto v = BoundText(value);
        // In SQL `= NULL` matches no row, so a null condition becomes IS NULL. That form has no
        // placeholder, which is why the argument is pushed only for a real value.
        sql += (first ? " WHERE " : " AND ") + db::QuoteIdent(key) + (v ? " = ?" : " IS NULL");
        first = false;
        if (v) args.push_back(db::Value(*v));
      }
    }
    const db::ExecResult r = pool->Exec(sql, args);
    json::OrderedJson o;
    o["responseCode"] = "00";
    o["responseMessage"] = "Data berhasil diperbarui";
    o["data"] = {{"affected", r.affected_rows}};
    http::WriteJSON(res, 200, o);
  } catch (const std::exception& e) {
    // The database's own text, as the report modules' update routes answer it.
    Envelope(res, "99", e.what());
  }
}

}  // namespace

// FullMatch requires the whole name to fit, so extra text before or after a valid name is refused.
// The pattern admits no backtick, space or capital, and its longest match is 6 + 1 + 2 + 1 + 41 =
// 51 characters, within MariaDB's limit of 64.
bool IsWorkingTableName(const std::string& name) {
  static const RE2 re("[0-9]{6}_[0-9]{1,2}_[a-z][a-z0-9_]{0,40}");
  return RE2::FullMatch(name, re);
}

void MountKitFixture(http::Router& api, Target target) {
  // The three handlers share one Target, which lives as long as any of them does, so `api` may
  // outlast this call.
  auto t = std::make_shared<const Target>(std::move(target));
  // This literal path hides no table: read as a table name, "raw-update" fails the shape check.
  api.Post("/kit-fixture/raw-update",
           [t](http::Request& q, http::Response& r) { RawUpdate(*t, q, r); });
  api.Get("/kit-fixture/{table}", [t](http::Request& q, http::Response& r) { ListRows(*t, q, r); });
  api.Get("/kit-fixture/{table}/distinct",
          [t](http::Request& q, http::Response& r) { Distinct(*t, q, r); });
}

}  // namespace rovalt::kitfixture
