// The register's ways of failing part-way, on the service over a register of the test's own:
// a table that cannot be made leaves nothing behind, a failed copy keeps the report, and a
// deletion drops only the tables its prefix names.
#include <gtest/gtest.h>

#include <string>

#include "modules/scv/scv_service.h"
#include "pkg/database/database.h"
#include "scv_bank.h"

namespace rovalt::scv {
namespace {

// Gives each test a register of its own with the SCV templates in place, and a service working
// directly on it without HTTP. GoogleTest builds a new fixture per test, so dropped templates and
// leftover tables do not reach the next one.
class ScvRegister : public ::testing::Test {
 protected:
  ScvRegister() { testing::PatchScvTemplates(*db_.pool(), db_.Core()); }

  // No row and an SQL NULL both become <null>, so a missing value never looks like an empty text.
  std::string Scalar(const std::string& sql, const std::vector<db::Value>& args = {}) {
    auto rs = db_.pool()->Query(sql, args);
    return rs.rows.empty() || !rs.rows[0][0] ? "<null>" : *rs.rows[0][0];
  }
  // Byte order makes the list independent of the collation, so tests can compare it with a fixed
  // text.
  std::string Tables() {
    return Scalar("SELECT IFNULL(GROUP_CONCAT(TABLE_NAME ORDER BY BINARY TABLE_NAME), '') FROM "
                  "information_schema.TABLES WHERE TABLE_SCHEMA = ?",
                  {db_.Reporting()});
  }
  // Counts the register rows in the pool's own database and in the reporting database, as in 1/1.
  std::string Rows() {
    return Scalar("SELECT CONCAT((SELECT COUNT(*) FROM status_pelaporan), '/', (SELECT COUNT(*) "
                  "FROM " + db::QuoteIdent(db_.Reporting(), "status_pelaporan") + "))");
  }
  void Exec(const std::string& sql) { db_.pool()->Exec(sql); }
  std::string Q(const std::string& table) { return db::QuoteIdent(db_.Reporting(), table); }
  CreateLaporanRequest December(std::string copy = "") {
    CreateLaporanRequest r;
    r.tahun = "2025";
    r.bulan = "12";
    r.duplikasi_data = std::move(copy);
    return r;
  }

  // Must stay before service_, which is built from its target; members are initialised in the
  // order of declaration.
  testing::ScvRegisterDb db_;
  ScvService service_{db_.target()};
};

// scv_simpanan is the third form, so two tables can already exist when the creation fails, and
// those have to go again.
TEST_F(ScvRegister, ATableThatCannotBeMadeLeavesNoTableAndNoRow) {
  Exec("DROP TABLE scv_simpanan");
  const std::string tables = Tables();
  try {
    service_.CreateLaporan(Context(), December());
    FAIL() << "created without a template";
  } catch (const BadRequest& e) {
    EXPECT_EQ(std::string(e.what()), "gagal membuat tabel 202512_0_scv_simpanan: template "
                                     "scv_simpanan belum ada di database " + db_.Core() +
                                         "; jalankan Patch Master terlebih dahulu (ribbon "
                                         "\"Pengaturan\" › \"Patch Master\", atau menu "
                                         "\"Pengaturan Aplikasi\" › \"Patch Aplikasi\")");
  }
  EXPECT_EQ(Tables(), tables);
  EXPECT_EQ(Rows(), "0/0");
}

TEST_F(ScvRegister, AFailedCopyKeepsTheReportAndSaysWhichTableFailed) {
  Exec("CREATE TABLE " + Q("202511_0_scv_nasabah") + " LIKE scv_nasabah");
  // The wider column lets the source hold 300 characters, which do not fit the new table made from
  // the template. That makes this one copy fail.
  Exec("ALTER TABLE " + Q("202511_0_scv_nasabah") + " MODIFY cif VARCHAR(500) NOT NULL");
  Exec("INSERT INTO " + Q("202511_0_scv_nasabah") + " (detail, cif, nama) VALUES ('D', REPEAT('9', 300), 'A')");
  Exec("CREATE TABLE " + Q("202511_0_scv_kewajiban") + " LIKE scv_kewajiban");
  // A good row in the second form shows that the copying goes on after the first form failed.
  Exec("INSERT INTO " + Q("202511_0_scv_kewajiban") + " (id, detail, cif, no_rekening) VALUES (5, 'D', 'C1', 'R1')");
  // A correction's copy also comes from last month's routine report.
  Exec("CREATE TABLE " + Q("202511_1_scv_simpanan") + " LIKE scv_simpanan");
  Exec("INSERT INTO " + Q("202511_1_scv_simpanan") + " (detail, cif) VALUES ('D', 'K')");

  const LaporanCreated r = service_.CreateLaporan(Context(), December("Ya"));
  EXPECT_EQ(r.Message().rfind("Laporan baru berhasil dibuat; duplikasi gagal: 202512_0_scv_nasabah (", 0), 0u)
      << r.Message();
  // Only the nasabah copy counts as failed. A form without a routine table last month, like
  // scv_simpanan here, is skipped quietly.
  EXPECT_EQ(r.duplikasi_gagal.size(), 1u);
  EXPECT_EQ(Rows(), "1/1");
  EXPECT_EQ(Scalar("SELECT COUNT(*) FROM " + Q("202512_0_scv_nasabah")), "0");
  EXPECT_EQ(Scalar("SELECT CONCAT(cif, no_rekening) FROM " + Q("202512_0_scv_kewajiban")), "C1R1");
  EXPECT_EQ(Scalar("SELECT COUNT(*) FROM " + Q("202512_0_scv_simpanan")), "0");
}

TEST_F(ScvRegister, DeletionDropsOnlyThePrefixsOwnTables) {
  const LaporanCreated r = service_.CreateLaporan(Context(), December());
  // Only the _temp table goes with the report. 202512x0 would be caught if the underscore acted as
  // a LIKE wildcard, 202512_0scv lacks the separator, and the others belong to another module or
  // another prefix.
  for (const char* table : {"202512_0_scv_nasabah_temp", "202512x0_scv_nasabah", "202512_0_lbi_x",
                            "202512_1_scv_nasabah", "202512_0scv"})
    Exec("CREATE TABLE " + Q(table) + " (a INT)");
  EXPECT_TRUE(service_.DeleteLaporan(Context(), r.id));
  EXPECT_EQ(Tables(), "202512_0_lbi_x,202512_0scv,202512_1_scv_nasabah,202512x0_scv_nasabah,"
                      "status_pelaporan");
  EXPECT_EQ(Rows(), "0/0");
  // A second deletion finds no report and returns false instead of throwing.
  EXPECT_FALSE(service_.DeleteLaporan(Context(), r.id));
}

}  // namespace
}  // namespace rovalt::scv
