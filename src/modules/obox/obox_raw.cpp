/*
 * Serves single-statement reads and writes on a table the client names, so each request is
 * narrowed before SQL is built. ResolveRawTable turns prefix, table and database into a permitted,
 * quoted name; writes reach it through Admit, which also loads the table's columns and answers its
 * own refusals. RefuseUnknown then checks the request's keys, and only after that are column names
 * placed in the SQL text, with the values bound beside them. Each request takes one snapshot of
 * the target and uses it for both the check and the statement.
 */
#include "modules/obox/obox_raw.h"

#include <chrono>
#include <cstdio>
#include <ctime>

#include "http/handler_util.h"
#include "modules/common/audit_handler.h"
#include "modules/common/raw_table.h"
#include "modules/obox/obox_forms.h"
#include "modules/obox/obox_reply.h"
#include "pkg/database/database.h"
#include "pkg/logger/logger.h"
#include "pkg/utils/column_fit.h"
#include "pkg/utils/strings.h"
#include "pkg/utils/cat.h"

namespace rovalt::obox {
namespace {

using json::Json;
using json::OrderedJson;

// The twelve tables a report copies, each also served bare as its template.
std::vector<std::string> ReportTemplates() {
  std::vector<std::string> out;
  for (const ObxForm& f : Forms()) out.emplace_back(f.tmpl);
  out.emplace_back(kUnstructuredTemplate);
  return out;
}

// The comparison is exact: a template or shared name in other letter case is not recognised here.
bool IsTemplateOrShared(const std::string& name) {
  if (name == kMappingTable || name == kEntryBukuTable) return true;
  for (const std::string& t : ReportTemplates())
    if (name == t) return true;
  return false;
}

// `<prefix>_<template>` with a prefix that obeys the prefix rule.
bool IsWorkingTable(const std::string& name) {
  for (const std::string& t : ReportTemplates()) {
    // The length test keeps the subtraction below from wrapping round and demands at least one
    // character of prefix before the underscore.
    if (name.size() <= t.size() + 1 || !name.ends_with(t)) continue;
    // For "20251231_0_obx_cr_006" and a template "obx_cr_006" the sizes are 21 and 10, so cut is
    // 10: name[10] is the underscore and the ten characters before it, "20251231_0", go to the
    // prefix rule. A name that fails for one template is still tried against the others.
    const size_t cut = name.size() - t.size() - 1;
    if (name[cut] == '_' && IsValidPrefix(std::string_view(name).substr(0, cut))) return true;
  }
  return false;
}

using service::CatalogueColumns;
using service::ColumnOf;
using service::UnknownKey;

// RawSelect and getTableColumns call this and drop the text, because their replies do not tell the
// client about the failure; the delete handlers put it into their message.
std::string Cause(const std::exception& e, const std::string& table) {
  return service::DbCause(e, "OBOX", table);
}

// Each inner vector of `rows` has to line up with `columns`, position by position. That is why
// RawUpdate passes only its SET values and leaves out those of the WHERE clause.
std::string WriteCause(db::Pool& pool, const RawTable& t, const std::vector<std::string>& columns,
                       const std::vector<std::vector<db::Value>>& rows, const std::exception& e) {
  return service::RawWriteCause(pool, t.qualified, t.name, "OBOX", columns, rows, e);
}

// A cell as raw-select shows it.
void SelectReply(http::Response& res, const std::string& code, const std::string& message,
                 OrderedJson columns, OrderedJson rows) {
  // Only a code other than "00" goes through errorResponse, so a successful read leaves no error
  // line in the log.
  OrderedJson o = code == "00" ? OrderedJson::object() : errorResponse(code, message);
  o["responseCode"] = code;
  o["responseMessage"] = message;
  o["columns"] = std::move(columns);
  o["rows"] = std::move(rows);
  writeJSON(res, 200, o);
}

void Ok(http::Response& res, const std::string& message, const char* key = nullptr,
        uint64_t value = 0) {
  OrderedJson o;
  o["responseCode"] = "00";
  o["responseMessage"] = message;
  // The key decides whether the number is sent, not the value: a count of 0 is still written when
  // a key is given.
  if (key) o[key] = value;
  writeJSON(res, 200, o);
}

// A write request: its body, checked table and the table's columns. nullopt when the reply is
// already written.
struct WriteScope {
  // The scope's own copy of the request, so pointers taken from it stay good while the scope is in
  // place.
  Json body;
  // Held for the whole write, so the pool and the schema names stay those the table was checked
  // against even if the holder hands out another target meanwhile.
  std::shared_ptr<const service::ReportTarget> target;
  RawTable table;
  // Not empty once Admit has returned a scope; an empty list has been answered with 404.
  std::vector<std::string> columns;
};

// An object member: absent or null → nullptr; `bad` when it is there but not an object.
const Json* ObjectMember(const Json& obj, const char* key, bool& bad) {
  const Json* m = http::Member(obj, key);
  if (!m || m->is_null()) return nullptr;
  // The flag is set but not cleared here, so one variable can collect the result of several calls.
  // The pointer comes back even for a wrong type, and the caller has to look at `bad` before
  // treating it as an object.
  if (!m->is_object()) bad = true;
  return m;
}

// Resolves and checks the table of a write (always the reporting database unless `db` is given)
// and loads its columns; answers the refusal itself.
std::optional<WriteScope> Admit(service::ReportTargetHolder& holder, Json body,
                                const std::string& db, http::Response& res) {
  WriteScope s;
  s.target = holder.Get();
  std::string refusal;
  // The name is judged before the pool is looked at, so a table that is not permitted gets its 400
  // even while the database is disconnected.
  auto t = ResolveRawTable(*s.target, db, strVal(body, "prefixTable"), strVal(body, "table"),
                           refusal);
  if (!t) {
    writeError(res, 400, "99", refusal);
    return std::nullopt;
  }
  s.table = *t;
  if (!s.target->pool) {
    writeError(res, 500, "99", "Database utama belum terhubung");
    return std::nullopt;
  }
  try {
    s.columns = CatalogueColumns(*s.target->pool, s.table.schema, s.table.name);
  } catch (const std::exception& e) {
    writeError(res, 500, "99", "Gagal membaca kolom " + s.table.name + ": " + Cause(e, s.table.name));
    return std::nullopt;
  }
  // The information schema answers a missing table with no rows and not with an error, so an empty
  // list is what tells "not there" (404) from "could not be read" (500).
  if (s.columns.empty()) {
    writeError(res, 404, "99", "Tabel tidak ditemukan: " + s.table.name);
    return std::nullopt;
  }
  // Moved last because the prefix and table above are still read from `body`.
  s.body = std::move(body);
  return s;
}

// True means the reply has been written and the caller must return at once. It stops at the first
// unknown key, so one request gets one refusal. Null entries are skipped, which lets RawUpdate
// pass its three optional objects as they are.
bool RefuseUnknown(const WriteScope& s, std::initializer_list<const Json*> objects,
                   http::Response& res) {
  for (const Json* o : objects) {
    if (!o) continue;
    if (std::string k = UnknownKey(s.columns, *o); !k.empty()) {
      writeError(res, 400, "99", "Kolom tidak dikenal: " + k);
      return true;
    }
  }
  return false;
}

}  // namespace

std::optional<RawTable> ResolveRawTable(const service::ReportTarget& target,
                                        const std::string& db, const std::string& prefix,
                                        const std::string& table, std::string& refusal) {
  if (!prefix.empty() && !IsValidPrefix(prefix)) {
    refusal = "Prefix tabel tidak valid: " + prefix;
    return std::nullopt;
  }
  RawTable t;
  // Prefix "20251231_0" with table "obx_cr_006" gives "20251231_0_obx_cr_006". The check further
  // down is made on this joined name, not on its two parts.
  t.name = prefix.empty() ? table : prefix + "_" + table;
  // A prefix settles the database by itself; `db` then has no say.
  const bool reporting = !prefix.empty() || utils::EqualFold(db, "pelaporan");
  t.schema = reporting ? target.reporting_name : target.main_name;
  // A working table's full name may also arrive in `table` without a prefix, but it is accepted
  // only when `db` points to the reporting database; in the core-banking one the same name is
  // refused.
  if (!IsTemplateOrShared(t.name) && !(reporting && IsWorkingTable(t.name))) {
    refusal = "Tabel tidak diizinkan: " + t.name;
    return std::nullopt;
  }
  t.qualified = db::QuoteIdent(t.schema, t.name);
  return t;
}

std::vector<std::string> OboxRawHandler::getTableColumns(const std::string& table) {
  auto target = target_->Get();
  if (!target->pool) return {};
  try {
    // The first schema that knows the table wins. An exception on the first one ends the search,
    // so the second is tried only after an empty answer.
    for (const std::string& schema : {target->main_name, target->main_name + "_obx"}) {
      auto cols = CatalogueColumns(*target->pool, schema, table);
      if (!cols.empty()) return cols;
    }
  } catch (const std::exception& e) {
    Cause(e, table);
  }
  return {};
}

void OboxRawHandler::RawSelect(http::Request& req, http::Response& res) {
  const std::string table = req.Query("table");
  if (table.empty())
    return SelectReply(res, "99", "Table required", OrderedJson::array(), OrderedJson::array());
  auto target = target_->Get();
  std::string refusal;
  auto t = ResolveRawTable(*target, req.Query("db"), req.Query("prefixTable"), table, refusal);
  if (!t) return SelectReply(res, "99", refusal, OrderedJson::array(), OrderedJson::array());
  try {
    // Thrown inside the try so that a missing connection takes the same path as a failed read.
    // getTableColumns then finds no pool either, and the reply is "00" with empty columns.
    if (!target->pool) throw Error("database utama belum terhubung");
    const auto columns = CatalogueColumns(*target->pool, t->schema, t->name);
    // A missing table is turned into an exception to reach the fallback below, which answers with
    // the template's headings.
    if (columns.empty()) throw db::DbError(db::kErrNoSuchTable, "no such table");
    // Not each table need have an id, and ordering by an absent column would fail the whole read.
    const bool by_id = !ColumnOf(columns, "id").empty();
    auto rs = target->pool->Query("SELECT * FROM " + t->qualified + (by_id ? " ORDER BY `id`" : ""));
    OrderedJson names = OrderedJson::array();
    for (const auto& c : rs.columns) names.push_back(c.name);
    OrderedJson rows = OrderedJson::array();
    for (const auto& row : rs.rows) {
      OrderedJson o = OrderedJson::object();
      for (size_t i = 0; i < rs.columns.size() && i < row.size(); ++i)
        o[rs.columns[i].name] = service::RawCell(rs.columns[i], row[i]);
      rows.push_back(std::move(o));
    }
    SelectReply(res, "00", "OK", std::move(names), std::move(rows));
  } catch (const std::exception& e) {
    // A report whose working table is missing still shows its template's columns.
    Cause(e, t->name);
    // Looked up by `table` and not by the resolved name: with a prefix, the resolved name is the
    // very working table that could not be read, while `table` is its template.
    OrderedJson names = OrderedJson::array();
    for (const auto& c : getTableColumns(table)) names.push_back(c);
    SelectReply(res, "00", "OK", std::move(names), OrderedJson::array());
  }
}

void OboxRawHandler::RawBulkInsert(http::Request& req, http::Response& res) {
  auto body = http::ParseObject(req.body);
  const Json* rows = body ? http::Member(*body, "rows") : nullptr;
  // The shape is checked before Admit, so a malformed request costs no database call.
  if (!body || strVal(*body, "table").empty() || !rows || !rows->is_array() || rows->empty())
    return writeError(res, 400, "99", "Table & rows required");
  for (const auto& row : *rows)
    if (!row.is_object()) return writeError(res, 400, "99", "Setiap baris harus berupa objek");
  const std::string db = strVal(*body, "db");
  auto s = Admit(*target_, *body, db, res);
  if (!s) return;
  // Taken again from the scope's copy, which is the one the rest of the method reads.
  rows = http::Member(s->body, "rows");
  for (const auto& row : *rows)
    if (RefuseUnknown(*s, {&row}, res)) return;

  std::vector<std::string> keys, columns;
  // Two parallel lists: `keys` holds the first row's own spelling and finds the values in the
  // JSON, `columns` holds the table's spelling and goes into the SQL. RefuseUnknown has run, so
  // ColumnOf has a match for each key.
  for (const auto& [k, v] : rows->front().items()) {
    keys.push_back(k);
    columns.push_back(ColumnOf(s->columns, k));
  }
  std::string sql = "INSERT INTO " + s->table.qualified + " (";
  std::string one = "(";
  // Two columns and three rows end as "(?,?),(?,?),(?,?)" with six values in `args`, row after
  // row.
  for (size_t i = 0; i < columns.size(); ++i) {
    sql += utils::Cat({i ? "," : "", db::QuoteIdent(columns[i])});
    one += i ? ",?" : "?";
  }
  sql += ") VALUES ";
  one += ")";
  // The same values twice: flat in `args` for the statement, and row by row here for WriteCause
  // should it fail.
  std::vector<std::vector<db::Value>> values;
  std::vector<db::Value> args;
  values.reserve(rows->size());
  args.reserve(rows->size() * keys.size());
  for (size_t r = 0; r < rows->size(); ++r) {
    const Json& row = (*rows)[r];
    std::vector<db::Value> v;
    for (const std::string& k : keys) {
      auto it = row.find(k);
      v.push_back(it == row.end() ? db::Value(db::Null{}) : utils::JsonToDbValue(*it));
    }
    args.insert(args.end(), v.begin(), v.end());
    values.push_back(std::move(v));
    sql += (r ? "," : "") + one;
  }
  try {
    const auto done = s->target->pool->Exec(sql, args);
    Ok(res, "OK", "affectedRows", done.affected_rows);
  } catch (const std::exception& e) {
    writeError(res, 500, "99",
               "Gagal menyimpan data " + s->table.name + ": " +
                   WriteCause(*s->target->pool, s->table, columns, values, e));
  }
}

void OboxRawHandler::RawInsert(http::Request& req, http::Response& res) {
  auto body = http::ParseObject(req.body);
  const Json* row = body ? http::Member(*body, "row") : nullptr;
  if (!body || strVal(*body, "table").empty() || !row || !row->is_object() || row->empty())
    return writeError(res, 400, "99", "Table & row required");
  auto s = Admit(*target_, *body, "pelaporan", res);
  if (!s) return;
  row = http::Member(s->body, "row");
  if (RefuseUnknown(*s, {row}, res)) return;
  const service::RawInsert ins = service::BuildRawInsert(s->columns, s->table.qualified, *row);
  try {
    const auto done = s->target->pool->Exec(ins.sql, ins.args);
    Ok(res, "OK", "insertId", done.last_insert_id);
  } catch (const std::exception& e) {
    // The single row is wrapped in a list because WriteCause takes rows; BuildRawInsert supplies
    // both its columns and its values.
    writeError(res, 500, "99",
               "Gagal menyimpan data " + s->table.name + ": " +
                   WriteCause(*s->target->pool, s->table, ins.columns, {ins.args}, e));
  }
}

void OboxRawHandler::RawUpdate(http::Request& req, http::Response& res) {
  auto body = http::ParseObject(req.body);
  if (!body || strVal(*body, "table").empty()) return writeError(res, 400, "99", "Table required");
  bool bad = false;
  const Json* row = ObjectMember(*body, "row", bad);
  const Json* set = ObjectMember(*body, "set", bad);
  const Json* where = ObjectMember(*body, "where", bad);
  const Json* id = row ? http::Member(*row, "id") : nullptr;
  // A null id does not count as one, so such a request must bring both `set` and `where`. When a
  // usable id is present, those two are not used for the statement.
  const bool by_id = !bad && id && !id->is_null();
  if (bad || (!by_id && !(set && where)))
    return writeError(res, 400, "99", "Invalid payload for update");
  auto s = Admit(*target_, *body, "pelaporan", res);
  if (!s) return;
  // Checked in all three objects, including those the chosen form of update will not use.
  if (RefuseUnknown(*s, {row, set, where}, res)) return;

  std::string sql = "UPDATE " + s->table.qualified + " SET ";
  std::vector<std::string> columns;
  std::vector<db::Value> values;
  for (const auto& [k, v] : (by_id ? *row : *set).items()) {
    const std::string c = ColumnOf(s->columns, k);
    // The id picks the row and is not itself changed. A row of only {"id": 7} therefore leaves
    // `columns` empty and is refused below.
    if (by_id && utils::EqualFold(c, "id")) continue;
    sql += utils::Cat({columns.empty() ? "" : ",", db::QuoteIdent(c), "=?"});
    columns.push_back(c);
    values.push_back(utils::JsonToDbValue(v));
  }
  if (columns.empty()) return writeError(res, 400, "99", "Tidak ada kolom yang diubah");
  // Copied before the WHERE values are added: `args` grows with them, while `values` must keep
  // matching `columns` for WriteCause.
  std::vector<db::Value> args = values;
  if (by_id) {
    sql += " WHERE `id`=?";
    args.push_back(utils::JsonToDbValue(*id));
  } else {
    // RawWhere adds its values behind the SET values, the order in which the placeholders stand.
    // Emptiness is judged on the printed text, so null and "" count as empty but 0, printed as
    // "0", does not.
    sql += service::RawWhere(s->columns, *where, [](const Json& v) { return strVal(&v).empty(); },
                             args);
  }
  try {
    s->target->pool->Exec(sql, args);
    Ok(res, "OK");
  } catch (const std::exception& e) {
    writeError(res, 500, "99",
               "Gagal mengubah data " + s->table.name + ": " +
                   WriteCause(*s->target->pool, s->table, columns, {values}, e));
  }
}

void OboxRawHandler::RawDelete(http::Request& req, http::Response& res) {
  auto body = http::ParseObject(req.body);
  const Json* id = body ? http::Member(*body, "id") : nullptr;
  // A null id is refused here because `id`=NULL is true for no row in SQL, and the reply would
  // still say "OK".
  if (!body || strVal(*body, "table").empty() || !id || id->is_null())
    return writeError(res, 400, "99", "Table & id required");
  auto s = Admit(*target_, *body, "pelaporan", res);
  if (!s) return;
  try {
    s->target->pool->Exec("DELETE FROM " + s->table.qualified + " WHERE `id`=?",
                          {utils::JsonToDbValue(*http::Member(s->body, "id"))});
    Ok(res, "OK");
  } catch (const std::exception& e) {
    writeError(res, 500, "99", "Gagal menghapus data " + s->table.name + ": " + Cause(e, s->table.name));
  }
}

void OboxRawHandler::RawDeleteAll(http::Request& req, http::Response& res) {
  auto body = http::ParseObject(req.body);
  if (!body || strVal(*body, "table").empty()) return writeError(res, 400, "99", "Table required");
  // The columns Admit loads are not used here, but the call still gives a missing table its 404.
  auto s = Admit(*target_, *body, "pelaporan", res);
  if (!s) return;
  try {
    // DELETE, not TRUNCATE: the table and its counter stay as a calculation left them.
    s->target->pool->Exec("DELETE FROM " + s->table.qualified);
    Ok(res, "All rows deleted");
  } catch (const std::exception& e) {
    writeError(res, 500, "99", "Gagal menghapus data " + s->table.name + ": " + Cause(e, s->table.name));
  }
}

}  // namespace rovalt::obox
