// The form rows API: one set of rules for every form, decided by the columns of the table and
// their declared types.

#include <chrono>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "http/handler_util.h"
#include "modules/common/module_reply.h"
#include "modules/common/raw_table.h"
#include "modules/ltbpr/ltbpr_catalogue.h"
#include "modules/ltbpr/ltbpr_reply.h"
#include "modules/ltbpr/ltbpr_rows.h"
#include "pkg/utils/column_fit.h"
#include "pkg/utils/date_util.h"
#include "pkg/utils/strings.h"

namespace rovalt::ltbpr {
namespace {

using json::Json;
using json::OrderedJson;

constexpr const char* kTag = "LTBPR";

// The form and the table a request addresses; nullopt when the refusal is already written.
struct Addressed {
  const LtbprForm* form = nullptr;
  std::string name;  // the form name, lower-cased
  std::string qualified;
};

std::optional<Addressed> Address(const service::ReportTarget& t, http::Request& req,
                                 http::Response& res) {
  Addressed a;
  a.name = utils::Lower(req.Param("formName"));
  a.form = FormByName(a.name);
  if (!a.form) {
    WriteFailure(res, 400, "99", "Form tidak dikenal: " + a.name);
    return std::nullopt;
  }
  if (!t.pool) {
    WriteFailure(res, 500, "99", "database utama belum terhubung");
    return std::nullopt;
  }
  return a;
}

// The report's table of a checked prefix; false with the refusal written.
bool ReportTable(const service::ReportTarget& t, const std::string& prefix, Addressed& a,
                 http::Response& res) {
  if (!IsValidPrefix(prefix)) {
    WriteFailure(res, 400, "99", "prefixTable tidak valid: " + prefix);
    return false;
  }
  a.qualified = db::QuoteIdent(t.reporting_name, WorkingTable(prefix, a.form->tmpl));
  return true;
}

// A read's value: dates and ISO date-times as YYYYMMDD, numbers as numbers, decimals as text.
OrderedJson ReadValue(const db::Column& c, const std::optional<std::string>& cell) {
  if (!cell) return nullptr;
  const std::string& s = *cell;
  switch (c.kind) {
    case db::ColumnKind::kDate:
    case db::ColumnKind::kDateTime:
      if (s.size() >= 10 && s[4] == '-' && s[7] == '-') return s.substr(0, 4) + s.substr(5, 2) + s.substr(8, 2);
      return s;
    case db::ColumnKind::kInteger:
    case db::ColumnKind::kFloat:
      return service::RawCell(c, cell);
    default:
      break;
  }
  // Texts the page once saved as ISO date-times read back as their date.
  auto digits = [&s](size_t at, size_t n) {
    int v = 0;
    for (size_t i = at; i < at + n; ++i) {
      if (s[i] < '0' || s[i] > '9') return -1;
      v = v * 10 + (s[i] - '0');
    }
    return v;
  };
  if (s.size() >= 19 && s[4] == '-' && s[7] == '-' && s[10] == 'T' && s[13] == ':' && s[16] == ':') {
    const int y = digits(0, 4), m = digits(5, 2), d = digits(8, 2);
    const int hh = digits(11, 2), mm = digits(14, 2), ss = digits(17, 2);
    const std::chrono::year_month_day day{std::chrono::year(y), std::chrono::month(m),
                                          std::chrono::day(d)};
    if (y >= 0 && m >= 0 && d >= 0 && day.ok() && hh >= 0 && hh < 24 && mm >= 0 && mm < 60 &&
        ss >= 0 && ss < 60)
      return s.substr(0, 4) + s.substr(5, 2) + s.substr(8, 2);
  }
  return s;
}

OrderedJson ReadRow(const std::vector<db::Column>& cols, const db::Row& row) {
  OrderedJson o = OrderedJson::object();
  for (size_t i = 0; i < cols.size(); ++i)
    o[cols[i].name] = ReadValue(cols[i], i < row.size() ? row[i] : std::nullopt);
  return o;
}

// Each column's declared type, lower-cased; empty when the table cannot be read.
std::map<std::string, std::string> ColumnTypes(db::Pool& pool, const std::string& qualified) {
  std::map<std::string, std::string> out;
  try {
    for (const auto& row : pool.Query("SHOW COLUMNS FROM " + qualified).rows)
      if (row.size() > 1 && row[0]) out[*row[0]] = utils::Lower(row[1].value_or(""));
  } catch (const std::exception&) {
  }
  return out;
}

bool Contains(const std::string& s, const char* part) { return s.find(part) != std::string::npos; }

bool NumericType(const std::string& type) {
  for (const char* n : {"int", "decimal", "numeric", "float", "double"})
    if (Contains(type, n)) return true;
  return false;
}

// The first `n` bytes of `s`, less the character that the cut would split.
std::string CutBytes(const std::string& s, size_t n) {
  while (n > 0 && n < s.size() && (static_cast<unsigned char>(s[n]) & 0xC0) == 0x80) --n;
  return s.substr(0, n);
}

// A posted value shaped for its column; `cut` is set when a text was shortened to fit.
db::Value Prepared(const std::string& column, const Json& v, const std::string& type, bool& cut) {
  cut = false;
  const std::string name = utils::Lower(column);
  if (Contains(name, "tanggal") || Contains(name, "tgl") || Contains(type, "date") ||
      Contains(type, "time")) {
    auto d = utils::NormalizeDateForColumn(utils::DateInputFromJson(v), type);
    return d ? db::Value(*d) : db::Value(db::Null{});
  }
  if (v.is_null() || (v.is_string() && v.get<std::string>().empty()))
    return NumericType(type) ? db::Value(int64_t{0}) : utils::JsonToDbValue(v);
  if (v.is_string()) {
    const int n = utils::ExtractColumnLength(type);
    const std::string& s = v.get_ref<const std::string&>();
    if (n > 0 && s.size() > static_cast<size_t>(n)) {
      cut = true;
      return CutBytes(s, static_cast<size_t>(n));
    }
  }
  return utils::JsonToDbValue(v);
}

// The id's plain text: "" and "0" ask for a new row; a fraction or flag names one as sent.
std::string Plain(const db::Value& v) {
  if (const auto* s = std::get_if<std::string>(&v)) return *s;
  if (const auto* i = std::get_if<int64_t>(&v)) return std::to_string(*i);
  if (std::holds_alternative<db::Null>(v)) return "";
  return "?";
}

}  // namespace

void DynamicGet(const service::ReportTarget& t, http::Request& req, http::Response& res) {
  auto a = Address(t, req, res);
  if (!a) return;
  const std::string periode = req.Query("periode");
  const std::string prefix = req.Query("prefixTable");
  const bool by_periode = !periode.empty();
  if (by_periode) {
    if (!IsValidPeriode(periode)) return WriteFailure(res, 400, "99", "periode tidak valid: " + periode);
    a->qualified = db::QuoteIdent(t.reporting_name, WorkingTable(periode + "_0", a->form->tmpl));
  } else if (!prefix.empty()) {
    if (!ReportTable(t, prefix, *a, res)) return;
  } else {
    a->qualified = db::QuoteIdent(a->form->tmpl);
  }
  // The company form holds one row: its first.
  const bool single = a->form->form_name == "forma0301";
  db::ResultSet rs;
  try {
    rs = t.pool->Query("SELECT * FROM " + a->qualified + " ORDER BY `id`" + (single ? " LIMIT 1" : ""));
  } catch (const std::exception& e) {
    return WriteFailure(res, 500, "99",
                        "Gagal mengambil data " + a->name + ": " +
                            service::DbCause(e, kTag, a->qualified));
  }
  if (single && rs.rows.empty())
    return WriteFailure(res, 404, "99", "Data " + a->name + " tidak ditemukan");
  OrderedJson rows = OrderedJson::array();
  for (const auto& row : rs.rows) rows.push_back(ReadRow(rs.columns, row));
  if (!by_periode) return service::WriteModuleJson(res, 200, rows);
  OrderedJson o;
  o["success"] = true;
  o["periode"] = periode;
  o["table"] = a->qualified;
  o["count"] = rows.size();
  o["message"] = rows.empty() ? "Tidak ada data ditemukan di " + a->qualified
                              : "Berhasil mengambil " + std::to_string(rows.size()) + " data dari " +
                                    a->qualified;
  o["rows"] = std::move(rows);
  service::WriteModuleJson(res, 200, o);
}

void DynamicPost(const service::ReportTarget& t, http::Request& req, http::Response& res) {
  auto a = Address(t, req, res);
  if (!a) return;
  if (utils::TrimSpace(req.body) == "null")
    return WriteFailure(res, 400, "99", "Tidak ada data untuk disimpan");
  auto body = http::ParseObject(req.body);
  if (!body) return WriteFailure(res, 400, "99", "Payload JSON tidak valid");
  std::string prefix;
  if (auto it = body->find("prefixTable"); it != body->end()) {
    if (it->is_string()) prefix = it->get<std::string>();
    body->erase(it);
  }
  if (body->empty()) return WriteFailure(res, 400, "99", "Tidak ada data untuk disimpan");
  if (prefix.empty()) return WriteFailure(res, 400, "99", "prefixTable wajib diisi");
  if (!ReportTable(t, prefix, *a, res)) return;

  const auto types = ColumnTypes(*t.pool, a->qualified);
  std::vector<std::string> columns;
  std::vector<db::Value> values;
  std::optional<db::Value> id;
  OrderedJson truncated = OrderedJson::array();
  for (const auto& [key, v] : body->items()) {
    auto type = types.find(key);
    if (type == types.end()) continue;
    bool cut = false;
    db::Value value = Prepared(key, v, type->second, cut);
    if (cut) truncated.push_back(key);
    if (key == "id") {
      id = std::move(value);
      continue;
    }
    columns.push_back(key);
    values.push_back(std::move(value));
  }
  if (columns.empty() && !id) return WriteFailure(res, 400, "99", "Tidak ada kolom valid untuk disimpan");
  const std::string id_text = id ? Plain(*id) : "";
  const bool has_id = !id_text.empty() && id_text != "0";

  bool exists = false;
  if (has_id) {
    try {
      auto rs = t.pool->Query("SELECT COUNT(*) FROM " + a->qualified + " WHERE `id` = ?", {*id});
      exists = !rs.rows.empty() && rs.rows[0][0] && *rs.rows[0][0] != "0";
    } catch (const std::exception&) {
    }
  }
  OrderedJson o;
  o["success"] = true;
  if (exists) {
    o["mode"] = "update";
    // Only the id was sent: nothing to set, the row stays as it is.
    uint64_t changed = 0;
    if (!columns.empty()) {
      std::string sql = "UPDATE " + a->qualified + " SET ";
      for (size_t i = 0; i < columns.size(); ++i)
        sql += (i ? ", " : "") + db::QuoteIdent(columns[i]) + " = ?";
      std::vector<db::Value> args = values;
      args.push_back(*id);
      try {
        changed = t.pool->Exec(sql + " WHERE `id` = ?", args).affected_rows;
      } catch (const std::exception& e) {
        return WriteFailure(res, 500, "99",
                            "Gagal update " + a->name + ": " +
                                service::RawWriteCause(*t.pool, a->qualified, a->qualified, kTag,
                                                       columns, {values}, e));
      }
    }
    o["affectedRows"] = changed;
  } else {
    if (has_id) {
      columns.insert(columns.begin(), "id");
      values.insert(values.begin(), *id);
    }
    std::string names;
    for (size_t i = 0; i < columns.size(); ++i) names += (i ? ", " : "") + db::QuoteIdent(columns[i]);
    const std::string sql = columns.empty()
                                ? "INSERT INTO " + a->qualified + " () VALUES ()"
                                : "INSERT INTO " + a->qualified + " (" + names + ") VALUES (" +
                                      db::Placeholders(columns.size()) + ")";
    try {
      const auto done = t.pool->Exec(sql, values);
      o["mode"] = "insert";
      if (!has_id)
        o["insertedId"] = done.last_insert_id;
      else if (auto n = http::ParseInteger(id_text))
        o["insertedId"] = *n;
      else
        o["insertedId"] = id_text;
    } catch (const std::exception& e) {
      return WriteFailure(res, 500, "99",
                          "Gagal insert " + a->name + ": " +
                              service::RawWriteCause(*t.pool, a->qualified, a->qualified, kTag,
                                                     columns, {values}, e));
    }
  }
  o["truncated"] = std::move(truncated);
  service::WriteModuleJson(res, 200, o);
}

void DynamicDelete(const service::ReportTarget& t, http::Request& req, http::Response& res) {
  auto a = Address(t, req, res);
  if (!a) return;
  auto body = http::ParseObject(req.body);
  const Json* inner = body ? http::Member(*body, "body") : nullptr;
  const Json* id = inner && inner->is_object() ? http::Member(*inner, "id") : nullptr;
  if (!id || id->is_null())
    return WriteFailure(res, 400, "99", "Field PK 'id' harus disertakan untuk menghapus data");
  std::string prefix;
  if (!http::ReadText(*body, "prefixTable", prefix) || prefix.empty())
    return WriteFailure(res, 400, "99", "prefixTable wajib diisi");
  if (!ReportTable(t, prefix, *a, res)) return;
  uint64_t gone = 0;
  try {
    gone = t.pool->Exec("DELETE FROM " + a->qualified + " WHERE `id` = ?", {utils::JsonToDbValue(*id)})
               .affected_rows;
  } catch (const std::exception& e) {
    return WriteFailure(res, 500, "99",
                        "Gagal hapus " + a->name + ": " + service::DbCause(e, kTag, a->qualified));
  }
  if (gone == 0) return WriteFailure(res, 404, "99", "Data tidak ditemukan atau sudah dihapus");
  OrderedJson o;
  o["success"] = true;
  o["deleted"] = OrderedJson{{"id", *id}};
  o["message"] = "Berhasil menghapus data dari " + a->qualified;
  service::WriteModuleJson(res, 200, o);
}

}  // namespace rovalt::ltbpr
