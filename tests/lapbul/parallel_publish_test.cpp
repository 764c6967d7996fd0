// Parallel runs of the account-level forms publish whole or not at all: pairs write into a work
// table, and one transaction replaces the form's rows (numbered in the form's order) and the
// run's audit entries; a stop, a failed pair or a bad period leaves the form as it was.
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>

#include "lapbul_fixture.h"
#include "modules/common/audit_service.h"
#include "modules/lapbul/calc/form0016.h"
#include "modules/lapbul/calc/frame.h"
#include "modules/lapbul/lapbul_hitung_handler.h"
#include "modules/lapbul/worker_service.h"
#include "pkg/utils/error.h"
#include "pkg/utils/cat.h"

namespace rovalt::testing {
namespace {

using namespace std::chrono_literals;
namespace calc = lapbul::calc;

// Fixture for runs of the calculation worker on the November 2025 report. A test installs its own
// pair calculator, starts the run through the HTTP routes, polls until the run has ended, and then
// compares the form, the work tables and the audit rows with what it expects.
class LapbulPublish : public LapbulBank {
 protected:
  // The order matters: the handler holds on to the worker, the routes are registered on the
  // handler, and the form can be altered only after CreateReport has made it.
  void SetUp() override {
    LapbulBank::SetUp();
    worker_ = std::make_unique<lapbul::WorkerService>(target_);
    hitung_ = std::make_unique<lapbul::LapbulHitungHandler>(*worker_);
    router_ = std::make_unique<http::Router>();
    router_->Group("/api", [&](http::Router& api) {
      handler_->RegisterRoutes(api, [&](http::Router& r) { hitung_->RegisterRoutes(r); });
    });
    CreateReport("2025", "11", "0");
    form_ = rep_ + ".`202511_0_lbi_2018_06`";
    // The test calculators write no_rekening_cbs, and the published order is checked on it, so the
    // column has to exist before a run starts.
    Exec("ALTER TABLE " + form_ + " ADD COLUMN no_rekening_cbs VARCHAR(30), ADD COLUMN "
         "tanggal_akad_akhir DATE");
    // Three offices give three pairs. The counts in the tests rest on this: two loans each make 6
    // rows, and one failure reads "1 dari 3".
    Exec("INSERT INTO `" + rep_ + "`.`202511_0_lbi_2018_00_4` (sandi_kantor) VALUES ('001'), "
         "('002'), ('003')");
    // The old row belongs to office 009, which is not in the office list, so no pair writes it
    // again. If it is still there, the form was not replaced; if it is gone after a failure, the
    // form was touched.
    Exec("INSERT INTO " + form_ + " (flag_detail, sandi_kantor, no_rekening, no_rekening_cbs) "
         "VALUES ('D01', '009', 'OLD', 'OLD')");
  }
  // Users go before what they use: the handler refers to the worker, and the worker was given a
  // raw pointer to the audit service, so audit_ must outlive worker_.
  void TearDown() override {
    hitung_.reset();
    worker_.reset();
    audit_.reset();
    LapbulBank::TearDown();
  }

  LReply Start(const std::string& code, const std::string& periode = "202511") {
    return Call("POST", "/api/lapbul/hitung/" + code + "/hitung?periode=" + periode +
                            "&prefixTable=202511_0");
  }
  // Polls the progress route for up to 60 seconds. On timeout it records a failure without ending
  // the test and returns the last progress seen, so callers still check the status themselves.
  json::Json WaitFinal(const std::string& code) {
    const auto until = std::chrono::steady_clock::now() + 60s;
    json::Json p;
    while (std::chrono::steady_clock::now() < until) {
      p = Call("GET", "/api/lapbul/hitung/" + code + "/progress").body;
      const std::string s = p.value("status", "");
      // A final status alone is not enough. The callers go on to read tables, change state shared
      // with the calculators or start the same code again, so the run itself must be over as well.
      if ((s == "done" || s == "error" || s == "stopped") && !worker_->IsRunning(code)) return p;
      std::this_thread::sleep_for(20ms);
    }
    ADD_FAILURE() << "no final state for " << code << ": " << p.dump();
    return p;
  }
  template <class F>
  bool WaitFor(F f) {
    const auto until = std::chrono::steady_clock::now() + 60s;
    while (std::chrono::steady_clock::now() < until) {
      if (f()) return true;
      std::this_thread::sleep_for(10ms);
    }
    return false;
  }
  // CHECKSUM TABLE answers with the table name and then the checksum, hence column 1. The ids are
  // part of the sum, so equal values also mean equal numbering.
  std::string Checksum() {
    auto rs = pool_->Query("CHECKSUM TABLE " + form_);
    return rs.rows.at(0).at(1).value_or("<null>");
  }
  // Form 00_16 made again with the calculation's columns and no key of its own.
  std::string CounterpartyForm() {
    const std::string f = rep_ + ".`202511_0_lbi_2018_00_16`";
    std::string cols;
    // Columns whose name begins with tgl_ become DATE, for example tgl_lahir; the others are text.
    // The names come from the calculation itself, so the table fits the rows it writes.
    for (const std::string& c : calc::Form0016ColumnNames())
      cols += ", " + c + (c.rfind("tgl_", 0) == 0 ? " DATE" : " VARCHAR(255)");
    Exec("DROP TABLE " + f);
    Exec("CREATE TABLE " + f + " (id INT AUTO_INCREMENT PRIMARY KEY" + cols + ")");
    return f;
  }
  // The underscores are escaped because a bare one in LIKE matches any character. Zero after a run
  // means that its work table was dropped.
  int64_t WorkTables() {
    return Count("SELECT COUNT(*) FROM information_schema.TABLES WHERE TABLE_SCHEMA='" + rep_ +
                 "' AND TABLE_NAME LIKE '%\\_kalk\\_%'");
  }
  // Each office writes two loans, in the reverse of the published order, in a transaction of
  // its own on the run's work table, and reports one correction.
  void WritingPairs() {
    worker_->SetPairCalculator("06", [](const lapbul::Job& job, const std::string& k,
                                        const std::string&) {
      calc::InJobTransaction(job, [&](db::Conn& c) {
        calc::FormWriter w(c, job.write_table,
                           {"flag_detail", "sandi_kantor", "no_rekening", "no_rekening_cbs", "tgl_mulai"},
                           500, "flushBatchForm06 error: ");
        // B is written before A, so a form that merely copied the writing order would show 001B
        // first and fail the check.
        for (const char* r : {"B", "A"})
          w.Add({std::string("D01"), k, k + r, k + r, calc::DateValue("")});
        w.Flush();
      });
      service::AuditAdjustmentEntry e;
      e.modul = "LAPBUL";
      e.periode = job.periode;
      e.prefix_table = job.prefix;
      e.form_code = "0600";
      e.table_name = "lbi_2018_06";
      // One entry for each pair, with its own record_id (001A, 002A, 003A), which makes three
      // audit rows for each run.
      e.record_id = k + "A";
      e.field_name = "sektor_ekonomi";
      e.keterangan = "uji";
      job.audit->Add({e});
    });
  }

  std::string form_;
  std::unique_ptr<service::AuditService> audit_;
  std::unique_ptr<lapbul::WorkerService> worker_;
  std::unique_ptr<lapbul::LapbulHitungHandler> hitung_;
};

TEST_F(LapbulPublish, ReplacesTheFormWholeInItsOrderAndRerunsAlike) {
  audit_ = std::make_unique<service::AuditService>(pool_, rep_);
  audit_->EnsureTable(Context::Background());
  worker_->SetAuditService(audit_.get());
  WritingPairs();
  // A successful start says only that the run was accepted; its outcome is known after WaitFinal.
  ASSERT_TRUE(Start("06").body.value("success", false));
  json::Json p = WaitFinal("06");
  EXPECT_EQ(p.value("status", ""), "done");
  EXPECT_EQ(p.value("message", ""), "🎉 Semua kombinasi selesai");
  // Numbered 1…n by office, then core account, whatever order the pairs wrote in.
  auto rs = pool_->Query("SELECT id, sandi_kantor, no_rekening_cbs, tgl_mulai FROM " + form_ +
                         " ORDER BY id");
  // Three offices with two loans each; a seventh row would be the old one of office 009. This is
  // an ASSERT because the loop below indexes six rows.
  ASSERT_EQ(rs.rows.size(), 6u);
  const char* want[] = {"001A", "001B", "002A", "002B", "003A", "003B"};
  for (size_t i = 0; i < 6; ++i) {
    EXPECT_EQ(*rs.rows[i][0], std::to_string(i + 1));
    EXPECT_EQ(*rs.rows[i][2], want[i]);
    EXPECT_FALSE(rs.rows[i][3].has_value());  // an absent date is NULL
  }
  EXPECT_EQ(WorkTables(), 0);
  const std::string audits = "SELECT COUNT(*) FROM " + rep_ +
                             ".sys_audit_adjustment WHERE form_code = '0600' AND prefix_table = "
                             "'202511_0' AND periode = '202511'";
  EXPECT_EQ(Count(audits), 3);

  const std::string first = Checksum();
  ASSERT_TRUE(Start("06").body.value("success", false));
  EXPECT_EQ(WaitFinal("06").value("status", ""), "done");
  // The second run replaces the rows of the first. The checksum can match only if the numbering
  // starts again at 1 and does not continue from 7.
  EXPECT_EQ(Checksum(), first);
  EXPECT_EQ(Count(audits), 3);  // replaced, not appended
}

// Rows of one office and account keep the order their pair wrote them in, whether the form's
// `id` is its key or only a numbered column (whose copy numbers the whole rows as they come).
TEST_F(LapbulPublish, RowsOfOneAccountKeepTheirWritingOrder) {
  worker_->SetPairCalculator("06", [](const lapbul::Job& job, const std::string& k,
                                      const std::string&) {
    calc::InJobTransaction(job, [&](db::Conn& c) {
      calc::FormWriter w(c, job.write_table, {"flag_detail", "sandi_kantor", "no_rekening_cbs", "tgl_mulai"},
                         1, "flushBatchForm06 error: ");
      // Index 9 is the last digit of the day, so the 3rd goes to account B and the 2nd and 1st to
      // account A. A's dates are written in descending order: were ties settled by date,
      // 2025-11-01 would come first.
      for (const char* day : {"2025-11-03", "2025-11-02", "2025-11-01"})
        w.Add({std::string("D01"), k, k + (day[9] == '3' ? "B" : "A"), calc::DateValue(day)});
    });
  });
  for (const bool keyed : {true, false}) {
    SCOPED_TRACE(keyed ? "id is the key" : "id is a numbered column");
    // MySQL demands an index on an AUTO_INCREMENT column, so the plain key has to be added in the
    // same ALTER that drops the primary key.
    if (!keyed) Exec("ALTER TABLE " + form_ + " MODIFY id INT NOT NULL AUTO_INCREMENT, DROP PRIMARY KEY, ADD KEY (id)");
    ASSERT_TRUE(Start("06").body.value("success", false));
    ASSERT_EQ(WaitFinal("06").value("status", ""), "done");
    std::string got;
    for (const auto& row : pool_->Query("SELECT id, no_rekening_cbs, tgl_mulai FROM " + form_ + " ORDER BY id").rows)
      got += utils::Cat({*row[0], " ", *row[1], " ", *row[2], ";"});
    EXPECT_EQ(got,
              "1 001A 2025-11-02;2 001A 2025-11-01;3 001B 2025-11-03;"
              "4 002A 2025-11-02;5 002A 2025-11-01;6 002B 2025-11-03;"
              "7 003A 2025-11-02;8 003A 2025-11-01;9 003B 2025-11-03;");
    EXPECT_EQ(WorkTables(), 0);
  }
}

TEST_F(LapbulPublish, AFailedPairOrABadPeriodLeavesTheFormAsItWas) {
  const std::string before = Checksum();
  worker_->SetPairCalculator("06", [](const lapbul::Job& job, const std::string& k,
                                      const std::string&) {
    calc::InJobTransaction(job, [&](db::Conn& c) {
      calc::InsertRows(c, job.write_table, {"sandi_kantor", "no_rekening_cbs"}, {{k, k + "X"}});
    });
    // Thrown after the office's transaction has returned, so the run fails with rows already
    // written to the work table, and those must not reach the form.
    if (k == "002") throw Error("rusak");
  });
  ASSERT_TRUE(Start("06").body.value("success", false));
  json::Json p = WaitFinal("06");
  EXPECT_EQ(p.value("status", ""), "error");
  const std::string msg = p.value("message", "");
  // Only the beginning is compared, up to the office code of the failed pair. The last seven
  // characters, ": rusak", are checked separately, and what stands between them is left open.
  EXPECT_EQ(msg.rfind("❌ Error: 1 dari 3 kombinasi gagal (tabel form tidak diubah); pertama: 002/", 0), 0u)
      << msg;
  EXPECT_EQ(msg.substr(msg.size() - 7), ": rusak") << msg;
  EXPECT_EQ(Checksum(), before);
  EXPECT_EQ(WorkTables(), 0);

  // Atomic because the calculator may be called from several worker threads at once.
  std::atomic<int> calls{0};
  worker_->SetPairCalculator("06", [&](const lapbul::Job&, const std::string&, const std::string&) {
    ++calls;
  });
  // Month 13 is accepted by the route and refused inside the run, so the start succeeds and the
  // error shows up in the progress. The zero call count proves that the refusal came before the
  // first pair.
  ASSERT_TRUE(Start("06", "202513").body.value("success", false));
  p = WaitFinal("06");
  EXPECT_EQ(p.value("status", ""), "error");
  EXPECT_EQ(p.value("message", ""), "❌ Error: format periode tidak valid: 202513");
  EXPECT_EQ(calls.load(), 0);
  EXPECT_EQ(Checksum(), before);
  EXPECT_EQ(WorkTables(), 0);
}

TEST_F(LapbulPublish, AStopKeepsTheOldRowsAndLeavesNoWorkTable) {
  const std::string before = Checksum();
  worker_->SetPairCalculator("06", [](const lapbul::Job& job, const std::string& k,
                                      const std::string&) {
    calc::InJobTransaction(job, [&](db::Conn& c) {
      calc::InsertRows(c, job.write_table, {"sandi_kantor", "no_rekening_cbs"}, {{k, k + "X"}});
      // One office's long statement is what the stop cuts. Were every office to sleep, one
      // still between its insert and its sleep when the stop came would miss the KILL and
      // sleep the whole minute.
      if (k == "001") c.Query("SELECT SLEEP(60)");
    });
  });
  ASSERT_TRUE(Start("06").body.value("success", false));
  auto sleeping = [&] {
    // The pattern is anchored at the start of the statement, so this query, which begins with
    // SELECT COUNT, does not find itself in the process list. The DB condition leaves out sessions
    // on other databases.
    return Count("SELECT COUNT(*) FROM information_schema.PROCESSLIST WHERE INFO LIKE "
                 "'SELECT SLEEP(60)%' AND DB = '" + main_ + "'");
  };
  // The stop must meet a statement that is already running on the server; sent earlier, it would
  // test a run that had not yet reached the sleep.
  ASSERT_TRUE(WaitFor([&] { return sleeping() > 0; }));
  EXPECT_EQ(Call("POST", "/api/lapbul/hitung/06/stop").raw,
            "{\"message\":\"Worker Form 06 dihentikan.\",\"success\":true}\n");
  json::Json p = WaitFinal("06");
  EXPECT_EQ(p.value("status", ""), "stopped");
  EXPECT_EQ(p.value("message", ""), "🛑 Proses dihentikan");
  EXPECT_EQ(Checksum(), before);
  EXPECT_EQ(WorkTables(), 0);
  // The stopped status does not prove that the server gave up the statement, so the process list
  // is asked again.
  EXPECT_TRUE(WaitFor([&] { return sleeping() == 0; }));
}

// Offices writing one counterparty meet on its key in the work table, also where the form
// refused the key because its old rows repeat an identifier: one row, not one per office.
TEST_F(LapbulPublish, OneRowPerCounterpartyWhereTheFormRefusedItsKey) {
  const std::string f = CounterpartyForm();
  // Two equal identifiers make a unique key on id_pihak_lawan impossible for the form, which is
  // the case under test.
  Exec("INSERT INTO " + f + " (flag_detail, id_pihak_lawan) VALUES ('D01', 'LAMA'), ('D01', 'LAMA')");
  worker_->SetPairCalculator("0016", [](const lapbul::Job& job, const std::string& k,
                                        const std::string&) {
    std::vector<db::Value> row;
    for (const std::string& c : calc::Form0016ColumnNames())
      row.push_back(c == "flag_detail"      ? db::Value(std::string("D01"))
                    : c == "id_pihak_lawan" ? db::Value(std::string("SAMA"))
                    : c == "nama"           ? db::Value(k)
                                            : db::Value(db::Null{}));
    calc::FlushBatchForm0016(job, job.write_table, {row});
  });
  ASSERT_TRUE(Start("0016").body.value("success", false));
  json::Json p = WaitFinal("0016");
  EXPECT_EQ(p.value("status", ""), "done") << p.dump();
  EXPECT_EQ(Count("SELECT COUNT(*) FROM information_schema.STATISTICS WHERE TABLE_SCHEMA = '" + rep_ +
                  "' AND TABLE_NAME = '202511_0_lbi_2018_00_16' AND INDEX_NAME = 'uk_id_pihak_lawan'"),
            0);  // refused: the old rows repeat 'LAMA'
  // GROUP_CONCAT shows duplicates as well: one row for each office would read "SAMA,SAMA,SAMA",
  // and a surviving old row would add LAMA.
  EXPECT_EQ(Scalar("SELECT GROUP_CONCAT(id_pihak_lawan) FROM " + f), "SAMA");
  EXPECT_EQ(WorkTables(), 0);
}

// A counterparty met by three offices: each field is the first value that is not empty in
// office-code order, whichever office finishes first; two runs give the same table.
TEST_F(LapbulPublish, CounterpartyOfSeveralOfficesMergesInOfficeOrder) {
  const std::string f = CounterpartyForm();
  // Guards written, which the pairs append to from their own threads. The test changes last and
  // written only between runs, when no pair is active.
  std::mutex mu;
  std::condition_variable cv;
  std::vector<std::string> written;
  std::string last;  // the office that writes only after the two others
  worker_->SetPairCalculator("0016", [&](const lapbul::Job& job, const std::string& k,
                                         const std::string&) {
    {
      std::unique_lock lk(mu);
      if (k == last) {
        // The wait releases the mutex, so the two other offices can add themselves to written. It
        // depends on pairs running side by side, and its time limit turns a lack of that into a
        // failure instead of a hang.
        EXPECT_TRUE(cv.wait_for(lk, std::chrono::minutes(2), [&] { return written.size() == 2; }));
      }
    }
    auto v = [](const std::string& s) { return s.empty() ? db::Value(db::Null{}) : db::Value(s); };
    std::vector<db::Value> row;
    // Each office leaves different fields empty: 001 has no npwp, only 003 has a no_telp, and 002
    // gives alamat as an empty string instead of NULL, so the merge has to pass over both kinds of
    // empty.
    for (const std::string& c : calc::Form0016ColumnNames())
      row.push_back(c == "flag_detail"      ? v("D01")
                    : c == "id_pihak_lawan" ? v("SAMA")
                    : c == "nama"           ? v("NAMA" + k)
                    : c == "npwp"           ? v(k == "001" ? "" : "NPWP" + k)
                    : c == "no_telp"        ? v(k == "003" ? "TEL" + k : "")
                    : c == "alamat"         ? db::Value(std::string(k == "002" ? "" : "JL" + k))
                    : c == "tgl_lahir"      ? v(k == "001" ? "" : k == "002" ? "1990-02-02" : "1990-03-03")
                                            : v(""));
    calc::FlushBatchForm0016(job, job.write_table, {row}, k);
    // One office alone, another counterparty.
    row[1] = v("SENDIRI" + k);
    // Position 1 has to be id_pihak_lawan in the calculation's column order. This second row meets
    // no other office's, so it must come out unmerged, with its NULLs and its empty alamat kept.
    calc::FlushBatchForm0016(job, job.write_table, {row}, k);
    std::lock_guard lk(mu);
    // Recorded only after both writes, so the office that waits starts writing when the rows of
    // the others are already in.
    written.push_back(k);
    cv.notify_all();
  });
  // For SAMA, nama and alamat come from 001, npwp and tgl_lahir from 002 because 001 has none, and
  // no_telp from 003, the only office with one.
  const std::string want =
      "SAMA|NAMA001|NPWP002|TEL003|JL001|1990-02-02;SENDIRI001|NAMA001|<null>|<null>|JL001|<null>;"
      "SENDIRI002|NAMA002|NPWP002|<null>||1990-02-02;SENDIRI003|NAMA003|NPWP003|TEL003|JL003|1990-03-03;";
  auto rows = [&](const std::string& sql) {
    std::string out;
    for (const auto& r : pool_->Query(sql).rows) {
      for (size_t i = 0; i < r.size(); ++i) out += utils::Cat({i ? "|" : "", r[i].value_or("<null>")});
      out += ";";
    }
    return out;
  };
  std::string first;
  // With 001 last, a rule that kept the first value to arrive would lose NAMA001; with 003 last,
  // one that let later writes win would show NAMA003.
  for (const char* office : {"001", "003"}) {
    last = office;
    written.clear();
    ASSERT_TRUE(Start("0016").body.value("success", false));
    json::Json p = WaitFinal("0016");
    ASSERT_EQ(p.value("status", ""), "done") << p.dump();
    // Confirms that the forced order really happened; without it both rounds could pass by testing
    // the same order.
    EXPECT_EQ(written.back(), office);
    EXPECT_EQ(rows("SELECT id_pihak_lawan, nama, npwp, no_telp, alamat, tgl_lahir FROM " + f +
                   " ORDER BY id"),
              want) << office << " last";
    const std::string sum = pool_->Query("CHECKSUM TABLE " + f).rows.at(0).at(1).value_or("<null>");
    if (first.empty()) first = sum;
    EXPECT_EQ(sum, first) << office << " last";
  }
  EXPECT_EQ(WorkTables(), 0);
}

}  // namespace
}  // namespace rovalt::testing
