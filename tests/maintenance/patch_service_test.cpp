/*
 * Checks the patch service by its effect on real databases: tests prepare a state, call
 * EnsureCoreTables (the start-up path) or RunPatch (the full patch), then query information_schema
 * and the seeded tables. Many call the service twice, since a patch has to be repeatable without
 * duplicating seeds or losing edits. RunPatch reports problems as result entries, which Find and
 * Failures search, and leaves its final state in the process-wide progress entry "patch".
 */
#include <algorithm>
#include <atomic>
#include <thread>

#include "patch_fixture.h"
#include "modules/maintenance/patch_master_queries.h"
#include "pkg/progress/progress.h"
#include "pkg/utils/error.h"

namespace rovalt::testing {
namespace {

using service::PatchResult;

// Returns the first result whose query starts with the prefix, or null. The pointer leads into the
// given vector, so that vector has to outlive it.
const PatchResult* Find(const std::vector<PatchResult>& rs, std::string_view prefix) {
  for (const auto& r : rs) {
    if (r.query.starts_with(prefix)) return &r;
  }
  return nullptr;
}

// Gives one line per failed statement, the query cut to 80 characters. It is empty when nothing
// failed, so comparing it with "" prints the failing statements when the test breaks.
std::string Failures(const std::vector<PatchResult>& rs) {
  std::string out;
  for (const auto& r : rs) {
    if (!r.success) out += r.query.substr(0, 80) + " -> " + r.error + "\n";
  }
  return out;
}

class PatchServiceTest : public PatchBank {};

TEST_F(PatchServiceTest, StartupCreatesCoreTablesOnceAndPatchesSystem) {
  svc_->EnsureCoreTables();
  // The register has to come out the same in the main and the reporting database, including its
  // unique key.
  for (const auto& d : {main_db_, Rep()}) {
    EXPECT_EQ(Count("SELECT COUNT(*) FROM information_schema.COLUMNS WHERE TABLE_SCHEMA = '" + d +
                    "' AND TABLE_NAME = 'status_pelaporan'"),
              19);
    // STATISTICS holds one row per indexed column, so DISTINCT is needed to count a key over
    // several columns once.
    EXPECT_EQ(Count("SELECT COUNT(DISTINCT INDEX_NAME) FROM information_schema.STATISTICS WHERE "
                    "TABLE_SCHEMA = '" + d + "' AND TABLE_NAME = 'status_pelaporan' AND INDEX_NAME = "
                    "'uk_laporan_prefix'"),
              1);
  }
  EXPECT_EQ(Count("SELECT COUNT(*) FROM information_schema.TABLES WHERE TABLE_SCHEMA = '" + main_db_ +
                  "' AND TABLE_TYPE = 'VIEW'"),
            2);
  EXPECT_EQ(Count("SELECT COUNT(*) FROM " + sys_db_ + ".sys_kuvo_menu"), 47);

  // With the register present a second start leaves the core side alone.
  Exec("DROP TABLE " + main_db_ + ".eoy_config");
  svc_->EnsureCoreTables();
  // The dropped table serves as a marker: had the second start run the core statements again, it
  // would be back.
  EXPECT_EQ(Count("SELECT COUNT(*) FROM information_schema.TABLES WHERE TABLE_SCHEMA = '" + main_db_ +
                  "' AND TABLE_NAME = 'eoy_config'"),
            0);
}

// Only the reporting database has the register here, and that is enough to keep the core tables
// from being made, so menu_master stays absent. The system side is patched all the same:
// role_kuvo_id, which the fixture's user table lacks, is added and ADMIN receives role 1.
TEST_F(PatchServiceTest, StartupPatchesSystemWhenRegisterExistsButNoAdministratorCan) {
  AdminExec("CREATE DATABASE " + Rep());
  AdminExec("CREATE TABLE " + Rep() + ".status_pelaporan (id INT PRIMARY KEY)");
  AdminExec("INSERT INTO " + sys_db_ + ".sys_daftar_user VALUES (1, 'ADMIN')");
  svc_->EnsureCoreTables();
  EXPECT_EQ(One("SELECT role_kuvo_id FROM " + sys_db_ + ".sys_daftar_user WHERE user_id = 1"), "1");
  EXPECT_EQ(Count("SELECT COUNT(*) FROM information_schema.TABLES WHERE TABLE_SCHEMA = '" + main_db_ +
                  "' AND TABLE_NAME = 'menu_master'"),
            0);
}

// A core loaded anew beside a kept reporting database: every start makes the main register and
// gives the older form masters the core account column, whatever the reporting copy holds.
TEST_F(PatchServiceTest, EveryStartMakesTheMainRegisterAndBringsTheMastersUpToDate) {
  AdminExec("CREATE DATABASE " + Rep());
  AdminExec("CREATE TABLE " + Rep() + ".status_pelaporan (id INT PRIMARY KEY)");
  AdminExec("CREATE TABLE " + main_db_ + ".lbi_2018_06 (id INT PRIMARY KEY, no_rekening VARCHAR(30))");
  const std::string columns = "SELECT COUNT(*) FROM information_schema.COLUMNS WHERE TABLE_SCHEMA = '" +
                              main_db_ + "' AND TABLE_NAME = ";
  // The second round meets the register and the new column already in place and has to succeed
  // with the same counts, 3 and 1.
  for (int start = 0; start < 2; ++start) {
    svc_->EnsureCoreTables();
    EXPECT_EQ(Count(columns + "'status_pelaporan' AND COLUMN_NAME IN ('prefix_table', "
                              "'duplikasi_data', 'tgl_lunas_mulai')"),
              3);
    EXPECT_EQ(Count(columns + "'lbi_2018_06' AND COLUMN_NAME = 'no_rekening_cbs'"), 1);
  }
  // A master the core does not have is not made up.
  EXPECT_EQ(Count("SELECT COUNT(*) FROM information_schema.TABLES WHERE TABLE_SCHEMA = '" + main_db_ +
                  "' AND TABLE_NAME = 'lbi_2018_12'"),
            0);
}

TEST_F(PatchServiceTest, SystemPatchSeedsRolesMenusGrantsAndTasksOnce) {
  // Two bootstrap administrators and one ordinary user; the role check further down expects
  // "1,1,NULL", so TELLER must not be given a role.
  AdminExec("INSERT INTO " + sys_db_ + ".sys_daftar_user VALUES (1, 'ADMIN'), (2, 'SUPEREDP'), (3, 'TELLER')");
  svc_->EnsureCoreTables();
  const std::string s = sys_db_ + ".";
  EXPECT_EQ(Count("SELECT COUNT(*) FROM information_schema.TABLES WHERE TABLE_SCHEMA = '" + sys_db_ +
                  "' AND TABLE_NAME IN ('sys_role', 'sys_role_menu', 'sys_role_report', "
                  "'sys_kuvo_menu', 'sys_kuvo_role_menu', 'sys_scheduler_config', "
                  "'sys_custom_pelaporan', 'sys_pelaporan_status', 'sys_audit_adjustment')"),
            9);
  EXPECT_EQ(One("SELECT CONCAT(role_id, '|', role_name, '|', keterangan) FROM " + s + "sys_role"),
            "1|admin|Administrator Sistem");
  EXPECT_EQ(Count("SELECT COUNT(*) FROM " + s + "sys_kuvo_menu"), 47);
  EXPECT_EQ(One("SELECT CONCAT(menu_name, '|', path, '|', icon, '|', parent_id, '|', order_num) FROM " +
                s + "sys_kuvo_menu WHERE menu_id = '7-6'"),
            "Ekspor VOZAV OJK|/app/tks?tab=generate|FileText|7|6");
  // The ribbon's two modules, so the role screen can grant their routes.
  EXPECT_EQ(One("SELECT GROUP_CONCAT(CONCAT(menu_id, '|', path, '|', COALESCE(parent_id, 'NULL')) "
                "ORDER BY menu_id) FROM " + s + "sys_kuvo_menu WHERE menu_id IN ('13', '14')"),
            "13|/app/sipesat|NULL,14|/app/crs|NULL");
  // A menu is counted only when role 1 holds all four rights on it. Reaching 47, the full number
  // of menus, therefore means that none was left without a complete grant.
  EXPECT_EQ(Count("SELECT COUNT(*) FROM " + s + "sys_kuvo_menu m JOIN " + s +
                  "sys_kuvo_role_menu g ON g.menu_id = m.menu_id AND g.role_id = 1 AND g.can_view = 1 "
                  "AND g.can_add = 1 AND g.can_edit = 1 AND g.can_delete = 1"),
            47);
  // The tasks are seeded switched off (enabled 0) and an hour apart, so nothing starts until
  // someone enables it.
  EXPECT_EQ(One("SELECT GROUP_CONCAT(CONCAT(task_name, ':', enabled, ':', hour) ORDER BY hour) FROM " +
                s + "sys_scheduler_config"),
            "LAPBUL:0:1,SLIK:0:2,SLIK_LUNAS:0:3,SCV:0:4");
  EXPECT_EQ(One("SELECT GROUP_CONCAT(COALESCE(role_kuvo_id, 'NULL') ORDER BY user_id) FROM " + s +
                "sys_daftar_user"),
            "1,1,NULL");

  // A second run through a full patch changes nothing in the system database.
  const std::string before = One("SELECT CONCAT((SELECT COUNT(*) FROM " + s + "sys_kuvo_menu), '/', "
                                 "(SELECT COUNT(*) FROM " + s + "sys_kuvo_role_menu), '/', "
                                 "(SELECT COUNT(*) FROM " + s + "sys_scheduler_config))");
  const auto results = svc_->RunPatch();
  ASSERT_TRUE(results);
  // With the menus already there, the run must not even list a seeding step among its results.
  EXPECT_EQ(Find(*results, "Seeding default sys_kuvo_menu"), nullptr);
  EXPECT_EQ(One("SELECT CONCAT((SELECT COUNT(*) FROM " + s + "sys_kuvo_menu), '/', "
                "(SELECT COUNT(*) FROM " + s + "sys_kuvo_role_menu), '/', "
                "(SELECT COUNT(*) FROM " + s + "sys_scheduler_config))"),
            before);
}

// The health-rating menus carry the names, paths and icons the page shows for their ids; a row
// still holding an older seed's exact name and path is brought to them, any other row stays.
TEST_F(PatchServiceTest, SystemPatchRenamesOldHealthRatingSeedsButKeepsEditedRows) {
  // The start seeds the current rows first; the cases below then overwrite them with older or
  // edited values.
  svc_->EnsureCoreTables();
  const std::string menu = sys_db_ + ".sys_kuvo_menu";
  const auto row = [&](const char* id) {
    return One("SELECT CONCAT(menu_name, '|', path, '|', icon) FROM " + menu + " WHERE menu_id = '" + id + "'");
  };
  EXPECT_EQ(row("7-1"), "Kertas Kerja Rasio (Bulanan)|/app/tks/rasio|Calculator");
  EXPECT_EQ(row("7-2"), "Pelaporan TKS (Semesteran/Tahunan)|/app/tks|Activity");
  EXPECT_EQ(row("7-3"), "Profil Risiko|/app/tks?tab=risk|ShieldAlert");
  EXPECT_EQ(row("7-4"), "Tata Kelola (GCG)|/app/tks?tab=gcg|Award");

  // What is written into the row before the patch, and the "name|path|icon" text expected after
  // it.
  struct Case {
    const char* id;
    const char* stored_name;
    const char* stored_path;
    const char* after;
  };
  // The match depends on id, name and path together. The pair "Profil Risiko" and "/app/tks" is
  // rewritten under 7-2 but kept under 7-5, where it is not an old seed. The lower-case name under
  // 7-4 needs an exact comparison, since a case-insensitive collation would take it for the old
  // one.
  const Case cases[] = {
      // Exactly an old seed: rewritten.
      {"7-1", "Overview & Indikator", "/app/tks", "Kertas Kerja Rasio (Bulanan)|/app/tks/rasio|Calculator"},
      {"7-2", "Profil Risiko", "/app/tks", "Pelaporan TKS (Semesteran/Tahunan)|/app/tks|Activity"},
      // Renamed by an administrator, or the old name in another case, or moved: kept.
      {"7-3", "Tata Kelola Khusus", "/app/tks", "Tata Kelola Khusus|/app/tks|ShieldAlert"},
      {"7-4", "matriks komposit", "/app/tks", "matriks komposit|/app/tks|BarChart3"},
      {"7-5", "Profil Risiko", "/app/tks", "Profil Risiko|/app/tks|Layers"},
  };
  for (const auto& c : cases) {
    // Only 7-4 also gets another icon, to show that a kept row keeps its icon too.
    Exec("UPDATE " + menu + " SET menu_name = '" + c.stored_name + "', path = '" + c.stored_path + "'" +
         (std::string_view(c.id) == "7-4" ? ", icon = 'BarChart3'" : "") + " WHERE menu_id = '" + c.id + "'");
  }
  // Gives 7-2 an icon other than the expected "Activity", so the case proves that the icon is
  // rewritten along with name and path.
  Exec("UPDATE " + menu + " SET icon = 'ShieldAlert' WHERE menu_id = '7-2'");
  ASSERT_TRUE(svc_->RunPatch());
  for (const auto& c : cases) EXPECT_EQ(row(c.id), c.after) << c.id;
  // Renaming works on the existing rows, so the total stays at 47.
  EXPECT_EQ(Count("SELECT COUNT(*) FROM " + menu), 47);
}

// A role other than null or 0 counts as assigned: ADMIN keeps 3, while SUPEREDP with 0 is given
// role 1. The new column is added last, which is why the role stands third in the inserted values.
TEST_F(PatchServiceTest, BootstrapAdministratorKeepsAnAssignedRole) {
  AdminExec("ALTER TABLE " + sys_db_ + ".sys_daftar_user ADD COLUMN role_kuvo_id INT DEFAULT NULL");
  AdminExec("INSERT INTO " + sys_db_ + ".sys_daftar_user VALUES (1, 'ADMIN', 3), (2, 'SUPEREDP', 0)");
  svc_->EnsureCoreTables();
  EXPECT_EQ(One("SELECT GROUP_CONCAT(role_kuvo_id ORDER BY user_id) FROM " + sys_db_ + ".sys_daftar_user"),
            "3,1");
}

TEST_F(PatchServiceTest, OldRegisterIsBroughtToTheCurrentDefinition) {
  // An older form of the register: a shorter periode, an ENUM status, no duplikasi_data, and a
  // unique key over kode_laporan and periode alone. Under that key the second LAPBUL row for
  // 202505 inserted at the end would be a duplicate. With the key replaced by uk_laporan_prefix,
  // the two rows can stand side by side, as '202505_0' and '202505_1'.
  Exec("CREATE TABLE status_pelaporan (id INT(11) NOT NULL AUTO_INCREMENT, kode_laporan VARCHAR(20) "
       "NOT NULL, nama_laporan VARCHAR(100) NOT NULL, periode CHAR(8) NOT NULL, status_lapor "
       "ENUM('Sudah Lapor','Belum Lapor','Draft') DEFAULT 'Draft', jenis_pelaporan VARCHAR(50), "
       "prefix_table VARCHAR(100), PRIMARY KEY (id), UNIQUE KEY uk_laporan_periode (kode_laporan, "
       "periode)) DEFAULT CHARSET=utf8");
  // A row is present so that the changes are made on a table with data, not on an empty one.
  Exec("INSERT INTO status_pelaporan (kode_laporan, nama_laporan, periode, jenis_pelaporan, "
       "prefix_table) VALUES ('LAPBUL', 'Mei', '202505', '0', '202505_0')");
  svc_->EnsureCoreTables();
  const std::string where = " FROM information_schema.COLUMNS WHERE TABLE_SCHEMA = '" + main_db_ +
                            "' AND TABLE_NAME = 'status_pelaporan' AND COLUMN_NAME = ";
  EXPECT_EQ(One("SELECT CONCAT(COLUMN_TYPE, ' ', IS_NULLABLE)" + where + "'periode'"), "varchar(20) NO");
  // MariaDB lists string defaults in information_schema with their quotes, hence the quotes inside
  // the expected text.
  EXPECT_EQ(One("SELECT CONCAT(COLUMN_TYPE, ' ', COLUMN_DEFAULT)" + where + "'status_lapor'"),
            "varchar(50) 'Draft'");
  EXPECT_EQ(One("SELECT COLUMN_DEFAULT" + where + "'duplikasi_data'"), "'tidak'");
  // The exact list also shows that uk_laporan_periode is gone, not merely joined by the new key.
  EXPECT_EQ(One("SELECT GROUP_CONCAT(DISTINCT INDEX_NAME ORDER BY INDEX_NAME) FROM "
                "information_schema.STATISTICS WHERE TABLE_SCHEMA = '" + main_db_ +
                "' AND TABLE_NAME = 'status_pelaporan'"),
            "PRIMARY,uk_laporan_prefix");
  // A correction report for the same period now fits.
  Exec("INSERT INTO status_pelaporan (kode_laporan, nama_laporan, periode, jenis_pelaporan, "
       "prefix_table) VALUES ('LAPBUL', 'Mei', '202505', '1', '202505_1')");
}

TEST_F(PatchServiceTest, EmptyMainNameAnswersTheValidationResult) {
  WriteConfig("");
  // Built again so that the service works from the config with the empty name.
  svc_ = std::make_unique<service::PatchService>(pools_, *cfg_, service::PatchOptions{false});
  const auto results = svc_->RunPatch();
  ASSERT_TRUE(results);
  ASSERT_EQ(results->size(), 1u);
  EXPECT_EQ((*results)[0].query, "Validasi Nama Database Utama");
  EXPECT_FALSE((*results)[0].success);
  EXPECT_EQ((*results)[0].error,
            "Database utama belum dikonfigurasi (DatabaseMain.Name kosong). Konfigurasikan database "
            "terlebih dahulu di menu Pengaturan.");
  // A run that stops at validation still moves progress to 100, with status "error", so whoever
  // follows it sees an end.
  const auto st = progress::PatchProgress().Get("patch");
  EXPECT_EQ(st.status, "error");
  EXPECT_EQ(st.progress, 100);
}

TEST_F(PatchServiceTest, NoMainPoolAnswersTwoResults) {
  // The pools are taken away after svc_ was built, and the service notices because it works on the
  // same pools_ object.
  pools_.SetPools(nullptr, nullptr, nullptr);
  const auto results = svc_->RunPatch();
  ASSERT_TRUE(results);
  ASSERT_EQ(results->size(), 2u);
  EXPECT_EQ((*results)[1].query, "Koneksi Database Utama");
  EXPECT_EQ((*results)[1].error, "Koneksi database utama belum aktif");
  // The two entry points differ here: RunPatch answers with failed results, while the start-up
  // path throws.
  EXPECT_THROW(svc_->EnsureCoreTables(), rovalt::Error);
}

TEST_F(PatchServiceTest, DemoBankRunsCleanTwiceAndKeepsUserEdits) {
  LoadDemoBank();
  // Reporting-side tables for the default-null pass and the engine conversion.
  AdminExec("CREATE DATABASE " + Rep());
  // Five columns carry a default other than NULL (a to e; id has none), which gives the "5 kolom
  // pada 1 tabel" expected below. They are altered four at a time, so the results show one
  // statement for 4 columns and one for 1. MyISAM is chosen so that the engine conversion has
  // something to do.
  AdminExec("CREATE TABLE " + Rep() + ".lbi_2018_01 (id INT PRIMARY KEY, a VARCHAR(5) NOT NULL "
            "DEFAULT '', b DECIMAL(10,2) DEFAULT 0.00, c INT DEFAULT 0, d INT DEFAULT 0, e INT "
            "DEFAULT 0) ENGINE=MyISAM");
  // A table whose name merely contains the master's name. The scan has to leave it out, and its
  // default is checked to be unchanged.
  AdminExec("CREATE TABLE " + Rep() + ".x202501_0_lbi_2018_01 (a VARCHAR(5) DEFAULT '')");

  std::atomic<bool> stop{false};
  std::vector<int> seen;
  // Samples the progress every 2 ms while the patch runs. Only this thread writes `seen`, and it
  // is read after the join, so just the stop flag has to be atomic.
  std::thread poll([&] {
    while (!stop) {
      seen.push_back(progress::PatchProgress().Get("patch").progress);
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
  });
  const auto first = svc_->RunPatch();
  stop = true;
  poll.join();
  ASSERT_TRUE(first);
  // Progress may stand still but must never go back between two samples.
  EXPECT_TRUE(std::is_sorted(seen.begin(), seen.end()));
  const auto st = progress::PatchProgress().Get("patch");
  EXPECT_EQ(st.status, "done");
  EXPECT_EQ(st.message, "Patch master selesai (" + std::to_string(first->size()) + " query diproses)");

  // For these two table families the patch lists the DROP statement but does not run it, since
  // dropping would lose the bank's rows. The exact count catches a statement that slips past the
  // rule or is no longer listed.
  size_t skipped = 0;
  for (const auto& r : *first) {
    const std::string norm = service::patch::NormalizeQuery(r.query);
    if (norm.starts_with("DROP TABLE IF EXISTS OBX_") || norm.starts_with("DROP TABLE IF EXISTS SCV_REF_")) {
      EXPECT_EQ(r.info, "Skipped DROP TABLE to preserve data");
      ++skipped;
    }
  }
  EXPECT_EQ(skipped, 44u);
  const PatchResult* scan = Find(*first, "Scan ALTER DEFAULT NULL");
  ASSERT_NE(scan, nullptr);
  EXPECT_EQ(scan->info, "Ditemukan 5 kolom pada 1 tabel untuk " + Rep());
  EXPECT_NE(Find(*first, "ALTER TABLE " + Rep() + ".lbi_2018_01 (4 kolom)"), nullptr);
  EXPECT_NE(Find(*first, "ALTER TABLE " + Rep() + ".lbi_2018_01 (1 kolom)"), nullptr);
  // IS_NULLABLE and the default are joined, so "YESNULL" means nullable with a default of NULL.
  // COALESCE gives the same text whether the default is listed as the word NULL or as an SQL NULL.
  EXPECT_EQ(One("SELECT CONCAT(IS_NULLABLE, COALESCE(COLUMN_DEFAULT, 'NULL')) FROM information_schema.COLUMNS "
                "WHERE TABLE_SCHEMA = '" + Rep() + "' AND TABLE_NAME = 'lbi_2018_01' AND COLUMN_NAME = 'a'"),
            "YESNULL");
  EXPECT_EQ(One("SELECT ENGINE FROM information_schema.TABLES WHERE TABLE_SCHEMA = '" + Rep() +
                "' AND TABLE_NAME = 'lbi_2018_01'"),
            "InnoDB");
  EXPECT_EQ(One("SELECT COLUMN_DEFAULT FROM information_schema.COLUMNS WHERE TABLE_SCHEMA = '" + Rep() +
                "' AND TABLE_NAME = 'x202501_0_lbi_2018_01'"),
            "''");

  EXPECT_EQ(Count("SELECT COUNT(*) FROM obx_mapping"), 28);
  EXPECT_EQ(Count("SELECT COUNT(*) FROM scv_ref_tingkat_bunga_lps"), 157);
  EXPECT_EQ(Count("SELECT COUNT(*) FROM scv_ref_kotakab"), 552);
  EXPECT_EQ(Count("SELECT COUNT(*) FROM scv_ref_gol_nasabah"), 163);
  EXPECT_EQ(Count("SELECT COUNT(*) FROM ltbpr_ref_komite"), 5);
  EXPECT_EQ(One("SELECT CONCAT(umum, '/', bpr) FROM scv_ref_tingkat_bunga_lps WHERE periode_awal = "
                "'2025-10-01' AND periode_akhir = '2026-01-31'"),
            "3.50/6.00");

  // Four kinds of local change before the second run: an edited seed row, a deleted one, two
  // edited rates and an extra column. They do not all fare alike. The edited description stays and
  // the deleted row comes back; rate 14 keeps 1.00 while rate 500 ends at 6.25; and ltbpr_E0100
  // loses the added column.
  Exec("UPDATE obx_mapping SET deskripsi = 'Kas Besar' WHERE id = 1");
  Exec("DELETE FROM obx_mapping WHERE id = 2");
  Exec("UPDATE scv_ref_tingkat_bunga_lps SET bpr = 1 WHERE id IN (500, 14)");
  Exec("ALTER TABLE ltbpr_E0100 ADD COLUMN tambahan INT");
  const auto second = svc_->RunPatch();
  ASSERT_TRUE(second);
  // The second run finds everything in place and must still finish without one failed statement.
  EXPECT_EQ(Failures(*second), "");
  EXPECT_EQ(One("SELECT deskripsi FROM obx_mapping WHERE id = 1"), "Kas Besar");
  EXPECT_EQ(One("SELECT deskripsi FROM obx_mapping WHERE id = 2"), "Kas");
  EXPECT_EQ(One("SELECT GROUP_CONCAT(bpr ORDER BY id) FROM scv_ref_tingkat_bunga_lps WHERE id IN (14, 500)"),
            "1.00,6.25");
  // Still 5 rows, so the repeated seed added no duplicates.
  EXPECT_EQ(Count("SELECT COUNT(*) FROM ltbpr_ref_komite"), 5);
  EXPECT_EQ(Count("SELECT COUNT(*) FROM information_schema.COLUMNS WHERE TABLE_SCHEMA = '" + main_db_ +
                  "' AND TABLE_NAME = 'ltbpr_E0100' AND COLUMN_NAME = 'tambahan'"),
            0);
}

}  // namespace
}  // namespace rovalt::testing
