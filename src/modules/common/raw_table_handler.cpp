/*
 * Turns requests that name a report table into SQL on that table and answers in the module's JSON
 * format. A write endpoint parses the body, checks its shape, has Admit resolve the table, then
 * builds and runs its statement; inserts and updates also pass their keys through RefuseUnknown
 * first. The Replies methods write the refusal themselves, so an endpoint that gets nullopt or
 * true back just returns. RawSelect goes its own way, because its errors also carry empty
 * `columns` and `rows`. Identifiers come from the catalogue's spelling and are quoted, while
 * values travel as bound arguments.
 */
#include "modules/common/raw_table_handler.h"

#include <algorithm>
#include <vector>

#include "http/handler_util.h"
#include "modules/common/module_reply.h"
#include "modules/common/raw_table.h"
#include "pkg/database/database.h"
#include "pkg/utils/column_fit.h"
#include "pkg/utils/error.h"
#include "pkg/utils/strings.h"
#include "pkg/utils/cat.h"

namespace rovalt::service {
namespace {

using json::Json;

// Rows a bulk statement carries: far below the client's bound-value limit for any report table.
constexpr size_t kBulkRows = 2000;

// A missing key, a null or a non-object gives "", so callers test for emptiness alone. A value
// that is not a string is taken as its JSON text: 12 reads as "12", and " abc " as "abc".
std::string Text(const Json& obj, std::string_view key) {
  const Json* v = obj.is_object() ? http::Member(obj, key) : nullptr;
  if (!v || v->is_null()) return "";
  return std::string(utils::TrimSpace(v->is_string() ? v->get<std::string>() : v->dump()));
}

// Folds "absent" and "present but not an object" into one null. The pointer refers into `obj`, so
// it has to be looked up again once that body has been moved.
const Json* ObjectOrNull(const Json& obj, const char* key) {
  const Json* m = http::Member(obj, key);
  return m && m->is_object() ? m : nullptr;
}

// What an admitted request works with until its end. The pool is taken from the target once, so
// the catalogue check and the statements that follow use the same one. `body` is owned here, and
// pointers into it last as long as the Scope.
struct Scope {
  Json body;
  db::PoolPtr pool;
  std::string name, qualified;
  std::vector<std::string> columns;
};

// Writes the replies of one write request under the module's rules. It keeps references to the
// rules and the response, so it must not outlive the handler call that made it.
class Replies {
 public:
  Replies(const RawTableRules& rules, http::Response& res) : rules_(rules), res_(res) {}

  void Fail(int status, const std::string& message) {
    json::OrderedJson j = ModuleErrorResponse(rules_.tag, "99", message, std::nullopt);
    if (rules_.echo_message) j["message"] = message;
    WriteModuleJson(res_, status, j);
  }
  // The body, or nullopt with the refusal written.
  std::optional<Json> Body(const http::Request& req, const std::string& required) {
    // An empty `bad_json` falls back to the endpoint's own text, such as "Table & row required".
    auto body = http::ParseObject(req.body);
    if (!body) Fail(400, rules_.bad_json.empty() ? required : rules_.bad_json);
    return body;
  }
  // `value` is written when `key` is given; without a key the reply holds just the code and its
  // text.
  void Ok(const std::string& message, const char* key = nullptr, uint64_t value = 0) {
    json::OrderedJson o;
    o["responseCode"] = "00";
    o["responseMessage"] = message;
    if (rules_.echo_message) o["message"] = message;
    if (key) o[key] = value;
    WriteModuleJson(res_, 200, o);
  }
  // The admitted table of the body with its columns; nullopt when the refusal is written.
  std::optional<Scope> Admit(ReportTargetHolder& holder, Json body) {
    const std::string table = Text(body, "table"), prefix = Text(body, "prefixTable");
    auto target = holder.Get();
    std::string refusal;
    // The module's rules decide which schema and name the request reaches, and the code below uses
    // the admitted name instead of the request's text. The false marks this as a write.
    const auto admitted = rules_.admit(*target, table, prefix, false, refusal);
    if (!admitted) {
      Fail(400, refusal);
      return std::nullopt;
    }
    Scope s;
    s.name = admitted->name;
    s.pool = target->pool;
    if (!s.pool) {
      Fail(500, "Database utama belum terhubung");
      return std::nullopt;
    }
    try {
      s.columns = CatalogueColumns(*s.pool, admitted->schema, s.name);
    } catch (const std::exception& e) {
      Fail(500, "Gagal membaca kolom " + s.name + ": " + DbCause(e, rules_.tag, s.name));
      return std::nullopt;
    }
    // A catalogue that cannot be read answers 500 above, while one that answers with no columns
    // means the table does not exist and gives 404.
    if (s.columns.empty()) {
      Fail(404, "Tabel tidak ditemukan: " + s.name);
      return std::nullopt;
    }
    s.qualified = db::QuoteIdent(admitted->schema, s.name);
    // Moved last: `table` and `prefix` are copies made earlier, so nothing still reads the old
    // object.
    s.body = std::move(body);
    return s;
  }
  // Refuses the first key of the objects that names no column of the table.
  bool RefuseUnknown(const Scope& s, std::initializer_list<const Json*> objects) {
    // Null entries are skipped, which lets RawUpdate pass whichever of `row`, `set` and `where`
    // apply. Reporting stops at the first unknown key, so one reply is written.
    for (const Json* o : objects) {
      if (!o || !o->is_object()) continue;
      if (std::string k = UnknownKey(s.columns, *o); !k.empty()) {
        Fail(400, "Kolom tidak dikenal: " + k);
        return true;
      }
    }
    return false;
  }
  // A failed statement in the user's words; with the written rows, the first value that does
  // not fit its column is named.
  void Failed(const Scope& s, const std::string& what, const std::exception& e,
              const std::vector<std::string>& columns = {},
              const std::vector<std::vector<db::Value>>& rows = {}) {
    // `columns` and each entry of `rows` must run in the same order, since a value is matched to
    // its column by position. The deletes leave both empty, having no written values to check.
    Fail(500, what + " " + s.name + ": " +
                  RawWriteCause(*s.pool, s.qualified, s.name, rules_.tag, columns, rows, e));
  }

 private:
  const RawTableRules& rules_;
  http::Response& res_;
};

}  // namespace

void RawTableHandler::RawSelect(http::Request& req, http::Response& res) {
  auto reply = [&](int status, const std::string& code, const std::string& message,
                   json::OrderedJson columns, json::OrderedJson rows) {
    // An error starts from the module's usual error body, and the four keys below are then set on
    // top. Success starts from an empty object.
    json::OrderedJson o = code == "00"
                              ? json::OrderedJson::object()
                              : ModuleErrorResponse(rules_.tag, code, message, std::nullopt);
    o["responseCode"] = code;
    o["responseMessage"] = message;
    o["columns"] = std::move(columns);
    o["rows"] = std::move(rows);
    WriteModuleJson(res, status, o);
  };
  const auto none = json::OrderedJson::array();
  const std::string table(utils::TrimSpace(req.Query("table")));
  if (table.empty()) return reply(400, "99", "Table required", none, none);
  auto target = target_->Get();
  std::string refusal;
  const auto admitted = rules_.admit(*target, table, std::string(utils::TrimSpace(req.Query("prefixTable"))),
                                     true, refusal);
  if (!admitted) return reply(400, "99", refusal, none, none);
  try {
    // Thrown inside the try so that a missing pool or table leaves through the same 500 reply as a
    // failed query; DbCause keeps the text of an Error.
    if (!target->pool) throw Error("Database utama belum terhubung");
    const std::string q = db::QuoteIdent(admitted->schema, admitted->name);
    const auto cols = CatalogueColumns(*target->pool, admitted->schema, admitted->name);
    if (cols.empty()) throw Error("Tabel tidak ditemukan: " + admitted->name);
    // Ordering is added when the catalogue has an `id` column in any letter case. A table without
    // one is still readable, in whatever order the server returns.
    auto rs = target->pool->Query("SELECT * FROM " + q +
                                  (ColumnOf(cols, "id").empty() ? "" : " ORDER BY `id`"));
    json::OrderedJson names = json::OrderedJson::array(), rows = json::OrderedJson::array();
    for (const auto& c : rs.columns) names.push_back(c.name);
    for (const auto& row : rs.rows) {
      json::OrderedJson o = json::OrderedJson::object();
      // Cells pair with columns by position, and the second bound keeps a row shorter than the
      // column list from being read past its end.
      for (size_t i = 0; i < rs.columns.size() && i < row.size(); ++i)
        o[rs.columns[i].name] = RawCell(rs.columns[i], row[i]);
      rows.push_back(std::move(o));
    }
    reply(200, "00", "OK", std::move(names), std::move(rows));
  } catch (const std::exception& e) {
    reply(500, "99", DbCause(e, rules_.tag, admitted->name), none, none);
  }
}

void RawTableHandler::RawBulkInsert(http::Request& req, http::Response& res, bool replace_always) {
  Replies out(rules_, res);
  auto body = out.Body(req, "Table & rows required");
  if (!body) return;
  const Json* rows = http::Member(*body, "rows");
  // A replace by no rows empties the table: the file it comes from says nothing is left.
  if (Text(*body, "table").empty() || !rows || !rows->is_array() || (rows->empty() && !replace_always))
    return out.Fail(400, "Table & rows required");
  // The first row supplies the column list, so it must be an object. Later rows are not checked
  // here.
  if (!rows->empty() && !rows->front().is_object()) return out.Fail(400, "Invalid row structure");
  const Json* replace_m = http::Member(*body, "replace");
  // The member counts when it is the JSON boolean true; the text "true" or the number 1 leaves the
  // existing rows in place.
  const bool replace = replace_always || (replace_m && replace_m->is_boolean() && replace_m->get<bool>());
  auto s = out.Admit(*target_, std::move(*body));
  if (!s) return;
  // The array now lives in the Scope's body, so the pointer taken before the move is replaced.
  rows = http::Member(s->body, "rows");
  const Json none = Json::object();
  const Json& first = rows->empty() ? none : rows->front();
  if (out.RefuseUnknown(*s, {&first})) return;

  std::vector<std::string> keys, columns;
  std::string head = "INSERT INTO " + s->qualified + " (", group = "(";
  // Builds three things in one order: the quoted column list, the placeholders and the keys. Keys
  // a and b give "(`a`,`b`) VALUES " and the group "(?,?)". `keys` keeps the request's spelling,
  // because later rows are searched with it, while `columns` holds the catalogue's.
  for (const auto& [k, v] : first.items()) {
    columns.push_back(ColumnOf(s->columns, k));
    head += utils::Cat({keys.empty() ? "" : ",", db::QuoteIdent(columns.back())});
    group += keys.empty() ? "?" : ",?";
    keys.push_back(k);
  }
  head += ") VALUES ";
  group += ")";
  // A key missing from a row, or a row that is not an object, gives NULL.
  auto values_of = [&keys](const Json& row) {
    std::vector<db::Value> v;
    for (const std::string& k : keys) {
      auto it = row.is_object() ? row.find(k) : row.end();
      v.push_back(row.is_object() && it != row.end() ? utils::JsonToDbValue(*it)
                                                     : db::Value(db::Null{}));
    }
    return v;
  };
  uint64_t inserted = 0;
  try {
    s->pool->WithTx([&](db::Conn& c) {
      // Reset inside the callback, so that running it again would not add to an earlier count.
      inserted = 0;
      // The delete shares the transaction with the inserts, so a failing batch also brings the old
      // rows back. Deleted rows are not part of `inserted`.
      if (replace) c.Exec("DELETE FROM " + s->qualified);
      // 4,500 rows go out as statements of 2,000, 2,000 and 500. The last `end` is cut to the row
      // count.
      for (size_t start = 0; start < rows->size(); start += kBulkRows) {
        const size_t end = std::min(rows->size(), start + kBulkRows);
        std::string sql = head;
        std::vector<db::Value> args;
        args.reserve((end - start) * keys.size());
        for (size_t i = start; i < end; ++i) {
          // One placeholder group per row, with its values appended in the same step, keeps the
          // number of marks equal to the number of arguments. Two keys and three rows give
          // "(?,?),(?,?),(?,?)" and six values.
          sql += (i == start ? "" : ",") + group;
          auto v = values_of((*rows)[i]);
          args.insert(args.end(), v.begin(), v.end());
        }
        inserted += c.Exec(sql, args).affected_rows;
      }
    });
    out.Ok("OK", "affectedRows", inserted);
  } catch (const std::exception& e) {
    // The values are converted again for the failure message, covering every batch, so the row
    // number named there counts from the start of the request and not from a batch.
    std::vector<std::vector<db::Value>> all;
    all.reserve(rows->size());
    for (const Json& row : *rows) all.push_back(values_of(row));
    out.Failed(*s, "Gagal menyimpan data", e, columns, all);
  }
}

void RawTableHandler::RawInsert(http::Request& req, http::Response& res) {
  Replies out(rules_, res);
  auto body = out.Body(req, "Table & row required");
  if (!body) return;
  const Json* row = ObjectOrNull(*body, "row");
  if (Text(*body, "table").empty() || !row) return out.Fail(400, "Table & row required");
  auto s = out.Admit(*target_, std::move(*body));
  if (!s) return;
  row = ObjectOrNull(s->body, "row");
  if (out.RefuseUnknown(*s, {row})) return;
  // The keys were checked just above, which BuildRawInsert requires. Its `columns` and `args`
  // share one order, so the failure path can pass them on unchanged.
  const service::RawInsert ins = BuildRawInsert(s->columns, s->qualified, *row);
  try {
    const auto done = s->pool->Exec(ins.sql, ins.args);
    out.Ok("OK", "insertId", done.last_insert_id);
  } catch (const std::exception& e) {
    out.Failed(*s, "Gagal menyimpan data", e, ins.columns, {ins.args});
  }
}

void RawTableHandler::RawUpdate(http::Request& req, http::Response& res) {
  Replies out(rules_, res);
  auto body = out.Body(req, "Table required");
  if (!body) return;
  if (Text(*body, "table").empty()) return out.Fail(400, "Table required");
  const Json* row = ObjectOrNull(*body, "row");
  const Json* id = row ? http::Member(*row, "id") : nullptr;
  // A non-null `id` in `row` selects the update by id, and `set` and `where` are then ignored even
  // if sent. Otherwise both must be objects, and `where_required` decides whether an empty `where`
  // is accepted.
  const bool by_id = id && !id->is_null();
  const Json* where_in = ObjectOrNull(*body, "where");
  if (!by_id && !(ObjectOrNull(*body, "set") && where_in &&
                  (!rules_.where_required || !where_in->empty())))
    return out.Fail(400, "Invalid payload for update");
  auto s = out.Admit(*target_, std::move(*body));
  if (!s) return;
  row = ObjectOrNull(s->body, "row");
  const Json* set = ObjectOrNull(s->body, "set");
  const Json* where = ObjectOrNull(s->body, "where");
  if (out.RefuseUnknown(*s, {by_id ? row : set, by_id ? nullptr : where})) return;

  std::string sql = "UPDATE " + s->qualified + " SET ";
  std::vector<std::string> columns;
  std::vector<db::Value> args;
  for (const auto& [k, v] : (by_id ? *row : *set).items()) {
    const std::string c = ColumnOf(s->columns, k);
    // The id picks the row and is not itself rewritten. Comparing catalogue spellings also catches
    // the key in another letter case.
    if (by_id && c == ColumnOf(s->columns, "id")) continue;
    sql += utils::Cat({args.empty() ? "" : ",", db::QuoteIdent(c), "=?"});
    columns.push_back(c);
    args.push_back(utils::JsonToDbValue(v));
  }
  // Reached by a `row` holding nothing but its id, or by an empty `set`; without this the
  // statement would have nothing after SET.
  if (args.empty()) return out.Fail(400, "Tidak ada kolom yang diubah");
  // Copied before the condition's values join `args`, so that it still lines up with `columns`.
  // Setting two columns under one non-blank condition gives two `values` but three `args`.
  const std::vector<db::Value> values = args;
  if (by_id) {
    sql += " WHERE `id`=?";
    args.push_back(utils::JsonToDbValue(*http::Member(*row, "id")));
  } else {
    const bool null_blank = rules_.null_where_is_blank;
    sql += RawWhere(
        s->columns, *where,
        [null_blank](const Json& v) {
          // Empty text asks for NULL or ''. A JSON null does so when the module's rule says it
          // should, and otherwise goes through as an ordinary "=" comparison.
          return (null_blank && v.is_null()) || (v.is_string() && v.get<std::string>().empty());
        },
        args);
  }
  try {
    s->pool->Exec(sql, args);
    out.Ok("OK");
  } catch (const std::exception& e) {
    out.Failed(*s, "Gagal mengubah data", e, columns, {values});
  }
}

void RawTableHandler::RawDelete(http::Request& req, http::Response& res) {
  Replies out(rules_, res);
  auto body = out.Body(req, "Table & id required");
  if (!body) return;
  const Json* id = http::Member(*body, "id");
  if (Text(*body, "table").empty() || !id || id->is_null())
    return out.Fail(400, "Table & id required");
  auto s = out.Admit(*target_, std::move(*body));
  if (!s) return;
  try {
    s->pool->Exec("DELETE FROM " + s->qualified + " WHERE `id`=?",
                  {utils::JsonToDbValue(*http::Member(s->body, "id"))});
    out.Ok("OK");
  } catch (const std::exception& e) {
    out.Failed(*s, "Gagal menghapus data", e);
  }
}

void RawTableHandler::RawDeleteAll(http::Request& req, http::Response& res) {
  Replies out(rules_, res);
  auto body = out.Body(req, "Table required");
  if (!body) return;
  if (Text(*body, "table").empty()) return out.Fail(400, "Table required");
  auto s = out.Admit(*target_, std::move(*body));
  if (!s) return;
  try {
    // DELETE, not TRUNCATE: the table and its counter stay as they were.
    s->pool->Exec("DELETE FROM " + s->qualified);
    out.Ok("All rows deleted");
  } catch (const std::exception& e) {
    out.Failed(*s, "Gagal menghapus data", e);
  }
}

}  // namespace rovalt::service
