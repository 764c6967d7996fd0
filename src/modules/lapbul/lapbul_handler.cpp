#include "modules/lapbul/lapbul_handler.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cmath>

#include "http/handler_util.h"
#include "modules/lapbul/lapbul_catalogue.h"
#include "pkg/logger/logger.h"
#include "pkg/tablemap/table_map.h"
#include "pkg/utils/column_fit.h"
#include "pkg/utils/date_util.h"
#include "pkg/utils/strings.h"

namespace rovalt::lapbul {
namespace {

using utils::Lower;

using utils::Upper;

std::string KeepIdentChars(const std::string& s) {
  std::string out;
  for (char c : s)
    if (std::isalnum(static_cast<unsigned char>(c)) || c == '_') out += c;
  return out;
}

void Envelope(Response& r, const std::string& code, const std::string& message,
              const json::OrderedJson* data = nullptr) {
  json::OrderedJson o;
  o["responseCode"] = code;
  o["responseMessage"] = message;
  if (data) o["responseData"] = *data;
  writeJSON(r, 200, o);
}

// The body as a JSON object; JSON null counts as an empty object. nullopt: not such a body.
std::optional<json::Json> ObjectOrNull(const std::string& body) {
  json::Json j = json::Json::parse(body, nullptr, false);
  if (j.is_discarded()) return std::nullopt;
  if (j.is_null()) return json::Json::object();
  if (!j.is_object()) return std::nullopt;
  return j;
}

// The report id rule of the life-cycle bodies: numbers lose their fraction, texts parse in full
// (no trimming), anything else is 0.
int64_t ReportId(const json::Json* v) {
  if (!v) return 0;
  if (v->is_number_integer()) return v->get<int64_t>();
  if (v->is_number_unsigned()) return static_cast<int64_t>(v->get<uint64_t>());
  if (v->is_number_float()) {
    const double d = v->get<double>();
    if (!std::isfinite(d) || std::fabs(d) > 9.2e18) return 0;
    return static_cast<int64_t>(d);
  }
  if (v->is_string()) {
    const std::string s = v->get<std::string>();
    int64_t out = 0;
    const char* b = s.data();
    const char* e = b + s.size();
    if (b != e && *b == '+') ++b;
    auto [p, ec] = std::from_chars(b, e, out);
    if (ec != std::errc() || p != e || b == e) return 0;
    return out;
  }
  return 0;
}

// A text member of a fixed record; false when present with another type.
bool FixedText(const json::Json& obj, const char* key, std::string& out) {
  const json::Json* m = http::Member(obj, key);
  if (!m || m->is_null()) return true;
  if (!m->is_string()) return false;
  out = m->get<std::string>();
  return true;
}

// GetString of a free object: texts as they are, other values printed, trimmed.
std::string FreeText(const json::Json& obj, const char* key) {
  auto it = obj.find(key);
  if (it == obj.end() || it->is_null()) return {};
  std::string s = it->is_string() ? it->get<std::string>() : it->dump();
  return std::string(utils::TrimSpace(s));
}

}  // namespace

void writeJSON(Response& r, int status, const json::OrderedJson& value) {
  r.Send(status, "application/json", json::EncodeDocument(value));
}

db::Value ToDbValue(const json::Json& v) { return utils::JsonToDbValue(v); }

LapbulHandler::LapbulHandler(std::shared_ptr<TargetHolder> target, LapbulService& service,
                             WriterNameFn writer_name)
    : target_(std::move(target)), service_(service), writer_name_(std::move(writer_name)) {}

void LapbulHandler::RegisterRoutes(http::Router& api,
                                   const std::function<void(http::Router&)>& extra) {
  using Method = void (LapbulHandler::*)(Request&, Response&);
  struct Route {
    const char* method;
    const char* path;
    Method fn;
  };
  // Fixed paths first; the router tries static segments before {formCode} anyway.
  static const Route kRoutes[] = {
      {"POST",   "/create-laporan",        &LapbulHandler::CreateLaporan},
      {"POST",   "/delete-laporan",        &LapbulHandler::DeleteLaporan},
      {"POST",   "/update-laporan",        &LapbulHandler::UpdateLaporan},
      {"POST",   "/update-status-laporan", &LapbulHandler::UpdateStatusLaporan},
      {"POST",   "/duplicate-laporan",     &LapbulHandler::DuplicateLaporan},
      {"GET",    "/mapping",               &LapbulHandler::GetMapping},
      {"POST",   "/mapping",               &LapbulHandler::SaveMapping},
      {"GET",    "/raw-select",            &LapbulHandler::RawSelect},
      {"POST",   "/raw-insert",            &LapbulHandler::RawInsert},
      {"POST",   "/raw-update",            &LapbulHandler::RawUpdate},
      {"POST",   "/raw-delete",            &LapbulHandler::RawDelete},
      {"POST",   "/raw-delete-all",        &LapbulHandler::RawDeleteAll},
      {"POST",   "/raw-bulk-insert",       &LapbulHandler::RawBulkInsert},
      {"GET",    "/{formCode}/columns",    &LapbulHandler::GetFormColumns},
      {"GET",    "/{formCode}/distinct",   &LapbulHandler::GetFormDistinctValues},
      {"GET",    "/{formCode}/export",     &LapbulHandler::ExportExcel},
      {"POST",   "/{formCode}/bulk",       &LapbulHandler::DynamicBulkPost},
      {"GET",    "/{formCode}",            &LapbulHandler::DynamicGet},
      {"POST",   "/{formCode}",            &LapbulHandler::DynamicPost},
      {"DELETE", "/{formCode}",            &LapbulHandler::DynamicDelete},
  };
  api.Group("/lapbul", [this, &extra](http::Router& r) {
    if (extra) extra(r);
    for (const Route& route : kRoutes) {
      Method fn = route.fn;
      r.Handle(route.method, route.path,
               [this, fn](Request& q, Response& s) { (this->*fn)(q, s); });
    }
  });
}

// --- life cycle ---------------------------------------------------------------------------------

void LapbulHandler::CreateLaporan(Request& q, Response& r) {
  auto body = ObjectOrNull(q.body);
  if (!body) {
    ROVALT_LOG("❌ [LAPBUL] Payload CreateLaporan tidak valid: {}", "bukan objek JSON");
    return Envelope(r, "99", "Payload JSON tidak valid");
  }
  try {
    // The creator is the signed-in user, whatever the body says.
    body->erase("dibuat_oleh");
    if (writer_name_) (*body)["dibuat_oleh"] = writer_name_(q);
    auto res = service_.CreateLaporan(*body);
    ROVALT_LOG("✅ [LAPBUL] Laporan baru berhasil dibuat");
    Envelope(r, "00", WithFailures("Laporan baru berhasil dibuat", res.failed), &res.data);
  } catch (const std::exception& e) {
    ROVALT_LOG("❌ [LAPBUL] Gagal membuat laporan: {}", e.what());
    Envelope(r, "99", e.what());
  }
}

void LapbulHandler::DeleteLaporan(Request& q, Response& r) {
  auto body = ObjectOrNull(q.body);
  if (!body) return Envelope(r, "99", "Payload JSON tidak valid");
  const int64_t id = ReportId(http::Member(*body, "id"));
  if (id == 0) return Envelope(r, "99", "ID laporan wajib disertakan");
  try {
    service_.DeleteLaporan(id);
    Envelope(r, "00", "Laporan dan tabel terkait berhasil dihapus");
  } catch (const std::exception& e) {
    Envelope(r, "99", e.what());
  }
}

void LapbulHandler::UpdateLaporan(Request& q, Response& r) {
  auto body = ObjectOrNull(q.body);
  std::string surat;
  if (!body || !FixedText(*body, "nomor_surat", surat))
    return Envelope(r, "99", "Payload JSON tidak valid");
  const int64_t id = ReportId(http::Member(*body, "id"));
  try {
    auto t = target_->Get();
    if (!t->pool) throw Error("database utama belum terhubung");
    t->pool->Exec("UPDATE " + db::QuoteIdent(t->main_name, "status_pelaporan") +
                      " SET no_surat=?, tanggal_update=NOW() WHERE id=? AND "
                      "kode_laporan IN ('LAPBUL','LAPBULBPR')",
                  {surat, id});
    Envelope(r, "00", "Laporan berhasil diperbarui");
  } catch (const std::exception& e) {
    Envelope(r, "99", e.what());
  }
}

void LapbulHandler::UpdateStatusLaporan(Request& q, Response& r) {
  auto body = ObjectOrNull(q.body);
  if (!body) return Envelope(r, "99", "Payload JSON tidak valid");
  std::string status = FreeText(*body, "status_lapor");
  if (status.empty()) status = FreeText(*body, "status");
  if (status.empty()) status = "Sudah Lapor";
  const std::string prefix = FreeText(*body, "prefix_table");
  const std::string periode = FreeText(*body, "periode");
  auto it = body->find("id");
  const int64_t id = it == body->end() ? 0 : ReportId(&*it);
  try {
    service_.UpdateStatusLaporanExtended(id, status, prefix, periode);
    Envelope(r, "00", "Status laporan berhasil diperbarui");
  } catch (const std::exception& e) {
    Envelope(r, "99", e.what());
  }
}

void LapbulHandler::DuplicateLaporan(Request& q, Response& r) {
  auto body = ObjectOrNull(q.body);
  std::string jenis, surat, ignored;
  if (!body || !FixedText(*body, "target_jenis", jenis) || !FixedText(*body, "nomor_surat", surat) ||
      !FixedText(*body, "dibuat_oleh", ignored))
    return Envelope(r, "99", "Payload JSON tidak valid");
  const int64_t id = ReportId(http::Member(*body, "source_id"));
  if (id == 0) return Envelope(r, "99", "Source ID laporan wajib disertakan");
  try {
    const std::string writer = writer_name_ ? writer_name_(q) : std::string();
    auto res = service_.DuplicateLaporan(id, jenis, surat, writer);
    Envelope(r, "00", WithFailures("Laporan berhasil diduplikasi", res.failed), &res.data);
  } catch (const std::exception& e) {
    Envelope(r, "99", e.what());
  }
}

// --- shared pieces ------------------------------------------------------------------------------

std::string LapbulHandler::resolveTable(const Target& t, const std::string& table_in,
                                        const std::string& prefix_in, const std::string& sel_in) {
  const std::string table = KeepIdentChars(table_in);
  const std::string prefix = KeepIdentChars(prefix_in);
  const std::string part = "`" + (prefix.empty() ? table : prefix + "_" + table) + "`";
  const std::string sel = Lower(sel_in);
  std::string dbname;
  if (sel == "main" || sel == "core") {
    dbname = t.main_name;
  } else if (sel == "pelaporan") {
    dbname = t.reporting_name;
  } else if (!prefix.empty() || table.rfind("lbi_", 0) == 0) {
    dbname = t.reporting_name;
  } else {
    dbname = t.main_name;
    if (dbname.empty()) return part;
  }
  return "`" + dbname + "`." + part;
}

ColumnTypes LapbulHandler::loadColumnTypes(db::Pool& pool, const std::string& qualified) {
  ColumnTypes out;
  try {
    auto rs = pool.Query("SHOW COLUMNS FROM " + qualified);
    for (const auto& row : rs.rows) {
      if (row.size() < 2 || !row[0]) continue;
      const std::string type = Lower(row[1].value_or(""));
      out[*row[0]] = type;
      out[Lower(*row[0])] = type;
    }
  } catch (const std::exception&) {
  }
  return out;
}

json::Json LapbulHandler::normalizeValue(const std::string& column, const json::Json& v,
                                         const std::string& type_in, bool checked) {
  const std::string name = Lower(column);
  const std::string type = Lower(type_in);
  const bool type_dated = type.find("date") != std::string::npos || type.find("time") != std::string::npos;
  if (name.find("tanggal") != std::string::npos || name.find("tgl") != std::string::npos ||
      type_dated) {
    auto d = utils::NormalizeDateForColumn(utils::DateInputFromJson(v), type);
    if (!d) {
      // Unreadable is not empty: a checked edit keeps it as sent, for the check to refuse.
      if (checked)
        if (auto sent = utils::DateForColumn(v, type)) return *sent;
      return nullptr;
    }
    std::string out = *d;
    if (out.empty()) return out;
    const int len = utils::ExtractColumnLength(type);
    if (len > 0 && static_cast<size_t>(len) < out.size()) {
      std::string nodash;
      for (char c : out)
        if (c != '-') nodash += c;
      if (nodash.size() > static_cast<size_t>(len)) nodash.resize(len);
      return nodash;
    }
    if (!type_dated && out.size() == 10 && out[4] == '-' && out[7] == '-')
      return out.substr(0, 4) + out.substr(5, 2) + out.substr(8, 2);
    return out;
  }
  if (v.is_null() || (v.is_string() && v.get<std::string>().empty())) {
    for (const char* p : {"int", "tinyint", "smallint", "bigint", "decimal", "float", "double",
                          "numeric"})
      if (type.rfind(p, 0) == 0) return 0;
    return v;
  }
  if (v.is_string() && !checked) {
    const int len = utils::ExtractColumnLength(type);
    const std::string s = v.get<std::string>();
    if (len <= 0) return v;
    // Cut by characters, not bytes: names carry non-ASCII letters.
    size_t chars = 0, i = 0;
    for (; i < s.size(); ++i) {
      if ((static_cast<unsigned char>(s[i]) & 0xC0) != 0x80) {
        if (chars == static_cast<size_t>(len)) break;
        ++chars;
      }
    }
    if (i < s.size()) return s.substr(0, i);
    return v;
  }
  return v;
}

std::optional<int64_t> LapbulHandler::parseId(const json::Json* v) {
  if (!v || v->is_null()) return std::nullopt;
  if (v->is_number_integer() || v->is_number_unsigned()) {
    const int64_t n = v->is_number_unsigned() ? static_cast<int64_t>(v->get<uint64_t>())
                                              : v->get<int64_t>();
    return n > 0 ? std::optional<int64_t>(n) : std::nullopt;
  }
  if (v->is_number_float()) {
    const double d = v->get<double>();
    if (!std::isfinite(d) || d >= 9.2e18) return std::nullopt;
    const int64_t n = static_cast<int64_t>(std::trunc(d));
    return n > 0 ? std::optional<int64_t>(n) : std::nullopt;
  }
  if (v->is_string()) {
    const std::string s(utils::TrimSpace(v->get<std::string>()));
    if (s.empty() || s == "<nil>") return std::nullopt;
    const char* b = s.data();
    const char* e = b + s.size();
    if (*b == '+') ++b;
    int64_t n = 0;
    auto [p, ec] = std::from_chars(b, e, n);
    if (ec != std::errc() || p != e || b == e || n <= 0) return std::nullopt;
    return n;
  }
  return std::nullopt;
}

namespace {

json::OrderedJson Entry(const std::string& name, const std::string& type, const std::string& label) {
  json::OrderedJson e;
  e["name"] = name;
  e["key"] = name;
  e["type"] = type;
  e["label"] = label;
  return e;
}

std::string DefaultLabel(const std::string& name) {
  const std::string lower = Lower(name);
  if (lower == "flag_detail") return "DETAIL";
  if (lower == "sandi_kantor") return "KANTOR";
  std::string s = Upper(name);
  for (char& c : s)
    if (c == '_') c = ' ';
  return s;
}

bool IsNameForm(const std::string& t) {
  return t == "lbi_2018_06" || t == "lbi_2018_11" || t == "lbi_2018_12" || t == "lbi_2018_15";
}

}  // namespace

json::OrderedJson LapbulHandler::getFormColumnMetadata(db::Pool* pool, const std::string& form,
                                                       const std::string& qualified,
                                                       const std::vector<std::string>& fallback) {
  if (!pool || qualified.empty()) return FormColumnMetadata(form, nullptr, fallback);
  const ColumnTypes types = loadColumnTypes(*pool, qualified);
  return FormColumnMetadata(form, &types, fallback);
}

json::OrderedJson LapbulHandler::FormColumnMetadata(const std::string& form,
                                                    const ColumnTypes* types,
                                                    const std::vector<std::string>& fallback) {
  static const std::vector<std::string> kPosition = {"lbi_2018_01", "lbi_2018_01_1", "lbi_2018_02",
                                                     "lbi_2018_09", "lbi_2018_10",   "lbi_2018_14"};
  const bool position = std::find(kPosition.begin(), kPosition.end(), form) != kPosition.end();
  const bool itemised = form == "lbi_2018_09_1" || form == "lbi_2018_14_1";
  json::OrderedJson list = json::OrderedJson::array();
  if (position || itemised) {
    list.push_back(Entry("id", "number", "ID"));
    list.push_back(Entry("flag_detail", "string", "DETAIL"));
    list.push_back(Entry("sandi_kantor", "string", "KANTOR"));
    if (position)
      list.push_back(Entry("sandi_pos", "string", "SANDI POS"));
    else
      list.push_back(Entry("uraian", "string", "URAIAN"));
    list.push_back(Entry("deskripsi", "string", "DESKRIPSI"));
    list.push_back(Entry("jumlah", "decimal", "JUMLAH"));
    list.push_back(Entry("saldo_nomin", "decimal", "SALDO NOMINATIF"));
    list.push_back(Entry("selisih", "decimal", "SELISIH"));
    list.push_back(Entry("penyesuaian", "decimal", "PENYESUAIAN"));
    return list;
  }
  const auto& reg = tablemap::LapbulTableRegistry();
  auto it = reg.find(form);
  if (it != reg.end() && !it->second.Columns.empty()) {
    list.push_back(Entry("id", "number", "ID"));
    for (const auto& c : it->second.Columns) {
      list.push_back(Entry(c.Name, c.Type, DefaultLabel(c.Name)));
      if (IsNameForm(form) && Lower(c.Name) == "nomor_cif")
        list.push_back(Entry("nama_nasabah", "string", "NAMA NASABAH"));
    }
  } else {
    for (const auto& n : fallback) {
      std::string label = Upper(n);
      for (char& c : label)
        if (c == '_') c = ' ';
      list.push_back(Entry(n, "string", label));
    }
  }
  if (types) {
    bool has = false;
    for (const auto& e : list)
      if (Lower(e["name"].get<std::string>()) == "selisih") has = true;
    if (!has && types->count("selisih")) list.push_back(Entry("selisih", "decimal", "SELISIH"));
  }
  return list;
}

std::optional<FormMeta> LapbulHandler::AdmitForm(const std::string& code) {
  if (const CatalogueEntry* e = FindForm(code))
    return FormMeta{std::string(e->table), e->single, e->delete_first};
  FormMeta m = GetFormMeta(code);
  if (IsAdmittedTable(m.TableName)) return m;
  return std::nullopt;
}

}  // namespace rovalt::lapbul
