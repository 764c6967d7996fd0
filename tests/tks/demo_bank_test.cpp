// The TKS routes on the small demo bank with December 2025 registered and filled by the
// generator (202512_0 and its correction 202512_1): the default report takes the bank's profile
// from the latest LAPBUL forms, and the pull reads the correction and stores nothing.
#include <cmath>
#include <cstdlib>

#include "../admin/auth_fixture.h"
#include "../lapbul/lapbul_fixture.h"

namespace rovalt::testing {
namespace {

// Runs the real generator against the databases of AuthBank and offers small SQL helpers, so that
// expected values are read from the filled forms instead of being fixed in the tests.
class TksDemoBank : public AuthBank {
 protected:
  // The generator replaces both databases; the administrator, the menu tables and a full report
  // register are put back, so the router's start-up patch takes the bank as installed.
  void BeforeRouter() override {
    // Has to come first: the rebuild would wipe anything set up before it. On failure the
    // assertion leaves this method, and none of the statements below run.
    ASSERT_EQ(Generator("--scale small --rebuild"), 0) << "demo-bank failed";
    // The pools are replaced after the rebuild, so that later queries run on connections opened to
    // the new databases.
    pools_.SetPools(db::Pool::Create(TestDatabase(main_db_)), db::Pool::Create(TestDatabase(sys_db_)),
                    nullptr);
    const std::string s = sys_db_ + ".";
    // The statements run in list order and depend on it. The role column must exist before the
    // INSERT that names it, the old ADMIN row goes before the new one is added, and each table is
    // created before it is filled. IF NOT EXISTS and INSERT IGNORE accept what the generator
    // already made; the register in the reporting database is dropped first so that it surely has
    // the kRegister layout.
    for (const std::string& sql : {
             "ALTER TABLE " + s + "sys_daftar_user ADD COLUMN IF NOT EXISTS role_kuvo_id INT DEFAULT NULL",
             "DELETE FROM " + s + "sys_daftar_user WHERE user_name = 'ADMIN'",
             "INSERT INTO " + s + "sys_daftar_user (user_id, user_name, nama_lengkap, unit_kerja, "
             "user_web_password, role_kuvo_id) VALUES (900, 'ADMIN', 'Administrator', '001', '" +
                 std::string(kAdminDigest) + "', 1)",
             "CREATE TABLE IF NOT EXISTS " + s + "sys_role (role_id INT NOT NULL AUTO_INCREMENT "
             "PRIMARY KEY, role_name VARCHAR(100) NOT NULL, keterangan VARCHAR(255))",
             "INSERT IGNORE INTO " + s + "sys_role VALUES (1, 'admin', 'Administrator')",
             "CREATE TABLE IF NOT EXISTS " + s + "sys_kuvo_menu (menu_id VARCHAR(50) NOT NULL PRIMARY "
             "KEY, menu_name VARCHAR(150) NOT NULL, path VARCHAR(150), icon VARCHAR(50), parent_id "
             "VARCHAR(50), order_num INT DEFAULT 0, aktif TINYINT(1) NOT NULL DEFAULT 1)",
             "INSERT IGNORE INTO " + s + "sys_kuvo_menu (menu_id, menu_name) VALUES ('1', 'Home')",
             "CREATE TABLE IF NOT EXISTS " + s + "sys_kuvo_role_menu (role_id INT NOT NULL, menu_id "
             "VARCHAR(50) NOT NULL, can_view TINYINT(1) NOT NULL DEFAULT 1, can_add TINYINT(1) NOT "
             "NULL DEFAULT 0, can_edit TINYINT(1) NOT NULL DEFAULT 0, can_delete TINYINT(1) NOT NULL "
             "DEFAULT 0, PRIMARY KEY (role_id, menu_id))",
             "DROP TABLE IF EXISTS " + main_db_ + "_pelaporan.status_pelaporan",
             "CREATE TABLE IF NOT EXISTS " + main_db_ + ".status_pelaporan " + kRegister,
             "CREATE TABLE " + main_db_ + "_pelaporan.status_pelaporan " + kRegister,
         }) {
      AdminExec(sql);
    }
  }

  void TearDown() override {
    AuthBank::TearDown();
    // A third database beside the two the fixture names; IF EXISTS keeps the teardown quiet when a
    // test did not lead to its creation.
    AdminExec("DROP DATABASE IF EXISTS " + main_db_ + "_re");
  }

  // Runs the generator with the given arguments followed by the connection options. Its output is
  // discarded, so a failure is visible only through the return value.
  int Generator(const std::string& args) {
    const DatabaseConfig c = TestDatabase();
    // The generator keeps its users' passwords in the working folder: the test's own.
    const std::string cmd = "cd " + dir_.str() + " && " + std::string(ROVALT_DEMO_BANK) + " " + args +
                            " --host " + c.host + " --port " + std::to_string(c.port) + " --user " +
                            c.user + " --password '" + c.password + "' --main-db " + main_db_ +
                            " --sys-db " + sys_db_ + " >/dev/null 2>&1";
    // This is the raw status from std::system, not a plain exit code, so callers should do no more
    // than compare it with 0. A failed cd also gives a non-zero status, because of the && after
    // it.
    return std::system(cmd.c_str());
  }

  // December 2025: the routine report and the bank's correction, both filled.
  void FillDecember(const std::string& token) {
    // For each kind the route creates the report first and the generator fills it second, under
    // the names 202512_0 and 202512_1. The assertions only leave this helper, so a caller has to
    // test HasFatalFailure() before going on.
    for (const char* jenis : {"0", "1"}) {
      Reply r = Call("POST", "/api/lapbul/create-laporan",
                     std::string(R"({"tahun":"2025","bulan":"12","jenis_pelaporan":")") + jenis +
                         R"(","nomor_surat":"S-1","duplikasi_data":"tidak"})",
                     token);
      ASSERT_EQ(r.code(), "00") << r.body.dump();
      ASSERT_EQ(Generator(std::string("--fill-lapbul 202512_") + jenis), 0) << jenis;
    }
  }

  // First cell of the first row as text. No row and a NULL cell both read "<null>", so the two
  // cannot be told apart here.
  std::string One(const std::string& sql) {
    auto rs = pools_.GetMain()->Query(sql);
    return rs.rows.empty() || !rs.rows[0][0] ? "<null>" : *rs.rows[0][0];
  }
  // Wrapping the query as a scalar subquery turns both an empty result and NULL into 0, which
  // keeps "<null>" away from std::stod. The query must therefore give one column and at most one
  // row; the callers add LIMIT 1 where more could match.
  double Num(const std::string& sql) { return std::stod(One("SELECT IFNULL((" + sql + "), 0)")); }
  // Gives for example `202512_1_lbi_2018_01` in the reporting database for prefix "202512_1" and
  // form "01".
  std::string Form(const std::string& prefix, const std::string& form) const {
    return main_db_ + "_pelaporan.`" + prefix + "_lbi_2018_" + form + "`";
  }
  // The bank-total rows of a balance sheet: office "000", NULL or empty.
  std::string Totals(const std::string& prefix, const std::string& pos) const {
    // The text ends in ORDER BY id on purpose: callers append " DESC LIMIT 1" to get the last
    // matching row.
    return "SELECT jumlah FROM " + Form(prefix, "01") + " WHERE TRIM(sandi_pos) = '" + pos +
           "' AND (sandi_kantor = '000' OR sandi_kantor IS NULL OR sandi_kantor = '') ORDER BY id";
  }
  // The table is looked up in the schema first because counting rows in a table that does not
  // exist is an error. Not yet created and empty both count as "0".
  std::string StoredReports() {
    if (One("SELECT COUNT(*) FROM information_schema.TABLES WHERE TABLE_SCHEMA = '" + main_db_ +
            "' AND TABLE_NAME = 'tks_laporan'") == "0")
      return "0";
    return One("SELECT COUNT(*) FROM " + main_db_ + ".tks_laporan");
  }
  // CHECKSUM TABLE answers with the table name and then the checksum, hence column 1. Equal values
  // before and after a request show that the stored rows did not change.
  std::string Checksum() {
    auto rs = pools_.GetMain()->Query("CHECKSUM TABLE " + main_db_ + ".tks_laporan");
    return rs.rows.at(0).at(1).value_or("<null>");
  }
};

TEST_F(TksDemoBank, TheDefaultReportTakesTheProfileOfTheLatestForms) {
  const std::string token = Login("ADMIN", kAdminDigest);
  ASSERT_FALSE(token.empty());
  FillDecember(token);
  // An ASSERT inside the helper returns from the helper alone; without this check the test would
  // go on with half-filled reports.
  if (HasFatalFailure()) return;
  // No template beside the reports: the profile reads the greatest report name, the correction.
  ASSERT_EQ(One("SELECT COUNT(*) FROM information_schema.TABLES WHERE TABLE_SCHEMA = '" + main_db_ +
                "_pelaporan' AND TABLE_NAME IN ('lbi_2018_00', 'lbi_2018_01')"),
            "0");

  // Under the profile rule: the last bank-total asset row; the first core capital row not 0.
  const int64_t aset = static_cast<int64_t>(Num(Totals("202512_1", "1000000000") + " DESC LIMIT 1"));
  // Zero doubles as "not found yet": the loop keeps the first row that is neither NULL nor 0 and
  // passes over the later ones.
  int64_t modal = 0;
  for (const auto& row : pools_.GetMain()
                             ->Query("SELECT jumlah FROM " + Form("202512_1", "01") +
                                     " WHERE TRIM(sandi_pos) IN ('3000000000', '3100000000') AND "
                                     "(sandi_kantor = '000' OR sandi_kantor IS NULL OR sandi_kantor = "
                                     "'') ORDER BY id")
                             .rows)
    if (modal == 0 && row[0]) modal = static_cast<int64_t>(std::stod(*row[0]));
  // Without a usable core capital row the expected header value is this default, so the fallback
  // is part of what the test fixes.
  if (modal < 1) modal = 6'000'000'000LL;
  ASSERT_GT(aset, 0) << "the filled balance sheet holds no total assets";
  // Capital is tested first and assets matter only below 50 billion. The default capital of 6
  // billion with assets of 12 billion gives "B", and with assets of 9 billion it gives "A";
  // capital of 60 billion gives "C" whatever the assets are.
  const std::string bobot = modal >= 80'000'000'000LL   ? "D"
                            : modal >= 50'000'000'000LL ? "C"
                            : aset < 10'000'000'000LL   ? "A"
                                                        : "B";

  Reply r = Call("GET", "/api/tks/laporan/2025-12-31", "", token);
  ASSERT_EQ(r.status, 200) << r.body.dump();
  const auto& h = r.body["data"]["header"];
  // Id 0 marks a report built on the fly; the checks at the end confirm that asking for it stored
  // no row.
  EXPECT_EQ(h["id"], 0);
  // The request wrote the date with dashes, the header gives it back without them.
  EXPECT_EQ(h["periode"], "20251231");
  EXPECT_EQ(h["tahun"], 2025);
  EXPECT_EQ(h["semester"], 2);
  EXPECT_EQ(h["sandiBank"], "600123");
  EXPECT_EQ(h["namaBank"], "PT BPR DEMO SEJAHTERA");
  EXPECT_EQ(h["totalAset"], aset);
  EXPECT_EQ(h["modalInti"], modal);
  EXPECT_EQ(h["bobotBpr"], bobot);
  EXPECT_EQ(h["statusAuditEkstern"], 1);
  EXPECT_EQ(h["nilaiKompositGcg"], 1.0);
  EXPECT_EQ(h["predikatGcg"], "Sangat Baik");
  EXPECT_EQ(h["peringkatKompositRisiko"], 2);
  EXPECT_EQ(h["predikatRisiko"], "Low to Moderate");
  EXPECT_EQ(r.body["data"]["gcgFactors"].size(), 11u);
  EXPECT_EQ(r.body["data"]["riskPillars"].size(), 6u);

  Reply list = Call("GET", "/api/tks/laporan", "", token);
  ASSERT_EQ(list.status, 200) << list.body.dump();
  // With nothing stored the list is null and not an empty array, so a client has to accept null
  // here.
  EXPECT_TRUE(list.body["data"].is_null());
  EXPECT_EQ(StoredReports(), "0");
}

TEST_F(TksDemoBank, ThePullReadsTheCorrectionAndStoresNothing) {
  const std::string token = Login("ADMIN", kAdminDigest);
  ASSERT_FALSE(token.empty());
  // A bank without any processed report has nothing to pull.
  Reply none = Call("POST", "/api/tks/tarik-lapbul", R"({"periode":"20251231"})", token);
  // This has to be asked before the reports are created below, since afterwards the same request
  // succeeds.
  EXPECT_EQ(none.status, 400) << none.body.dump();
  EXPECT_EQ(none.body.value("message", ""),
            "Gagal sinkronisasi data Lapbul: tidak ditemukan data Lapbul yang sudah diproses di "
            "database pelaporan");

  FillDecember(token);
  if (HasFatalFailure()) return;
  // The generator's balance sheet has no productive-assets head: the bank's total is written
  // here, and a branch row after it that a read of all offices would take instead.
  const std::string f01 = Form("202512_1", "01");
  pools_.GetMain()->Exec("INSERT INTO " + f01 + " (flag_detail, sandi_kantor, sandi_pos, deskripsi, jumlah) "
                         "SELECT 'D01', '000', '1100000000', 'ASET PRODUKTIF', SUM(jumlah) FROM " + f01 +
                         " WHERE sandi_kantor = '000' AND sandi_pos IN ('1102000000', '1103010000', "
                         "'1104010100', '1105000000')");
  // Inserted second so that it gets the later id: a reader that takes the last row without looking
  // at the office would find 1 here.
  pools_.GetMain()->Exec("INSERT INTO " + f01 + " (flag_detail, sandi_kantor, sandi_pos, deskripsi, jumlah) "
                         "VALUES ('D01', '001', '1100000000', 'ASET PRODUKTIF', 1)");
  // The default report is posted back unchanged to put one row into the table. That gives the
  // checksum something to guard when the pull runs.
  Reply loaded = Call("GET", "/api/tks/laporan/20251231", "", token);
  ASSERT_EQ(loaded.status, 200);
  Reply saved = Call("POST", "/api/tks/laporan", loaded.body["data"].dump(), token);
  ASSERT_EQ(saved.status, 200) << saved.body.dump();
  const std::string before = Checksum();

  Reply r = Call("POST", "/api/tks/tarik-lapbul", R"({"periode":"20251231"})", token);
  ASSERT_EQ(r.status, 200) << r.body.dump();
  // Repeats the pull's division of the board in SQL: a named person is a director unless the
  // position starts with 2 or the remark mentions a commissioner. IFNULL is needed because a NULL
  // in either test would make the NOT yield NULL and drop the row.
  const std::string direksi = One("SELECT COUNT(*) FROM " + Form("202512_1", "00_2") +
                                  " WHERE IFNULL(nama, '') <> '' AND NOT (IFNULL(jabatan, '') LIKE '2%'"
                                  " OR LOWER(IFNULL(keterangan, '')) LIKE '%komisaris%')");
  ASSERT_NE(direksi, "0") << "the filled report names no director";
  const std::string head =
      "Berhasil menarik realisasi Lapbul periode 202512 (Prefix: 202512_1) meliputi: Data Pokok (Form "
      "0000), Neraca & Modal Inti (Form 0100), Direksi (" + direksi + " orang)";
  // Only the start is compared, because further sources may be listed after the directors,
  // depending on what the generator filled.
  EXPECT_EQ(r.body.value("message", "").substr(0, head.size()), head) << r.body.value("message", "");

  const double aset = Num(Totals("202512_1", "1000000000") + " DESC LIMIT 1");
  const double produktif = Num(Totals("202512_1", "1100000000") + " DESC LIMIT 1");
  ASSERT_GT(aset, 0);
  // Must exceed 1, the amount in the branch row, so that the bank's total and the decoy cannot be
  // confused.
  ASSERT_GT(produktif, 1);
  EXPECT_EQ(r.body["data"]["header"]["totalAset"], static_cast<int64_t>(aset));
  const auto& pillars = r.body["data"]["riskPillars"];
  ASSERT_EQ(pillars.size(), 6u);
  const auto& credit = pillars[0]["inherenScores"];
  // Presence is asserted before the scores are read, as indexing through a const reference cannot
  // add an absent key.
  ASSERT_TRUE(credit.is_object() && credit.contains("1211") && credit.contains("1222")) << pillars[0].dump();
  // The ratio is a percentage with two decimals: a share of 0.87654 becomes 8765.4, rounds to 8765
  // and ends as 87.65.
  EXPECT_NEAR(credit["1211"]["rasio"].get<double>(), std::round(produktif / aset * 10000) / 100, 1e-9);
  const double npl = Num("SELECT nilai_rasio FROM " + Form("202512_1", "00_8") + " WHERE sandi_pos = '0203'");
  ASSERT_GT(npl, 0) << "the filled ratio form has no net NPL";
  EXPECT_NEAR(credit["1222"]["rasio"].get<double>(), npl, 1e-9);

  // The checksum covers changes to the saved row, the count a second row beside it.
  EXPECT_EQ(Checksum(), before);
  EXPECT_EQ(StoredReports(), "1");
}

}  // namespace
}  // namespace rovalt::testing
