// Which report a prefix names: only this module's register rows count, the newest first, and
// without one the tables that exist decide. On a core database of the test's own.

#include <gtest/gtest.h>

#include <string>

#include "modules/rbb/rbb_rows.h"
#include "modules/rbb/rbb_service.h"
#include "pkg/utils/error.h"
#include "scratch_db.h"
#include "test_support.h"

namespace rovalt::rbb {
namespace {

// Asks the service which report and which table family a prefix belongs to, using a hand-made
// register in a scratch core database and a sibling database ending in _pelaporan for the form
// tables. Each case starts with three register rows on one prefix; the first case then thins out
// and drops the register, the second adds a lone realisation table.
class RbbReportLookup : public ::testing::Test {
 protected:
  void SetUp() override {
    core_.Exec(
        "CREATE TABLE status_pelaporan (id INT AUTO_INCREMENT PRIMARY KEY, kode_laporan "
        "VARCHAR(20), nama_laporan VARCHAR(100), periode VARCHAR(10), tahun INT, bulan INT, "
        "status_lapor VARCHAR(20), jenis_pelaporan VARCHAR(5), no_surat VARCHAR(100), "
        "prefix_table VARCHAR(50), dibuat_oleh VARCHAR(100), tanggal_dibuat DATETIME, "
        "tanggal_update DATETIME)");
    // The order matters: the plan gets id 1, the realisation 2 and LAPBUL 3, so the newest row is
    // one the service has to skip.
    for (const char* kode : {"RBBPRK27", "REBPRK27", "LAPBUL"})
      core_.pool()->Exec(
          "INSERT INTO status_pelaporan (kode_laporan, prefix_table, no_surat, tanggal_dibuat) "
          "VALUES (?, '202612_0', 'S-1|60000000000', '2026-01-02 03:04:05')",
          {std::string(kode)});
    testing::AdminExec("CREATE DATABASE `" + Rep() + "`");
  }
  void TearDown() override { testing::AdminExec("DROP DATABASE IF EXISTS `" + Rep() + "`"); }
  std::string Rep() const { return core_.name() + "_pelaporan"; }

  testing::PooledScratchDb core_;
  // Members are built in the order they are declared, so core_ must stand before the service that
  // takes its pool and name.
  RbbService svc_{core_.pool(), core_.name()};
  Context ctx_;
};

TEST_F(RbbReportLookup, OnlyThisModulesRowsNewestFirst) {
  const auto any = svc_.FindReport(ctx_, "202612_0", "");
  ASSERT_TRUE(any);
  // Id 3 is newer but belongs to LAPBUL, so 2 wins. The packed S-1|60000000000 comes back as
  // letter and capital.
  EXPECT_EQ(any->id, 2);
  EXPECT_EQ(any->kode_laporan, "REBPRK27");
  EXPECT_EQ(any->nomor_surat, "S-1");
  EXPECT_EQ(any->modal_inti, 60000000000);
  EXPECT_EQ(any->tanggal_dibuat, "2026-01-02 03:04:05");
  // The code is trimmed and compared without regard to case, and an explicit code picks the older
  // row.
  const auto plan = svc_.FindReport(ctx_, "202612_0", " rbbprk27 ");
  ASSERT_TRUE(plan);
  EXPECT_EQ(plan->id, 1);
  EXPECT_FALSE(svc_.FindReport(ctx_, "202612_0", "LAPBUL"));
  EXPECT_FALSE(svc_.FindReport(ctx_, "202601_0", ""));

  // With only the LAPBUL row left the prefix names no report.
  core_.Exec("DELETE FROM status_pelaporan WHERE kode_laporan <> 'LAPBUL'");
  EXPECT_FALSE(svc_.FindReport(ctx_, "202612_0", ""));
  // A register that cannot be read must raise an error; answering "no report" would hide the
  // failure.
  core_.Exec("DROP TABLE status_pelaporan");
  try {
    svc_.FindReport(ctx_, "202612_0", "");
    ADD_FAILURE() << "a missing register was read";
  } catch (const Error& e) {
    EXPECT_EQ(std::string(e.what()).rfind("gagal membaca register laporan: ", 0), 0u) << e.what();
  }
}

TEST_F(RbbReportLookup, TableNameByCodeThenRegisterThenTables) {
  struct Case {
    const char* prefix;
    const char* code;
    const char* master;
  };
  // The only form table in the whole database, so 202601_0 can be settled by what exists and
  // 202602_0 falls back to the plan.
  core_.pool()->Exec("CREATE TABLE `" + Rep() + "`.`202601_0_reb_0200` (id INT)");
  // LAPBUL is not a code of this module and is treated like a blank one, so the register decides.
  const Case cases[] = {
      {"202612_0", "RBBPRK27", "rbb_0200"},  // the code decides
      {"202612_0", " rebprk27", "reb_0200"},
      {"202612_0", "", "reb_0200"},  // the newest of this module's rows
      {"202612_0", "LAPBUL", "reb_0200"},
      {"202601_0", "", "reb_0200"},  // no row: only the realisation table is there
      {"202602_0", "", "rbb_0200"},  // neither
  };
  for (const Case& c : cases)
    EXPECT_EQ(resolveTableName(svc_, ctx_, c.prefix, " 0200 ", c.code), c.master)
        << c.prefix << " " << c.code;
}

}  // namespace
}  // namespace rovalt::rbb
