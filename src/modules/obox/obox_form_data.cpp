/*
 * Lists, saves and deletes the rows of one form over JSON, and gives the distinct values of a
 * column. Each request turns its form code into a template name and that into a qualified table,
 * through ReadScope or WriteScope; a malformed prefix is ignored by the first and refused by the
 * second. A save passes each value through normalizeValue and ToDbValue, then the whole row
 * through FitRow, before choosing between an update by id, an update of a matching book entry and
 * an insert. The target record is fetched anew in each handler, so a request works with one record
 * from start to end.
 */
#include "modules/obox/obox_form_data.h"

#include <cmath>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "modules/obox/obox_common.h"
#include "modules/obox/obox_forms.h"
#include "modules/obox/obox_reply.h"
#include "modules/obox/obox_uns_sync.h"
#include "pkg/logger/logger.h"
#include "pkg/utils/column_fit.h"
#include "pkg/utils/date_util.h"
#include "pkg/utils/error.h"
#include "pkg/utils/global_helper.h"
#include "pkg/utils/sql_filter.h"
#include "pkg/utils/strings.h"

namespace rovalt::obox {

namespace {

using utils::Lower;

bool Contains(std::string_view s, std::string_view part) { return s.find(part) != std::string_view::npos; }

// One column as SHOW COLUMNS names it, with its lower-cased type text.
struct ColType {
  std::string name;
  std::string type;
};

// The table's columns in order; empty when the list cannot be read (a missing table).
std::vector<ColType> loadColumnTypes(db::Pool& pool, const std::string& qualified) {
  std::vector<ColType> out;
  try {
    auto rs = pool.Query("SHOW COLUMNS FROM " + qualified);
    for (const auto& row : rs.rows) {
      // A row without a column name is skipped. A missing type becomes "", which matches none of
      // the type tests in normalizeValue.
      if (row.size() < 2 || !row[0] || row[0]->empty()) continue;
      out.push_back({*row[0], Lower(row[1].value_or(""))});
    }
  } catch (const std::exception&) {
    // Rows gathered before the failure are dropped too, so callers see either the full list or an
    // empty one. GetFormDistinctValues goes on to its lookup with an empty list, while
    // PostFormData ends with "Tidak ada kolom valid untuk disimpan".
    out.clear();
  }
  return out;
}

// Where a request lands: the qualified table and the report prefix it belongs to ("" for a
// template or the shared book-entry table).
struct Scope {
  std::string tmpl;
  std::string table;
  std::string prefix;
};

// The whole-number id of a request's `id` (ToFloat64 of its text, cut towards zero).
int64_t IdNumber(const json::Json* id) {
  const double d = utils::ToFloat64(utils::DbValue::Text(strVal(id)));
  // Casting a double outside the range of int64_t is undefined, so the bound sits a little below
  // INT64_MAX (about 9.223e18). Infinity, NaN and ids that large become 0; within the range the
  // fraction is dropped, so 12.9 gives 12.
  if (!std::isfinite(d) || std::fabs(d) >= 9.2e18) return 0;
  return static_cast<int64_t>(std::trunc(d));
}

db::Value ToDbValue(const json::Json& v) {
  if (v.is_null()) return db::Null{};
  if (v.is_boolean()) return v.get<bool>();
  // is_number_integer() is true for unsigned values as well, so this test comes first. A value
  // above INT64_MAX, such as 9223372036854775808, goes as text, since converting it to a signed
  // 64-bit number would make it negative.
  if (v.is_number_unsigned()) {
    const uint64_t u = v.get<uint64_t>();
    if (u <= static_cast<uint64_t>(INT64_MAX)) return static_cast<int64_t>(u);
    return std::to_string(u);
  }
  if (v.is_number_integer()) return v.get<int64_t>();
  if (v.is_number_float()) return v.get<double>();
  if (v.is_string()) return v.get<std::string>();
  // Arrays and objects are what is left here; they are stored as their JSON text.
  return v.dump();
}

// The text cut to `chars` characters, a character being a UTF-8 leading byte and its
// continuation bytes, so no sequence is ever split.
std::string CutChars(const std::string& s, size_t chars) {
  size_t seen = 0;
  for (size_t i = 0; i < s.size(); ++i) {
    // Only leading bytes are counted. For "aéb" and 2 characters: "a" at byte 0 and "é" at byte 1
    // bring `seen` to 2, byte 2 is a continuation and is skipped, and "b" at byte 3 triggers the
    // cut, giving the three bytes of "aé".
    if ((static_cast<unsigned char>(s[i]) & 0xC0) == 0x80) continue;
    if (seen == chars) return s.substr(0, i);
    ++seen;
  }
  return s;
}

// A stored date or date-time as yyyymmdd.
std::string CompactDate(const std::string& s) {
  std::string out;
  // "2024-01-31 10:20:30" is first cut to "2024-01-31" and then loses its dashes: "20240131".
  for (char c : s.substr(0, 10))
    if (c != '-') out += c;
  return out;
}

json::OrderedJson CellJson(const db::Column& col, const std::optional<std::string>& cell) {
  if (!cell) return nullptr;
  switch (col.kind) {
    case db::ColumnKind::kInteger: {
      // Parsing with exceptions off gives a discarded value for text that is no JSON number, and
      // is_number() is then false. A zero-filled "0012" is such a text, so it goes out as the
      // string it is, with its zeros.
      json::OrderedJson n = json::OrderedJson::parse(*cell, nullptr, false);
      return n.is_number() ? n : json::OrderedJson(*cell);
    }
    case db::ColumnKind::kFloat: {
      json::OrderedJson n = json::OrderedJson::parse(*cell, nullptr, false);
      return n.is_number() ? n : json::OrderedJson(*cell);
    }
    case db::ColumnKind::kDate:
    case db::ColumnKind::kDateTime:
      return CompactDate(*cell);
    default:
      return *cell;
  }
}

// "1" when the stored flag, trimmed, is "1" or "y" in any letter case.
bool UnsOn(const std::optional<std::string>& flag) {
  if (!flag) return false;
  const std::string v = Lower(utils::TrimSpace(*flag));
  return v == "1" || v == "y";
}

// Builds what the client needs to show a column: "nama_debitur" gets the label "NAMA DEBITUR". The
// type does not follow the SQL type; it is "string" for all columns but status_uns.
json::OrderedJson Descriptor(const std::string& name) {
  const std::string low = Lower(name);
  std::string label, type = "string";
  if (low == "detail" || low == "flag_detail") {
    label = "DETAIL";
  } else if (low == "id") {
    label = "ID";
  } else if (low == "status_uns") {
    label = "STATUS UNS";
    type = "status_uns";
  } else {
    for (char c : name) label += c == '_' ? ' ' : static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  }
  json::OrderedJson d;
  d["name"] = name;
  d["key"] = name;
  d["label"] = label;
  d["type"] = type;
  return d;
}

void RefuseCode(http::Response& res, const std::string& code) {
  writeError(res, 400, "99", "Form code '" + code + "' tidak dikenali");
}

void DistinctError(http::Response& res, int status, const std::string& error) {
  json::OrderedJson r;
  r["success"] = false;
  r["error"] = error;
  writeJSON(res, status, r);
}

// Why a write failed, in words for the user; the server's own text goes to the log.
std::string Cause(db::Pool& pool, const std::string& table, const std::vector<std::string>& cols,
                  const std::vector<db::Value>& vals, const std::exception& e) {
  ROVALT_LOG("❌ [OBOX] Tulis {} gagal: {}", table, e.what());
  if (const auto* dbe = dynamic_cast<const db::DbError*>(&e)) {
    try {
      // Wording the refusal needs a connection of its own. If taking one or the lookup itself
      // throws, that second error is swallowed and the general text below is used, so the caller
      // can reply in any case.
      auto conn = pool.Acquire();
      return utils::RefusalText(conn, table, cols, vals, {}, *dbe);
    } catch (const std::exception&) {
    }
  }
  return "kesalahan database";
}

}  // namespace

// Only the incoming code is lower-cased, so the codes in Forms() must be lower case to match. The
// result is always one of the program's own template names, never the request's text, and callers
// build table names from it.
std::optional<std::string> mapFormCodeToTable(std::string_view code) {
  const std::string c = Lower(code);
  if (c == "entry-buku") return std::string(kEntryBukuTable);
  if (c == "uns") return std::string(kUnstructuredTemplate);
  for (const ObxForm& f : Forms())
    if (f.code == c) return std::string(f.tmpl);
  return std::nullopt;
}

json::Json normalizeValue(const std::string& column, const json::Json& value,
                          const std::string& type_in) {
  const std::string name = Lower(column);
  const std::string type = Lower(type_in);
  // Either the column's name or its type is enough, so a text column with "tgl" in its name is
  // handled as a date too. This comes before the blank test below: what the helper cannot read as
  // a date becomes NULL, not 0.
  if (Contains(name, "tanggal") || Contains(name, "tgl") || Contains(type, "date") ||
      Contains(type, "time")) {
    auto d = utils::NormalizeDateForColumn(utils::DateInputFromJson(value), type);
    if (!d) return nullptr;
    return *d;
  }
  if (value.is_null() || (value.is_string() && value.get<std::string>().empty())) {
    // A blank or null value becomes 0 in a numeric column; "int" also covers types such as bigint
    // and tinyint. Elsewhere it stays as it came, so "" remains "" and null remains NULL.
    for (const char* numeric : {"int", "decimal", "numeric", "float", "double"})
      if (Contains(type, numeric)) return 0;
    return value;
  }
  if (value.is_string()) {
    // The declared length of a MySQL text column counts characters, not bytes, hence CutChars:
    // "ABCDEFG" for a varchar(5) is kept as "ABCDE".
    const int len = utils::ExtractColumnLength(type);
    if (len > 0) return CutChars(value.get<std::string>(), static_cast<size_t>(len));
  }
  return value;
}

OboxFormDataHandler::OboxFormDataHandler(std::shared_ptr<service::ReportTargetHolder> target)
    : target_(std::move(target)) {}

namespace {

// The read endpoints' table: `periode` (as "<periode>_0") before `prefixTable`, each counting as
// absent unless it passes the prefix rule; neither gives the resolved template.
Scope ReadScope(const service::ReportTarget& t, const std::string& tmpl, const std::string& periode,
                const std::string& prefix_table) {
  // A prefixed name is only put together, without looking whether the table exists; a missing
  // table shows when the caller queries it. ResolveObxTable is called for the template alone.
  Scope s{tmpl, "", ""};
  if (!periode.empty() && IsValidPrefix(periode + "_0"))
    s.prefix = periode + "_0";
  else if (IsValidPrefix(prefix_table))
    s.prefix = prefix_table;
  s.table = s.prefix.empty() ? ResolveObxTable(t.pool, t.main_name, tmpl)
                             : db::QuoteIdent(t.reporting_name, s.prefix + "_" + tmpl);
  return s;
}

// The write endpoints' table: the report's working table for a non-empty prefix, which must pass
// the prefix rule (a write never falls back to the template on a malformed prefix), else the
// resolved template. nullopt for a malformed prefix.
std::optional<Scope> WriteScope(const service::ReportTarget& t, const std::string& tmpl,
                                const std::string& prefix) {
  if (prefix.empty()) return Scope{tmpl, ResolveObxTable(t.pool, t.main_name, tmpl), ""};
  if (!IsValidPrefix(prefix)) return std::nullopt;
  return Scope{tmpl, db::QuoteIdent(t.reporting_name, prefix + "_" + tmpl), prefix};
}

}  // namespace

void OboxFormDataHandler::GetFormData(http::Request& req, http::Response& res) {
  const std::string code = req.Param("formCode");
  const auto tmpl = mapFormCodeToTable(code);
  if (!tmpl) return RefuseCode(res, code);
  auto t = target_->Get();
  const std::string periode = req.Query("periode");
  // A periode that fails the prefix rule counts as absent, for the table and the reply alike.
  const bool with_periode = !periode.empty() && IsValidPrefix(periode + "_0");
  Scope s;
  try {
    s = ReadScope(*t, *tmpl, periode, req.Query("prefixTable"));
  } catch (const std::exception& e) {
    return writeError(res, 500, "99", std::string("Gagal membaca data: ") + e.what());
  }
  // Runs before the SELECT, so a status_uns changed by it is already in the rows read. Templates
  // have no prefix and are left out.
  if (!s.prefix.empty()) SyncStatusUns(*t, s.prefix, code);

  db::ResultSet rs;
  bool read = false;
  if (t->pool) {
    try {
      rs = t->pool->Query("SELECT * FROM " + s.table + " ORDER BY `id`");
      read = true;
    } catch (const std::exception& e) {
      ROVALT_LOG("⚠️ [OBOX] Baca {} gagal: {}", s.table, e.what());
    }
  }
  // A failed read is not an error to the client: it gets status 200 with no rows, and the cause
  // goes to the log. The period alone decides whether that is a bare array or an object with a
  // message.
  if (!read) {
    if (!with_periode) return writeJSON(res, 200, json::OrderedJson::array());
    json::OrderedJson r;
    r["success"] = true;
    r["periode"] = periode;
    r["table"] = s.table;
    r["rows"] = json::OrderedJson::array();
    r["count"] = 0;
    r["message"] = "Tidak ada data ditemukan di " + s.table;
    return writeJSON(res, 200, r);
  }

  int uns_col = -1;
  for (size_t i = 0; i < rs.columns.size(); ++i)
    if (Lower(rs.columns[i].name) == "status_uns") uns_col = static_cast<int>(i);
  json::OrderedJson rows = json::OrderedJson::array();
  for (const auto& row : rs.rows) {
    json::OrderedJson o = json::OrderedJson::object();
    for (size_t i = 0; i < rs.columns.size() && i < row.size(); ++i)
      o[rs.columns[i].name] = CellJson(rs.columns[i], row[i]);
    const bool on = uns_col >= 0 && UnsOn(row[uns_col]);
    // Set after the raw cells, so it replaces the stored text: a "Y" goes out as "1". A table
    // without the column still yields both keys, with the flag off.
    o["status_uns"] = on ? "1" : "0";
    o["has_uns"] = on;
    rows.push_back(std::move(o));
  }
  json::OrderedJson columns = json::OrderedJson::array();
  for (const auto& c : rs.columns) columns.push_back(Descriptor(c.name));
  // Taken here because `rows` is moved into the reply below and its size is no use after that.
  const size_t count = rows.size();

  // withMeta is tested first and wins over a period, in which case the reply has neither `periode`
  // nor `message`. With neither of them the client gets the bare array of rows.
  if (req.Query("withMeta") == "true") {
    json::OrderedJson r;
    r["success"] = true;
    r["table"] = s.table;
    r["rows"] = std::move(rows);
    r["count"] = count;
    r["columns"] = std::move(columns);
    return writeJSON(res, 200, r);
  }
  if (with_periode) {
    json::OrderedJson r;
    r["success"] = true;
    r["periode"] = periode;
    r["table"] = s.table;
    r["rows"] = std::move(rows);
    r["count"] = count;
    r["message"] = count ? "Berhasil mengambil " + std::to_string(count) + " data dari " + s.table
                         : "Tidak ada data ditemukan di " + s.table;
    r["columns"] = std::move(columns);
    return writeJSON(res, 200, r);
  }
  writeJSON(res, 200, rows);
}

void OboxFormDataHandler::GetFormDistinctValues(http::Request& req, http::Response& res) {
  const std::string code = req.Param("formCode");
  const auto tmpl = mapFormCodeToTable(code);
  if (!tmpl) return RefuseCode(res, code);
  const std::string column = req.Query("column");
  if (column.empty()) return DistinctError(res, 400, "Parameter column wajib disertakan");
  // Only letters, digits and underscores reach the query: "nama-debitur" is looked up as
  // "namadebitur". The reply and the error texts repeat the name as it was sent.
  std::string stripped;
  for (char c : column)
    if (std::isalnum(static_cast<unsigned char>(c)) || c == '_') stripped += c;
  if (stripped.empty()) return DistinctError(res, 400, "nama kolom tidak valid");
  auto t = target_->Get();
  if (!t->pool) return DistinctError(res, 500, "Koneksi database belum tersedia");
  try {
    const Scope s = ReadScope(*t, *tmpl, req.Query("periode"), req.Query("prefixTable"));
    // A column the table lacks is the request's fault, not the server's.
    const auto cols = loadColumnTypes(*t->pool, s.table);
    bool known = cols.empty();  // an unreadable table is left to the lookup to report
    for (const auto& c : cols) known = known || Lower(c.name) == Lower(stripped);
    if (!known) return DistinctError(res, 400, "Kolom tidak dikenal: " + column);
    auto values = utils::FetchDistinctValues(*t->pool, s.table, stripped, 100000);
    json::OrderedJson list = json::OrderedJson::array();
    for (const auto& v : values) list.push_back(v.ToJson());
    json::OrderedJson r;
    r["success"] = true;
    r["column"] = column;
    r["values"] = std::move(list);
    writeJSON(res, 200, r);
  } catch (const InvalidInput& e) {
    // InvalidInput carries a text meant for the client and must be caught before the general
    // handler, which logs the cause and answers with a fixed 500 message.
    DistinctError(res, 400, e.what());
  } catch (const std::exception& e) {
    ROVALT_LOG("❌ [OBOX] Nilai unik {} gagal: {}", column, e.what());
    DistinctError(res, 500, "Gagal membaca nilai kolom " + column);
  }
}

void OboxFormDataHandler::PostFormData(http::Request& req, http::Response& res) {
  const std::string code = req.Param("formCode");
  const auto tmpl = mapFormCodeToTable(code);
  if (!tmpl) return RefuseCode(res, code);
  // Malformed JSON does not throw here; it gives a discarded value that is no object, so it gets
  // the same 400 as an empty body.
  json::Json body = json::Json::parse(req.body, nullptr, false);
  if (!body.is_object() || body.empty())
    return writeError(res, 400, "99", "Tidak ada data untuk disimpan");
  // `id` and `prefixTable` are taken out of the body so that the column loop below cannot pick
  // them up as values to write. The id then serves only to find a row, and an insert leaves
  // numbering to the table.
  std::optional<json::Json> id;
  if (auto it = body.find("id"); it != body.end()) {
    id = *it;
    body.erase(it);
  }
  std::string prefix;
  if (auto it = body.find("prefixTable"); it != body.end()) {
    prefix = strVal(&*it);
    body.erase(it);
  }
  auto t = target_->Get();
  if (!t->pool) return writeError(res, 500, "99", "Gagal simpan " + code + ": koneksi database belum tersedia");
  std::optional<Scope> s;
  try {
    s = WriteScope(*t, *tmpl, prefix);
  } catch (const std::exception&) {
  }
  if (!s) return writeError(res, 400, "99", "prefixTable tidak valid");
  db::Pool& pool = *t->pool;

  const auto types = loadColumnTypes(pool, s->table);
  // The three lists grow together: index i is the name, the type and the value of one column.
  // Names come from the table and not from the body, so a key the table lacks is dropped without
  // an error.
  std::vector<std::string> cols, seen;
  std::vector<db::Value> vals;
  // Keys kept in the table's column order, so the statements do not depend on the body's.
  for (const auto& c : types) {
    auto it = body.find(c.name);
    if (it == body.end()) continue;
    cols.push_back(c.name);
    seen.push_back(c.type);
    vals.push_back(ToDbValue(normalizeValue(c.name, *it, c.type)));
  }
  // Reached when no key matches a column, and also when the column list could not be read.
  if (cols.empty()) return writeError(res, 400, "99", "Tidak ada kolom valid untuk disimpan");

  try {
    auto conn = pool.Acquire();
    utils::FitOptions fit;
    // Text that is too long is cut instead of refused. Anything else that does not fit raises
    // FieldMisfit and ends in a 400 before a row has been touched. The connection is local to this
    // block, so it is given back before the statements below take theirs.
    fit.long_text = utils::LongText::kCut;
    fit.label = [](const std::string& c) { return utils::TitleLabel(c); };
    utils::FitRow(conn, s->table, cols, vals, fit, &seen);
  } catch (const utils::FieldMisfit& e) {
    return writeError(res, 400, "99", e.what());
  } catch (const std::exception& e) {
    return writeError(res, 500, "99", "Gagal simpan " + code + ": " + Cause(pool, s->table, cols, vals, e));
  }

  // Two columns a and b give "`a` = ?, `b` = ?", in the order of `vals`.
  std::string set;
  for (size_t i = 0; i < cols.size(); ++i) set += (i ? ", " : "") + db::QuoteIdent(cols[i]) + " = ?";
  // The key values go after the row's values because the WHERE placeholders follow those of SET;
  // the copy leaves `vals` as it is for a later insert.
  auto update_where = [&](const std::string& where, std::vector<db::Value> key) {
    std::vector<db::Value> args = vals;
    args.insert(args.end(), key.begin(), key.end());
    pool.Exec("UPDATE " + s->table + " SET " + set + " WHERE " + where, args);
  };

  const std::string id_text = id ? strVal(&*id) : "";
  // A missing, null, empty or "0" id means a new row. An id that matches no row also falls through
  // to the steps below, so the row can end up stored under a different id.
  if (id && !id->is_null() && !id_text.empty() && id_text != "0") {
    const int64_t n = IdNumber(&*id);
    try {
      // The row is counted first instead of judging by the update's result: MySQL by default
      // reports only rows it changed, so saving identical values would give 0 and look like a
      // missing row. The reply's affectedRows is this count.
      auto rs = pool.Query("SELECT COUNT(*) FROM " + s->table + " WHERE `id` = ?", {n});
      const int64_t found = rs.rows.empty() || !rs.rows[0][0] ? 0 : std::stoll(*rs.rows[0][0]);
      if (found > 0) {
        update_where("`id` = ?", {n});
        json::OrderedJson r;
        r["success"] = true;
        r["mode"] = "update";
        r["affectedRows"] = found;
        return writeJSON(res, 200, r);
      }
    } catch (const std::exception& e) {
      // A failed update must not turn into a second copy of the row.
      return writeError(res, 500, "99", "Gagal simpan " + code + ": " + Cause(pool, s->table, cols, vals, e));
    }
  }

  // A book entry is also recognised by `sandi_kantor`, `jenis` and `tanggal` together, so posting
  // the same three again updates the stored entry instead of adding a second one. This runs only
  // after the id has failed to find a row.
  if (*tmpl == kEntryBukuTable) {
    int ik = -1, ij = -1, it = -1;
    for (size_t i = 0; i < cols.size(); ++i) {
      if (cols[i] == "sandi_kantor") ik = static_cast<int>(i);
      if (cols[i] == "jenis") ij = static_cast<int>(i);
      if (cols[i] == "tanggal") it = static_cast<int>(i);
    }
    // All three must be in the body and not NULL, as a comparison with NULL matches nothing in
    // SQL; otherwise the row is inserted. The values compared are the normalized ones, in the form
    // in which they would be stored.
    auto present = [&](int i) { return i >= 0 && !std::holds_alternative<db::Null>(vals[i]); };
    if (present(ik) && present(ij) && present(it)) {
      try {
        // If several entries share the three values, the one with the lowest id is updated and the
        // others stay as they are.
        auto rs = pool.Query("SELECT `id` FROM " + s->table +
                                 " WHERE `sandi_kantor` = ? AND `jenis` = ? AND `tanggal` = ? "
                                 "ORDER BY `id` LIMIT 1",
                             {vals[ik], vals[ij], vals[it]});
        if (!rs.rows.empty() && rs.rows[0][0]) {
          const int64_t entry = std::stoll(*rs.rows[0][0]);
          update_where("`id` = ?", {entry});
          json::OrderedJson r;
          r["success"] = true;
          r["mode"] = "update";
          r["affectedRows"] = 1;
          r["id"] = entry;
          return writeJSON(res, 200, r);
        }
      } catch (const std::exception& e) {
        return writeError(res, 500, "99", "Gagal simpan " + code + ": " + Cause(pool, s->table, cols, vals, e));
      }
    }
  }

  std::string names, marks;
  // Columns a and b give the names "`a`, `b`" and the marks "?, ?"; both must keep the order of
  // `vals`.
  for (size_t i = 0; i < cols.size(); ++i) {
    names += (i ? ", " : "") + db::QuoteIdent(cols[i]);
    marks += i ? ", ?" : "?";
  }
  try {
    auto done = pool.Exec("INSERT INTO " + s->table + " (" + names + ") VALUES (" + marks + ")", vals);
    json::OrderedJson r;
    r["success"] = true;
    r["mode"] = "insert";
    // The id sent in the body was set aside, so this is how the client learns the number of the
    // new row.
    r["insertedId"] = done.last_insert_id;
    writeJSON(res, 200, r);
  } catch (const std::exception& e) {
    writeError(res, 500, "99", "Gagal simpan " + code + ": " + Cause(pool, s->table, cols, vals, e));
  }
}

void OboxFormDataHandler::DeleteFormData(http::Request& req, http::Response& res) {
  const std::string code = req.Param("formCode");
  const auto tmpl = mapFormCodeToTable(code);
  if (!tmpl) return RefuseCode(res, code);
  const json::Json body = json::Json::parse(req.body, nullptr, false);
  // Points into `body`, which therefore has to live until IdNumber has read it.
  const json::Json* id = nullptr;
  if (body.is_object())
    if (auto it = body.find("id"); it != body.end() && !it->is_null()) id = &*it;
  if (!id) return writeError(res, 400, "99", "ID harus disertakan untuk menghapus data");
  const std::string prefix = strVal(body, "prefixTable");
  auto t = target_->Get();
  if (!t->pool) return writeError(res, 500, "99", "Gagal hapus " + code + ": koneksi database belum tersedia");
  std::optional<Scope> s;
  try {
    s = WriteScope(*t, *tmpl, prefix);
  } catch (const std::exception&) {
  }
  if (!s) return writeError(res, 400, "99", "prefixTable tidak valid");
  const int64_t n = IdNumber(id);
  // Stays 0 when no row has this id, and that is what turns into the 404 below; repeating a delete
  // that succeeded therefore answers "Data tidak ditemukan".
  uint64_t deleted = 0;
  try {
    deleted = t->pool->Exec("DELETE FROM " + s->table + " WHERE `id` = ?", {n}).affected_rows;
  } catch (const std::exception& e) {
    // A delete writes no columns, so Cause gets empty lists and has only the table and the error
    // to go by.
    return writeError(res, 500, "99", "Gagal hapus " + code + ": " + Cause(*t->pool, s->table, {}, {}, e));
  }
  if (deleted == 0) return writeError(res, 404, "01", "Data tidak ditemukan");
  json::OrderedJson r;
  r["success"] = true;
  // This is the number used in the statement, not the text sent: an id of "12.9" deletes row 12
  // and is answered with 12.
  r["deletedId"] = n;
  writeJSON(res, 200, r);
}

}  // namespace rovalt::obox
