#include "modules/scv/scv_raw_handler.h"

#include <algorithm>
#include <optional>
#include <vector>

#include "http/handler_util.h"
#include "modules/common/raw_table.h"
#include "modules/scv/scv_names.h"
#include "modules/scv/scv_reply.h"
#include "pkg/database/database.h"
#include "pkg/utils/column_fit.h"

namespace rovalt::scv {
namespace {

using json::Json;
using service::ColumnOf;

// Rows a bulk statement carries: far below the client's bound-value limit for any SCV table.
constexpr size_t kBulkRows = 2000;

bool IsTemplate(std::string_view name) {
  return std::any_of(kForms.begin(), kForms.end(), [&](const ScvForm& f) { return f.tmpl == name; });
}

// `<prefix>_<template>` with a report prefix, or "".
std::string AdmittedName(const std::string& table, const std::string& prefix) {
  if (!prefix.empty()) return IsValidPrefix(prefix) && IsTemplate(table) ? prefix + "_" + table : "";
  // 202512_0 is eight characters; the template follows its "_".
  if (table.size() > 9 && table[8] == '_' && IsValidPrefix(std::string_view(table).substr(0, 8)) &&
      IsTemplate(std::string_view(table).substr(9)))
    return table;
  return "";
}

struct Scope {
  Json body;
  db::PoolPtr pool;
  std::string name, qualified;
  std::vector<std::string> columns;
};

// The admitted table of the body with its columns; nullopt when the refusal is already written.
std::optional<Scope> Admit(service::ReportTargetHolder& holder, Json body, http::Response& res) {
  const std::string table = FieldText(body, "table"), prefix = FieldText(body, "prefixTable");
  Scope s;
  s.name = AdmittedName(table, prefix);
  if (s.name.empty()) {
    writeError(res, 400, "99",
               "Tabel tidak diizinkan: " + (prefix.empty() ? table : prefix + "_" + table));
    return std::nullopt;
  }
  auto target = holder.Get();
  s.pool = target->pool;
  if (!s.pool) {
    writeError(res, 500, "99", "Database utama belum terhubung");
    return std::nullopt;
  }
  try {
    s.columns = service::CatalogueColumns(*s.pool, target->reporting_name, s.name);
  } catch (const std::exception& e) {
    writeError(res, 500, "99",
               "Gagal membaca kolom " + s.name + ": " + service::DbCause(e, "SCV", s.name));
    return std::nullopt;
  }
  if (s.columns.empty()) {
    writeError(res, 404, "99", "Tabel tidak ditemukan: " + s.name);
    return std::nullopt;
  }
  s.qualified = db::QuoteIdent(target->reporting_name, s.name);
  s.body = std::move(body);
  return s;
}

// Refuses the first key of the objects that names no column of the table.
bool RefuseUnknown(const Scope& s, std::initializer_list<const Json*> objects, http::Response& res) {
  for (const Json* o : objects) {
    if (!o || !o->is_object()) continue;
    if (std::string k = service::UnknownKey(s.columns, *o); !k.empty()) {
      writeError(res, 400, "99", "Kolom tidak dikenal: " + k);
      return true;
    }
  }
  return false;
}

void Ok(http::Response& res, const std::string& message, const char* key = nullptr,
        uint64_t value = 0) {
  json::OrderedJson o;
  o["responseCode"] = "00";
  o["responseMessage"] = message;
  if (key) o[key] = value;
  writeJSON(res, 200, o);
}

// A failed statement in the user's words; with the written rows, the first value that does not
// fit its column is named.
void Failed(http::Response& res, const Scope& s, const std::string& what, const std::exception& e,
            const std::vector<std::string>& columns = {},
            const std::vector<std::vector<db::Value>>& rows = {}) {
  writeError(res, 500, "99",
             what + " " + s.name + ": " +
                 service::RawWriteCause(*s.pool, s.qualified, s.name, "SCV", columns, rows, e));
}

const Json* ObjectOrNull(const Json& obj, const char* key) {
  const Json* m = http::Member(obj, key);
  return m && m->is_object() ? m : nullptr;
}

}  // namespace

void ScvRawHandler::RawBulkInsert(http::Request& req, http::Response& res) {
  auto body = http::ParseObject(req.body);
  if (!body) return writeError(res, 400, "99", "Invalid JSON payload");
  const Json* rows = http::Member(*body, "rows");
  if (FieldText(*body, "table").empty() || !rows || !rows->is_array() || rows->empty())
    return writeError(res, 400, "99", "Table & rows required");
  if (!rows->front().is_object()) return writeError(res, 400, "99", "Invalid row structure");
  const Json* replace_m = http::Member(*body, "replace");
  const bool replace = replace_m && replace_m->is_boolean() && replace_m->get<bool>();
  auto s = Admit(*target_, std::move(*body), res);
  if (!s) return;
  rows = http::Member(s->body, "rows");
  if (RefuseUnknown(*s, {&rows->front()}, res)) return;

  std::vector<std::string> keys, columns;
  std::string head = "INSERT INTO " + s->qualified + " (", group = "(";
  for (const auto& [k, v] : rows->front().items()) {
    columns.push_back(ColumnOf(s->columns, k));
    head += (keys.empty() ? "" : ",") + db::QuoteIdent(columns.back());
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
      inserted = 0;
      if (replace) c.Exec("DELETE FROM " + s->qualified);
      for (size_t start = 0; start < rows->size(); start += kBulkRows) {
        const size_t end = std::min(rows->size(), start + kBulkRows);
        std::string sql = head;
        std::vector<db::Value> args;
        args.reserve((end - start) * keys.size());
        for (size_t i = start; i < end; ++i) {
          sql += (i == start ? "" : ",") + group;
          auto v = values_of((*rows)[i]);
          args.insert(args.end(), v.begin(), v.end());
        }
        inserted += c.Exec(sql, args).affected_rows;
      }
    });
    Ok(res, "OK", "affectedRows", inserted);
  } catch (const std::exception& e) {
    std::vector<std::vector<db::Value>> all;
    all.reserve(rows->size());
    for (const Json& row : *rows) all.push_back(values_of(row));
    Failed(res, *s, "Gagal menyimpan data", e, columns, all);
  }
}

void ScvRawHandler::RawInsert(http::Request& req, http::Response& res) {
  auto body = http::ParseObject(req.body);
  if (!body) return writeError(res, 400, "99", "Invalid JSON payload");
  const Json* row = ObjectOrNull(*body, "row");
  if (FieldText(*body, "table").empty() || !row)
    return writeError(res, 400, "99", "Table & row required");
  auto s = Admit(*target_, std::move(*body), res);
  if (!s) return;
  row = ObjectOrNull(s->body, "row");
  if (RefuseUnknown(*s, {row}, res)) return;
  const service::RawInsert ins = service::BuildRawInsert(s->columns, s->qualified, *row);
  try {
    const auto done = s->pool->Exec(ins.sql, ins.args);
    Ok(res, "OK", "insertId", done.last_insert_id);
  } catch (const std::exception& e) {
    Failed(res, *s, "Gagal menyimpan data", e, ins.columns, {ins.args});
  }
}

void ScvRawHandler::RawUpdate(http::Request& req, http::Response& res) {
  auto body = http::ParseObject(req.body);
  if (!body) return writeError(res, 400, "99", "Invalid JSON payload");
  if (FieldText(*body, "table").empty()) return writeError(res, 400, "99", "Table required");
  const Json* row = ObjectOrNull(*body, "row");
  const Json* id = row ? http::Member(*row, "id") : nullptr;
  const bool by_id = id && !id->is_null();
  if (!by_id && !(ObjectOrNull(*body, "set") && ObjectOrNull(*body, "where")))
    return writeError(res, 400, "99", "Invalid payload for update");
  auto s = Admit(*target_, std::move(*body), res);
  if (!s) return;
  row = ObjectOrNull(s->body, "row");
  const Json* set = ObjectOrNull(s->body, "set");
  const Json* where = ObjectOrNull(s->body, "where");
  if (RefuseUnknown(*s, {by_id ? row : set, by_id ? nullptr : where}, res)) return;

  std::string sql = "UPDATE " + s->qualified + " SET ";
  std::vector<std::string> columns;
  std::vector<db::Value> args;
  for (const auto& [k, v] : (by_id ? *row : *set).items()) {
    const std::string c = ColumnOf(s->columns, k);
    if (by_id && c == ColumnOf(s->columns, "id")) continue;
    sql += (args.empty() ? "" : ",") + db::QuoteIdent(c) + "=?";
    columns.push_back(c);
    args.push_back(utils::JsonToDbValue(v));
  }
  if (args.empty()) return writeError(res, 400, "99", "Tidak ada kolom yang diubah");
  const std::vector<db::Value> values = args;
  if (by_id) {
    sql += " WHERE `id`=?";
    args.push_back(utils::JsonToDbValue(*http::Member(*row, "id")));
  } else {
    // Only an empty text means "no value"; a JSON null compares with "=" and matches nothing.
    sql += service::RawWhere(
        s->columns, *where, [](const Json& v) { return v.is_string() && v.get<std::string>().empty(); },
        args);
  }
  try {
    s->pool->Exec(sql, args);
    Ok(res, "OK");
  } catch (const std::exception& e) {
    Failed(res, *s, "Gagal mengubah data", e, columns, {values});
  }
}

void ScvRawHandler::RawDelete(http::Request& req, http::Response& res) {
  auto body = http::ParseObject(req.body);
  if (!body) return writeError(res, 400, "99", "Invalid JSON payload");
  const Json* id = http::Member(*body, "id");
  if (FieldText(*body, "table").empty() || !id || id->is_null())
    return writeError(res, 400, "99", "Table & id required");
  auto s = Admit(*target_, std::move(*body), res);
  if (!s) return;
  try {
    s->pool->Exec("DELETE FROM " + s->qualified + " WHERE `id`=?",
                  {utils::JsonToDbValue(*http::Member(s->body, "id"))});
    Ok(res, "OK");
  } catch (const std::exception& e) {
    Failed(res, *s, "Gagal menghapus data", e);
  }
}

void ScvRawHandler::RawDeleteAll(http::Request& req, http::Response& res) {
  auto body = http::ParseObject(req.body);
  if (!body) return writeError(res, 400, "99", "Invalid JSON payload");
  if (FieldText(*body, "table").empty()) return writeError(res, 400, "99", "Table required");
  auto s = Admit(*target_, std::move(*body), res);
  if (!s) return;
  try {
    // DELETE, not TRUNCATE: the table and its counter stay as a calculation left them.
    s->pool->Exec("DELETE FROM " + s->qualified);
    Ok(res, "All rows deleted");
  } catch (const std::exception& e) {
    Failed(res, *s, "Gagal menghapus data", e);
  }
}

}  // namespace rovalt::scv
