// The raw read of one form table: every row as stored, the table named by the catalogue and,
// for a report, its checked prefix (the writes are the shared raw-table handler's).

#include <ctime>
#include <optional>
#include <string>
#include <vector>

#include "http/handler_util.h"
#include "modules/common/module_reply.h"
#include "modules/common/raw_table.h"
#include "modules/ltbpr/ltbpr_catalogue.h"
#include "modules/ltbpr/ltbpr_reply.h"
#include "modules/ltbpr/ltbpr_rows.h"
#include "pkg/utils/strings.h"

namespace rovalt::ltbpr {
namespace {

using json::Json;
using json::OrderedJson;

constexpr const char* kTag = "LTBPR";
// The catalogue's template spelled as `table` is, in any letter case; "" for any other name.
std::string Template(const std::string& table) {
  // The name handed back comes from kForms, never from the caller's text, so a request cannot put
  // its own spelling into a statement.
  for (const LtbprForm& f : kForms)
    if (utils::EqualFold(f.tmpl, table)) return std::string(f.tmpl);
  return "";
}

// What the query needs once the checks have passed: `name` is the plain table name for messages,
// `qualified` the quoted schema and table for SQL.
struct Scope {
  db::PoolPtr pool;
  std::string name, qualified;
  std::vector<std::string> columns;
};

// The admitted table with its columns; nullopt when the refusal is already written (through
// `fail`, in the select's own shape).
template <class Fail>
std::optional<Scope> Admit(const service::ReportTarget& t, const std::string& table,
                           const std::string& prefix, Fail&& fail) {
  // Wrong input is refused with 400 before the pool is looked at, so it gets the same answer with
  // or without a database connection.
  const std::string tmpl = Template(table);
  if (tmpl.empty()) {
    fail(400, "Tabel tidak dikenal: " + table);
    return std::nullopt;
  }
  if (!prefix.empty() && !IsValidPrefix(prefix)) {
    fail(400, "prefixTable tidak valid: " + prefix);
    return std::nullopt;
  }
  Scope s;
  s.pool = t.pool;
  if (!s.pool) {
    fail(500, "database utama belum terhubung");
    return std::nullopt;
  }
  // Templates live in the main database and working tables in the reporting one, so schema and
  // name must be chosen by the same test.
  const std::string& schema = prefix.empty() ? t.main_name : t.reporting_name;
  s.name = prefix.empty() ? tmpl : WorkingTable(prefix, tmpl);
  try {
    // An exception means the columns could not be read; an empty list is taken as a table that
    // does not exist. Each gets its own message.
    s.columns = service::CatalogueColumns(*s.pool, schema, s.name);
  } catch (const std::exception& e) {
    fail(500, "Gagal membaca kolom " + s.name + ": " + service::DbCause(e, kTag, s.name));
    return std::nullopt;
  }
  if (s.columns.empty()) {
    fail(500, "Tabel tidak ditemukan: " + s.name);
    return std::nullopt;
  }
  s.qualified = db::QuoteIdent(schema, s.name);
  return s;
}

// "+07:00": the server's offset from UTC on that date.
std::string ZoneOffset(int y, int m, int d) {
  // std::tm counts years from 1900 and months from 0: 2024-03-05 becomes 124, 2, 5.
  std::tm tm{};
  tm.tm_year = y - 1900;
  tm.tm_mon = m - 1;
  tm.tm_mday = d;
  // Noon keeps the lookup clear of clock changes around midnight, and -1 below lets mktime work
  // out whether daylight saving applies.
  tm.tm_hour = 12;
  tm.tm_isdst = -1;
  const std::time_t at = std::mktime(&tm);
  std::tm local{};
  localtime_r(&at, &local);
  char buf[8] = {};
  std::strftime(buf, sizeof buf, "%z", &local);
  std::string z(buf);
  // strftime gives "+0700", five characters, which becomes "+07:00"; a result of any other length
  // falls back to "Z".
  return z.size() == 5 ? z.substr(0, 3) + ":" + z.substr(3) : "Z";
}

// Shapes one cell by its column's kind. NULL stays null, and a value that does not convert is
// returned as its stored text instead of failing the whole read.
OrderedJson RawValue(const db::Column& c, const std::optional<std::string>& cell) {
  if (!cell) return nullptr;
  const std::string& s = *cell;
  // Zero dates such as "0000-00-00" name no real day, so they skip this branch and stay text.
  if ((c.kind == db::ColumnKind::kDate || c.kind == db::ColumnKind::kDateTime) && s.size() >= 10 &&
      s[4] == '-' && s[7] == '-' && s.rfind("0000", 0) != 0) {
    // With a +07:00 server, "2024-03-05 14:07:09" becomes "2024-03-05T14:07:09+07:00". A bare date
    // gets 00:00:00, and anything after the 19th character is dropped.
    std::string out = s.substr(0, 10) + "T" + (s.size() >= 19 ? s.substr(11, 8) : "00:00:00");
    try {
      return out + ZoneOffset(std::stoi(s.substr(0, 4)), std::stoi(s.substr(5, 2)),
                              std::stoi(s.substr(8, 2)));
    } catch (const std::exception&) {
      return s;
    }
  }
  if (c.kind == db::ColumnKind::kInteger)
    if (auto n = http::ParseInteger(s)) return *n;
  // A failed stod is swallowed on purpose: control falls through to the text return below.
  if (c.kind == db::ColumnKind::kFloat) try {
      return std::stod(s);
    } catch (const std::exception&) {
    }
  return s;
}

}  // namespace

void RawSelect(const service::ReportTarget& t, http::Request& req, http::Response& res) {
  // Failures carry empty `columns` and `rows`, so a reader finds both arrays in every reply.
  auto fail = [&res](int status, const std::string& m) {
    OrderedJson o;
    o["responseCode"] = "99";
    o["responseMessage"] = m;
    o["columns"] = OrderedJson::array();
    o["rows"] = OrderedJson::array();
    service::WriteModuleJson(res, status, o);
  };
  const std::string table(utils::TrimSpace(req.Query("table")));
  if (table.empty()) return fail(400, "Table required");
  auto s = Admit(t, table, std::string(utils::TrimSpace(req.Query("prefixTable"))), fail);
  if (!s) return;
  db::ResultSet rs;
  try {
    rs = s->pool->Query("SELECT * FROM " + s->qualified + " ORDER BY `id`");
  } catch (const std::exception& e) {
    return fail(500, "Gagal membaca " + s->name + ": " + service::DbCause(e, kTag, s->name));
  }
  OrderedJson o;
  o["responseCode"] = "00";
  o["responseMessage"] = "OK";
  OrderedJson cols = OrderedJson::array(), rows = OrderedJson::array();
  for (const auto& c : rs.columns) cols.push_back(c.name);
  for (const auto& row : rs.rows) {
    OrderedJson r = OrderedJson::object();
    // A row shorter than the column list yields null for the cells it lacks.
    for (size_t i = 0; i < rs.columns.size(); ++i)
      r[rs.columns[i].name] = RawValue(rs.columns[i], i < row.size() ? row[i] : std::nullopt);
    rows.push_back(std::move(r));
  }
  o["columns"] = std::move(cols);
  o["rows"] = std::move(rows);
  service::WriteModuleJson(res, 200, o);
}

}  // namespace rovalt::ltbpr
