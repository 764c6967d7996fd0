/*
 * Creates, copies, deletes and re-marks LAPBUL reports. A report is a row in status_pelaporan of
 * the main database plus one working table per ExportList entry in the reporting database, tied
 * together by the prefix `<periode>_<jenis>`. Creating and duplicating insert the register row
 * first and then build the tables one by one; a table that fails is listed in Result.failed and
 * does not undo the rest. Statements run singly on the pool, except in WriteRatios0008, which uses
 * a transaction. Each public operation works on one target fetched at its start.
 */
#include "modules/lapbul/lapbul_service.h"

#include <cctype>
#include <set>

#include "modules/common/report_tables.h"
#include "modules/lapbul/lapbul_catalogue.h"
#include "pkg/logger/logger.h"
#include "pkg/utils/error.h"
#include "pkg/utils/strings.h"

namespace rovalt::lapbul {
namespace {

// The register rows this module may change; every other module's rows stay out of reach.
constexpr const char* kLapbulRows = "kode_laporan IN ('LAPBUL','LAPBULBPR')";

// Empty text is not a number here. Callers pair this with a length limit before std::stoi, so the
// conversion can neither throw nor overflow.
bool AllDigits(std::string_view s) {
  if (s.empty()) return false;
  for (char c : s)
    if (c < '0' || c > '9') return false;
  return true;
}

// The kind becomes the last character of the table prefix, so this check also limits what can
// enter a table name.
bool IsKind(std::string_view k) { return k.size() == 1 && k[0] >= '0' && k[0] <= '3'; }

using utils::Lower;

// A member as text when it is one ("" otherwise); numbers in their JSON form.
std::string TextMember(const json::Json& obj, const char* key, bool* is_text = nullptr) {
  // Cleared first, so that every early return reports "not text".
  if (is_text) *is_text = false;
  if (!obj.is_object()) return {};
  auto it = obj.find(key);
  if (it == obj.end() || it->is_null()) return {};
  if (it->is_string()) {
    if (is_text) *is_text = true;
    return it->get<std::string>();
  }
  // A number, boolean or object ends here as "", just like a missing member. Only is_text tells
  // these apart from an empty string that was really sent.
  return {};
}

// tahun/bulan: texts as they are, any other value in its JSON printed form.
std::string PrintedMember(const json::Json& obj, const char* key) {
  if (!obj.is_object()) return {};
  auto it = obj.find(key);
  if (it == obj.end() || it->is_null()) return {};
  if (it->is_string()) return it->get<std::string>();
  // Lets 2024 and "2024" both pass as a year; 2024.0 prints with its point and is refused by the
  // digit check later.
  return it->dump();
}

// An empty, missing or unreadable table all give 0, which callers take as "nothing to copy from
// here".
int64_t CountRows(db::Pool& pool, const std::string& qualified) {
  try {
    auto rs = pool.Query("SELECT COUNT(*) FROM " + qualified);
    if (!rs.rows.empty() && rs.rows[0][0]) return std::stoll(*rs.rows[0][0]);
  } catch (const std::exception&) {
  }
  return 0;
}

// A failed lookup counts as "no such table", which sends DuplicateLaporan to the master table
// instead of the source. Names are bound as values here, so they must be passed unquoted.
bool TableExists(db::Pool& pool, const std::string& schema, const std::string& table) {
  try {
    auto rs = pool.Query(
        "SELECT 1 FROM information_schema.TABLES WHERE TABLE_SCHEMA=? AND TABLE_NAME=? LIMIT 1",
        {schema, table});
    return !rs.rows.empty();
  } catch (const std::exception&) {
    return false;
  }
}

// Names are lowered because MySQL column names ignore case, while the set lookup does not. On
// failure the set is empty and the caller resets no column.
std::set<std::string> ColumnsOf(db::Pool& pool, const std::string& qualified) {
  std::set<std::string> out;
  try {
    auto rs = pool.Query("SHOW COLUMNS FROM " + qualified);
    for (const auto& r : rs.rows)
      if (!r.empty() && r[0]) out.insert(Lower(*r[0]));
  } catch (const std::exception&) {
  }
  return out;
}

// A new register row in "Draft": (kode, nama, periode, tahun, bulan, dibuat_oleh, jenis, no_surat,
// prefix). Answers its id.
int64_t InsertDraft(db::Pool& pool, const std::string& reg, const std::vector<db::Value>& row) {
  // Nine placeholders for eleven columns: status and creation time are fixed in the statement, so
  // the values must follow the order given above without them.
  auto r = pool.Exec("INSERT INTO " + reg +
                         " (kode_laporan, nama_laporan, periode, tahun, bulan, status_lapor, "
                         "tanggal_dibuat, dibuat_oleh, jenis_pelaporan, no_surat, prefix_table) "
                         "VALUES (?,?,?,?,?,'Draft',NOW(),?,?,?,?)",
                     row);
  return static_cast<int64_t>(r.last_insert_id);
}

// Pads the month to two digits: (2024, 3) gives "202403". getPeriodeSebelum cuts by position and
// depends on this width.
std::string Periode(int year, int month) {
  std::string m = std::to_string(month);
  if (m.size() < 2) m = "0" + m;
  return std::to_string(year) + m;
}

}  // namespace

std::string JoinFailures(const std::vector<std::string>& failed) {
  std::string out;
  for (size_t i = 0; i < failed.size(); ++i) out += (i ? ", " : "") + failed[i];
  return out;
}

// With base "Selesai" and failures a and b the text is "Selesai; 2 tabel gagal: a, b"; without
// failures the base returns unchanged.
std::string WithFailures(const std::string& base, const std::vector<std::string>& failed) {
  if (failed.empty()) return base;
  return base + "; " + std::to_string(failed.size()) + " tabel gagal: " + JoinFailures(failed);
}

// The fallback serves codes outside 0 to 3. Both callers here have passed IsKind first.
std::string LapbulService::KindName(const std::string& kind, const std::string& fallback) {
  if (kind == "0") return "Pelaporan Rutin";
  if (kind == "1") return "Koreksi atas Inisiatif BPR";
  if (kind == "2") return "Koreksi atas Permintaan OJK";
  if (kind == "3") return "Koreksi atas Permintaan KAP";
  return fallback;
}

// A month outside 1 to 12 gives "" rather than reading past the array; DuplicateLaporan relies on
// this when it passes 0.
std::string LapbulService::MonthName(int month) {
  static const char* kNames[] = {"Januari", "Februari", "Maret",     "April",   "Mei",      "Juni",
                                 "Juli",    "Agustus",  "September", "Oktober", "November",
                                 "Desember"};
  return month >= 1 && month <= 12 ? kNames[month - 1] : "";
}

// "202403" gives "202402", and "202401" crosses the year to "202312". Text that is not exactly six
// digits comes back as it was.
std::string LapbulService::getPeriodeSebelum(const std::string& periode) {
  if (periode.size() != 6 || !AllDigits(periode)) return periode;
  int year = std::stoi(periode.substr(0, 4));
  int month = std::stoi(periode.substr(4, 2));
  if (month == 1) {
    year -= 1;
    month = 12;
  } else {
    month -= 1;
  }
  return Periode(year, month);
}

// Fills a new working table from its master and answers "" or the first failure's text. `master`
// is a bare table name, also used as key in the two sets below, while `target` must arrive already
// quoted and qualified.
std::string LapbulService::copyFromMaster(const Target& t, const std::string& master,
                                          const std::string& target) {
  db::Pool& pool = *t.pool;
  std::string failure;
  const std::string rep_master = db::QuoteIdent(t.reporting_name, master);
  const std::string core_master = db::QuoteIdent(t.main_name, master);
  try {
    // The reporting database's copy of the master wins only when it holds rows; an empty one falls
    // through to the main database. If both are empty the target stays empty and that is no
    // failure.
    if (CountRows(pool, rep_master) > 0) {
      // SELECT * pairs columns by position, so master and target need the same columns in the same
      // order.
      pool.Exec("INSERT INTO " + target + " SELECT * FROM " + rep_master);
    } else if (CountRows(pool, core_master) > 0) {
      pool.Exec("INSERT INTO " + target + " SELECT * FROM " + core_master);
    }
  } catch (const std::exception& e) {
    // No return here: the clean-up below still runs on whatever the target holds.
    failure = e.what();
  }
  static const std::set<std::string> kOfficeLess = {"lbi_2018_01", "lbi_2018_01_1", "lbi_2018_02"};
  static const std::set<std::string> kHeadOffice = {"lbi_2018_09", "lbi_2018_10", "lbi_2018_14"};
  const bool office_less = kOfficeLess.count(master) > 0;
  const bool head_office = kHeadOffice.count(master) > 0;
  if (!office_less && !head_office) return failure;
  try {
    // Forms in the first set keep only rows with a NULL or blank sandi_kantor. Those in the second
    // lose every row whose code differs from '001'; a NULL code does not match `<>` and stays.
    if (office_less)
      pool.Exec("DELETE FROM " + target +
                " WHERE sandi_kantor IS NOT NULL AND TRIM(sandi_kantor) <> ''");
    else
      pool.Exec("DELETE FROM " + target + " WHERE sandi_kantor <> '001'");
    // Installations differ in which of the working columns a template carries: reset those it has.
    const auto cols = ColumnsOf(pool, target);
    // Collects the assignments, for example "`jumlah`=0, `selisih`=0" for a table with just these
    // two. With none of the columns present no UPDATE is sent, as an empty SET would be a syntax
    // error.
    std::string set;
    for (const char* c : {"jumlah", "saldo_nomin", "selisih", "penyesuaian"})
      if (cols.count(c)) set += std::string(set.empty() ? "" : ", ") + "`" + c + "`=0";
    if (cols.count("selisih_action")) set += std::string(set.empty() ? "" : ", ") + "`selisih_action`=''";
    if (!set.empty()) pool.Exec("UPDATE " + target + " SET " + set);
  } catch (const std::exception& e) {
    // An earlier copy failure is kept, since it is the first cause.
    if (failure.empty()) failure = e.what();
  }
  return failure;
}

// All input checks come before the register insert, so a refused request leaves neither a row nor
// a table behind. After the insert, table problems no longer throw: they are gathered in the
// result, and the report exists with the tables that worked.
LapbulService::Result LapbulService::CreateLaporan(const json::Json& req) {
  const std::string tahun = PrintedMember(req, "tahun");
  const std::string bulan = PrintedMember(req, "bulan");
  if (tahun.empty() || bulan.empty()) throw Error("Tahun dan bulan wajib diisi");
  if (tahun.size() != 4 || !AllDigits(tahun)) throw Error("Format tahun tidak valid");
  std::string_view bulan_digits = bulan;
  // "+3" is read as 3. The two-digit limit keeps std::stoi in range, and the range check after it
  // refuses 0 and 13.
  if (!bulan_digits.empty() && bulan_digits[0] == '+') bulan_digits.remove_prefix(1);
  if (!AllDigits(bulan_digits) || bulan_digits.size() > 2) throw Error("Format bulan tidak valid");
  const int year = std::stoi(tahun);
  const int month = std::stoi(std::string(bulan_digits));
  if (month < 1 || month > 12) throw Error("Format bulan tidak valid");

  std::string kode = TextMember(req, "kode_laporan");
  if (kode.empty()) kode = "LAPBUL";
  if (kode != "LAPBUL") throw Error("Kode laporan tidak valid untuk Lapbul: " + kode);
  std::string jenis = TextMember(req, "jenis_pelaporan");
  if (jenis.empty()) jenis = "0";
  if (!IsKind(jenis)) throw Error("Jenis pelaporan tidak valid: " + jenis);

  bool surat_is_text = false;
  const std::string surat_raw = TextMember(req, "nomor_surat", &surat_is_text);
  // A letter number made only of spaces counts as missing: it is refused for kind 2 and stored as
  // NULL for the others.
  const bool has_surat = surat_is_text && !utils::TrimSpace(surat_raw).empty();
  if (jenis == "2" && !has_surat) throw Error("Nomor surat wajib diisi untuk koreksi OJK");
  std::string dibuat_oleh = TextMember(req, "dibuat_oleh");
  if (dibuat_oleh.empty()) dibuat_oleh = "System";
  const bool duplikasi = Lower(TextMember(req, "duplikasi_data")) == "ya";

  const auto t = target_->Get();
  if (!t->pool) throw Error("gagal insert status_pelaporan: database utama belum terhubung");
  db::Pool& pool = *t->pool;
  const std::string periode = Periode(year, month);
  // Year 2024, month 3 and kind 2 give periode "202403" and prefix "202403_2".
  const std::string prefix = periode + "_" + jenis;
  const std::string nama = KindName(jenis, "Pelaporan") + " " + MonthName(month) + " " + tahun;
  const std::string reg = db::QuoteIdent(t->main_name, "status_pelaporan");

  try {
    auto rs = pool.Query("SELECT COUNT(*) FROM " + reg +
                             " WHERE kode_laporan=? AND periode=? AND jenis_pelaporan=?",
                         {kode, periode, jenis});
    if (!rs.rows.empty() && rs.rows[0][0] && std::stoll(*rs.rows[0][0]) > 0)
      throw InvalidInput("Laporan periode " + periode + " dengan jenis tersebut sudah ada");
  } catch (const InvalidInput& e) {
    // This handler must stand before the general one, which would swallow the refusal thrown just
    // above. The text is passed on unchanged as a plain Error.
    throw Error(e.what());
  } catch (const std::exception&) {
    // An unreadable count does not stop the creation; the register's unique key still guards.
  }

  int64_t id = 0;
  try {
    // Inserted before any table is built, so a rejected insert stops the run before the DROP
    // statements below touch existing tables.
    id = InsertDraft(pool, reg,
                     {kode, nama, periode, int64_t{year}, int64_t{month}, dibuat_oleh, jenis,
                      has_surat ? db::Value(surat_raw) : db::Value(db::Null{}), prefix});
  } catch (const std::exception& e) {
    ROVALT_LOG("❌ [LAPBUL Service] Gagal insert status_pelaporan: {}", e.what());
    throw Wrap("gagal insert status_pelaporan", e);
  }
  ROVALT_LOG("🚀 [LAPBUL] Membuat laporan baru ID={} (kode: {}, periode: {}, jenis: {}, prefix: {})",
             id, kode, periode, jenis, prefix);
  // A report deleted and created again gets the same prefix, so this is called on creation,
  // duplication and deletion alike.
  service::ForgetReportRuns(*t, "LAPBUL", prefix);

  Result res;
  try {
    // A failure is only logged. If the database already exists the tables can still be built; if
    // not, each one fails on its own and is listed.
    pool.Exec("CREATE DATABASE IF NOT EXISTS " + db::QuoteDatabase(t->reporting_name));
  } catch (const std::exception& e) {
    ROVALT_LOG("⚠️ [LAPBUL] Gagal create database pelaporan {}: {}", t->reporting_name, e.what());
  }
  const std::string prev = getPeriodeSebelum(periode);
  for (const std::string& table : ExportList()) {
    const std::string work_name = prefix + "_" + table;
    const std::string work = db::QuoteIdent(t->reporting_name, work_name);
    try {
      // Tables left under this prefix are replaced. LIKE copies columns and indexes of the main
      // database's table but no rows, so filling is a separate step.
      pool.Exec("DROP TABLE IF EXISTS " + work);
      pool.Exec("CREATE TABLE " + work + " LIKE " + db::QuoteIdent(t->main_name, table));
    } catch (const std::exception& e) {
      ROVALT_LOG("⚠️ [LAPBUL] Gagal CREATE TABLE {} LIKE {}: {}", work_name, table, e.what());
      res.failed.push_back(work_name + " (" + e.what() + ")");
      continue;
    }
    try {
      // If the engine cannot be changed, the table is still used with the one it took from the
      // template.
      pool.Exec("ALTER TABLE " + work + " ENGINE=InnoDB");
    } catch (const std::exception&) {
    }
    ++res.created;
    if (duplikasi) {
      // Sources in order of preference. A correction (kind 1) of 202401 tries the routine table
      // 202401_0_<table> first, then 202312_0_<table>; a routine report has only the previous
      // month to look at.
      std::vector<std::string> candidates;
      if (jenis != "0") candidates.push_back(periode + "_0_" + table);
      candidates.push_back(prev + "_0_" + table);
      bool done = false;
      for (const auto& src_name : candidates) {
        const std::string src = db::QuoteIdent(t->reporting_name, src_name);
        // A candidate that is missing or has no rows is passed over for the next one.
        if (CountRows(pool, src) <= 0) continue;
        try {
          pool.Exec("INSERT INTO " + work + " SELECT * FROM " + src);
        } catch (const std::exception& e) {
          ROVALT_LOG("⚠️ [LAPBUL] Gagal duplikasi data dari {} ke {}: {}", src_name, work_name,
                     e.what());
          res.failed.push_back(work_name + " (" + e.what() + ")");
        }
        // Set after a failed copy too: the table is then listed as failed, and neither the next
        // candidate nor the master is tried.
        done = true;
        break;
      }
      if (done) continue;
    }
    // Reached when no duplication was asked for or no candidate had rows.
    const std::string failure = copyFromMaster(*t, table, work);
    if (!failure.empty()) res.failed.push_back(work_name + " (" + failure + ")");
  }
  ROVALT_LOG("✅ [LAPBUL] Selesai inisialisasi tabel laporan ID={} (berhasil: {}/{} tabel)", id,
             res.created, ExportList().size());
  if (!res.failed.empty())
    ROVALT_LOG("⚠️ [LAPBUL] Laporan ID={}: {} tabel gagal: {}", id, res.failed.size(),
               JoinFailures(res.failed));

  res.data["id"] = id;
  res.data["kode_laporan"] = kode;
  res.data["nama_laporan"] = nama;
  res.data["periode"] = periode;
  res.data["jenis_pelaporan"] = jenis;
  // Echoes the text as sent, even when it was blank and the register holds NULL.
  res.data["nomor_surat"] = surat_is_text ? surat_raw : "";
  return res;
}

// Looks the report up, drops its working tables, then removes the register row and its mirror. The
// lookup is limited to LAPBUL rows, so the id of another module's report is "not found" and
// nothing is dropped.
void LapbulService::DeleteLaporan(int64_t id) {
  const auto t = target_->Get();
  if (!t->pool) throw Error("laporan tidak ditemukan: database utama belum terhubung");
  db::Pool& pool = *t->pool;
  const std::string reg = db::QuoteIdent(t->main_name, "status_pelaporan");
  std::string prefix, kode;
  {
    db::ResultSet rs;
    try {
      rs = pool.Query("SELECT prefix_table, kode_laporan FROM " + reg + " WHERE id=? AND " +
                          kLapbulRows,
                      {id});
    } catch (const std::exception& e) {
      throw Wrap("laporan tidak ditemukan", e);
    }
    if (rs.rows.empty()) throw Error("laporan tidak ditemukan: tidak ada laporan Lapbul dengan ID " +
                                     std::to_string(id));
    // Both cells are dereferenced below, so a NULL in either must stop here.
    if (!rs.rows[0][0] || !rs.rows[0][1])
      throw Error("laporan tidak ditemukan: prefix tabel laporan ID " + std::to_string(id) +
                  " kosong");
    // Kept in variables because the mirror row is found by these two values, not by id, after the
    // register row is gone.
    prefix = *rs.rows[0][0];
    kode = *rs.rows[0][1];
  }
  ROVALT_LOG("🗑️ [LAPBUL] Menghapus laporan ID={} (prefix: {})...", id, prefix);
  // A register prefix of another shape names no working tables of ours: they are left alone.
  if (IsReportPrefix(prefix)) {
    for (const std::string& table : ExportList()) {
      // Each drop is tried on its own, so one failure does not keep the other tables from being
      // dropped.
      try {
        pool.Exec("DROP TABLE IF EXISTS " + db::QuoteIdent(t->reporting_name, prefix + "_" + table));
      } catch (const std::exception&) {
      }
    }
  }
  try {
    // Comes after the drops: if this fails the row is still there, and the deletion can be
    // repeated because IF EXISTS accepts tables already gone.
    pool.Exec("DELETE FROM " + reg + " WHERE id=?", {id});
  } catch (const std::exception& e) {
    ROVALT_LOG("❌ [LAPBUL] Gagal menghapus status_pelaporan ID={}: {}", id, e.what());
    throw;
  }
  service::ForgetReportRuns(*t, "LAPBUL", prefix);
  // The mirror row would otherwise outlive its report.
  try {
    pool.Exec("DELETE FROM " + db::QuoteIdent(t->reporting_name, "status_pelaporan") +
                  " WHERE kode_laporan=? AND prefix_table=?",
              {kode, prefix});
  } catch (const std::exception&) {
  }
  ROVALT_LOG("✅ [LAPBUL] Berhasil menghapus laporan ID={} dan seluruh tabel pelaporan terkait", id);
}

// Makes a report of another kind for the same month from an existing one. Period, year and month
// come from the source's register row; kind, letter number and creator come from the caller.
// Tables the source lacks are built from the master, as for a new report.
LapbulService::Result LapbulService::DuplicateLaporan(int64_t source_id,
                                                      const std::string& target_jenis,
                                                      const std::string& nomor_surat,
                                                      const std::string& dibuat_oleh_in) {
  const auto t = target_->Get();
  if (!t->pool) throw Error("Laporan sumber tidak ditemukan: database utama belum terhubung");
  db::Pool& pool = *t->pool;
  const std::string reg = db::QuoteIdent(t->main_name, "status_pelaporan");
  db::ResultSet rs;
  try {
    rs = pool.Query("SELECT kode_laporan, periode, tahun, bulan, prefix_table, status_lapor FROM " +
                        reg + " WHERE id=? AND " + kLapbulRows,
                    {source_id});
  } catch (const std::exception& e) {
    throw Wrap("Laporan sumber tidak ditemukan", e);
  }
  if (rs.rows.empty())
    throw Error("Laporan sumber tidak ditemukan: tidak ada laporan Lapbul dengan ID " +
                std::to_string(source_id));
  const auto& row = rs.rows[0];
  const std::string kode = row[0].value_or("");
  const std::string periode = row[1].value_or("");
  const std::string tahun = row[2].value_or("");
  const std::string bulan = row[3].value_or("");
  const std::string src_prefix = row[4].value_or("");

  if (!IsKind(target_jenis)) throw Error("Jenis pelaporan tidak valid: " + target_jenis);
  const std::string new_prefix = periode + "_" + target_jenis;
  // With equal prefixes the source and target tables would be the same, and the DROP below would
  // destroy the data before it is copied.
  if (new_prefix == src_prefix)
    throw Error("Jenis laporan target tidak boleh sama dengan jenis laporan sumber");
  try {
    auto c = pool.Query("SELECT COUNT(*) FROM " + reg +
                            " WHERE kode_laporan=? AND periode=? AND jenis_pelaporan=?",
                        {kode, periode, target_jenis});
    if (!c.rows.empty() && c.rows[0][0] && std::stoll(*c.rows[0][0]) > 0)
      throw InvalidInput("Laporan periode " + periode + " dengan jenis tersebut sudah ada");
  } catch (const InvalidInput& e) {
    throw Error(e.what());
  } catch (const std::exception&) {
  }
  if (target_jenis == "2" && utils::TrimSpace(nomor_surat).empty())
    throw Error("Nomor surat wajib diisi untuk koreksi OJK");

  int month = 0;
  // A stored month that is not one or two digits leaves 0, and the report name then has no month;
  // "3" and "03" both give "Maret".
  if (AllDigits(bulan) && bulan.size() <= 2) month = std::stoi(bulan);
  const std::string nama =
      KindName(target_jenis, "Koreksi Pelaporan") + " " + MonthName(month) + " " + tahun;
  const std::string dibuat_oleh = dibuat_oleh_in.empty() ? "System" : dibuat_oleh_in;
  int64_t id = 0;
  try {
    id = InsertDraft(pool, reg,
                     {kode, nama, periode, tahun, bulan, dibuat_oleh, target_jenis, nomor_surat,
                      new_prefix});
  } catch (const std::exception& e) {
    ROVALT_LOG("❌ [LAPBUL] Gagal membuat status pelaporan duplikasi: {}", e.what());
    throw Wrap("Gagal membuat status pelaporan duplikasi", e);
  }
  ROVALT_LOG("📋 [LAPBUL] Duplikasi laporan dari ID={} (prefix: {}) ke ID={} (prefix: {}, jenis: {})",
             source_id, src_prefix, id, new_prefix, target_jenis);
  service::ForgetReportRuns(*t, "LAPBUL", new_prefix);

  Result res;
  try {
    pool.Exec("CREATE DATABASE IF NOT EXISTS " + db::QuoteDatabase(t->reporting_name));
  } catch (const std::exception&) {
  }
  for (const std::string& table : ExportList()) {
    const std::string work_name = new_prefix + "_" + table;
    const std::string work = db::QuoteIdent(t->reporting_name, work_name);
    const std::string src_name = src_prefix + "_" + table;
    try {
      pool.Exec("DROP TABLE IF EXISTS " + work);
      // Both conditions are needed: the stored prefix must have the report shape before it is used
      // in a table name, and the table itself must exist.
      if (IsReportPrefix(src_prefix) && TableExists(pool, t->reporting_name, src_name)) {
        const std::string src = db::QuoteIdent(t->reporting_name, src_name);
        // Built from the source table and not from the template, so the SELECT * below matches
        // column for column even if the template differs.
        pool.Exec("CREATE TABLE " + work + " LIKE " + src);
        // Counted as soon as the table exists. If copying its rows then fails, it appears in both
        // created and failed.
        ++res.created;
        try {
          pool.Exec("ALTER TABLE " + work + " ENGINE=InnoDB");
        } catch (const std::exception&) {
        }
        pool.Exec("INSERT INTO " + work + " SELECT * FROM " + src);
      } else {
        pool.Exec("CREATE TABLE " + work + " LIKE " + db::QuoteIdent(t->main_name, table));
        ++res.created;
        try {
          pool.Exec("ALTER TABLE " + work + " ENGINE=InnoDB");
        } catch (const std::exception&) {
        }
        // The new table has no rows yet; filling it follows the same rules as in CreateLaporan.
        const std::string failure = copyFromMaster(*t, table, work);
        if (!failure.empty()) res.failed.push_back(work_name + " (" + failure + ")");
      }
    } catch (const std::exception& e) {
      res.failed.push_back(work_name + " (" + e.what() + ")");
    }
  }
  ROVALT_LOG("✅ [LAPBUL] Duplikasi laporan berhasil: ID={} (prefix: {})", id, new_prefix);
  if (!res.failed.empty())
    ROVALT_LOG("⚠️ [LAPBUL] Laporan ID={}: {} tabel gagal: {}", id, res.failed.size(),
               JoinFailures(res.failed));
  res.data["id"] = id;
  res.data["kode_laporan"] = kode;
  res.data["nama_laporan"] = nama;
  res.data["periode"] = periode;
  res.data["jenis_pelaporan"] = target_jenis;
  res.data["nomor_surat"] = nomor_surat;
  res.data["prefix_table"] = new_prefix;
  return res;
}

// Sets the reporting status in the register, then in the mirror. Inputs are trimmed, and an empty
// status means "Sudah Lapor". Given only a period, it changes every LAPBUL row of that month,
// whatever its kind.
void LapbulService::UpdateStatusLaporanExtended(int64_t id, const std::string& status_in,
                                                const std::string& prefix_in,
                                                const std::string& periode_in) {
  const std::string status(utils::TrimSpace(status_in));
  const std::string prefix(utils::TrimSpace(prefix_in));
  const std::string periode(utils::TrimSpace(periode_in));
  if (id <= 0 && prefix.empty() && periode.empty())
    throw Error("Identitas laporan (ID/Prefix/Periode) wajib diisi");
  const std::string value = status.empty() ? "Sudah Lapor" : status;
  const auto t = target_->Get();
  if (!t->pool) throw Error("Gagal memperbarui status laporan: database utama belum terhubung");
  db::Pool& pool = *t->pool;
  const std::string reg = db::QuoteIdent(t->main_name, "status_pelaporan");
  // One identity only, the most precise one given: the page sends all three.
  std::string where;
  // Holds the values for `where` and must stay in step with it. Id 7 sent together with prefix
  // "202403_0" selects by id alone.
  std::vector<db::Value> args;
  if (id > 0) {
    where = "id=?";
    args.push_back(id);
  } else if (!prefix.empty()) {
    where = "prefix_table=?";
    args.push_back(prefix);
  } else {
    where = "periode=?";
    args.push_back(periode);
  }
  where += std::string(" AND ") + kLapbulRows;
  // Read before the update to learn which mirror rows belong to the change. If this query fails,
  // nothing has been changed yet.
  auto rows = pool.Query("SELECT kode_laporan, prefix_table FROM " + reg + " WHERE " + where, args);
  // The status fills the first placeholder, so it must precede the values of the WHERE part.
  std::vector<db::Value> upd = {value};
  upd.insert(upd.end(), args.begin(), args.end());
  pool.Exec("UPDATE " + reg + " SET status_lapor=?, tanggal_update=NOW() WHERE " + where, upd);
  if (t->reporting_name.empty()) return;
  const std::string mirror = db::QuoteIdent(t->reporting_name, "status_pelaporan");
  for (const auto& r : rows.rows) {
    // The mirror is matched by report code and prefix, so a row lacking either cannot be located
    // there.
    if (!r[0] || !r[1] || r[1]->empty()) continue;
    try {
      pool.Exec("UPDATE " + mirror +
                    " SET status_lapor=?, tanggal_update=NOW() WHERE kode_laporan=? AND prefix_table=?",
                {value, *r[0], *r[1]});
    } catch (const std::exception&) {
      // A reporting database without mirror is no failure of the register's update.
    }
  }
}

}  // namespace rovalt::lapbul

namespace rovalt::lapbul {

// Writes each ratio into the report's table by its position code, updating the row or adding it
// when absent, and answers how many positions were written. All statements share one transaction;
// a database error on one position is logged and not counted.
int LapbulService::WriteRatios0008(const Context& ctx, const std::string& prefix,
                                   const std::map<std::string, double>& ratios) {
  const auto t = target_->Get();
  if (!t->pool) throw Error("koneksi database belum diinisialisasi");
  const std::string table = ReportTable(t->reporting_name, prefix, "lbi_2018_00_8");
  ctx.Check();
  int written = 0;
  t->pool->WithTx([&](db::Conn& c) {
    // Starts from zero within the closure, so the count belongs to this run of it alone.
    written = 0;
    for (const auto& [code, value] : ratios) {
      try {
        // MySQL by default counts changed rows, not matched ones: writing 12.5 over 12.5 can
        // report 0. The COUNT below tells such an unchanged row from a missing one; without it a
        // second row would be inserted for the same code.
        if (c.Exec("UPDATE " + table + " SET `nilai_rasio` = ? WHERE `sandi_pos` = ?", {value, code})
                .affected_rows > 0) {
          ++written;
          continue;
        }
        auto rs = c.Query("SELECT COUNT(*) FROM " + table + " WHERE `sandi_pos` = ?", {code});
        if (!rs.rows.empty() && rs.rows[0][0] && *rs.rows[0][0] != "0") {
          ++written;
          continue;
        }
        // Only for a code the table does not hold yet.
        c.Exec("INSERT INTO " + table + " (`flag_detail`, `sandi_pos`, `nilai_rasio`) VALUES ('D01', ?, ?)",
               {code, value});
        ++written;
      } catch (const db::DbError& e) {
        // One position that fails leaves the others to be written.
        ROVALT_LOG("⚠️ [Lapbul] Form 0008 {} sandi {} tidak tertulis: {}", prefix, code, e.what());
      }
    }
  });
  return written;
}

}  // namespace rovalt::lapbul
