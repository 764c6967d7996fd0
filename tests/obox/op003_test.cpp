/*
 * Runs obox::RunOp003 against a test database and compares the form it writes with rows worked out
 * by hand. The fixture seeds offices and stock entries, Job aims a run at the form of 2025-12-31
 * and records its progress reports, and FormRows reads the result back as joined strings. The
 * tests cover which entries are chosen, an empty window, and a stop or failure halfway. Each
 * expected count follows from the seeded entries, so changing a seed means recounting them.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <stop_token>
#include <string>
#include <vector>

#include "modules/obox/obox_workers.h"
#include "obox_patched_bank.h"

namespace rovalt::testing {
namespace {

class OboxOp003 : public OboxPatchedBank {
 protected:
  // Office 003 gets no row in app_kode_kantor although entry 7 names it, so the tests also cover
  // an office that the table doesn't know.
  void SetUp() override {
    OboxPatchedBank::SetUp();
    Exec("CREATE TABLE app_kode_kantor (kode_kantor VARCHAR(3), sandi_cabang VARCHAR(10))");
    Exec("INSERT INTO app_kode_kantor VALUES ('001', ' 101 '), ('002', '  '), ('004', NULL)");
    // The staff's entries, in the order they were saved (ids ascend).
    Exec("INSERT INTO obx_entry_buku (id, sandi_kantor, jenis, tanggal, jml_stok_awal, "
         "tambahan_stok, jml_digunakan, jml_rusak, jml_hilang, jml_stok_akhir) VALUES "
         "(1, '001', '1', '2025-12-17', 1, 1, 1, 1, 1, 1),"            // the day before the window
         "(2, '001', '1', '2025-12-18', 12.75, -0.5, 3.99, 0, 0, 9),"
         "(3, '002', '2', '2025-12-20', 50, 0, 5, 0, 0, 45),"
         "(4, '002', '2', '2025-12-20', 60, 10, 5, 1, 1, 63),"          // replaces id 3
         "(5, '002', '1', '2025-12-20', 7, 0, 0, 0, 0, 7),"             // another kind that day
         "(6, NULL, '2', '2025-12-25', 2, 0, 0, 0, 0, 2),"
         "(7, '003', '1', '2025-12-31', 9999.99, 0, 0, 0, 0, 9999.99),"  // the report date itself
         "(8, '001', '1', '2026-01-01', 5, 0, 0, 0, 0, 5),"             // after it
         "(9, '004', '1', '2025-12-31', 1, 0, 0, 0, 0, 1)");
  }

  // The report callback captures this, so a job must not outlive the fixture. With the default
  // token no stop can ever be requested.
  obox::ObxJob Job(std::stop_token stop = {}) {
    obox::ObxJob job;
    job.code = "op003";
    job.periode = "20251231";
    job.prefix = "20251231_0";
    job.target = target_->Get();
    job.ctx = Context(std::move(stop));
    job.report = [this](int percent, const std::string& message) {
      percents_.push_back(percent);
      messages_.push_back(message);
    };
    return job;
  }
  std::string Form() const { return "`" + rep_ + "`.`20251231_0_obx_op_003`"; }
  // Reading by id makes the comparisons check the order of writing too. CONCAT_WS skips NULL
  // columns, so a NULL amount shows up as a row with fewer fields.
  std::vector<std::string> FormRows() {
    std::vector<std::string> out;
    for (const auto& r : pool_->Query(
             "SELECT CONCAT_WS('|', flag_detail, sandi_kantor, jenis, tanggal, jml_stok_awal, "
             "tambahan_stok, jml_digunakan, jml_rusak, jml_hilang, jml_stok_akhir) FROM " +
             Form() + " ORDER BY id")
             .rows)
      out.push_back(r[0].value_or("<null>"));
    return out;
  }

  // Both lists grow across the runs of one test; a test that looks at a later run alone has to
  // clear them first.
  std::vector<int> percents_;
  std::vector<std::string> messages_;
};

TEST_F(OboxOp003, LatestEntryOfEachOfficeKindAndDayOfTheFortnight) {
  obox::RunOp003(Job());
  // Days ascend; amounts are cut toward zero; offices become their branch codes (a blank or
  // missing branch code keeps the office, a missing office is "000").
  const std::vector<std::string> want = {
      "D|101|1|2025-12-18|12.00|0.00|3.00|0.00|0.00|9.00",
      "D|002|1|2025-12-20|7.00|0.00|0.00|0.00|0.00|7.00",
      "D|002|2|2025-12-20|60.00|10.00|5.00|1.00|1.00|63.00",
      "D|000|2|2025-12-25|2.00|0.00|0.00|0.00|0.00|2.00",
      "D|003|1|2025-12-31|9999.00|0.00|0.00|0.00|0.00|9999.00",
      "D|004|1|2025-12-31|1.00|0.00|0.00|0.00|0.00|1.00",
  };
  EXPECT_EQ(FormRows(), want);
  ASSERT_FALSE(messages_.empty());
  EXPECT_EQ(messages_.front(), "🔄 Menyiapkan tabel...");
  EXPECT_EQ(messages_.back(), "✅ Form OP003 selesai.");
  EXPECT_EQ(percents_.back(), 100);
  // Six of the nine entries remain: ids 1 and 8 lie outside the window, and id 4 supersedes id 3.
  EXPECT_NE(std::find(messages_.begin(), messages_.end(), "🔄 Memproses 6 data stok warkat..."),
            messages_.end());
  EXPECT_NE(std::find(messages_.begin(), messages_.end(), "🔄 Diproses 6 dari 6 baris..."),
            messages_.end());

  // Run again over the same entries, with the report date in its other forms: the same form.
  for (const char* periode : {"20251231", "2025-12-31", "202512"}) {
    obox::ObxJob job = Job();
    // Only periode changes. The prefix stays, so each run rewrites the same form table, and
    // "202512" has to resolve to the last day of the month.
    job.periode = periode;
    obox::RunOp003(job);
    EXPECT_EQ(FormRows(), want) << periode;
  }
}

TEST_F(OboxOp003, NoEntriesInTheWindowEmptiesTheForm) {
  obox::RunOp003(Job());
  ASSERT_FALSE(FormRows().empty());
  // Entries 1 and 8 survive this delete, so the form must come out empty because of the window,
  // not because the table has no rows.
  Exec("DELETE FROM obx_entry_buku WHERE tanggal > '2025-12-17' AND tanggal <= '2025-12-31'");
  messages_.clear();
  obox::RunOp003(Job());
  EXPECT_TRUE(FormRows().empty());
  ASSERT_FALSE(messages_.empty());
  EXPECT_EQ(messages_.back(), "✅ Form OP003 selesai (tidak ada data).");
}

TEST_F(OboxOp003, AStopOrAFailureLeavesTheFormAsItWas) {
  obox::RunOp003(Job());
  ASSERT_EQ(FormRows().size(), 6u);
  // This entry falls inside the window, so a run that did commit would give seven rows and be
  // noticed.
  Exec("INSERT INTO obx_entry_buku (sandi_kantor, jenis, tanggal, jml_stok_awal) VALUES "
       "('005', '1', '2025-12-30', 3)");

  // Stopped while the rows are being written: nothing is committed.
  {
    std::stop_source stop;
    obox::ObxJob job = Job(stop.get_token());
    // Copied before job.report is replaced, since the new callback still calls it to record
    // messages. Requesting the stop from within the callback ties it to a fixed point of the run,
    // with no timing involved.
    auto report = job.report;
    job.report = [&, report](int p, const std::string& m) {
      report(p, m);
      if (m.rfind("🔄 Memproses", 0) == 0) stop.request_stop();
    };
    const std::string before = Checksum(Form());
    try {
      obox::RunOp003(job);
      ADD_FAILURE() << "a stopped run returned";
    } catch (const Error& e) {
      EXPECT_STREQ(e.what(), "dibatalkan");
    }
    EXPECT_EQ(Checksum(Form()), before);
    EXPECT_EQ(FormRows().size(), 6u);
  }

  struct Case {
    const char* name;
    const char* breaks;  // %MAIN% / %FORM% stand for the core database and the form
    const char* mends;
    const char* error_begins;
  } cases[] = {
      {"the entries cannot be read", "RENAME TABLE `%MAIN%`.obx_entry_buku TO `%MAIN%`.obx_entry_buku_x",
       "RENAME TABLE `%MAIN%`.obx_entry_buku_x TO `%MAIN%`.obx_entry_buku",
       "gagal membaca obx_entry_buku: "},
      // The form refuses the rows after its old ones were deleted inside the transaction.
      {"the form refuses the rows", "ALTER TABLE %FORM% ADD COLUMN wajib INT NOT NULL",
       "ALTER TABLE %FORM% DROP COLUMN wajib", "gagal menyimpan Form OP003: "},
  };
  // Both placeholders are six characters long, hence the 6. Each loop ends only because the
  // inserted names don't contain the placeholder again.
  const auto fill = [&](std::string sql) {
    for (size_t p; (p = sql.find("%MAIN%")) != std::string::npos;) sql.replace(p, 6, main_);
    for (size_t p; (p = sql.find("%FORM%")) != std::string::npos;) sql.replace(p, 6, Form());
    return sql;
  };
  for (const auto& c : cases) {
    Exec(fill(c.breaks));
    // Taken after the break, because adding a column can itself change the form's checksum.
    const std::string before = Checksum(Form());
    try {
      obox::RunOp003(Job());
      ADD_FAILURE() << c.name << ": the run succeeded";
    } catch (const Error& e) {
      // Only the beginning is compared; the text after it depends on the case.
      EXPECT_EQ(std::string(e.what()).rfind(c.error_begins, 0), 0u) << c.name << ": " << e.what();
    }
    EXPECT_EQ(Checksum(Form()), before) << c.name;
    Exec(fill(c.mends));
    EXPECT_EQ(FormRows().size(), 6u) << c.name;
  }

  // Mended, the next run takes the new entry.
  obox::RunOp003(Job());
  // The six earlier rows plus office 005 on 2025-12-30.
  EXPECT_EQ(FormRows().size(), 7u);
}

}  // namespace
}  // namespace rovalt::testing
