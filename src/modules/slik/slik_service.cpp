/*
 * Keeps the register of credit reports and the per-report tables behind it, spread over a main
 * database with the templates and the core register and a reporting database with the working
 * tables and a mirror register. Creation runs in a fixed order: check the request, make the
 * reporting database, build the tables, insert the core row, copy it to the mirror, and only then
 * remove overlapped reports. Deletion goes the other way round, tables before rows, so a failed
 * drop leaves the report listed. The core register decides success: once creation or deletion has
 * reached the mirror, a failure there is logged and the operation goes on. DDL in MariaDB commits
 * at once, so table work is undone by explicit drops and not by a transaction.
 */
#include "modules/slik/slik_service.h"

#include <re2/re2.h>

#include <algorithm>
#include <cctype>
#include <set>

#include "modules/common/report_tables.h"
#include "pkg/logger/logger.h"
#include "pkg/utils/global_helper.h"
#include "pkg/utils/strings.h"

namespace rovalt::slik {

// Each name is a table in the main database and also the suffix of a working table: slik_f01 gives
// 202503_0_slik_f01 for the prefix 202503_0.
const std::vector<std::string> kSegmentTemplates = {"slik_f01", "slik_f02", "slik_f06",
                                                    "slik_d01", "slik_d02", "slik_p01",
                                                    "slik_m01", "slik_k01", "slik_a01"};
// DuplikasiTabelPelaporan does not create these; DeleteUnlocked drops them with the segment tables
// if they exist.
const std::vector<std::string> kAuxiliaryTables = {"slik_nomi", "slik_kredit", "slik_f01_temp",
                                                   "slik_debius"};

namespace {

// Calendar order matters: CreateLaporan reads entry month - 1, and ensureStatusPelaporanTable
// passes the names in this order to a 1-based SQL ELT.
constexpr const char* kMonthNames[] = {"JANUARI", "FEBRUARI", "MARET",     "APRIL",
                                       "MEI",     "JUNI",     "JULI",      "AGUSTUS",
                                       "SEPTEMBER", "OKTOBER", "NOVEMBER", "DESEMBER"};

// The longest table name derived from a prefix is "<prefix>_slik_f01_temp".
constexpr size_t kMaxPrefixBytes = 64 - std::char_traits<char>::length("_slik_f01_temp");

std::string Trim(std::string_view s) { return std::string(utils::TrimSpace(s)); }

using utils::Lower;

// False for an empty text, so std::stoi always finds a digit after this check. It sets no limit on
// length; callers bound that themselves to keep std::stoi from overflowing.
bool AllDigits(std::string_view s) {
  return !s.empty() && std::all_of(s.begin(), s.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// The month must already be within 1 to 12, as it indexes the table directly. Century years are
// leap only when divisible by 400: February has 29 days in 2000 and 28 in 1900.
int DaysIn(int year, int month) {
  static constexpr int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  const bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
  return month == 2 && leap ? 29 : kDays[month - 1];
}

// A calendar date written YYYY-MM-DD.
bool IsIsoDate(const std::string& s) {
  // The length test comes first so that the fixed positions and the substr calls below stay inside
  // the text.
  if (s.size() != 10 || s[4] != '-' || s[7] != '-') return false;
  if (!AllDigits(s.substr(0, 4)) || !AllDigits(s.substr(5, 2)) || !AllDigits(s.substr(8, 2)))
    return false;
  const int y = std::stoi(s.substr(0, 4)), m = std::stoi(s.substr(5, 2)),
            d = std::stoi(s.substr(8, 2));
  // The month range is tested before DaysIn is reached, which keeps its array index valid.
  // 2023-02-29 fails here because DaysIn gives 28.
  return y >= 1 && m >= 1 && m <= 12 && d >= 1 && d <= DaysIn(y, m);
}

std::string TwoDigits(int n) { return (n < 10 ? "0" : "") + std::to_string(n); }

std::string Q(const std::string& schema, const std::string& table) {
  return db::QuoteIdent(schema, table);
}

}  // namespace

// The suffix _slik_f01_temp takes 14 of the 64 characters, which leaves 50 for the prefix. An
// empty prefix fails because the pattern needs at least one character.
bool IsValidPrefix(const std::string& prefix) {
  static const RE2 re("^[A-Za-z0-9_]+$");
  return prefix.size() <= kMaxPrefixBytes && RE2::FullMatch(prefix, re);
}

// The prefix goes out under three keys and the status under two, all with the same value. The
// dates and the two problem lists appear only when filled, so a client must accept their absence.
// hapus_gagal is not among the keys; it reaches the client's text through Message.
json::OrderedJson LaporanResult::ToJson() const {
  json::OrderedJson j;
  j["id"] = id;
  j["kode_laporan"] = kode_laporan;
  j["tahun"] = tahun;
  j["bulan"] = bulan;
  j["periode"] = periode;
  j["nama_laporan"] = nama_laporan;
  j["prefix_table"] = prefix_table;
  j["prefixTable"] = prefix_table;
  j["prefix_tabel"] = prefix_table;
  j["status"] = status;
  j["status_lapor"] = status;
  j["jenis_pelaporan"] = jenis_pelaporan;
  if (!tgl_lunas_mulai.empty()) j["tgl_lunas_mulai"] = tgl_lunas_mulai;
  if (!tgl_lunas_selesai.empty()) j["tgl_lunas_selesai"] = tgl_lunas_selesai;
  if (!tanpa_template.empty()) j["tanpa_template"] = tanpa_template;
  if (!duplikasi_gagal.empty()) j["duplikasi_gagal"] = duplikasi_gagal;
  return j;
}

// Missing templates and failed copies are each joined into one clause, while each old report that
// could not be deleted gets a clause of its own, as its text already carries a cause.
std::string LaporanResult::Message() const {
  std::string msg = "Laporan baru berhasil dibuat";
  auto join = [](const std::vector<std::string>& v) {
    std::string out;
    for (const auto& s : v) out += (out.empty() ? "" : ", ") + s;
    return out;
  };
  if (!tanpa_template.empty()) msg += "; tanpa template: " + join(tanpa_template);
  if (!duplikasi_gagal.empty()) msg += "; duplikasi gagal: " + join(duplikasi_gagal);
  for (const auto& h : hapus_gagal) msg += "; laporan lama gagal dihapus: " + h;
  return msg;
}

SlikService::SlikService(db::PoolPtr db, service::SysParamGetter& sys_param,
                         std::string main_name)
    : sys_param_(sys_param), db_(std::move(db)) {
  main_name = Trim(main_name);
  if (main_name.empty()) main_name = "bpr_db";
  main_name_ = main_name;
  pelaporan_name_ = main_name + "_pelaporan";
}

// The pool is replaced in every case, but a blank name keeps both current names. All three change
// under one lock, so Snapshot never pairs a new pool with old names.
void SlikService::Repoint(db::PoolPtr db, const std::string& main_name) {
  std::lock_guard lock(names_mu_);
  db_ = std::move(db);
  const std::string name = Trim(main_name);
  if (!name.empty()) {
    main_name_ = name;
    pelaporan_name_ = name + "_pelaporan";
  }
}

db::PoolPtr SlikService::Pool() const {
  std::lock_guard lock(names_mu_);
  return db_;
}
std::string SlikService::DbMainName() const {
  std::lock_guard lock(names_mu_);
  return main_name_;
}
std::string SlikService::DbPelaporan() const {
  std::lock_guard lock(names_mu_);
  return pelaporan_name_;
}
// Takes the pool and both names in one locked step; calling the three getters in turn could
// straddle a Repoint. It throws when there is no pool, so callers use n.db without a check of
// their own.
SlikService::Names SlikService::Snapshot() const {
  std::lock_guard lock(names_mu_);
  if (!db_) throw Error("koneksi database utama belum tersedia");
  return {db_, main_name_, pelaporan_name_};
}

// Anything but six digits comes back unchanged. For 202501 the month drops to 0, becomes 12 and
// the year goes down by one, giving 202412.
std::string SlikService::getPeriodeSebelum(const std::string& periode) {
  if (periode.size() != 6 || !AllDigits(periode)) return periode;
  int y = std::stoi(periode.substr(0, 4)), m = std::stoi(periode.substr(4, 2));
  if (--m < 1) {
    m = 12;
    --y;
  }
  // std::to_string drops leading zeros, so the year is padded back to four: 010001 gives year 99
  // and the result 009912.
  std::string year = std::to_string(y);
  while (year.size() < 4) year.insert(0, "0");
  return year + TwoDigits(m);
}

// Rewrites only names that are still the bare title or the title followed by six digits. A
// repaired name matches neither form, so running this before each creation changes nothing more.
void SlikService::ensureStatusPelaporanTable(const Context&) {
  const Names n = Snapshot();
  // ELT counts from 1, so period 202503 gives 3, picks MARET and yields the name PELAPORAN SLIK
  // MARET 2025.
  std::string cases = "ELT(CAST(SUBSTRING(periode,5,2) AS UNSIGNED)";
  for (const char* m : kMonthNames) cases += std::string(",'") + m + "'";
  cases += ")";
  for (const std::string& table :
       {Q(n.main, "status_pelaporan"), Q(n.pelaporan, "status_pelaporan")}) {
    try {
      // The month list at the end of the condition is needed: ELT returns NULL outside 1 to 12,
      // and CONCAT with a NULL argument would turn the whole name into NULL.
      n.db->Exec("UPDATE " + table +
                 " SET nama_laporan = CONCAT('PELAPORAN SLIK ', " + cases +
                 ", ' ', SUBSTRING(periode,1,4)) WHERE kode_laporan = 'SLIK'"
                 " AND (nama_laporan = 'PELAPORAN SLIK'"
                 " OR nama_laporan REGEXP '^PELAPORAN[[:space:]]+SLIK[[:space:]]+[0-9]{6}$')"
                 " AND SUBSTRING(periode,5,2) IN"
                 " ('01','02','03','04','05','06','07','08','09','10','11','12')");
    } catch (const std::exception& e) {
      ROVALT_LOG("⚠️ [SLIK Service] Gagal memperbaiki nama laporan lama: {}", e.what());
    }
  }
}

// Three cases: no id column, so one is added; an id that already counts by itself, left alone; and
// a plain id, which is modified in place.
void SlikService::EnsureIdAutoIncrement(const Context&, const std::string& schema,
                                        const std::string& table) {
  const Names n = Snapshot();
  const std::string qt = Q(schema, table);
  try {
    auto rs = n.db->Query(
        "SELECT EXTRA FROM information_schema.COLUMNS WHERE TABLE_SCHEMA = ? AND TABLE_NAME = ? "
        "AND COLUMN_NAME = 'id'",
        {schema, table});
    if (rs.rows.empty()) {
      // MariaDB accepts an AUTO_INCREMENT column only if it is a key, so the column and its key
      // are added in one statement. Existing rows are numbered as the column is added.
      n.db->Exec("ALTER TABLE " + qt +
                 " ADD COLUMN id INT(11) NOT NULL AUTO_INCREMENT FIRST, ADD KEY (id)");
      return;
    }
    if (Lower(rs.rows[0][0].value_or("")).find("auto_increment") != std::string::npos) return;
    auto keys = n.db->Query("SHOW KEYS FROM " + qt + " WHERE Column_name = 'id'");
    // A key is added only when id has none yet, which avoids piling up a second index on the same
    // column.
    n.db->Exec("ALTER TABLE " + qt + " MODIFY COLUMN id INT(11) NOT NULL AUTO_INCREMENT FIRST" +
               (keys.rows.empty() ? ", ADD KEY (id)" : ""));
  } catch (const std::exception& e) {
    ROVALT_LOG("⚠️ [SLIK Service] Gagal memperbaiki kolom id {}.{}: {}", schema, table, e.what());
  }
}

// Rebuilds the segment tables one by one and, when asked, fills each from the previous month. A
// failure to build a table is fatal and undoes the tables made so far; a failure to copy rows is
// noted in the result and the loop goes on.
void SlikService::DuplikasiTabelPelaporan(const Context& ctx, const std::string& periode,
                                          const std::string& prefix,
                                          const std::string& copy_choice, LaporanResult& result) {
  const Names n = Snapshot();
  // Rows are copied only for the answer ya, in any case and with blanks around it, and never for a
  // prefix containing _LUNAS.
  const bool copy = Lower(Trim(copy_choice)) == "ya" &&
                    [&] {
                      std::string up = prefix;
                      for (char& c : up) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
                      return up.find("_LUNAS") == std::string::npos;
                    }();
  // For period 202501 this is 202412_0_, and with the template appended it names a table such as
  // 202412_0_slik_f01. The _0 must match the suffix CreateLaporan gives monthly reports.
  const std::string previous = getPeriodeSebelum(periode) + "_0_";
  std::vector<std::string> made;
  auto columns_of = [&](const std::string& schema, const std::string& table) {
    std::vector<std::string> cols;
    auto rs = n.db->Query(
        "SELECT COLUMN_NAME FROM information_schema.COLUMNS WHERE TABLE_SCHEMA = ? AND "
        "TABLE_NAME = ? ORDER BY ORDINAL_POSITION",
        {schema, table});
    for (const auto& r : rs.rows) cols.push_back(r[0].value_or(""));
    return cols;
  };
  for (const std::string& tmpl : kSegmentTemplates) {
    ctx.Check();
    const std::string table = prefix + "_" + tmpl;
    const std::string qt = Q(n.pelaporan, table);
    try {
      auto exists = n.db->Query(
          "SELECT COUNT(*) FROM information_schema.TABLES WHERE TABLE_SCHEMA = ? AND "
          "TABLE_NAME = ?",
          {n.main, tmpl});
      // The drop comes before the template check, so a table left from an earlier build does not
      // survive under this prefix even when its template is gone.
      n.db->Exec("DROP TABLE IF EXISTS " + qt);
      if (exists.rows.empty() || exists.rows[0][0].value_or("0") == "0") {
        result.tanpa_template.push_back(tmpl);
        continue;
      }
      // LIKE copies columns and indexes but no rows. The table is noted in made right after this,
      // so it is also dropped if the engine change below fails.
      n.db->Exec("CREATE TABLE " + qt + " LIKE " + Q(n.main, tmpl));
      made.push_back(table);
      n.db->Exec("ALTER TABLE " + qt + " ENGINE=InnoDB");
    } catch (const std::exception& e) {
      // Each drop has its own try block: one that fails is logged and the remaining tables are
      // still dropped, and the original cause is what gets thrown.
      for (const auto& t : made) {
        try {
          n.db->Exec("DROP TABLE IF EXISTS " + Q(n.pelaporan, t));
        } catch (const std::exception& d) {
          ROVALT_LOG("⚠️ [SLIK Service] Gagal menghapus tabel {}: {}", t, d.what());
        }
      }
      utils::ClearSchemaProbeCaches();
      throw Error("gagal membuat tabel " + table + ": " + e.what());
    }
    EnsureIdAutoIncrement(ctx, n.pelaporan, table);
    if (!copy) continue;
    const std::string prev = previous + tmpl;
    try {
      auto prev_cols = columns_of(n.pelaporan, prev);
      // An absent table has no rows in information_schema, so a missing previous month shows up as
      // an empty column list and is skipped without being reported as a failure.
      if (prev_cols.empty()) continue;
      auto any = n.db->Query("SELECT 1 FROM " + Q(n.pelaporan, prev) + " LIMIT 1");
      if (any.rows.empty()) continue;
      // Copies only the columns both tables have, compared in lower case because MariaDB column
      // names ignore case. If last month had id, cif and lama and the new table has id and CIF,
      // the list is id and cif.
      std::set<std::string> mine;
      for (const auto& c : columns_of(n.pelaporan, table)) mine.insert(Lower(c));
      std::string list;
      for (const auto& c : prev_cols) {
        if (!mine.count(Lower(c))) continue;
        list += (list.empty() ? "" : ",") + db::QuoteIdent(c);
      }
      if (list.empty()) continue;
      // The same list stands on both sides, so values are matched by name even where the two
      // tables order their columns differently.
      n.db->Exec("INSERT INTO " + qt + " (" + list + ") SELECT " + list + " FROM " +
                 Q(n.pelaporan, prev));
    } catch (const std::exception& e) {
      ROVALT_LOG("⚠️ [SLIK Service] Gagal menyalin {} ke {}: {}", prev, table, e.what());
      result.duplikasi_gagal.push_back(table + " (" + e.what() + ")");
    }
  }
  utils::ClearSchemaProbeCaches();
}

// Throws BadRequest for refused input and OverlapError for an unforced overlap, both before
// anything is written. Any code other than SLIK_LUNAS is treated as a monthly SLIK report.
LaporanResult SlikService::CreateLaporan(const Context& ctx, const CreateLaporanRequest& req) {
  // 1. Validation: nothing is written before every check has passed.
  const std::string tahun = Trim(req.tahun.value_or(""));
  const std::string bulan_text = Trim(req.bulan.value_or(""));
  if (!req.tahun || !req.bulan || tahun.empty() || bulan_text.empty())
    throw BadRequest("Tahun dan bulan wajib diisi");
  // The digit and length tests run before std::stoi, so it can neither throw nor overflow. Both 3
  // and 03 are accepted and become 03 in the period.
  if (!AllDigits(bulan_text) || bulan_text.size() > 2 || std::stoi(bulan_text) < 1 ||
      std::stoi(bulan_text) > 12)
    throw BadRequest("Bulan tidak valid: " + bulan_text);
  if (tahun.size() != 4 || !AllDigits(tahun)) throw BadRequest("Tahun tidak valid: " + tahun);
  const int month = std::stoi(bulan_text);

  LaporanResult r;
  r.tahun = tahun;
  r.bulan = TwoDigits(month);
  r.periode = tahun + r.bulan;
  r.jenis_pelaporan = Trim(req.jenis_pelaporan).empty() ? "0" : Trim(req.jenis_pelaporan);
  std::string creator = Trim(req.dibuat_oleh).empty() ? "System" : Trim(req.dibuat_oleh);
  std::string copy_choice = Trim(req.duplikasi_data).empty() ? "tidak" : req.duplikasi_data;
  const bool lunas = req.kode_laporan == "SLIK_LUNAS";

  std::vector<OverlapEntry> overlapped;
  // Held until the method returns, so no other creation or deletion on this service can slip in
  // between the overlap search, the table build and the insert.
  std::lock_guard lock(register_mu_);
  const Names n = Snapshot();
  const std::string core = Q(n.main, "status_pelaporan");
  const std::string mirror = Q(n.pelaporan, "status_pelaporan");

  if (lunas) {
    r.kode_laporan = "SLIK_LUNAS";
    copy_choice = "tidak";
    r.tgl_lunas_mulai = Trim(req.tgl_lunas_mulai);
    r.tgl_lunas_selesai = Trim(req.tgl_lunas_selesai);
    // A missing end of the range is taken from the chosen month, and a given one is kept. For 2024
    // and month 2 the defaults are 2024-02-01 and 2024-02-29.
    if (r.tgl_lunas_mulai.empty() || r.tgl_lunas_selesai.empty()) {
      if (r.tgl_lunas_mulai.empty()) r.tgl_lunas_mulai = tahun + "-" + r.bulan + "-01";
      if (r.tgl_lunas_selesai.empty())
        r.tgl_lunas_selesai =
            tahun + "-" + r.bulan + "-" + TwoDigits(DaysIn(std::stoi(tahun), month));
    }
    for (const std::string& d : {r.tgl_lunas_mulai, r.tgl_lunas_selesai})
      if (!IsIsoDate(d)) throw BadRequest("Tanggal lunas tidak valid (harus YYYY-MM-DD): " + d);
    // Plain text comparison is enough here: both dates have passed IsIsoDate, and zero-padded
    // YYYY-MM-DD sorts in date order.
    if (r.tgl_lunas_mulai > r.tgl_lunas_selesai)
      throw BadRequest("Tanggal mulai lunas melewati tanggal selesai: " + r.tgl_lunas_mulai +
                       " s.d " + r.tgl_lunas_selesai);
    auto strip = [](std::string d) {
      d.erase(std::remove(d.begin(), d.end(), '-'), d.end());
      return d.substr(0, 8);
    };
    // The range 2025-01-01 to 2025-01-31 gives 20250101_20250131_LUNAS, so the same range always
    // leads to the same table names.
    r.prefix_table = strip(r.tgl_lunas_mulai) + "_" + strip(r.tgl_lunas_selesai) + "_LUNAS";
    r.nama_laporan =
        "PELAPORAN SLIK LUNAS (" + r.tgl_lunas_mulai + " s.d " + r.tgl_lunas_selesai + ")";
    try {
      // Two ranges overlap when each starts no later than the other ends; a shared boundary day
      // counts. Stored 2025-01-15 to 2025-02-10 overlaps a new 2025-02-01 to 2025-02-28.
      auto rs = n.db->Query(
          "SELECT id, IFNULL(prefix_table,''), DATE_FORMAT(tgl_lunas_mulai,'%Y-%m-%d'), "
          "DATE_FORMAT(tgl_lunas_selesai,'%Y-%m-%d') FROM " + core +
              " WHERE kode_laporan = 'SLIK_LUNAS' AND tgl_lunas_mulai <= ? AND "
              "tgl_lunas_selesai >= ?",
          {r.tgl_lunas_selesai, r.tgl_lunas_mulai});
      for (const auto& row : rs.rows)
        overlapped.push_back({std::stoll(row[0].value_or("0")), row[1].value_or(""),
                              row[2].value_or(""), row[3].value_or("")});
    } catch (const std::exception& e) {
      throw BadRequest(
          std::string("gagal memeriksa laporan lunas yang tumpang tindih: ") + e.what());
    }
    // Without force the caller gets the list of overlapped reports to confirm, and at this point
    // nothing has been changed.
    if (!overlapped.empty() && !req.force) throw OverlapError(overlapped);
  } else {
    r.kode_laporan = "SLIK";
    r.prefix_table = r.periode + "_0";
    r.nama_laporan = "PELAPORAN SLIK " + std::string(kMonthNames[month - 1]) + " " + tahun;
    db::ResultSet rs;
    try {
      rs = n.db->Query("SELECT 1 FROM " + core +
                           " WHERE kode_laporan = 'SLIK' AND periode = ? LIMIT 1",
                       {r.periode});
    } catch (const std::exception& e) {
      throw Wrap("gagal memeriksa laporan yang sudah ada", e);
    }
    if (!rs.rows.empty())
      throw BadRequest("Laporan periode " + r.periode + " dengan jenis tersebut sudah ada");
  }
  if (!IsValidPrefix(r.prefix_table))
    throw BadRequest("prefix laporan tidak valid: " + r.prefix_table);

  try {
    // Must come before the next two steps, which address tables inside this database.
    n.db->Exec("CREATE DATABASE IF NOT EXISTS " + db::QuoteDatabase(n.pelaporan));
  } catch (const std::exception& e) {
    throw Wrap("gagal membuat database pelaporan", e);
  }
  ensureStatusPelaporanTable(ctx);
  // The tables are built before the register row is inserted, so a failed build throws here and no
  // row is stored for it.
  DuplikasiTabelPelaporan(ctx, r.periode, r.prefix_table, copy_choice, r);

  // A report of the same range is replaced in place: its row goes in the insert's transaction.
  std::optional<int64_t> replaced;
  // The same prefix means the same range, whose tables were just rebuilt above; only its old
  // register row is left to replace.
  for (const auto& o : overlapped)
    if (o.prefix_table == r.prefix_table) replaced = o.id;
  // Twelve values in the order of the question marks. The status and the creation time are
  // literals in marks, so they are in cols but not here; a new column must be added at the same
  // place in all three. Dates of a monthly report are empty and go in as NULL.
  const std::vector<db::Value> values = {
      r.kode_laporan, r.nama_laporan, r.periode, r.tahun, r.bulan, creator, r.jenis_pelaporan,
      Trim(req.nomor_surat), r.prefix_table,
      r.tgl_lunas_mulai.empty() ? db::Value(db::Null{}) : db::Value(r.tgl_lunas_mulai),
      r.tgl_lunas_selesai.empty() ? db::Value(db::Null{}) : db::Value(r.tgl_lunas_selesai),
      copy_choice};
  const std::string cols =
      "kode_laporan, nama_laporan, periode, tahun, bulan, status_lapor, tanggal_dibuat, "
      "dibuat_oleh, jenis_pelaporan, no_surat, prefix_table, tgl_lunas_mulai, tgl_lunas_selesai, "
      "duplikasi_data";
  const std::string marks = "?, ?, ?, ?, ?, 'Draft', NOW(), ?, ?, ?, ?, ?, ?, ?";
  try {
    // The old row's deletion and the new row's insert share a transaction, so a refused insert
    // leaves the old row in place.
    n.db->WithTx([&](db::Conn& c) {
      if (replaced)
        c.Exec("DELETE FROM " + core + " WHERE id = ? AND kode_laporan = 'SLIK_LUNAS'",
               {*replaced});
      r.id = static_cast<int64_t>(
          c.Exec("INSERT INTO " + core + " (" + cols + ") VALUES (" + marks + ")", values)
              .last_insert_id);
    });
  } catch (const std::exception& e) {
    ROVALT_LOG("❌ [SLIK Service] Gagal insert status_pelaporan: {}", e.what());
    throw Wrap("gagal menyimpan status pelaporan", e);
  }
  service::ForgetReportRuns({n.db, n.main, n.pelaporan}, "SLIK", r.prefix_table);

  // The mirror row carries the core id. A row of the same report (code and prefix, or this id
  // under a SLIK code) is replaced; another module's row with this id is left alone, and the
  // insert then fails.
  try {
    n.db->WithTx([&](db::Conn& c) {
      c.Exec("DELETE FROM " + mirror +
                 " WHERE (kode_laporan = ? AND prefix_table = ?) OR "
                 "(id = ? AND kode_laporan IN ('SLIK','SLIK_LUNAS'))",
             {r.kode_laporan, r.prefix_table, r.id});
      // The core id goes in front of the same twelve values, matching the extra id column and
      // question mark in the statement below.
      std::vector<db::Value> v = {r.id};
      v.insert(v.end(), values.begin(), values.end());
      c.Exec("INSERT INTO " + mirror + " (id, " + cols + ") VALUES (?, " + marks + ")", v);
    });
  } catch (const std::exception& e) {
    ROVALT_LOG("⚠️ [SLIK Service] Gagal menyimpan status_pelaporan cermin (id {}): {}", r.id,
               e.what());
  }

  for (const auto& o : overlapped) {
    // The replaced report shares its table names with the new one, so deleting it here would drop
    // the tables just built.
    if (o.prefix_table == r.prefix_table) continue;
    try {
      // register_mu_ is already held and std::mutex is not recursive, so calling DeleteLaporan
      // here would lock it a second time. A failure does not undo the new report; it is returned
      // in hapus_gagal.
      DeleteUnlocked(n, o.id);
    } catch (const std::exception& e) {
      ROVALT_LOG("⚠️ [SLIK Service] Laporan lama {} gagal dihapus: {}", o.prefix_table, e.what());
      r.hapus_gagal.push_back(o.prefix_table + ": " + e.what());
    }
  }
  return r;
}

// Works on the caller's snapshot, so the check and the work that follows use the same pool and
// names. Only the core register is asked; a row that exists only in the mirror does not count.
void SlikService::RequireReport(const Names& n, const std::string& prefix) {
  if (n.db->Query("SELECT 1 FROM " + Q(n.main, "status_pelaporan") +
                      " WHERE prefix_table = ? AND kode_laporan IN ('SLIK','SLIK_LUNAS') LIMIT 1",
                  {prefix})
          .rows.empty())
    throw NotFound("Laporan " + prefix + " tidak ditemukan");
}

void SlikService::DeleteLaporan(const Context&, int64_t id) {
  std::lock_guard lock(register_mu_);
  DeleteUnlocked(Snapshot(), id);
}

// The caller must hold register_mu_. Tables go first and rows last: if a drop throws, the rows
// still hold the prefix and the deletion can be repeated, with IF EXISTS passing over the tables
// already gone.
void SlikService::DeleteUnlocked(const Names& n, int64_t id) {
  const std::string core = Q(n.main, "status_pelaporan");
  const std::string mirror = Q(n.pelaporan, "status_pelaporan");
  const std::string where = " WHERE id = ? AND kode_laporan IN ('SLIK','SLIK_LUNAS')";
  std::string prefix;
  // The core row's prefix is preferred. The mirror is asked only when the core has no row or an
  // empty prefix, and an unreadable mirror is then treated as having none.
  for (const std::string& table : {core, mirror}) {
    try {
      auto rs = n.db->Query("SELECT IFNULL(prefix_table,'') FROM " + table + where, {id});
      if (!rs.rows.empty()) prefix = Trim(rs.rows[0][0].value_or(""));
    } catch (const std::exception& e) {
      if (table == core) throw Wrap("gagal membaca laporan", e);
    }
    if (!prefix.empty()) break;
  }
  // With no prefix in either register there are no table names to build, so only the row deletions
  // below run.
  if (!prefix.empty()) {
    // The prefix comes from a stored row and is about to form the names in DROP statements, so it
    // has to pass the same check as at creation.
    if (!IsValidPrefix(prefix)) throw Error("prefix laporan tidak valid: " + prefix);
    std::vector<std::string> tables = kSegmentTemplates;
    tables.insert(tables.end(), kAuxiliaryTables.begin(), kAuxiliaryTables.end());
    for (const auto& t : tables) {
      try {
        n.db->Exec("DROP TABLE IF EXISTS " + Q(n.pelaporan, prefix + "_" + t));
      } catch (const std::exception& e) {
        utils::ClearSchemaProbeCaches();
        throw Wrap("gagal menghapus tabel " + prefix + "_" + t, e);
      }
    }
    utils::ClearSchemaProbeCaches();
  }
  n.db->Exec("DELETE FROM " + core + where, {id});
  service::ForgetReportRuns({n.db, n.main, n.pelaporan}, "SLIK", prefix);
  try {
    n.db->Exec("DELETE FROM " + mirror + where, {id});
  } catch (const std::exception& e) {
    ROVALT_LOG("⚠️ [SLIK Service] Gagal menghapus status_pelaporan cermin (id {}): {}", id,
               e.what());
  }
}

// A blank status becomes Sudah Lapor. When no identifier finds a row, nothing is updated and no
// error is raised.
void SlikService::UpdateStatusLaporanExtended(const Context&, int64_t id, std::string status,
                                              std::string prefix, std::string periode) {
  status = Trim(status);
  prefix = Trim(prefix);
  periode = Trim(periode);
  if (status.empty()) status = "Sudah Lapor";
  if (id == 0 && prefix.empty() && periode.empty())
    throw BadRequest("Identitas laporan (ID/Prefix/Periode) wajib diisi");
  const Names n = Snapshot();
  // Run once per register, so each one picks its own match: the core may be found by id while a
  // mirror row without that id is found by prefix.
  auto apply = [&](const std::string& table) {
    const std::string set = "UPDATE " + table + " SET status_lapor = ?, tanggal_update = NOW()";
    const std::string codes = " AND kode_laporan IN ('SLIK','SLIK_LUNAS')";
    // Existence is asked with a SELECT because an UPDATE may count zero affected rows for a row
    // that already holds the same values, which would wrongly pass on to the next identifier.
    auto found = [&](const std::string& where, const std::vector<db::Value>& args) {
      return !n.db->Query("SELECT 1 FROM " + table + where + " LIMIT 1", args).rows.empty();
    };
    auto update = [&](const std::string& where, db::Value arg) {
      n.db->Exec(set + where, {status, std::move(arg)});
    };
    if (id > 0 && found(" WHERE id = ?" + codes, {id})) return update(" WHERE id = ?" + codes, id);
    if (!prefix.empty() && found(" WHERE prefix_table = ?" + codes, {prefix}))
      return update(" WHERE prefix_table = ?" + codes, prefix);
    // Limited to the monthly code, because paid-off reports also store a period and several
    // reports could share it.
    if (!periode.empty() && found(" WHERE periode = ? AND kode_laporan = 'SLIK'", {periode}))
      return update(" WHERE periode = ? AND kode_laporan = 'SLIK'", periode);
  };
  // An error on the core register reaches the caller and the mirror is then not touched; the
  // mirror's own errors are only logged.
  apply(Q(n.main, "status_pelaporan"));
  try {
    apply(Q(n.pelaporan, "status_pelaporan"));
  } catch (const std::exception& e) {
    ROVALT_LOG("⚠️ [SLIK Service] Gagal memperbarui status_pelaporan cermin: {}", e.what());
  }
}

}  // namespace rovalt::slik
