/*
 * Brings the main, reporting and system databases to the schema the application expects. RunPatch
 * is the full pass behind the HTTP route, EnsureCoreTables the short one for start-up, launched by
 * StartStartupPatchTask. Both send statements through a Runner, which turns a failure into a
 * PatchResult so that the pass goes on. Order matters: core tables come first, then the report
 * register, the master list, the column defaults, the system database and the engine conversion.
 * RunPatch also holds a running flag and publishes its percentage in the shared progress store.
 */
#include "modules/maintenance/patch_service.h"

#include <mysql.h>

#include <cctype>
#include <cstdio>
#include <map>
#include <thread>

#include "modules/maintenance/patch_master_queries.h"
#include "pkg/logger/logger.h"
#include "pkg/progress/progress.h"
#include "pkg/utils/error.h"
#include "pkg/utils/global_helper.h"
#include "pkg/utils/strings.h"

namespace rovalt::service {
namespace {

using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;

// The progress handlers look the state up under the same text, so both sides must change together.
constexpr const char* kKey = "patch";
constexpr const char* kAlreadyApplied = "Sudah diterapkan sebelumnya";
constexpr const char* kSkipped = "Skipped DROP TABLE to preserve data";
constexpr const char* kTimedOut = "waktu permintaan habis, patch dibatalkan";
constexpr const char* kNoMainPool = "Koneksi database utama belum aktif";

// Statements separated by ";" at a line end, with "__SYS_DB__" where the quoted database name
// goes; PatchSysDatabase splits and fills them.
constexpr std::string_view kSysTables =
#include "modules/maintenance/patch_data/sys_tables.inc"
    ;

// One row of sys_kuvo_menu. `parent` holds the id of another row, as "3-1" hangs under "3"; the
// insert adds aktif = 1.
struct Menu {
  const char* id;
  const char* name;
  const char* path;
  const char* icon;
  const char* parent;  // nullptr is NULL
  int order;
};

// The menu tree an empty system database starts with.
constexpr Menu kDefaultMenus[] = {
    {"1", "Home", "/app", "LayoutDashboard", nullptr, 1},
    {"2", "Laporan Bulanan BPR", "/app/lapbul-bpr", "FileBarChart", nullptr, 2},
    {"2-2", "Proses Laporan", "/app/lapbul-bpr/proses", "Cpu", "2", 3},
    {"2-3", "Report", "/app/lapbul-bpr/report", "BarChart2", "2", 4},
    {"2-4", "Pengaturan", "/app/lapbul-bpr/pengaturan", "Sliders", "2", 5},
    {"3", "SLIK OJK", "/app/slik", "ShieldCheck", nullptr, 3},
    {"3-1", "Proses Laporan", "/app/slik/proses", "Cpu", "3", 1},
    {"3-8", "Pelaporan Lunas", "/app/slik/lunas", "CheckSquare", "3", 2},
    {"3-2", "Data Keuangan Debitur", "/app/slik/data-keuangan", "Banknote", "3", 3},
    {"3-3", "Data Manajemen Debitur", "/app/slik/data-manajemen", "Users", "3", 4},
    {"3-4", "History Data", "/app/slik/history", "History", "3", 5},
    {"3-5", "Report", "/app/slik/report", "ClipboardList", "3", 6},
    {"3-6", "Pengaturan", "/app/slik/pengaturan", "SlidersHorizontal", "3", 7},
    {"3-7", "Daftar Debius", "/app/slik/debius", "Database", "3", 8},
    {"3-9", "Daftar Hapus Tagih", "/app/slik/hapus-tagih", "Trash2", "3", 9},
    {"4", "SCV LPS", "/app/scv-lps", "DatabaseZap", nullptr, 4},
    {"4-1", "Proses Laporan", "/app/scv/proses", "Cpu", "4", 1},
    {"4-2", "Report", "/app/scv/report", "FileText", "4", 2},
    {"4-3", "Pengaturan", "/app/scv/pengaturan", "Settings2", "4", 3},
    {"5", "Laporan Tahunan BPR", "/app/ltbpr/proses", "CalendarCheck2", nullptr, 5},
    {"6", "OBOX", "/app/obox", "Box", nullptr, 6},
    {"6-1", "Proses Laporan", "/app/obox/proses", "Cpu", "6", 1},
    {"6-2", "Entry Buku", "/app/obox/entry-buku", "BookOpen", "6", 2},
    {"6-3", "Pengaturan", "/app/obox/pengaturan", "Settings2", "6", 3},
    {"99", "Pengaturan Aplikasi", "/app/pengaturan", "Settings", nullptr, 99},
    {"99-1", "Patch Aplikasi", "/app/patch-aplikasi", "Wrench", "99", 1},
    {"99-2", "SQL Analyzer", "/app/sql-analyzer", "Terminal", "99", 2},
    {"99-3", "Backup Data", "/app/backup", "Database", "99", 3},
    {"99-4", "Manajemen User", "/app/pengaturan/user", "Users", "99", 4},
    {"99-5", "Manajemen Menu", "/app/pengaturan/menu", "Menu", "99", 5},
    {"99-6", "Hak Akses Role", "/app/pengaturan/role", "KeyRound", "99", 6},
    {"99-7", "Scheduler Config", "/app/utility/scheduler", "CalendarClock", "99", 7},
    {"99-9", "About", "/app/about", "Info", "99", 99},
};

// Menus every run adds when missing. "7-5" and "7-6" are on the page's menu list too, so that
// every menu the page shows can be granted. SIPESAT and CRS are opened from the ribbon, not the
// drawer (which leaves their ids out), but their routes need a grant the role screen can give.
constexpr Menu kAddedMenus[] = {
    {"3-9", "Daftar Hapus Tagih", "/app/slik/hapus-tagih", "Trash2", "3", 9},
    {"99-7", "Scheduler Config", "/app/utility/scheduler", "CalendarClock", "99", 7},
    {"7", "Tingkat Kesehatan (TKS)", "/app/tks", "Activity", nullptr, 7},
    {"7-1", "Kertas Kerja Rasio (Bulanan)", "/app/tks/rasio", "Calculator", "7", 1},
    {"7-2", "Pelaporan TKS (Semesteran/Tahunan)", "/app/tks", "Activity", "7", 2},
    {"7-3", "Profil Risiko", "/app/tks?tab=risk", "ShieldAlert", "7", 3},
    {"7-4", "Tata Kelola (GCG)", "/app/tks?tab=gcg", "Award", "7", 4},
    {"7-5", "Transparansi TKTPS", "/app/tks?tab=transparansi", "Layers", "7", 5},
    {"7-6", "Ekspor VOZAV OJK", "/app/tks?tab=generate", "FileText", "7", 6},
    {"8", "Rencana Bisnis (RBB)", "/app/rbb/proses", "TrendingUp", nullptr, 8},
    {"9", "Laporan Insidental (PMDK)", "/app/insidental/proses", "FileWarning", nullptr, 9},
    {"10", "Strategi Anti-Fraud (SAFT)", "/app/saft/proses", "ShieldAlert", nullptr, 10},
    {"11", "PKAP & EKAP (Akuntan Publik)", "/app/pkap/proses", "UserCheck", nullptr, 11},
    {"12", "Keuangan Berkelanjutan (LSF)", "/app/lsf/proses", "Leaf", nullptr, 12},
    {"13", "SIPESAT PPATK", "/app/sipesat", "ShieldCheck", nullptr, 13},
    {"14", "AIK / CRS (PMK-108)", "/app/crs", "Globe", nullptr, 14},
};

// Rows an earlier seed wrote for the health-rating menus under other names than the page shows
// for their ids (granting "7-2" showed a screen other than the one named). A run brings such a
// row to its kAddedMenus form only while it still holds exactly the old name and path, so a row
// an administrator edited stays as it is.
struct OldSeed {
  const char* id;
  const char* name;
  const char* path;
};
// Each id here must also be in kAddedMenus, which supplies the new form. For "7-2" a row still
// named "Profil Risiko" at "/app/tks" becomes "Pelaporan TKS (Semesteran/Tahunan)". On the next
// run the name no longer matches, so the update touches nothing.
constexpr OldSeed kOldTksSeeds[] = {
    {"7-1", "Overview & Indikator", "/app/tks"},
    {"7-2", "Profil Risiko",        "/app/tks"},
    {"7-3", "Tata Kelola (GCG)",    "/app/tks"},
    {"7-4", "Matriks Komposit",     "/app/tks"},
};

// Errors that only say the change is already there: duplicate column, duplicate key name,
// multiple primary key, table exists. A repeated run must not report them as failures.
bool AlreadyApplied(unsigned code) {
  return code == 1060 || code == 1061 || code == 1068 || code == 1050;
}

// The first call only measures, the second writes; size() + 1 leaves room for the terminator,
// which falls on the string's own closing zero. Arguments go through C varargs, so strings must be
// passed as c_str() and each type must fit its format letter.
std::string Fmt(const char* format, auto... args) {
  const int n = std::snprintf(nullptr, 0, format, args...);
  std::string out(static_cast<size_t>(n), '\0');
  std::snprintf(out.data(), out.size() + 1, format, args...);
  return out;
}

// Resuming behind the inserted text keeps a replacement that contains `from` from being replaced
// again; `from` must not be empty.
std::string ReplaceAll(std::string s, std::string_view from, const std::string& to) {
  for (size_t pos = s.find(from); pos != std::string::npos; pos = s.find(from, pos + to.size())) {
    s.replace(pos, from.size(), to);
  }
  return s;
}

bool Connected(const db::PoolPtr& pool) { return pool != nullptr; }

using utils::Lower;

// Runs one statement and says how it went, never throwing; `info` goes on a success.
class Runner {
 public:
  // Clock::time_point::max() as the deadline means no time limit, as the start-up pass uses it.
  // With `pauses` false, Pause returns at once.
  Runner(db::PoolPtr pool, bool pauses, Clock::time_point deadline)
      : pool_(std::move(pool)), pauses_(pauses), deadline_(deadline) {}

  void Pause(int ms) const {
    if (pauses_) std::this_thread::sleep_for(milliseconds(ms));
  }

  PatchResult Exec(const std::string& sql, const std::vector<db::Value>& args = {},
                   std::string info = "") const {
    PatchResult r{sql, false, "", ""};
    // Past the deadline the statement is not sent, yet it still gets a result. A pass that runs
    // out of time thus lists the rest of its statements as failed instead of stopping short.
    if (Clock::now() > deadline_) {
      r.error = kTimedOut;
      return r;
    }
    try {
      // The outer try covers getting a connection, the inner one the statement itself. They are
      // separate because the error number can be read only while `conn` is still alive.
      db::Conn conn = pool_->Acquire(deadline_);
      try {
        conn.Exec(sql, args);
        r.success = true;
        r.info = std::move(info);
      } catch (const std::exception& e) {
        // An "already there" error counts as success, so a second run of the same ALTER ... ADD
        // COLUMN reports success with the already-applied note instead of an error.
        if (AlreadyApplied(mysql_errno(conn.raw()))) {
          r.success = true;
          r.info = kAlreadyApplied;
        } else {
          r.error = e.what();
        }
      }
    } catch (const std::exception& e) {
      r.error = e.what();
    }
    return r;
  }

  // Reads; throws rovalt::Error on failure (the callers decide what a failed read skips).
  db::ResultSet Query(const std::string& sql, const std::vector<db::Value>& args) const {
    if (Clock::now() > deadline_) throw Error(kTimedOut);
    return pool_->Query(sql, args);
  }

  // Reads the first cell of the first row; no row or a NULL cell counts as 0. A failed read
  // throws, so each caller picks the value that stands for "unknown" by what it sets before its
  // try or returns from its catch.
  int64_t Count(const std::string& sql, const std::vector<db::Value>& args) const {
    const db::ResultSet rs = Query(sql, args);
    if (rs.rows.empty() || rs.rows[0].empty() || !rs.rows[0][0]) return 0;
    return std::stoll(*rs.rows[0][0]);
  }

 private:
  db::PoolPtr pool_;
  bool pauses_;
  Clock::time_point deadline_;
};

// Brings one copy of the report register to its current definition.
void PatchStatusPelaporanIndex(const Runner& run, const std::string& dbname,
                               std::vector<PatchResult>& out) {
  // The steps below look at the present columns and keys first and issue only the ALTERs still
  // needed, so a register already in its current form yields no results.
  const std::string table = db::QuoteIdent(dbname, "status_pelaporan");
  db::ResultSet cols;
  try {
    // A failed read is only logged. It leaves `cols` empty, which then ends the function the same
    // way as a database without the table.
    cols = run.Query(
        "SELECT COLUMN_NAME, DATA_TYPE, CHARACTER_MAXIMUM_LENGTH FROM information_schema.COLUMNS "
        "WHERE TABLE_SCHEMA = ? AND TABLE_NAME = 'status_pelaporan'",
        {dbname});
  } catch (const std::exception& e) {
    ROVALT_LOG("⚠️ [PATCH] Gagal membaca kolom {}.status_pelaporan: {}", dbname, e.what());
  }
  // Column name to data type and maximum length. The length is NULL for types that are not
  // character types, hence the optional.
  std::map<std::string, std::pair<std::string, std::optional<std::string>>> by_name;
  for (const auto& row : cols.rows) {
    if (row[0]) by_name[*row[0]] = {row[1].value_or(""), row[2]};
  }
  // No register in this database (or no way to see it): nothing to amend.
  if (by_name.empty()) return;
  if (auto it = by_name.find("periode"); it != by_name.end() && it->second.second) {
    const long long len = std::stoll(*it->second.second);
    // A VARCHAR(7) column is widened to 20; one of 20 or more is left alone, so a wider column is
    // never cut down.
    if (len < 20) {
      // NOT NULL stays: the register never holds a row without a period.
      out.push_back(run.Exec("ALTER TABLE " + table + " MODIFY COLUMN periode VARCHAR(20) NOT NULL", {},
                             Fmt("Perlebar status_pelaporan.periode -> VARCHAR(20) (sebelumnya %lld)", len)));
    }
  }
  // Only an ENUM is converted; a column that is already VARCHAR is kept at whatever length it has.
  if (auto it = by_name.find("status_lapor"); it != by_name.end() && Lower(it->second.first) == "enum") {
    out.push_back(run.Exec("ALTER TABLE " + table + " MODIFY COLUMN status_lapor VARCHAR(50) DEFAULT 'Draft'",
                           {}, "Perluas status_pelaporan.status_lapor dari ENUM ke VARCHAR(50)"));
  }
  // The old register form lacks the copy flag that SLIK writes.
  if (!by_name.contains("duplikasi_data")) {
    out.push_back(run.Exec("ALTER TABLE " + table + " ADD COLUMN duplikasi_data VARCHAR(10) DEFAULT 'tidak'"));
  }
  db::ResultSet idx;
  try {
    idx = run.Query(
        "SELECT DISTINCT INDEX_NAME FROM information_schema.STATISTICS WHERE TABLE_SCHEMA = ? AND "
        "TABLE_NAME = 'status_pelaporan' AND INDEX_NAME IN ('uk_laporan_periode', 'uk_laporan_prefix')",
        {dbname});
  } catch (const std::exception& e) {
    ROVALT_LOG("⚠️ [PATCH] Gagal membaca index {}.status_pelaporan: {}", dbname, e.what());
    // Without knowing which keys exist, neither the drop nor the add is tried; the column changes
    // already made stay.
    return;
  }
  bool has_periode = false, has_prefix = false;
  for (const auto& row : idx.rows) {
    if (row[0] == "uk_laporan_periode") has_periode = true;
    if (row[0] == "uk_laporan_prefix") has_prefix = true;
  }
  // The old key goes before the new one is added. A register with only uk_laporan_periode gets
  // both statements, one with only uk_laporan_prefix gets neither. Adding the unique key fails if
  // two rows share kode_laporan and prefix_table, and that failure lands in the results.
  if (has_periode) out.push_back(run.Exec("ALTER TABLE " + table + " DROP INDEX uk_laporan_periode"));
  if (!has_prefix) {
    out.push_back(run.Exec("ALTER TABLE " + table +
                           " ADD UNIQUE KEY uk_laporan_prefix (kode_laporan, prefix_table)"));
  }
}

// Empty-text and zero defaults of the LAPBUL tables become NULL, four columns per ALTER.
void RunDynamicAlterDefaultNull(const Runner& run, const std::string& reporting,
                                std::vector<PatchResult>& out) {
  db::ResultSet rs;
  try {
    // The information schema writes string defaults with their quotes ('' and '0').
    rs = run.Query(
        "SELECT TABLE_NAME, COLUMN_NAME, COLUMN_TYPE, IS_NULLABLE FROM information_schema.COLUMNS "
        "WHERE TABLE_SCHEMA = ? AND TABLE_NAME LIKE 'lbi_2018%' AND COLUMN_DEFAULT IS NOT NULL "
        "AND COLUMN_DEFAULT IN ('', '0', '0.00', '''''', '''0''', '''0.00''') "
        "ORDER BY TABLE_NAME, ORDINAL_POSITION",
        {reporting});
  } catch (const std::exception& e) {
    // A failed scan is reported as a failed entry, since without the column list no ALTER can be
    // built.
    out.push_back({Fmt("Generate ALTER DEFAULT NULL (%s)", reporting.c_str()), false, e.what(), ""});
    return;
  }
  struct Col {
    std::string name, type;
    bool not_null;
  };
  // Grouping compares each row only with the last table added, so it relies on the query's ORDER
  // BY TABLE_NAME. Unordered rows would split one table into several groups.
  std::vector<std::pair<std::string, std::vector<Col>>> tables;
  size_t columns = 0;
  for (const auto& row : rs.rows) {
    const std::string t = row[0].value_or(""), c = row[1].value_or("");
    if (t.empty() || c.empty()) continue;
    if (tables.empty() || tables.back().first != t) tables.push_back({t, {}});
    tables.back().second.push_back({c, row[2].value_or(""), row[3].value_or("") == "NO"});
    ++columns;
  }
  // The scan gets an entry of its own even when it finds nothing, so a run without ALTERs still
  // shows that the check took place.
  out.push_back({Fmt("Scan ALTER DEFAULT NULL (%s)", reporting.c_str()), true, "",
                 Fmt("Ditemukan %zu kolom pada %zu tabel untuk %s", columns, tables.size(),
                     reporting.c_str())});
  for (const auto& [table, cols] : tables) {
    run.Pause(50);
    // Ten columns give three statements of 4, 4 and 2. A failure therefore costs at most four
    // columns, and the groups after it still run.
    for (size_t i = 0; i < cols.size(); i += 4) {
      const size_t n = std::min<size_t>(4, cols.size() - i);
      const std::string label = Fmt("ALTER TABLE %s.%s (%zu kolom)", reporting.c_str(), table.c_str(), n);
      std::string clauses;
      try {
        for (size_t k = i; k < i + n; ++k) {
          if (!clauses.empty()) clauses += ", ";
          // MODIFY replaces the whole column definition, so the type read from the schema is
          // repeated here. A column that was NOT NULL is made nullable, because NULL cannot be the
          // default of a NOT NULL column.
          clauses += "MODIFY " + db::QuoteIdent(cols[k].name) + " " + cols[k].type + " DEFAULT NULL" +
                     (cols[k].not_null ? " NULL" : "");
        }
      } catch (const std::exception& e) {
        out.push_back({label, false, e.what(), ""});
        // Only this group of up to four is given up; the loop goes on with the next one.
        continue;
      }
      run.Pause(40);
      PatchResult r = run.Exec("ALTER TABLE " + db::QuoteIdent(reporting, table) + " " + clauses);
      // The result shows the short label instead of the long statement text.
      r.query = label;
      out.push_back(std::move(r));
    }
  }
}

// Reads the list from the server on each run, so a converted table is no longer in it next time. A
// failed read ends the step without an entry, and one table's failure does not stop the others.
void ConvertAllTablesToInnoDB(const Runner& run, const std::string& reporting,
                              std::vector<PatchResult>& out) {
  db::ResultSet rs;
  try {
    rs = run.Query("SELECT TABLE_NAME FROM information_schema.TABLES WHERE TABLE_SCHEMA = ? AND "
                   "ENGINE = 'MyISAM'",
                   {reporting});
  } catch (const std::exception&) {
    return;
  }
  if (!rs.rows.empty()) {
    ROVALT_LOG("🔄 [PATCH] Mengonversi {} tabel MyISAM menjadi InnoDB pada skema `{}`...",
               rs.rows.size(), reporting);
  }
  for (const auto& row : rs.rows) {
    const std::string name = row[0].value_or("");
    run.Pause(50);
    std::string sql;
    // Quoting the name can throw; the table is then recorded as failed under its bare name and the
    // loop moves on.
    try {
      sql = "ALTER TABLE " + db::QuoteIdent(reporting, name) + " ENGINE=InnoDB";
    } catch (const std::exception& e) {
      out.push_back({name, false, e.what(), ""});
      continue;
    }
    out.push_back(run.Exec(sql, {}, Fmt("Konversi %s.%s: MyISAM -> InnoDB berhasil",
                                        reporting.c_str(), name.c_str())));
  }
}

// The administrators who get role 1 while nobody holds it: a comma list in sys_mysysid.
std::vector<std::string> BootstrapAdmins(const Runner& run, const std::string& q) {
  // The setting replaces this list instead of adding to it: a present but empty value yields no
  // names, while a missing row or a NULL value keeps the built-in ones.
  std::string list = "SUPEREDP,ADMIN";
  try {
    const db::ResultSet rs = run.Query(
        "SELECT KEYVALUE FROM " + q + ".sys_mysysid WHERE KEYNAME = 'ROVALT_ADMIN_BOOTSTRAP'", {});
    if (!rs.rows.empty() && rs.rows[0][0]) list = *rs.rows[0][0];
  } catch (const std::exception&) {
    // No settings table: the built-in names hold.
  }
  std::vector<std::string> names;
  size_t start = 0;
  // Blank parts are dropped, so "A, ,B" gives "A" and "B". `start` is at most size() on entry,
  // which keeps substr in range, also for an empty list or a trailing comma.
  while (start <= list.size()) {
    size_t end = list.find(',', start);
    if (end == std::string::npos) end = list.size();
    std::string name(utils::TrimSpace(std::string_view(list).substr(start, end - start)));
    if (!name.empty()) names.push_back(std::move(name));
    start = end + 1;
  }
  return names;
}

// The outcome is not passed on, so a failed insert does not appear in the results. `ignore` is for
// rows that may already exist: INSERT IGNORE skips a duplicate key where plain INSERT reports an
// error.
void InsertMenu(const Runner& run, const std::string& q, const Menu& m, bool ignore) {
  run.Exec(std::string(ignore ? "INSERT IGNORE" : "INSERT") + " INTO " + q +
               ".sys_kuvo_menu (menu_id, menu_name, path, icon, parent_id, order_num, aktif) "
               "VALUES (?, ?, ?, ?, ?, ?, 1)",
           {db::V(m.id), db::V(m.name), db::V(m.path), db::V(m.icon),
            m.parent ? db::V(m.parent) : db::Value(db::Null{}), int64_t{m.order}});
}

// The steps build on each other: tables first, then the role column, the admin role and its
// holders, then the menus, and last the grants, which select from the menu table. Many of the
// small data statements are run without adding to `out`.
void PatchSysDatabase(const Runner& run, const std::string& sys, std::vector<PatchResult>& out) {
  const std::string q = db::QuoteDatabase(sys);
  std::vector<std::string> tables;
  {
    std::string data(kSysTables);
    for (size_t s = 0; s < data.size();) {
      size_t e = data.find(";\n", s);
      if (e == std::string::npos) e = data.size();
      std::string stmt(utils::TrimSpace(std::string_view(data).substr(s, e - s)));
      // `q` is already quoted, so the data must carry the placeholder without quotes of its own.
      if (!stmt.empty()) tables.push_back(ReplaceAll(stmt, "__SYS_DB__", q));
      s = e + 2;
    }
  }
  for (const auto& t : tables) {
    run.Pause(25);
    out.push_back(run.Exec(t));
  }
  // Zero also stands for a failed count, so the ALTER is then tried; if the column is there after
  // all, the duplicate-column error counts as applied.
  int64_t has_role_col = 0;
  try {
    has_role_col = run.Count(
        "SELECT COUNT(*) FROM information_schema.COLUMNS WHERE TABLE_SCHEMA = ? AND "
        "TABLE_NAME = 'sys_daftar_user' AND COLUMN_NAME = 'role_kuvo_id'",
        {sys});
  } catch (const std::exception&) {
  }
  if (has_role_col == 0) {
    PatchResult r = run.Exec("ALTER TABLE " + q + ".sys_daftar_user ADD COLUMN role_kuvo_id INT DEFAULT NULL");
    // A failure is left out of the results; only a success is listed.
    if (r.success) out.push_back(std::move(r));
  }
  run.Exec("INSERT IGNORE INTO " + q +
           ".sys_role (role_id, role_name, keterangan) VALUES (1, 'admin', 'Administrator Sistem')");
  // Starts at 1 so that a failed count reads as "somebody is administrator" and nobody is promoted
  // on a guess.
  int64_t admins = 1;
  try {
    admins = run.Count("SELECT COUNT(*) FROM " + q + ".sys_daftar_user WHERE role_kuvo_id = 1", {});
  } catch (const std::exception&) {
  }
  // Runs only while no user holds role 1, so names taken off that role later are not promoted
  // again as long as another administrator remains.
  if (admins == 0) {
    for (const auto& name : BootstrapAdmins(run, q)) {
      // The condition spares users who already have another role: role_kuvo_id 3 stays 3, while
      // NULL or 0 becomes 1.
      run.Exec("UPDATE " + q +
                   ".sys_daftar_user SET role_kuvo_id = 1 WHERE user_name = ? AND "
                   "(role_kuvo_id IS NULL OR role_kuvo_id = 0)",
               {name});
    }
  }
  int64_t menus = 0;
  try {
    menus = run.Count("SELECT COUNT(*) FROM " + q + ".sys_kuvo_menu", {});
  } catch (const std::exception&) {
  }
  // The default tree goes only into an empty table, so a menu an administrator deleted is not
  // brought back from it. The kAddedMenus below are different: they are offered on every run.
  if (menus == 0) {
    for (const auto& m : kDefaultMenus) InsertMenu(run, q, m, false);
    out.push_back({"Seeding default sys_kuvo_menu", true, "", ""});
  }
  const std::string grant = "INSERT IGNORE INTO " + q +
                            ".sys_kuvo_role_menu (role_id, menu_id, can_view, can_add, can_edit, "
                            "can_delete) ";
  // Gives role 1 full rights on every menu present at this point. INSERT IGNORE leaves an existing
  // grant row as it is.
  run.Exec(grant + "SELECT 1, menu_id, 1, 1, 1, 1 FROM " + q + ".sys_kuvo_menu");
  // Must come before the kAddedMenus inserts: those skip an id that already exists and so could
  // not correct its name or path.
  for (const auto& old : kOldTksSeeds) {
    for (const auto& m : kAddedMenus) {
      // Compared as string_view so that the text counts; two const char* would compare addresses.
      if (std::string_view(m.id) != old.id) continue;
      // BINARY makes the match exact to the byte, so a name changed only in letter case counts as
      // edited and is kept.
      run.Exec("UPDATE " + q + ".sys_kuvo_menu SET menu_name = ?, path = ?, icon = ? "
               "WHERE menu_id = ? AND BINARY menu_name = ? AND BINARY path = ?",
               {db::V(m.name), db::V(m.path), db::V(m.icon), db::V(old.id), db::V(old.name),
                db::V(old.path)});
    }
  }
  for (const auto& m : kAddedMenus) {
    InsertMenu(run, q, m, true);
    // The general grant above ran before these rows were inserted, so each one needs its own.
    run.Exec(grant + "VALUES (1, ?, 1, 1, 1, 1)", {db::V(m.id)});
  }
  // The rows come with enabled = 0, and the scheduler passes over such rows, so nothing starts
  // until someone switches a task on. Existing task rows keep their settings. The times are one
  // hour apart, from 01:00 to 04:00 on day 1.
  run.Exec("INSERT IGNORE INTO " + q +
           ".sys_scheduler_config (task_name, description, enabled, schedule_type, day_of_month, "
           "hour, minute, period_mode) VALUES "
           "('LAPBUL', 'Laporan Bulanan BPR', 0, 'monthly', 1, 1, 0, 'PREVIOUS_MONTH'), "
           "('SLIK', 'SLIK OJK', 0, 'monthly', 1, 2, 0, 'PREVIOUS_MONTH'), "
           "('SLIK_LUNAS', 'SLIK Lunas', 0, 'monthly', 1, 3, 0, 'PREVIOUS_MONTH'), "
           "('SCV', 'SCV LPS', 0, 'monthly', 1, 4, 0, 'PREVIOUS_MONTH')");
}

// Whether the system database still lacks what an administrator needs to sign in and patch.
bool SysNeedsPatch(const Runner& run, const std::string& sys) {
  // A failed read answers true: patching once more is repeatable, while skipping it could leave
  // nobody able to sign in as administrator.
  try {
    const int64_t col = run.Count(
        "SELECT COUNT(*) FROM information_schema.COLUMNS WHERE TABLE_SCHEMA = ? AND "
        "TABLE_NAME = 'sys_daftar_user' AND COLUMN_NAME = 'role_kuvo_id'",
        {sys});
    if (col == 0) return true;
    return run.Count("SELECT COUNT(*) FROM " + db::QuoteDatabase(sys) + ".sys_kuvo_menu", {}) == 0;
  } catch (const std::exception&) {
    return true;
  }
}

// A failed read counts as absent. For the master list that means the optional statements are
// included, for the form masters that the table is left alone.
bool TableExists(const Runner& run, const std::string& dbname, const char* table) {
  try {
    return run.Count("SELECT COUNT(*) FROM information_schema.TABLES WHERE TABLE_SCHEMA = ? AND "
                     "TABLE_NAME = ?",
                     {dbname, db::V(table)}) > 0;
  } catch (const std::exception&) {
    return false;
  }
}

// Columns the calculators write that older form masters lack: a report's form tables are copied
// from its masters when it is created, so a master left behind breaks every new report.
struct MasterColumn {
  const char* table;
  const char* column;
  const char* definition;
};
// A new entry needs a definition that is valid after ADD COLUMN and lets existing rows do without
// a value, as DEFAULT NULL does.
constexpr MasterColumn kMasterColumns[] = {
    {"lbi_2018_06", "no_rekening_cbs", "varchar(30) DEFAULT NULL"},
    {"lbi_2018_12", "no_rekening_cbs", "varchar(30) DEFAULT NULL"},
};

// What every start needs in the main database, whatever the reporting database holds: the
// report register (every report creation reads it) at its current definition, and the form
// masters with the calculators' columns. A demo bank or core loaded anew keeps the reporting
// database, so its register there says nothing about the main one.
void EnsureMainTables(const Runner& run, const std::string& main, const std::string& reporting,
                      std::vector<PatchResult>& out) {
  // The name stands without a database in front, so the statement creates the table in the
  // connection's default database, not in the reporting one. The prefix is compared exactly, so
  // the core data must keep this spelling and spacing.
  static const std::string kRegister = "CREATE TABLE IF NOT EXISTS status_pelaporan";
  for (const auto& stmt : patch::CoreQueries(reporting))
    if (stmt.compare(0, kRegister.size(), kRegister) == 0) out.push_back(run.Exec(stmt));
  PatchStatusPelaporanIndex(run, main, out);
  for (const MasterColumn& m : kMasterColumns) {
    // A missing master is skipped: only the column is added here, the table itself is never
    // created.
    if (!TableExists(run, main, m.table)) continue;
    try {
      if (run.Count("SELECT COUNT(*) FROM information_schema.COLUMNS WHERE TABLE_SCHEMA = ? AND "
                    "TABLE_NAME = ? AND COLUMN_NAME = ?",
                    {main, db::V(m.table), db::V(m.column)}) > 0)
        continue;
    } catch (const std::exception&) {
      // If the column check fails, the ALTER is not attempted; a later start looks again.
      continue;
    }
    out.push_back(run.Exec("ALTER TABLE " + db::QuoteIdent(main, m.table) + " ADD COLUMN " +
                           db::QuoteIdent(m.column) + " " + m.definition));
  }
}

// Clears the running flag however the run ends.
struct RunningGuard {
  // Holds a reference, so the flag must outlive the guard. Clearing it in the destructor covers
  // early returns and exceptions alike; a flag left set would refuse every later run.
  std::atomic<bool>& flag;
  ~RunningGuard() { flag = false; }
};

}  // namespace

// `error` and `info` are present only when they have text, so a reader must treat both keys as
// optional.
json::OrderedJson PatchResult::ToJson() const {
  json::OrderedJson o = json::OrderedJson::object();
  o["query"] = query;
  o["success"] = success;
  if (!error.empty()) o["error"] = error;
  if (!info.empty()) o["info"] = info;
  return o;
}

// With "bank" as main name the reporting database is "bank_pelaporan". An empty main name leaves
// `reporting` empty too, instead of a bare "_pelaporan"; callers test `main` before using either.
PatchService::Names PatchService::ReadNames() const {
  const auto cfg = cfg_.GetConfig();
  Names n;
  n.main = std::string(utils::TrimSpace(cfg->database_main.name));
  n.sys = std::string(utils::TrimSpace(cfg->database_sys.name));
  if (!n.main.empty()) n.reporting = n.main + "_pelaporan";
  return n;
}

// Throws when the main pool is missing or its name is invalid; an unconfigured name is only
// logged. Failed statements do not throw: their results gather in `dropped` and the start goes on.
void PatchService::EnsureCoreTables() {
  const Names n = ReadNames();
  if (n.main.empty()) {
    ROVALT_LOG("ℹ️ Database utama belum dikonfigurasi, lewati EnsureCoreTables pada startup.");
    return;
  }
  const db::PoolPtr main = pools_.GetMain();
  if (!Connected(main)) throw Error("koneksi database utama belum aktif");
  if (!IsValidDatabaseName(n.main)) throw Error("nama database utama tidak valid: " + n.main);
  const Runner run(main, opts_.pauses, Clock::time_point::max());
  const db::PoolPtr sys = pools_.GetSys();
  // The system database is optional: without a pool or a valid name its part is left out and the
  // rest still runs.
  const bool sys_ok = Connected(sys) && !n.sys.empty() && IsValidDatabaseName(n.sys);
  std::vector<PatchResult> dropped;
  // A failed count stays 0 and leads to the full core pass.
  int64_t registers = 0;
  try {
    registers = run.Count("SELECT COUNT(*) FROM information_schema.TABLES WHERE TABLE_SCHEMA = ? "
                          "AND TABLE_NAME = 'status_pelaporan'",
                          {n.reporting});
  } catch (const std::exception&) {
  }
  // Done before the shortcut below, because a ready reporting database does not prove that the
  // main one is ready.
  EnsureMainTables(run, n.main, n.reporting, dropped);
  // With the register in place the core statements are skipped and only the system database is
  // still checked.
  if (registers > 0) {
    utils::ClearSchemaProbeCaches();
    ROVALT_LOG("⚡ [STARTUP] Tabel inti `{}.status_pelaporan` sudah siap. Melewati eksekusi "
               "auto-patch DDL startup.",
               n.reporting);
    // Without the role column or any menu nobody can sign in as an administrator to patch.
    if (sys_ok && SysNeedsPatch(Runner(sys, opts_.pauses, Clock::time_point::max()), n.sys)) {
      PatchSysDatabase(Runner(sys, opts_.pauses, Clock::time_point::max()), n.sys, dropped);
      utils::ClearSchemaProbeCaches();
    }
    return;
  }
  // The reporting database has no register yet, so all core statements run before the register
  // copies are amended.
  for (const auto& stmt : patch::CoreQueries(n.reporting)) {
    run.Pause(30);
    dropped.push_back(run.Exec(stmt));
  }
  PatchStatusPelaporanIndex(run, n.main, dropped);
  PatchStatusPelaporanIndex(run, n.reporting, dropped);
  if (sys_ok) PatchSysDatabase(Runner(sys, opts_.pauses, Clock::time_point::max()), n.sys, dropped);
  utils::ClearSchemaProbeCaches();
}

std::optional<std::vector<PatchResult>> PatchService::RunPatch(Clock::time_point deadline) {
  // exchange sets the flag and returns its old value in one step, so of two simultaneous calls
  // exactly one goes on. The guard is made only after this test; otherwise the refused call would
  // clear the flag of the running one.
  if (running_.exchange(true)) return std::nullopt;
  RunningGuard guard{running_};
  progress::Store& prog = progress::PatchProgress();
  const Names n = ReadNames();
  if (n.main.empty() || !IsValidDatabaseName(n.main)) {
    const std::string msg = "Database utama belum dikonfigurasi (DatabaseMain.Name kosong).";
    // The progress state is closed with "error" here as well, so a page following it reaches an
    // end.
    prog.Update(kKey, "error", 100, msg);
    return std::vector<PatchResult>{
        {"Validasi Nama Database Utama", false,
         msg + " Konfigurasikan database terlebih dahulu di menu Pengaturan.", ""}};
  }
  prog.Init(kKey, Fmt("Memulai pembaruan skema & struktur database: %s dan %s...", n.main.c_str(),
                      n.reporting.c_str()));
  // Collects everything in the order of execution, informational entries such as this first one
  // included, so its size is larger than the number of statements sent.
  std::vector<PatchResult> out;
  out.push_back({Fmt("Memulai pembaruan skema & struktur database: `%s` dan `%s`...",
                     n.main.c_str(), n.reporting.c_str()),
                 true, "", ""});
  const db::PoolPtr main = pools_.GetMain();
  if (!Connected(main)) {
    prog.Update(kKey, "error", 100, kNoMainPool);
    out.push_back({"Koneksi Database Utama", false, kNoMainPool, ""});
    return out;
  }
  const Runner run(main, opts_.pauses, deadline);

  const std::vector<std::string> core = patch::CoreQueries(n.reporting);
  const int core_n = static_cast<int>(core.size());
  for (int i = 1; i <= core_n; ++i) {
    if (i % 5 == 0 || i == core_n) {
      // The core part fills 0 to 15 percent, reported every fifth statement and at the last. With
      // 18 statements, i = 5 gives 75 / 18 = 4 and i = 18 gives 15.
      prog.Update(kKey, "processing", i * 15 / core_n,
                  Fmt("Inisialisasi skema pelaporan (%d/%d)...", i, core_n));
    }
    run.Pause(25);
    out.push_back(run.Exec(core[static_cast<size_t>(i - 1)]));
  }

  // Both databases can hold a copy of the register; one without it returns early and adds nothing.
  PatchStatusPelaporanIndex(run, n.main, out);
  PatchStatusPelaporanIndex(run, n.reporting, out);

  // The existence checks are made here, before the master statements run, since those can create
  // the very tables asked about.
  const std::vector<std::string> master =
      patch::BuildMasterQueries(n.main, TableExists(run, n.main, "obx_entry_buku"),
                                TableExists(run, n.main, "obx_mapping"));
  const int total = static_cast<int>(master.size());
  ROVALT_LOG("⏳ [PATCH] Memulai eksekusi {} master query secara bertahap & aman...", total);
  prog.Update(kKey, "processing", 15, Fmt("Memulai eksekusi %d master query skema pelaporan...", total));
  for (int j = 1; j <= total; ++j) {
    const std::string& stmt = master[static_cast<size_t>(j - 1)];
    run.Pause(30);
    if (j % 10 == 0 || j == total) {
      const double pct = j * 100.0 / total;
      std::string shown = patch::NormalizeQuery(stmt);
      // Cut to 55 bytes to keep the progress line short; the full statement is still in the
      // results.
      if (shown.size() > 55) shown = shown.substr(0, 55) + "...";
      ROVALT_LOG("⏳ [PATCH] Progres master query {}/{} ({:.1f}%)...", j, total, pct);
      // The master list fills 15 to 85 percent. With 1,260 statements, j = 630 gives 35 + 15 = 50
      // and the last gives 85, below the fixed 88, 93 and 97 that follow, so the bar never runs
      // backwards.
      prog.Update(kKey, "processing", j * 70 / total + 15,
                  Fmt("Query %d/%d (%.0f%%): %s", j, total, pct, shown.c_str()));
    }
    const std::optional<std::string> sql = patch::PrepareMasterQuery(stmt);
    if (!sql) {
      // A skipped drop counts as a success, with the reason in `info`, so it does not turn the
      // whole reply into a warning.
      out.push_back({stmt, true, "", kSkipped});
      continue;
    }
    out.push_back(run.Exec(*sql));
  }

  prog.Update(kKey, "processing", 88, "Sinkronisasi struktur dan default value kolom...");
  // Runs after the master list so that tables and columns it has just added are scanned too.
  RunDynamicAlterDefaultNull(run, n.reporting, out);

  const db::PoolPtr sys = pools_.GetSys();
  if (Connected(sys) && !n.sys.empty() && IsValidDatabaseName(n.sys)) {
    prog.Update(kKey, "processing", 93, "Memperbarui skema sistem & konfigurasi...");
    // Uses a Runner on the system pool but with the same deadline, so the request's time limit
    // covers both databases.
    PatchSysDatabase(Runner(sys, opts_.pauses, deadline), n.sys, out);
  }

  prog.Update(kKey, "processing", 97, "Optimalisasi engine tabel ke InnoDB...");
  // Placed last so that MyISAM tables left by any earlier step are caught as well.
  ConvertAllTablesToInnoDB(run, n.reporting, out);

  utils::ClearSchemaProbeCaches();
  const int count = static_cast<int>(out.size());
  // "done" says that the run reached its end, not that each statement succeeded; the latter is in
  // the results.
  prog.Update(kKey, "done", 100, Fmt("Patch master selesai (%d query diproses)", count));
  ROVALT_LOG("✅ Patch master selesai dieksekusi: {} query dijalankan.", count);
  return out;
}

// The thread keeps references to `svc` and `done`, so both must outlive it, and the caller has to
// join or detach the returned thread. `then` runs on that thread, and only after EnsureCoreTables
// has returned normally.
std::thread StartStartupPatchTask(PatchService& svc, utils::ReadinessGate& done,
                                  std::function<void()> then) {
  // Whoever waits for the start-up patch must not wait for a task that has given up: the gate
  // opens on every way out, a failed log line and a failed thread start included.
  struct OpenAtEnd {
    utils::ReadinessGate& gate;
    ~OpenAtEnd() { gate.Open(); }
  };
  try {
    return std::thread([&svc, &done, then = std::move(then)] {
      // Declared first, so it is destroyed last: the gate opens only after `then` and the closing
      // log line, or on the early returns below.
      const OpenAtEnd open{done};
      ROVALT_LOG("🚀 Memeriksa struktur tabel inti pelaporan & sistem pada startup...");
      try {
        svc.EnsureCoreTables();
      } catch (const std::exception& e) {
        ROVALT_LOG("⚠️ EnsureCoreTables catatan: {}", e.what());
        // Skips `then`, which would otherwise start on tables that may not be there; the gate
        // still opens.
        return;
      } catch (...) {
        // Escaping the thread would end the process.
        ROVALT_LOG("⚠️ EnsureCoreTables catatan: kesalahan tidak dikenal");
        return;
      }
      if (then) {
        try {
          then();
        } catch (...) {
          // The part's own check logs its failure; the patch still reports ready.
        }
      }
      ROVALT_LOG("✅ Struktur tabel inti siap (Tabel pelaporan, sys_role, sys_kuvo_menu siap).");
    });
  } catch (...) {
    // If the thread could not start, no OpenAtEnd was ever made, so the gate is opened here before
    // the caller gets the exception.
    done.Open();
    throw;
  }
}

}  // namespace rovalt::service
