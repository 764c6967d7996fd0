/*
 * Finds the report tables that belong to a period and turns their rows into the bank's profile,
 * offices, officers, financial position and green lending, with a JSON form for each result. A
 * reader first calls Resolve for a private copy of the pool, schema names and settings, then Find
 * for the report's table prefix, and joins that prefix to a form suffix to get the table to read.
 * The database name and the settings reader can be changed at run time and are guarded by one
 * lock, which is released before any query starts. Missing tables and columns usually lead to a
 * fallback or an empty value, whereas a missing pool makes Resolve throw.
 */
#include "modules/lapbul/lapbul_data_service.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <mutex>

#include "pkg/logger/logger.h"
#include "pkg/utils/error.h"
#include "pkg/utils/strings.h"

namespace rovalt::lapbulsync {
namespace {

std::string Trim(std::string_view s) { return std::string(utils::TrimSpace(s)); }

using utils::Lower;

bool ValidPrefix(std::string_view p) {
  // Prefixes come out of database rows and are joined into table names in the SQL text, so a value
  // with any other character is rejected here before use.
  if (p.empty() || p.size() > 64) return false;
  return std::all_of(p.begin(), p.end(), [](char c) {
    return std::isalnum(static_cast<unsigned char>(c)) || c == '_';
  });
}

// "3" becomes "03"; two characters or more are left as they are.
std::string Pad2(const std::string& s) { return s.size() >= 2 ? s : std::string(2 - s.size(), '0') + s; }

std::vector<std::string> Split(std::string_view s, char sep) {
  std::vector<std::string> out;
  size_t start = 0;
  for (;;) {
    const size_t p = s.find(sep, start);
    // There is always at least one part, and empty parts are kept: "3//2024" gives "3", "" and
    // "2024". parsePeriodeYm relies on the exact number of parts.
    out.emplace_back(s.substr(start, p == std::string_view::npos ? s.npos : p - start));
    if (p == std::string_view::npos) break;
    start = p + 1;
  }
  return out;
}

double ToDouble(const std::optional<std::string>& v) {
  if (!v) return 0;
  const std::string s = Trim(*v);
  if (s.empty()) return 0;
  char* end = nullptr;
  const double d = std::strtod(s.c_str(), &end);
  // The whole text must be a finite number. "12abc", "inf" and "nan" all give 0 here, whereas the
  // report readers' Number would take 12 from the first.
  if (end != s.c_str() + s.size() || !std::isfinite(d)) return 0;
  return d;
}

// An integer as read: whole digits, or a decimal whose fraction is zero.
std::optional<int64_t> ToInt(const std::optional<std::string>& v) {
  // NULL is a valid 0, but an empty text is not a number and gives nullopt.
  if (!v) return 0;
  std::string s = *v;
  if (const size_t dot = s.find('.'); dot != std::string::npos) {
    // "1500.00" is cut to "1500" and accepted, while "1500.50" is refused, not rounded. The text
    // is not trimmed, so a leading space also gives nullopt.
    if (s.find_first_not_of('0', dot + 1) != std::string::npos) return std::nullopt;
    s.resize(dot);
  }
  int64_t n = 0;
  auto [p, ec] = std::from_chars(s.data(), s.data() + s.size(), n);
  if (ec != std::errc() || p != s.data() + s.size() || s.empty()) return std::nullopt;
  return n;
}

std::string Text(const std::optional<std::string>& v) { return v.value_or(""); }

std::string Q(const std::string& db, const std::string& table) { return db::QuoteIdent(db, table); }

constexpr const char* kRegisterCodes = "kode_laporan IN ('LAPBUL', 'LAPBULBPR')";

}  // namespace

// --- pure pieces --------------------------------------------------------------------------------

std::string parsePeriodeYm(std::string_view text) {
  // Tries day-first and year-first spellings in turn and ends with the bare digits. A text that
  // fits neither separated form falls through to the digits instead of failing.
  const std::string s = Trim(text);
  if (s.empty()) return "";
  if (s.find('/') != std::string::npos) {
    const auto parts = Split(s, '/');
    // "31/03/2024" has three parts and gives "202403"; "3/2024" has two and gives the same through
    // the next line.
    if (parts.size() == 3 && parts[2].size() == 4) return parts[2] + Pad2(parts[1]);
    if (parts.size() == 2 && parts[1].size() == 4) return parts[1] + Pad2(parts[0]);
  }
  if (s.find('-') != std::string::npos) {
    const auto parts = Split(s, '-');
    if (parts.size() >= 2) {
      // The four-character part tells which end holds the year: "2024-3-31" and "31-03-2024" both
      // give "202403".
      if (parts[0].size() == 4) return parts[0] + Pad2(parts[1]);
      if (parts.size() == 3 && parts[2].size() == 4) return parts[2] + Pad2(parts[1]);
    }
  }
  std::string d;
  for (char c : s)
    if (c >= '0' && c <= '9') d += c;
  // Too few digits for a month are returned unchanged, "2024" as "2024", so callers cannot count
  // on six characters.
  if (d.size() < 6) return d;
  if (d.size() == 8) {
    // Eight digits may be year-first or day-first. "20240331" reads as year 2024, month 03 and
    // gives "202403". "31032024" would be year 3103, which is out of range, so it is taken as day,
    // month, year and also gives "202403".
    const int year = std::stoi(d.substr(0, 4)), month = std::stoi(d.substr(4, 2));
    if (year >= 1900 && year <= 2099 && month >= 1 && month <= 12) return d.substr(0, 6);
    return d.substr(4, 4) + d.substr(2, 2);
  }
  // Other lengths are taken as year-first, so a timestamp such as "20240331120000" gives "202403".
  return d.substr(0, 6);
}

// Sorts an economic sector code into a green category by its leading digits. The three-digit rules
// have to stand before "01", or that shorter rule would take their codes: "014100" matches "014"
// and becomes TKBI-02, while "016000" reaches "01" and becomes TKBI-07.
SektorHijau isSektorHijau(std::string_view sektor) {
  const std::string code = Trim(sektor);
  struct Rule {
    const char* begins;
    const char* kategori;
    const char* nama;
    const char* klas;
  };
  // In this order: the first beginning that matches decides.
  static const Rule kRules[] = {
      {"011", "TKBI-01", "Pertanian Pangan Organik & Berkelanjutan", "1"},
      {"012", "TKBI-01", "Pertanian Pangan Organik & Berkelanjutan", "1"},
      {"013", "TKBI-01", "Pertanian Pangan Organik & Berkelanjutan", "1"},
      {"014", "TKBI-02", "Peternakan Ramah Lingkungan", "2"},
      {"015", "TKBI-02", "Peternakan Ramah Lingkungan", "2"},
      {"02", "TKBI-03", "Kehutanan & Konservasi Alam", "1"},
      {"05", "TKBI-04", "Perikanan Ramah Lingkungan", "1"},
      {"03", "TKBI-04", "Perikanan Ramah Lingkungan", "1"},
      {"40", "TKBI-05", "Energi Terbarukan & Efisiensi Energi", "1"},
      {"35", "TKBI-05", "Energi Terbarukan & Efisiensi Energi", "1"},
      {"41", "TKBI-06", "Pengelolaan Air & Pengolahan Limbah", "1"},
      {"36", "TKBI-06", "Pengelolaan Air & Pengolahan Limbah", "1"},
      {"37", "TKBI-06", "Pengelolaan Air & Pengolahan Limbah", "1"},
      {"01", "TKBI-07", "Pertanian & Perkebunan Rakyat", "2"},
  };
  for (const Rule& r : kRules) {
    const std::string_view b(r.begins);
    // A code shorter than the rule cannot match it, so a plain "01" passes the three-digit rules
    // and meets the last one.
    if (code.size() >= b.size() && code.compare(0, b.size(), b) == 0)
      return SektorHijau{true, r.klas, r.kategori, r.nama};
  }
  return {};
}

json::OrderedJson ToJson(const ProfilBank& p) {
  json::OrderedJson o;
  o["nama_bpr"] = p.nama_bpr;
  o["alamat_bpr"] = p.alamat_bpr;
  o["no_telepon"] = p.no_telepon;
  o["sandi_bpr"] = p.sandi_bpr;
  o["npwp"] = p.npwp;
  o["modal_dasar"] = p.modal_dasar;
  o["sumber_tabel"] = p.sumber_tabel;
  o["periode_lapbul"] = p.periode_lapbul;
  return o;
}

json::OrderedJson ToJson(const std::vector<KantorItem>& list) {
  // No offices is written as JSON null, not as an empty array, so readers of the output must
  // accept null here.
  if (list.empty()) return nullptr;
  json::OrderedJson a = json::OrderedJson::array();
  for (const auto& k : list) {
    json::OrderedJson o;
    o["sandi_kantor"] = k.sandi_kantor;
    o["nama_kantor"] = k.nama_kantor;
    o["alamat"] = k.alamat;
    o["kota"] = k.kota;
    o["nama_pimpinan"] = k.nama_pimpinan;
    a.push_back(std::move(o));
  }
  return a;
}

json::OrderedJson ToJson(const std::vector<PejabatItem>& list) {
  // As with the offices, an empty list becomes null.
  if (list.empty()) return nullptr;
  json::OrderedJson a = json::OrderedJson::array();
  for (const auto& p : list) {
    json::OrderedJson o;
    o["nama"] = p.nama;
    o["nik"] = p.nik;
    o["jabatan"] = p.jabatan;
    o["sandi_jabatan"] = p.sandi_jabatan;
    o["kategori"] = p.kategori;
    o["tugas"] = p.tugas;
    a.push_back(std::move(o));
  }
  return a;
}

json::OrderedJson ToJson(const KeuanganLapbul& k) {
  json::OrderedJson o;
  o["total_aset"] = k.total_aset;
  o["total_kredit"] = k.total_kredit;
  o["modal_inti"] = k.modal_inti;
  o["periode_lapbul"] = k.periode_lapbul;
  o["sumber_tabel"] = k.sumber_tabel;
  return o;
}

json::OrderedJson ToJson(const KreditHijauSummary& s) {
  json::OrderedJson o;
  o["total_baki_debet_kkub"] = s.total_baki_debet_kkub;
  o["total_plafon_kkub"] = s.total_plafon_kkub;
  o["total_rekening"] = s.total_rekening;
  o["periode_lapbul"] = s.periode_lapbul;
  o["sumber_tabel"] = s.sumber_tabel;
  // Made as an array before the loop, so a summary without loans still carries "items": [], unlike
  // the office and officer lists.
  json::OrderedJson items = json::OrderedJson::array();
  for (const auto& i : s.items) {
    json::OrderedJson j;
    j["no_rekening"] = i.no_rekening;
    j["nama_debitur"] = i.nama_debitur;
    j["nomor_cif"] = i.nomor_cif;
    j["no_identitas"] = i.no_identitas;
    j["sandi_kantor"] = i.sandi_kantor;
    j["plafon"] = i.plafon;
    j["baki_debet"] = i.baki_debet;
    j["sektor_ekonomi"] = i.sektor_ekonomi;
    j["nama_sektor_ekonomi"] = i.nama_sektor_ekonomi;
    j["klasifikasi_tkbi"] = i.klasifikasi_tkbi;
    j["sandi_kategori_tkbi"] = i.sandi_kategori_tkbi;
    j["sektor_potensial"] = i.sektor_potensial;
    j["kualitas"] = i.kualitas;
    j["suku_bunga"] = i.suku_bunga;
    j["jenis_penggunaan"] = i.jenis_penggunaan;
    items.push_back(std::move(j));
  }
  o["items"] = std::move(items);
  return o;
}

// --- service ------------------------------------------------------------------------------------

Service::Service(db::DBPool* pools, Manager* cfg, SettingFn settings, std::string db_main_name)
    : pools_(pools), cfg_(cfg), settings_(std::move(settings)), db_main_name_(Trim(db_main_name)) {}

// Takes the lock exclusively because Resolve reads the name under a shared lock. Calls already
// past Resolve go on with their own copy; a blank name brings the configured one back into use.
void Service::SetDBName(const std::string& name) {
  std::unique_lock lk(mu_);
  db_main_name_ = Trim(name);
}

void Service::SetSettings(SettingFn settings) {
  std::unique_lock lk(mu_);
  settings_ = std::move(settings);
}

// Returns copies, so one call works with one consistent set of names throughout, even if a setter
// runs meanwhile.
Service::Names Service::Resolve() {
  Names n;
  std::string configured;
  {
    // The service's lock first, then the pool set's and the configuration's own.
    std::shared_lock lk(mu_);
    if (pools_) n.pool = pools_->GetMain();
    if (cfg_) configured = Trim(cfg_->GetConfig()->database_main.name);
    // A name set on the service wins over the configured one. With "bpr", customers and core are
    // both "bpr" and reporting is "bpr_pelaporan".
    n.customers = !db_main_name_.empty() ? db_main_name_ : configured;
    n.settings = settings_;
  }
  if (!n.pool) throw Error("koneksi database belum aktif");
  // With no name at all, core takes a default while customers stays empty; GetKreditBerkelanjutan
  // checks for that before it looks for a customer table.
  n.core = n.customers.empty() ? "rovalt_reporting" : n.customers;
  n.reporting = n.core + "_pelaporan";
  return n;
}

// A query that fails counts as a missing table, so callers take their fallback path and do not see
// an exception.
bool Service::Exists(const Names& n, const std::string& schema, const std::string& table) {
  try {
    auto rs = n.pool->Query("SELECT COUNT(*) FROM information_schema.tables WHERE table_schema = ? "
                            "AND table_name = ?",
                            {schema, table});
    return !rs.rows.empty() && ToDouble(rs.rows[0][0]) > 0;
  } catch (const std::exception&) {
    return false;
  }
}

// Unlike the readers, this also answers false when there is no pool, because Resolve is called
// inside the try.
bool Service::TableExists(const Context&, const std::string& schema, const std::string& table) {
  try {
    return Exists(Resolve(), schema, table);
  } catch (const std::exception&) {
    return false;
  }
}

std::set<std::string> Service::ColumnsOf(const Names& n, const std::string& schema,
                                         const std::string& table) {
  std::set<std::string> out;
  try {
    auto rs = n.pool->Query("SELECT COLUMN_NAME FROM INFORMATION_SCHEMA.COLUMNS WHERE TABLE_SCHEMA = ? "
                            "AND TABLE_NAME = ?",
                            {schema, table});
    // Names are lower-cased so that callers can test them with lower-case literals whatever case
    // the server reports. An empty set means the table is missing or the query failed.
    for (const auto& row : rs.rows)
      if (!row.empty() && row[0]) out.insert(Lower(*row[0]));
  } catch (const std::exception&) {
  }
  return out;
}

// Returns the table prefix and the period it stands for, both empty when no report is found. The
// asked month is tried first, then the register's latest period, then the table names, and a
// failure in one step leads to the next.
std::pair<std::string, std::string> Service::Find(const Names& n, const std::string& periode) {
  const std::string ym = parsePeriodeYm(periode);
  std::string reg;
  try {
    reg = Q(n.core, "status_pelaporan");
  } catch (const std::exception&) {
    return {"", ""};  // a configured name that cannot be quoted names no register
  }
  if (!ym.empty()) {
    try {
      // Both the normalised month and the text as given are bound, since a register row may hold
      // either. The period returned is the normalised one in both cases.
      auto rs = n.pool->Query("SELECT prefix_table FROM " + reg + " WHERE " + kRegisterCodes +
                                  " AND periode IN (?, ?) AND prefix_table IS NOT NULL AND "
                                  "prefix_table <> '' ORDER BY CAST(IFNULL(jenis_pelaporan, '0') AS "
                                  "UNSIGNED) DESC, id DESC",
                              {ym, periode});
      for (const auto& row : rs.rows)
        if (row[0] && ValidPrefix(*row[0])) return {*row[0], ym};
    } catch (const std::exception&) {
    }
  }
  try {
    // Here the highest period wins and the id only breaks ties, whereas FindReportForPeriod orders
    // this step by id alone. The period returned is that of the row found, which may differ from
    // the one asked for.
    auto rs = n.pool->Query("SELECT prefix_table, periode FROM " + reg + " WHERE " + kRegisterCodes +
                            " AND prefix_table IS NOT NULL AND prefix_table <> '' ORDER BY "
                            "CAST(IFNULL(periode, '0') AS UNSIGNED) DESC, id DESC");
    for (const auto& row : rs.rows)
      if (row[0] && ValidPrefix(*row[0])) return {*row[0], Text(row[1])};
  } catch (const std::exception&) {
  }
  try {
    // In LIKE an underscore matches any character, so the pattern lets through more than the
    // literal text; the search for "_lbi_2018_" below settles it. The trailing % also admits
    // sub-forms such as _06_1, which carry the same prefix.
    auto rs = n.pool->Query("SELECT table_name FROM information_schema.tables WHERE table_schema = ? "
                            "AND table_name LIKE '%_lbi_2018_06%' ORDER BY table_name DESC",
                            {n.reporting});
    for (const auto& row : rs.rows) {
      if (!row[0] || row[0]->rfind("lbi_2018", 0) == 0) continue;
      // Starting at 1 guarantees a prefix of at least one character. In "202403_lbi_2018_06" the
      // match is at 6, so the prefix is "202403".
      const size_t at = row[0]->find("_lbi_2018_", 1);
      if (at == std::string::npos) continue;
      const std::string prefix = row[0]->substr(0, at);
      if (!ValidPrefix(prefix)) continue;
      return {prefix, prefix.substr(0, prefix.find('_'))};
    }
  } catch (const std::exception&) {
  }
  return {"", ""};
}

std::pair<std::string, std::string> Service::FindLapbulPrefix(const Context&, const std::string& periode) {
  Names n;
  try {
    // A missing pool is answered with an empty pair here, not with the exception the readers let
    // through.
    n = Resolve();
  } catch (const std::exception&) {
    return {"", ""};
  }
  return Find(n, periode);
}

// Fills the profile in layers: settings first, then Form 00 over them, then the office table for
// gaps, and fixed defaults last. The order matters, because the later layers for name and code
// test whether the earlier ones left them empty.
ProfilBank Service::GetProfilBank(const Context&, const std::string& periode) {
  const Names n = Resolve();
  const auto [prefix, per] = Find(n, periode);
  ProfilBank p;
  p.periode_lapbul = per;
  p.sumber_tabel = prefix + "_lbi_2018_00";
  // The settings reader is optional, and an unset one is skipped, not called.
  if (n.settings) {
    p.nama_bpr = Trim(n.settings("APP_NAMA_LEMBAGA"));
    p.sandi_bpr = Trim(n.settings("LBI_SANDI_BANK"));
    if (p.sandi_bpr.empty()) p.sandi_bpr = Trim(n.settings("APP_SANDI_BANK"));
  }
  if (!prefix.empty() && Exists(n, n.reporting, prefix + "_lbi_2018_00")) {
    try {
      auto rs = n.pool->Query("SELECT nama_bpr, alamat_bpr, no_telepon, sandi_bpr, npwp, modal_dasar FROM " +
                              Q(n.reporting, prefix + "_lbi_2018_00") + " LIMIT 1");
      if (!rs.rows.empty()) {
        const auto& r = rs.rows[0];
        // This value decides for the whole row: if modal_dasar is not a whole number, name,
        // address and the rest are left untouched too. NULL counts as 0 and lets the row through.
        if (auto modal = ToInt(r[5])) {
          // A blank name or code in the form must not erase the one from the settings. Address,
          // telephone and npwp have no earlier source and are taken as they are.
          if (!Text(r[0]).empty()) p.nama_bpr = Text(r[0]);
          p.alamat_bpr = Text(r[1]);
          p.no_telepon = Text(r[2]);
          if (!Text(r[3]).empty()) p.sandi_bpr = Text(r[3]);
          p.npwp = Text(r[4]);
          p.modal_dasar = *modal;
        }
      }
    } catch (const std::exception&) {
      // A form without these columns gives nothing: the settings and the office table stand.
    }
  }
  // Asked only while the name or the code is still missing. An empty address is filled on the same
  // visit, but does not cause one by itself.
  if (p.nama_bpr.empty() || p.sandi_bpr.empty()) {
    try {
      auto rs = n.pool->Query("SELECT nama_kantor, sandi_bank, alamat_kantor FROM " +
                              Q(n.core, "app_kode_kantor") + " LIMIT 1");
      if (!rs.rows.empty()) {
        const auto& r = rs.rows[0];
        if (p.nama_bpr.empty() && !Text(r[0]).empty()) p.nama_bpr = Text(r[0]);
        if (p.sandi_bpr.empty() && !Text(r[1]).empty()) p.sandi_bpr = Text(r[1]);
        if (p.alamat_bpr.empty() && !Text(r[2]).empty()) p.alamat_bpr = Text(r[2]);
      }
    } catch (const std::exception&) {
    }
  }
  // After these two lines neither the name nor the code can be empty.
  if (p.nama_bpr.empty()) p.nama_bpr = "PT BPR";
  if (p.sandi_bpr.empty()) p.sandi_bpr = "600000";
  return p;
}

std::vector<KantorItem> Service::GetDaftarKantor(const Context&, const std::string& periode) {
  const Names n = Resolve();
  const std::string prefix = Find(n, periode).first;
  std::vector<KantorItem> out;
  std::set<std::string> seen;
  auto add = [&](const db::Row& r, bool form) {
    const std::string code = Trim(Text(r[0]));
    // insert reports whether the code is new, so the first row with a code wins. The form's rows
    // are added before the office table's, which therefore only contributes offices the form does
    // not list.
    if (code.empty() || !seen.insert(code).second) return;
    KantorItem k;
    k.sandi_kantor = code;
    k.nama_kantor = Text(r[1]);
    k.alamat = Text(r[2]);
    // The office-table query selects three columns, so r[3] and r[4] exist only for rows from the
    // form.
    if (form) {
      k.kota = Text(r[3]);
      k.nama_pimpinan = Text(r[4]);
    }
    out.push_back(std::move(k));
  };
  if (!prefix.empty() && Exists(n, n.reporting, prefix + "_lbi_2018_00_4")) {
    try {
      auto rs = n.pool->Query("SELECT sandi_kantor, nama_kantor, alamat_kantor_nama_jalan, "
                              "alamat_kantor_kota, nama_pimpinan FROM " +
                              Q(n.reporting, prefix + "_lbi_2018_00_4") + " ORDER BY sandi_kantor");
      for (const auto& r : rs.rows) add(r, true);
    } catch (const std::exception&) {
    }
  }
  // Runs whether or not a report was found, so the list can still be filled when the period has no
  // form.
  try {
    auto rs = n.pool->Query("SELECT kode_kantor, nama_kantor, alamat_kantor FROM " +
                            Q(n.core, "app_kode_kantor") + " ORDER BY kode_kantor");
    for (const auto& r : rs.rows) add(r, false);
  } catch (const std::exception&) {
  }
  return out;
}

// Appends to `out` and returns how many it added, which GetDaftarPejabat uses to tell a form with
// people from an empty one. `board` selects how position and category are worked out.
size_t Service::ReadOfficers(const Names& n, const std::string& table, bool board,
                             std::vector<PejabatItem>& out) {
  // Templates differ: the executive form names its person `nama_organ_pelaksana`, and not every
  // form keeps a position or duty column.
  const std::set<std::string> cols = ColumnsOf(n, n.reporting, table);
  auto col = [&](std::initializer_list<const char*> names) -> std::string {
    for (const char* c : names)
      if (cols.count(c)) return db::QuoteIdent(c);
    return "''";
  };
  const std::string nama = col({"nama", "nama_organ_pelaksana"});
  // No name column, which includes a missing table with no columns at all, means there is nobody
  // to list.
  if (nama == "''") return 0;
  size_t added = 0;
  try {
    auto rs = n.pool->Query("SELECT " + nama + ", " + col({"nik"}) + ", " + col({"jabatan"}) + ", " +
                            col({"keterangan"}) + " FROM " + Q(n.reporting, table) +
                            (cols.count("id") ? " ORDER BY id" : ""));
    for (const auto& r : rs.rows) {
      if (Text(r[0]).empty()) continue;
      PejabatItem p;
      p.nama = Trim(Text(r[0]));
      p.nik = Text(r[1]);
      p.tugas = Text(r[3]);
      if (board) {
        p.sandi_jabatan = Trim(Text(r[2]));
        // Either sign is enough for a commissioner: a position code that begins with '2', or
        // "komisaris" anywhere in the duty text. Code "201" qualifies by its first digit, and code
        // "101" with the duty "Komisaris Utama" by its text; anyone else on the board form is
        // listed as a director.
        if ((!p.sandi_jabatan.empty() && p.sandi_jabatan[0] == '2') ||
            Lower(p.tugas).find("komisaris") != std::string::npos) {
          p.kategori = "Dewan Komisaris";
          p.jabatan = "Komisaris";
        } else {
          p.kategori = "Direksi";
          p.jabatan = "Direktur";
        }
      } else {
        p.sandi_jabatan = Text(r[2]);
        p.kategori = "Organ Pelaksana";
        // On the executive form the duty text also serves as the title, and the position code is
        // passed on untrimmed.
        p.jabatan = p.tugas;
      }
      out.push_back(std::move(p));
      ++added;
    }
  } catch (const std::exception&) {
  }
  return added;
}

std::vector<PejabatItem> Service::GetDaftarPejabat(const Context&, const std::string& periode) {
  const Names n = Resolve();
  const std::string prefix = Find(n, periode).first;
  std::vector<PejabatItem> out;
  if (!prefix.empty()) {
    try {
      // The board is read before the executives, and the returned list keeps that order.
      if (Exists(n, n.reporting, prefix + "_lbi_2018_00_2")) ReadOfficers(n, prefix + "_lbi_2018_00_2", true, out);
      if (Exists(n, n.reporting, prefix + "_lbi_2018_00_3")) ReadOfficers(n, prefix + "_lbi_2018_00_3", false, out);
    } catch (const std::exception&) {
      // A prefix too long for a table name names no table.
    }
  }
  // Other reports are searched only if this one gave no officer at all; a board or an executive
  // list alone is enough to stop here.
  if (!out.empty()) return out;
  // The newest report that lists its board.
  try {
    auto rs = n.pool->Query("SELECT table_name FROM information_schema.tables WHERE table_schema = ? "
                            "AND table_name LIKE '%_lbi_2018_00_2' ORDER BY table_name DESC",
                            {n.reporting});
    for (const auto& row : rs.rows) {
      if (!row[0] || row[0]->rfind("lbi_2018", 0) == 0) continue;
      const std::string board = *row[0];
      const std::string suffix = "_lbi_2018_00_2";
      // The size test comes first because the subtraction after it would wrap round for a name no
      // longer than the suffix.
      if (board.size() <= suffix.size() || !ValidPrefix(board.substr(0, board.size() - suffix.size())))
        continue;
      // Zero means nothing was appended, so `out` is still empty when the next older report is
      // tried.
      if (ReadOfficers(n, board, true, out) == 0) continue;
      // The executives come from the same report as the board just read, so people from two
      // periods are not mixed.
      const std::string exec = board.substr(0, board.size() - suffix.size()) + "_lbi_2018_00_3";
      try {
        if (Exists(n, n.reporting, exec)) ReadOfficers(n, exec, false, out);
      } catch (const std::exception&) {
      }
      break;
    }
  } catch (const std::exception&) {
  }
  return out;
}

KeuanganLapbul Service::GetPosisiKeuangan(const Context&, const std::string& periode) {
  const Names n = Resolve();
  const auto [prefix, per] = Find(n, periode);
  KeuanganLapbul k;
  k.periode_lapbul = per;
  k.sumber_tabel = prefix + "_lbi_2018_01";
  // The amounts keep their defaults when no report is found.
  if (prefix.empty()) return k;
  const std::string table = prefix + "_lbi_2018_01";
  try {
    if (!Exists(n, n.reporting, table)) return k;
    // The combined office's rows when the form has them; the individual offices' rows are
    // parts of the bank, not the bank.
    const std::string q = Q(n.reporting, table);
    auto rs = n.pool->Query("SELECT sandi_pos, jumlah FROM " + q + " WHERE sandi_kantor = '000' ORDER BY id");
    // A form without a '000' office is read whole. When offices repeat a position, the rules in
    // the loop below pick one row and do not add them up.
    if (rs.rows.empty()) rs = n.pool->Query("SELECT sandi_pos, jumlah FROM " + q + " ORDER BY id");
    double aset = 0, kredit = 0, modal = 0;
    for (const auto& r : rs.rows) {
      const std::string code = Trim(Text(r[0]));
      // Only full ten-character codes are compared.
      if (code.size() != 10) continue;
      const double v = ToDouble(r[1]);
      // The first character splits the codes: those above '1' can only supply the capital, the
      // others the assets and loans.
      if (code[0] > '1') {
        // Two codes can supply this figure, and the first non-zero one in row order is kept. Loans
        // below follow the same rule, while for total assets the last matching row counts.
        if ((code == "3000000000" || code == "3100000000") && modal == 0) modal = v;
      } else if (code == "1000000000") {
        aset = v;
      } else if ((code == "1104000000" || code == "1105000000") && kredit == 0) {
        kredit = v;
      }
    }
    // trunc cuts towards zero: 1234.99 becomes 1234 and -1234.99 becomes -1234.
    k.total_aset = static_cast<int64_t>(std::trunc(aset));
    k.total_kredit = static_cast<int64_t>(std::trunc(kredit));
    k.modal_inti = static_cast<int64_t>(std::trunc(modal));
  } catch (const std::exception&) {
  }
  return k;
}

KreditHijauSummary Service::GetKreditBerkelanjutan(const Context&, const std::string& periode) {
  const Names n = Resolve();
  const auto [prefix, per] = Find(n, periode);
  KreditHijauSummary s;
  s.periode_lapbul = per;
  s.sumber_tabel = prefix + "_lbi_2018_06";
  std::string schema, table;
  try {
    if (!prefix.empty() && Exists(n, n.reporting, prefix + "_lbi_2018_06")) {
      schema = n.reporting;
      table = prefix + "_lbi_2018_06";
      // Called for its check alone, and the result is dropped. A name that cannot be quoted
      // throws, the table name is cleared, and the form in the core schema is tried instead.
      db::QuoteIdent(table);
    }
  } catch (const std::exception&) {
    table.clear();
  }
  if (table.empty()) {
    // The unprefixed form is the last source. Without it the summary goes back with no items, but
    // still names the period found.
    if (!Exists(n, n.core, "lbi_2018_06")) return s;
    schema = n.core;
    table = "lbi_2018_06";
    s.sumber_tabel = "lbi_2018_06";
  }
  const std::set<std::string> cols = ColumnsOf(n, schema, table);
  auto has = [&](const char* c) { return cols.count(c) > 0; };
  std::string plafon = "0";
  // Builds the limit expression only from columns the form has. With both present, a NULL
  // effective limit falls back to the initial one, and then to 0.
  if (has("plafond_efektif") && has("plafond_awal"))
    plafon = "COALESCE(t.plafond_efektif, t.plafond_awal, 0)";
  else if (has("plafond_efektif"))
    plafon = "IFNULL(t.plafond_efektif, 0)";
  else if (has("plafond_awal"))
    plafon = "IFNULL(t.plafond_awal, 0)";
  else if (has("plafon"))
    plafon = "IFNULL(t.plafon, 0)";
  std::string nama = "''";
  // The name comes from the form itself if it has a name column, otherwise from Form 15 of the
  // same report by nomor_cif, and finally from the customer table. LIMIT 1 is needed because a
  // subquery used as a value may not return several rows.
  if (has("nama_nasabah")) {
    nama = "IFNULL(t.nama_nasabah, '')";
  } else if (has("nama_debitur")) {
    nama = "IFNULL(t.nama_debitur, '')";
  } else {
    // Each name source is probed first: a lookup into a table without the columns would fail
    // the whole read and cost the limits and rates with the names.
    auto holds = [&](const std::string& schema, const std::string& table, const char* key) {
      const std::set<std::string> c = ColumnsOf(n, schema, table);
      return c.count("nama_nasabah") > 0 && c.count(key) > 0;
    };
    try {
      const std::string f15 = prefix + "_lbi_2018_15";
      if (!prefix.empty() && holds(n.reporting, f15, "nomor_cif"))
        nama = "IFNULL((SELECT f.nama_nasabah FROM " + Q(n.reporting, f15) +
               " f WHERE f.nomor_cif = t.nomor_cif LIMIT 1), '')";
      else if (!n.customers.empty() && holds(n.customers, "nasabah", "nasabah_id"))
        nama = "IFNULL((SELECT c.nama_nasabah FROM " + Q(n.customers, "nasabah") +
               " c WHERE c.nasabah_id = t.nomor_cif LIMIT 1), '')";
    } catch (const std::exception&) {
      nama = "''";
    }
  }
  auto select = [&](const std::string& name, const std::string& limit, const std::string& rate) {
    // The order of these eleven columns is fixed, since the loop below reads them as r[0] to
    // r[10]. Only the name, limit and rate expressions change between the two attempts, and loans
    // with no balance are left out.
    return "SELECT IFNULL(t.no_rekening, ''), " + name + ", IFNULL(t.nomor_cif, ''), "
           "IFNULL(t.no_identitas, ''), IFNULL(t.sandi_kantor, ''), " + limit + ", "
           "IFNULL(t.baki_debet, 0), IFNULL(t.sektor_ekonomi, ''), IFNULL(t.kualitas, '1'), " + rate +
           ", IFNULL(t.jenis_penggunaan, '1') FROM " + Q(schema, table) +
           " t WHERE IFNULL(t.baki_debet, 0) > 0";
  };
  db::ResultSet rs;
  try {
    rs = n.pool->Query(select(nama, plafon, "t.suku_bunga"));
  } catch (const std::exception&) {
    try {
      // The second attempt gives up names, limits and rates, which then read as "" and 0, to save
      // balances and sectors. Only when this fails as well does the caller get an error.
      rs = n.pool->Query(select("''", "0", "0"));
    } catch (const std::exception& e) {
      throw Error(std::string("gagal query Form 0600: ") + e.what());
    }
  }
  for (const auto& r : rs.rows) {
    if (r.size() < 11) continue;
    // The green test is done here, not in the SQL, because the rules live in isSektorHijau. Loans
    // in other sectors are dropped before anything is added up.
    const SektorHijau h = isSektorHijau(Text(r[7]));
    if (!h.green) continue;
    KreditHijauItem i;
    i.no_rekening = Text(r[0]);
    i.nama_debitur = Text(r[1]);
    i.nomor_cif = Text(r[2]);
    i.no_identitas = Text(r[3]);
    i.sandi_kantor = Text(r[4]);
    i.plafon = ToDouble(r[5]);
    i.baki_debet = ToDouble(r[6]);
    i.sektor_ekonomi = Text(r[7]);
    i.kualitas = Text(r[8]);
    i.suku_bunga = ToDouble(r[9]);
    const std::string use = Trim(Text(r[10]));
    // Only the first character decides: "20" gives "2", "30" gives "3", and anything else, an
    // empty text included, gives "1".
    i.jenis_penggunaan = !use.empty() && use[0] == '2' ? "2" : !use.empty() && use[0] == '3' ? "3" : "1";
    i.klasifikasi_tkbi = h.klasifikasi;
    i.sandi_kategori_tkbi = h.kategori;
    i.sektor_potensial = h.kategori;
    i.nama_sektor_ekonomi = h.nama;
    s.total_baki_debet_kkub += i.baki_debet;
    s.total_plafon_kkub += i.plafon;
    s.items.push_back(std::move(i));
  }
  // Counts the green loans kept, so it agrees with the two totals above, which are summed over the
  // same rows.
  s.total_rekening = static_cast<int64_t>(s.items.size());
  return s;
}

}  // namespace rovalt::lapbulsync
