// The raw table routes and the ledger mapping routes.
#include <algorithm>
#include <cctype>

#include "http/handler_util.h"
#include "modules/lapbul/lapbul_catalogue.h"
#include "modules/lapbul/lapbul_handler.h"
#include "modules/lapbul/lapbul_rows.h"
#include "pkg/logger/logger.h"
#include "pkg/utils/column_fit.h"
#include "pkg/utils/strings.h"

namespace rovalt::lapbul {
namespace {

constexpr size_t kBatchRows = 500;

using utils::Lower;

void Envelope(Response& r, const std::string& code, const std::string& message) {
  json::OrderedJson o;
  o["responseCode"] = code;
  o["responseMessage"] = message;
  writeJSON(r, 200, o);
}

bool ValidColumn(const std::string& c) {
  if (c.empty()) return false;
  return std::all_of(c.begin(), c.end(), [](char ch) {
    return std::isalnum(static_cast<unsigned char>(ch)) || ch == '_';
  });
}

// The table scope every raw route shares, checked before any statement.
struct RawScope {
  std::shared_ptr<const Target> target;
  std::string qualified;
};

std::optional<RawScope> AdmitRaw(const std::shared_ptr<TargetHolder>& holder,
                                 const std::string& table, const std::string& prefix,
                                 const std::string& selector, std::string& refusal) {
  if (!prefix.empty() && !IsReportPrefix(prefix)) {
    refusal = "prefix tabel tidak valid: " + prefix;
    return std::nullopt;
  }
  const std::string name = prefix.empty() ? table : prefix + "_" + table;
  if (!IsAdmittedTable(name)) {
    refusal = "Tabel tidak diizinkan: " + name;
    return std::nullopt;
  }
  RawScope s;
  s.target = holder->Get();
  if (!s.target->pool) {
    refusal = "database utama belum terhubung";
    return std::nullopt;
  }
  s.qualified = LapbulHandler::resolveTable(*s.target, table, prefix, selector);
  return s;
}

// The raw body: an object whose text members are texts. nullopt: not such a body.
struct RawBody {
  json::Json obj;
  std::string table, prefix, selector;
};

std::optional<RawBody> ReadRawBody(const std::string& body) {
  auto obj = http::ParseObject(body);
  if (!obj) return std::nullopt;
  RawBody b;
  b.obj = *obj;
  if (!http::ReadText(b.obj, "table", b.table) || !http::ReadText(b.obj, "prefixTable", b.prefix) ||
      !http::ReadText(b.obj, "db", b.selector))
    return std::nullopt;
  return b;
}

// An object member ({} when absent or null); false when it has another type.
bool ObjectMember(const json::Json& obj, const char* key, json::Json& out) {
  out = json::Json::object();
  const json::Json* m = http::Member(obj, key);
  if (!m || m->is_null()) return true;
  if (!m->is_object()) return false;
  out = *m;
  return true;
}

std::string CheckColumns(const json::Json& obj) {
  for (const auto& [k, v] : obj.items())
    if (!ValidColumn(k)) return "Nama kolom tidak valid: " + k;
  return {};
}

std::string TypeOf(const ColumnTypes& types, const std::string& key, bool lower_too) {
  auto it = types.find(key);
  if (it != types.end()) return it->second;
  if (lower_too) {
    it = types.find(Lower(key));
    if (it != types.end()) return it->second;
  }
  return {};
}

// The form whose labels name a raw table's fields: the table without its report prefix.
std::string FormOfTable(const std::string& table) {
  if (table.size() > 9 && IsReportPrefix(table.substr(0, 8)) && table[8] == '_') return table.substr(9);
  return table;
}

// The values a user typed into a raw edit, normalised for their columns as a form edit is
// (a text not cut, an unreadable date kept as sent) and checked against the columns with the
// form's labels (utils::FitRow), on `c` in the write's transaction; throws utils::FieldMisfit.
void FitRawRow(db::Conn& c, const std::string& qualified, const std::string& table,
               const std::vector<std::string>& columns, std::vector<db::Value>& values,
               const std::vector<std::string>& types) {
  const std::string form = FormOfTable(table);
  utils::FitOptions fit;
  fit.dates_by_name = true;
  fit.label = [&form](const std::string& column) { return LapbulHandler::FormFieldLabel(form, column); };
  utils::FitRow(c, qualified, columns, values, fit, &types);
}

}  // namespace

void LapbulHandler::RawSelect(Request& q, Response& r) {
  const std::string table = q.Query("table");
  if (table.empty()) return Envelope(r, "99", "Parameter table wajib diisi");
  std::string refusal;
  auto s = AdmitRaw(target_, table, q.Query("prefixTable"), q.Query("db"), refusal);
  if (!s) return Envelope(r, "99", refusal);
  try {
    auto rs = s->target->pool->Query("SELECT * FROM " + s->qualified);
    json::OrderedJson list = nullptr;
    for (const auto& row : rs.rows) list.push_back(RowObject(rs.columns, row));
    json::OrderedJson o;
    o["responseCode"] = "00";
    o["responseMessage"] = "Data berhasil diambil";
    o["responseData"] = list;
    writeJSON(r, 200, o);
  } catch (const std::exception& e) {
    Envelope(r, "99", e.what());
  }
}

void LapbulHandler::RawInsert(Request& q, Response& r) {
  auto b = ReadRawBody(q.body);
  json::Json data;
  if (!b || !ObjectMember(b->obj, "data", data)) return Envelope(r, "99", "Payload JSON tidak valid");
  std::string refusal;
  auto s = AdmitRaw(target_, b->table, b->prefix, b->selector, refusal);
  if (!s) return Envelope(r, "99", refusal);
  if (auto bad = CheckColumns(data); !bad.empty()) return Envelope(r, "99", bad);
  try {
    db::Pool& pool = *s->target->pool;
    const ColumnTypes types = loadColumnTypes(pool, s->qualified);
    std::string names, marks;
    std::vector<std::string> columns, seen;
    std::vector<db::Value> args;
    for (const auto& [k, v] : data.items()) {
      names += (args.empty() ? "" : ",") + db::QuoteIdent(k);
      marks += args.empty() ? "?" : ",?";
      columns.push_back(k);
      seen.push_back(TypeOf(types, k, false));
      args.push_back(ToDbValue(normalizeValue(k, v, seen.back(), true)));
    }
    pool.WithTx([&](db::Conn& c) {
      FitRawRow(c, s->qualified, b->prefix.empty() ? b->table : b->prefix + "_" + b->table, columns,
                args, seen);
      c.Exec("INSERT INTO " + s->qualified + " (" + names + ") VALUES (" + marks + ")", args);
    });
    Envelope(r, "00", "Data berhasil ditambahkan");
  } catch (const utils::FieldMisfit& e) {
    MisfitReply(r, e.what(), e.field);
  } catch (const std::exception& e) {
    Envelope(r, "99", e.what());
  }
}

void LapbulHandler::RawUpdate(Request& q, Response& r) {
  auto b = ReadRawBody(q.body);
  json::Json data, set, where;
  if (!b || !ObjectMember(b->obj, "data", data) || !ObjectMember(b->obj, "set", set) ||
      !ObjectMember(b->obj, "where", where))
    return Envelope(r, "99", "Payload JSON tidak valid");
  std::string refusal;
  auto s = AdmitRaw(target_, b->table, b->prefix, b->selector, refusal);
  if (!s) return Envelope(r, "99", refusal);
  for (const json::Json* o : {&data, &set, &where})
    if (auto bad = CheckColumns(*o); !bad.empty()) return Envelope(r, "99", bad);
  try {
    db::Pool& pool = *s->target->pool;
    const ColumnTypes types = loadColumnTypes(pool, s->qualified);
    const json::Json& assign = data.empty() ? set : data;
    std::string sets;
    std::vector<std::string> columns, seen;
    std::vector<db::Value> values, args;
    for (const auto& [k, v] : assign.items()) {
      if (Lower(k) == "id") continue;
      sets += (values.empty() ? "" : ",") + db::QuoteIdent(k) + "=?";
      columns.push_back(k);
      seen.push_back(TypeOf(types, k, true));
      values.push_back(ToDbValue(normalizeValue(k, v, seen.back(), true)));
    }
    if (values.empty()) return Envelope(r, "99", "Tidak ada kolom yang diupdate");
    std::string cond;
    if (!where.empty()) {
      for (const auto& [k, v] : where.items()) {
        cond += (cond.empty() ? " WHERE " : " AND ") + db::QuoteIdent(k) + "=?";
        args.push_back(ToDbValue(normalizeValue(k, v, TypeOf(types, k, true))));
      }
    } else if (const json::Json* id = http::Member(b->obj, "id"); id && !id->is_null()) {
      cond = " WHERE id=?";
      args.push_back(ToDbValue(*id));
    }
    bool changed = false;
    pool.WithTx([&](db::Conn& c) {
      std::vector<db::Value> row = values;
      FitRawRow(c, s->qualified, b->prefix.empty() ? b->table : b->prefix + "_" + b->table, columns,
                row, seen);
      row.insert(row.end(), args.begin(), args.end());
      // The pool's connections count changed rows (no CLIENT_FOUND_ROWS).
      changed = c.Exec("UPDATE " + s->qualified + " SET " + sets + cond, row).affected_rows > 0;
    });
    json::OrderedJson o;
    o["responseCode"] = "00";
    o["responseMessage"] = changed ? "Data berhasil diperbarui" : "Tidak ada perubahan";
    o["changed"] = changed;
    writeJSON(r, 200, o);
  } catch (const utils::FieldMisfit& e) {
    MisfitReply(r, e.what(), e.field);
  } catch (const std::exception& e) {
    Envelope(r, "99", e.what());
  }
}

void LapbulHandler::RawDelete(Request& q, Response& r) {
  auto b = ReadRawBody(q.body);
  if (!b) return Envelope(r, "99", "Payload JSON tidak valid");
  std::string refusal;
  auto s = AdmitRaw(target_, b->table, b->prefix, b->selector, refusal);
  if (!s) return Envelope(r, "99", refusal);
  try {
    const json::Json* id = http::Member(b->obj, "id");
    s->target->pool->Exec("DELETE FROM " + s->qualified + " WHERE id=?",
                          {id ? ToDbValue(*id) : db::Value(db::Null{})});
    Envelope(r, "00", "Data berhasil dihapus");
  } catch (const std::exception& e) {
    Envelope(r, "99", e.what());
  }
}

void LapbulHandler::RawDeleteAll(Request& q, Response& r) {
  auto b = ReadRawBody(q.body);
  if (!b) return Envelope(r, "99", "Payload JSON tidak valid");
  std::string refusal;
  auto s = AdmitRaw(target_, b->table, b->prefix, b->selector, refusal);
  if (!s) return Envelope(r, "99", refusal);
  try {
    s->target->pool->Exec("TRUNCATE TABLE " + s->qualified);
    Envelope(r, "00", "Seluruh data berhasil dihapus");
  } catch (const std::exception& e) {
    Envelope(r, "99", e.what());
  }
}

void LapbulHandler::RawBulkInsert(Request& q, Response& r) {
  auto b = ReadRawBody(q.body);
  if (!b) return Envelope(r, "99", "Payload JSON tidak valid");
  const json::Json* rows = http::Member(b->obj, "rows");
  if (rows && !rows->is_null() && !rows->is_array()) return Envelope(r, "99", "Payload JSON tidak valid");
  if (rows && rows->is_array())
    for (const auto& row : *rows)
      if (!row.is_object()) return Envelope(r, "99", "Payload JSON tidak valid");
  const json::Json* replace_m = http::Member(b->obj, "replace");
  if (replace_m && !replace_m->is_null() && !replace_m->is_boolean())
    return Envelope(r, "99", "Payload JSON tidak valid");
  const bool replace = replace_m && replace_m->is_boolean() && replace_m->get<bool>();
  if (!rows || !rows->is_array() || rows->empty())
    return Envelope(r, "00", "Tidak ada data untuk diinsert");
  std::string refusal;
  auto s = AdmitRaw(target_, b->table, b->prefix, b->selector, refusal);
  if (!s) return Envelope(r, "99", refusal);
  std::vector<std::string> cols;
  for (const auto& [k, v] : (*rows)[0].items()) cols.push_back(k);
  for (const auto& c : cols)
    if (!ValidColumn(c)) return Envelope(r, "99", "Nama kolom tidak valid: " + c);

  std::string head = "INSERT INTO " + s->qualified + " (";
  for (size_t i = 0; i < cols.size(); ++i) head += (i ? "," : "") + db::QuoteIdent(cols[i]);
  head += ") VALUES ";
  std::string one = "(";
  for (size_t i = 0; i < cols.size(); ++i) one += i ? ",?" : "?";
  one += ")";
  auto row_args = [&](const json::Json& row, std::vector<db::Value>& args) {
    for (const auto& c : cols) {
      auto it = row.find(c);
      args.push_back(it == row.end() ? db::Value(db::Null{}) : ToDbValue(*it));
    }
  };

  const size_t total = rows->size();
  size_t inserted = 0, failed = 0;
  std::string first_error;
  try {
    auto conn = s->target->pool->Acquire();
    db::Tx guard(conn);
    if (replace) conn.Exec("DELETE FROM " + s->qualified);
    for (size_t start = 0; start < total; start += kBatchRows) {
      const size_t end = std::min(total, start + kBatchRows);
      std::string sql = head;
      std::vector<db::Value> args;
      args.reserve((end - start) * cols.size());
      for (size_t i = start; i < end; ++i) {
        sql += (i == start ? "" : ",") + one;
        row_args((*rows)[i], args);
      }
      try {
        conn.Exec(sql, args);
        inserted += end - start;
        continue;
      } catch (const std::exception&) {
        // A failed statement is undone alone; the rows go one by one to find the culprit.
      }
      for (size_t i = start; i < end; ++i) {
        std::vector<db::Value> a;
        row_args((*rows)[i], a);
        std::string why;
        try {
          conn.Exec(head + one, a);
          ++inserted;
          continue;
        } catch (const db::DbError& e) {
          // The row is named in the user's words; the server's own text goes to the log.
          ROVALT_LOG("⚠️ [LAPBUL] raw-bulk-insert {} baris {}: {}", s->qualified, i + 1, e.what());
          const std::string form = FormOfTable(b->prefix.empty() ? b->table : b->prefix + "_" + b->table);
          utils::FitOptions fit;
          fit.label = [&form](const std::string& column) { return FormFieldLabel(form, column); };
          why = utils::RefusalText(conn, s->qualified, cols, a, fit, e);
        } catch (const std::exception& e) {
          why = e.what();
        }
        why = "baris " + std::to_string(i + 1) + ": " + why;
        if (replace) return Envelope(r, "99", "Gagal bulk insert " + why);
        if (first_error.empty()) first_error = why;
        ++failed;
      }
    }
    guard.Commit();
  } catch (const std::exception& e) {
    return Envelope(r, "99", e.what());
  }
  json::OrderedJson o;
  o["responseCode"] = "00";
  o["responseMessage"] = "Berhasil bulk insert " + std::to_string(inserted) + " baris";
  json::OrderedJson d;
  d["total"] = total;
  d["inserted"] = inserted;
  d["failed"] = failed;
  d["first_error"] = first_error;
  o["data"] = d;
  writeJSON(r, 200, o);
}

// --- mapping ------------------------------------------------------------------------------------

namespace {

struct Tab {
  const char* key;
  const char* table;
  const char* columns;
  const char* condition;
  const char* order;
};

// key      master            columns                                               rows                              order
const Tab kTabs[] = {
    {"01",    "lbi_2018_01",    "id, sandi_pos, deskripsi, kode_perk",                "sandi_kantor IS NULL OR sandi_kantor = ''", "id"},
    {"01_1",  "lbi_2018_01_1",  "id, sandi_pos, deskripsi, kode_perk",                "sandi_kantor IS NULL OR sandi_kantor = ''", "id"},
    {"02",    "lbi_2018_02",    "id, sandi_pos, deskripsi, kode_perk",                "sandi_kantor IS NULL OR sandi_kantor = ''", "id"},
    {"09",    "lbi_2018_09",    "id, sandi_pos, deskripsi, kode_perk",                "sandi_kantor = '001'",                      "id"},
    {"10",    "lbi_2018_10",    "id, sandi_pos, deskripsi, kode_perk",                "sandi_kantor = '001'",                      "id"},
    {"14",    "lbi_2018_14",    "id, sandi_pos, deskripsi, kode_perk",                "sandi_kantor = '001'",                      "id"},
    {"00_15", "lbi_2018_00_15", "id, sandi, jenis_transaksi, kode_trans_tab, kode_trans_dep", nullptr,                        "sandi"},
    {"00_18", "lbi_2018_00_18", "id, sandi_pos, deskripsi, kode_perk",                "sandi_kantor = '001'",                      "id"},
    {"00_19", "lbi_2018_00_19", "id, path",                                           nullptr,                                     "id"},
    {"00_20", "lbi_2018_00_20", "id, path",                                           nullptr,                                     "id"},
    {"00",    "lbi_2018_00",    nullptr,                                              nullptr,                                     nullptr},
};

const Tab* MappingTab(const std::string& key_or_table) {
  for (const Tab& t : kTabs)
    if (key_or_table == t.key || key_or_table == t.table) return &t;
  return nullptr;
}

void SaveReply(Response& r, bool ok, const std::string& message) {
  json::OrderedJson o;
  o["responseCode"] = ok ? "00" : "99";
  o["responseMessage"] = message;
  o["success"] = ok;
  writeJSON(r, 200, o);
}

// Reporting copy first (a missing one is passed over), then the core copy, whose failure is
// the save's failure.
void UpdateBoth(db::Pool& pool, const Target& t, const std::string& table, const std::string& set,
                const std::string& where, const std::vector<db::Value>& args) {
  try {
    pool.Exec("UPDATE " + db::QuoteIdent(t.reporting_name, table) + " SET " + set + " WHERE " + where,
              args);
  } catch (const db::DbError& e) {
    if (e.code() != 1146 && e.code() != 1049) throw;
  }
  pool.Exec("UPDATE " + db::QuoteIdent(t.main_name, table) + " SET " + set + " WHERE " + where, args);
}

}  // namespace

void LapbulHandler::GetMapping(Request& q, Response& r) {
  auto t = target_->Get();
  if (q.HasQuery("table")) {
    const std::string table = q.Query("table");
    const Tab* tab = MappingTab(table);
    if (!tab || table != tab->table) return Envelope(r, "99", "Tabel mapping tidak dikenal: " + table);
    try {
      if (!t->pool) throw Error("database utama belum terhubung");
      auto rs = t->pool->Query("SELECT id, kode_perk, sandi_pos, deskripsi FROM " +
                               db::QuoteIdent(t->main_name, table) + " ORDER BY sandi_pos");
      json::OrderedJson list = nullptr;
      for (const auto& row : rs.rows) {
        json::OrderedJson o;
        int64_t id = 0;
        try {
          id = row[0] ? std::stoll(*row[0]) : 0;
        } catch (const std::exception&) {
        }
        o["id"] = id;
        o["kode_perk"] = row[1].value_or("");
        o["sandi_pos"] = row[2].value_or("");
        o["deskripsi"] = row[3].value_or("");
        list.push_back(o);
      }
      json::OrderedJson o;
      o["responseCode"] = "00";
      o["responseMessage"] = "Mapping data berhasil diambil";
      o["responseData"] = list;
      return writeJSON(r, 200, o);
    } catch (const std::exception& e) {
      return Envelope(r, "99", e.what());
    }
  }
  json::Json out = json::Json::object();
  for (const Tab& tab : kTabs) {
    if (!tab.columns) continue;
    std::string tail = tab.condition ? std::string(" WHERE ") + tab.condition : "";
    tail += std::string(" ORDER BY ") + tab.order;
    int failures = 0;
    json::Json list = nullptr;
    for (const std::string& dbname : {t->reporting_name, t->main_name}) {
      try {
        if (!t->pool) throw Error("database utama belum terhubung");
        auto rs = t->pool->Query(std::string("SELECT ") + tab.columns + " FROM " +
                                 db::QuoteIdent(dbname, tab.table) + tail);
        if (rs.rows.empty()) continue;
        list = json::Json::array();
        for (const auto& row : rs.rows) {
          json::Json o = json::Json::object();
          for (size_t i = 0; i < rs.columns.size(); ++i) {
            auto v = CellText(rs.columns[i], row[i]);
            o[rs.columns[i].name] = v ? json::Json(*v) : json::Json(nullptr);
          }
          list.push_back(o);
        }
        break;
      } catch (const std::exception&) {
        ++failures;
      }
    }
    if (failures == 2) list = json::Json::array();
    out[tab.key] = list;
  }
  http::WriteJSON(r, 200, out);
}

void LapbulHandler::SaveMapping(Request& q, Response& r) {
  auto obj = http::ParseObject(q.body);
  std::string tab_key, table, kode_perk;
  int64_t id = 0;
  const json::Json* rows = obj ? http::Member(*obj, "rows") : nullptr;
  const json::Json* id_m = obj ? http::Member(*obj, "id") : nullptr;
  bool ok = obj && http::ReadText(*obj, "tab", tab_key) && http::ReadText(*obj, "table", table) &&
            http::ReadText(*obj, "kode_perk", kode_perk);
  if (ok && id_m && !id_m->is_null()) {
    if (id_m->is_number_integer()) id = id_m->get<int64_t>();
    else if (id_m->is_number_unsigned()) id = static_cast<int64_t>(id_m->get<uint64_t>());
    else ok = false;
  }
  if (ok && rows && !rows->is_null()) {
    if (!rows->is_array()) ok = false;
    else
      for (const auto& row : *rows)
        if (!row.is_object()) ok = false;
  }
  if (!ok) return SaveReply(r, false, "Payload JSON tidak valid");
  auto t = target_->Get();
  try {
    if (!tab_key.empty() && rows && rows->is_array() && !rows->empty()) {
      const Tab* tab = MappingTab(tab_key);
      if (!tab) return SaveReply(r, false, "Tab mapping tidak dikenal: " + tab_key);
      if (!t->pool) throw Error("database utama belum terhubung");
      for (const auto& row : *rows) {
        if (std::string(tab->key) == "00_15") {
          auto sandi = row.find("sandi");
          if (sandi == row.end()) continue;
          auto val = [&](const char* k) {
            auto it = row.find(k);
            return it == row.end() ? db::Value(db::Null{}) : ToDbValue(*it);
          };
          UpdateBoth(*t->pool, *t, tab->table, "kode_trans_tab=?, kode_trans_dep=?", "sandi=?",
                     {val("kode_trans_tab"), val("kode_trans_dep"), ToDbValue(*sandi)});
        } else {
          auto rid = row.find("id");
          if (rid == row.end()) continue;
          auto kp = row.find("kode_perk");
          UpdateBoth(*t->pool, *t, tab->table, "kode_perk=?", "id=?",
                     {kp == row.end() ? db::Value(db::Null{}) : ToDbValue(*kp), ToDbValue(*rid)});
        }
      }
      return SaveReply(r, true, "Mapping berhasil disimpan");
    }
    if (!table.empty() && id > 0) {
      const Tab* tab = MappingTab(table);
      if (!tab || table != tab->table)
        return SaveReply(r, false, "Tabel mapping tidak dikenal: " + table);
      if (!t->pool) throw Error("database utama belum terhubung");
      UpdateBoth(*t->pool, *t, tab->table, "kode_perk=?", "id=?", {kode_perk, id});
    }
    SaveReply(r, true, "Mapping berhasil disimpan");
  } catch (const std::exception& e) {
    SaveReply(r, false, e.what());
  }
}

}  // namespace rovalt::lapbul
