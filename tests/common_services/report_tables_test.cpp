// The per-report tables every module copies from its templates: they come out transactional
// whatever the template's engine, and a copy that fails takes the earlier ones with it; the
// register row a creation writes, read back by id only under its own module code.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "modules/common/report_tables.h"
#include "modules/common/run_journal.h"
#include "scratch_db.h"
#include "test_support.h"

namespace rovalt::service {
namespace {

// Runs the shared steps for creating and removing a report against a scratch core schema and a
// scratch reporting schema, and checks the outcome by SQL. A ReportTarget carries the pool and
// both schema names into those steps. Tables copied through one MadeTables stand or fall together,
// while the register functions work on a single row found by id and module code. Registering and
// deleting also reach into the run journal, which is why one test fills that journal between the
// calls.
TEST(ReportTables, CopiesAreInnoDbWhateverTheTemplateAndAFailureDropsThoseMade) {
  testing::ScratchCoreAndReporting dbs;
  const db::PoolPtr& pool = dbs.pool();
  pool->Exec("CREATE TABLE tpl_old (id INT PRIMARY KEY, a VARCHAR(10)) ENGINE=MyISAM");
  pool->Exec("CREATE TABLE tpl_new (id INT PRIMARY KEY, a VARCHAR(10)) ENGINE=InnoDB");
  ReportTarget t{pool, dbs.main(), dbs.reporting()};
  // Looks only in the reporting schema, where the copies belong; at(0) throws if the table was not
  // made.
  auto engine = [&](const std::string& table) {
    return pool
        ->Query("SELECT ENGINE FROM information_schema.TABLES WHERE TABLE_SCHEMA = ? AND "
                "TABLE_NAME = ?",
                {dbs.reporting(), table})
        .rows.at(0)
        .at(0)
        .value_or("");
  };
  MadeTables made(t, "UJI");
  // The return value is the cause of a failure, so an empty result means the copy was made.
  EXPECT_FALSE(made.CreateFromTemplate(Context(), "r_old", "tpl_old"));
  EXPECT_FALSE(made.CreateFromTemplate(Context(), "r_new", "tpl_new"));
  EXPECT_EQ(engine("r_old"), "InnoDB");
  EXPECT_EQ(engine("r_new"), "InnoDB");

  // The third copy has no template to start from. Its failure must also undo r_old and r_new,
  // which had succeeded on the same MadeTables.
  const auto cause = made.CreateFromTemplate(Context(), "r_none", "tpl_tidak_ada");
  ASSERT_TRUE(cause);
  EXPECT_NE(cause->find("belum ada di database"), std::string::npos) << *cause;
  // No table name in the condition: the reporting schema must hold nothing at all, neither the
  // failed copy nor the two earlier ones.
  EXPECT_TRUE(pool->Query("SELECT 1 FROM information_schema.TABLES WHERE TABLE_SCHEMA = ?",
                          {dbs.reporting()})
                  .rows.empty());
}

TEST(ReportTables, ARegisteredReportGivesItsPrefixBackOnlyUnderItsOwnCode) {
  testing::ScratchCoreAndReporting dbs;
  const db::PoolPtr& pool = dbs.pool();
  pool->Exec(
      "CREATE TABLE status_pelaporan (id INT AUTO_INCREMENT PRIMARY KEY, kode_laporan "
      "VARCHAR(20), nama_laporan VARCHAR(100), periode VARCHAR(20), tahun CHAR(4), bulan CHAR(2), "
      "status_lapor VARCHAR(50), tanggal_dibuat DATETIME, dibuat_oleh VARCHAR(50), "
      "jenis_pelaporan VARCHAR(50), no_surat TEXT, prefix_table VARCHAR(100))");
  const ReportTarget t{pool, dbs.main(), dbs.reporting()};
  CreatedReport r;
  r.kode_laporan = "UJI";
  r.nama_laporan = "Pelaporan 31 Januari 2025";
  r.periode = "20250131";
  r.jenis_pelaporan = "0";
  r.nomor_surat = "S-1";
  // The blanks at both ends are deliberate test data: the prefix has to come back exactly as
  // stored.
  r.prefix_table = " 20250131_0 ";
  const int64_t id = InsertRegisterRow(t, r, std::string("2025"), int64_t{1}, "budi", "UJI");
  ASSERT_GT(id, 0);
  const auto row = pool->Query("SELECT status_lapor, dibuat_oleh, tahun, bulan, no_surat, "
                               "tanggal_dibuat IS NOT NULL FROM status_pelaporan WHERE id = ?",
                               {id});
  ASSERT_EQ(row.rows.size(), 1u);
  // Status and creation time are filled in by the insert, not by the caller. The month is the
  // plain number, 1 and not 01, and the last "1" is the result of IS NOT NULL.
  const std::vector<std::string> want = {"Draft", "budi", "2025", "1", "S-1", "1"};
  for (size_t i = 0; i < want.size(); ++i) EXPECT_EQ(row.rows[0][i].value_or("<null>"), want[i]);

  // Code and id must both match. With the right id but code LAIN, or the right code but an id one
  // higher, there is no value.
  EXPECT_EQ(RegisterPrefix(t, "UJI", id), std::optional<std::string>(" 20250131_0 "));
  EXPECT_EQ(RegisterPrefix(t, "LAIN", id), std::nullopt);
  EXPECT_EQ(RegisterPrefix(t, "UJI", id + 1), std::nullopt);
  // A stored NULL comes back as an empty text, so a caller can tell a report without a prefix from
  // a report that was not found.
  pool->Exec("UPDATE status_pelaporan SET prefix_table = NULL WHERE id = ?", {id});
  EXPECT_EQ(RegisterPrefix(t, "UJI", id), std::optional<std::string>(""));
}

// A report registered or deleted through the shared register steps takes its module's run
// journal rows of its prefix with it; another module's rows and another prefix's stay.
TEST(ReportTables, RegisteringOrDeletingAReportForgetsItsModulesRunsOnItsPrefix) {
  testing::ScratchCoreAndReporting dbs;
  const db::PoolPtr& pool = dbs.pool();
  pool->Exec(
      "CREATE TABLE status_pelaporan (id INT AUTO_INCREMENT PRIMARY KEY, kode_laporan "
      "VARCHAR(20), nama_laporan VARCHAR(100), periode VARCHAR(20), tahun CHAR(4), bulan CHAR(2), "
      "status_lapor VARCHAR(50), tanggal_dibuat DATETIME, dibuat_oleh VARCHAR(50), "
      "jenis_pelaporan VARCHAR(50), no_surat TEXT, prefix_table VARCHAR(100))");
  const ReportTarget t{pool, dbs.main(), dbs.reporting()};
  // Without a journal yet, both steps pass.
  CreatedReport r;
  r.kode_laporan = "UJI";
  r.prefix_table = "20250131_0";
  // No run has been journalled at this point, so neither the insert nor the delete may depend on
  // the journal table being there.
  const int64_t first = InsertRegisterRow(t, r, std::string("2025"), int64_t{1}, "budi", "UJI");
  ASSERT_EQ(DeleteRegisterRow(t, "UJI", first, r.prefix_table, false, "UJI"), 1u);

  // Leaves one ended run with the result "error" in the journal for the given module, code and
  // prefix.
  const auto failed = [&](const char* module, const char* code, const char* prefix) {
    const RunJournal j(module);
    j.Started(pool, dbs.reporting(), code, prefix, "20250131");
    j.Ended(pool, dbs.reporting(), code, "error");
  };
  // Sorted by the joined text, so LAIN comes before UJI whatever the order of insertion.
  const auto left = [&] {
    std::vector<std::string> out;
    for (const auto& row : pool->Query("SELECT CONCAT(modul, ' ', kode, ' ', prefix_table) FROM `" +
                                       dbs.reporting() + "`.sys_job_run ORDER BY 1")
                               .rows)
      out.push_back(row[0].value_or(""));
    return out;
  };
  // Only the first row matches the report in both module and prefix. The second differs in prefix
  // and the third in module, with the same code "a", so each half of the condition is tested on
  // its own.
  failed("UJI", "a", "20250131_0");
  failed("UJI", "b", "20250228_0");
  failed("LAIN", "a", "20250131_0");
  const int64_t id = InsertRegisterRow(t, r, std::string("2025"), int64_t{1}, "budi", "UJI");
  EXPECT_EQ(left(), (std::vector<std::string>{"LAIN a 20250131_0", "UJI b 20250228_0"}));

  // Puts the forgotten row back, so the deletes below have something to remove.
  failed("UJI", "a", "20250131_0");
  // With id + 1 no register row is deleted, and the journal keeps its three rows even though
  // module and prefix match: runs are forgotten only along with a report.
  EXPECT_EQ(DeleteRegisterRow(t, "UJI", id + 1, r.prefix_table, false, "UJI"), 0u);  // no row
  EXPECT_EQ(left().size(), 3u);
  EXPECT_EQ(DeleteRegisterRow(t, "UJI", id, r.prefix_table, false, "UJI"), 1u);
  EXPECT_EQ(left(), (std::vector<std::string>{"LAIN a 20250131_0", "UJI b 20250228_0"}));
}

TEST(ReportTables, CreatedMessageNamesEveryFailedStep) {
  // Without failures the step name does not appear in the message.
  EXPECT_EQ(CreatedMessage("duplikasi", {}), "Laporan baru berhasil dibuat");
  EXPECT_EQ(CreatedMessage("pengisian", {"E0100 (x)", "E0201 (y)"}),
            "Laporan baru berhasil dibuat; pengisian gagal: E0100 (x), E0201 (y)");
}

}  // namespace
}  // namespace rovalt::service
