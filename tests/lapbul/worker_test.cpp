// The calculation job control and its three endpoints: the start checks, the codes whose
// calculators are not here yet, the placeholder forms, one lock per calculator, and a stop that
// cuts the running statement.
#include <atomic>
#include <chrono>
#include <cstdio>
#include <mutex>
#include <set>
#include <thread>

#include "log_capture.h"
#include "lapbul_fixture.h"
#include "modules/lapbul/lapbul_hitung_handler.h"
#include "modules/lapbul/worker_helper.h"
#include "modules/common/run_journal.h"
#include "modules/lapbul/worker_service.h"
#include "pkg/utils/error.h"

namespace rovalt::testing {
namespace {

using namespace std::chrono_literals;

class LapbulWorker : public LapbulBank {
 protected:
  void SetUp() override {
    LapbulBank::SetUp();
    worker_ = std::make_unique<lapbul::WorkerService>(target_);
    hitung_ = std::make_unique<lapbul::LapbulHitungHandler>(*worker_);
    router_ = std::make_unique<http::Router>();
    router_->Group("/api", [&](http::Router& api) {
      handler_->RegisterRoutes(api, [&](http::Router& r) { hitung_->RegisterRoutes(r); });
    });
    CreateReport("2025", "11", "0");
  }
  void TearDown() override {
    hitung_.reset();
    worker_.reset();  // stops and waits for every job
    LapbulBank::TearDown();
  }

  LReply Start(const std::string& code, const std::string& prefix = "202511_0",
               const std::string& periode = "202511") {
    return Call("POST", "/api/lapbul/hitung/" + code + "/hitung?periode=" + periode +
                            "&prefixTable=" + prefix);
  }
  json::Json Progress(const std::string& code) {
    return Call("GET", "/api/lapbul/hitung/" + code + "/progress").body;
  }
  // Polls until the entry is final; a generous deadline, never a fixed sleep.
  json::Json WaitFinal(const std::string& code) {
    const auto until = std::chrono::steady_clock::now() + 60s;
    json::Json p;
    while (std::chrono::steady_clock::now() < until) {
      p = Progress(code);
      const std::string s = p.value("status", "");
      if (s == "done" || s == "error" || s == "stopped") return p;
      std::this_thread::sleep_for(20ms);
    }
    ADD_FAILURE() << "no final state for " << code << ": " << p.dump();
    return p;
  }
  template <class F>
  bool WaitFor(F cond) {
    const auto until = std::chrono::steady_clock::now() + 60s;
    while (std::chrono::steady_clock::now() < until) {
      if (cond()) return true;
      std::this_thread::sleep_for(20ms);
    }
    return false;
  }
  // CHECKSUM of every working table of the report, in one text.
  std::string Checksums(const std::string& prefix) {
    auto rs = pool_->Query("SELECT TABLE_NAME FROM information_schema.TABLES WHERE TABLE_SCHEMA=? "
                           "AND TABLE_NAME LIKE ? ORDER BY TABLE_NAME",
                           {rep_, prefix + "\\_%"});
    std::string out;
    for (const auto& row : rs.rows) {
      auto c = pool_->Query("CHECKSUM TABLE `" + rep_ + "`.`" + *row[0] + "`");
      out += *row[0] + "=" + c.rows.at(0).at(1).value_or("null") + ";";
    }
    return out;
  }
  int64_t SleepingStatements() {
    return Count("SELECT COUNT(*) FROM information_schema.PROCESSLIST WHERE INFO LIKE "
                 "'SELECT SLEEP(60)%' AND DB = '" + main_ + "'");
  }

  std::unique_ptr<lapbul::WorkerService> worker_;
  std::unique_ptr<lapbul::LapbulHitungHandler> hitung_;
};

TEST(LapbulFormCode, CanonicalCodesAndLocks) {
  struct Case {
    const char* in;
    const char* code;
    const char* lock;
  };
  const Case cases[] = {
      {"Form0601", "061", "061"},   {"form_0610", "061", "061"},  {" 0601 ", "061", "061"},
      {"FORM-0100", "01", "01"},    {"0007", "0007", "0007"},     {"update-data", "update-data", "updatedata"},
      {"updateData", "updatedata", "updatedata"}, {"form0901", "09_1", "09"}, {"091", "091", "09"},
      {"1410", "14_1", "14"},       {"00_15", "00_15", "0015"},   {"06_2", "06_2", "062"},
      {"0602", "062", "062"},       {"form0018", "0018", "0018"}, {"9999", "9999", "9999"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(lapbul::NormalizeLapbulFormCode(c.in), c.code) << c.in;
    EXPECT_EQ(lapbul::LockKey(lapbul::NormalizeLapbulFormCode(c.in)), c.lock) << c.in;
  }
}

TEST_F(LapbulWorker, StartChecksRefuseBeforeAnythingRuns) {
  LReply r = Start("01", "2025%6012_0");
  EXPECT_EQ(r.status, 400);
  EXPECT_EQ(r.raw, "{\"message\":\"prefixTable tidak valid\",\"success\":false}\n");
  for (const char* bad : {"", "202511_10", "20251_0", "202511-0"}) {
    EXPECT_EQ(Start("01", bad).status, 400) << bad;
  }
  r = Start("01", "209901_0");
  EXPECT_EQ(r.status, 200);
  EXPECT_EQ(r.raw,
            "{\"message\":\"⚠️ Laporan LAPBUL dengan prefix 209901_0 tidak ditemukan.\","
            "\"success\":false}\n");
  EXPECT_EQ(Progress("01").dump(), R"({"message":"Idle","progress":0,"status":"idle"})");
  EXPECT_FALSE(worker_->IsRunning("01"));
}

TEST_F(LapbulWorker, CodesWithoutCalculatorEndErrorAndLeaveTablesAlone) {
  Exec("INSERT INTO `" + rep_ + "`.`202511_0_lbi_2018_06_1` (sandi_kantor, keterangan) VALUES "
       "('001', 'isi lama')");
  const std::string before = Checksums("202511_0");
  // Every code has its calculator now; a parallel code whose pair calculator is taken away
  // stands for one that has none.
  worker_->SetPairCalculator("0016", nullptr);
  const char* codes[] = {"0016"};
  const char* canonical[] = {"0016"};
  for (size_t i = 0; i < std::size(codes); ++i) {
    const std::string code = lapbul::NormalizeLapbulFormCode(codes[i]);
    LReply r = Start(codes[i]);
    ASSERT_EQ(r.raw, "{\"message\":\"Worker Form " + code + " dimulai.\",\"success\":true}\n");
    json::Json p = WaitFinal(code);
    EXPECT_EQ(p.value("status", ""), "error") << codes[i];
    EXPECT_EQ(p.value("progress", 0), 100) << codes[i];
    EXPECT_EQ(p.value("message", ""), std::string("❌ Error: perhitungan Form ") + canonical[i] +
                                          " belum tersedia di versi ini (tabel form tidak diubah)");
  }
  EXPECT_EQ(Checksums("202511_0"), before);
}

TEST_F(LapbulWorker, PlaceholderAndUnknownCodes) {
  ASSERT_TRUE(Start("03").body.value("success", false));
  json::Json p = WaitFinal("03");
  EXPECT_EQ(p.value("status", ""), "done");
  EXPECT_EQ(p.value("message", ""), "[OK] Form 03 masih dalam tahap pengembangan");
  const auto logs = p["logs"];
  ASSERT_GE(logs.size(), 4u) << p.dump();
  EXPECT_NE(logs[0].get<std::string>().find("🚀 Memulai kalkulasi Lapbul Form 03..."), std::string::npos);
  EXPECT_NE(logs[1].get<std::string>().find("Menyiapkan Form 03 (Kas Valas)..."), std::string::npos);

  ASSERT_TRUE(Start("99").body.value("success", false));
  p = WaitFinal("99");
  EXPECT_EQ(p.value("status", ""), "error");
  EXPECT_EQ(p.value("message", ""), "❌ Error: worker tidak ditemukan untuk Form 99");

  // Stopping what does not run still answers success and marks the entry.
  LReply r = Call("POST", "/api/lapbul/hitung/05/stop");
  EXPECT_EQ(r.raw, "{\"message\":\"Worker Form 05 dihentikan.\",\"success\":true}\n");
  p = Progress("05");
  EXPECT_EQ(p.value("status", ""), "stopped");
  EXPECT_EQ(p.value("message", ""), "🛑 Proses dihentikan pengguna");
}

TEST_F(LapbulWorker, OneLockPerCalculatorAndTheFrameKeepsDone) {
  std::atomic<bool> release{false};
  worker_->SetCalculator("09", [&](const lapbul::Job& job) {
    job.Report("09", "processing", 10, "🔄 menunggu");
    while (!release && !job.ctx.Stopped()) std::this_thread::sleep_for(5ms);
    job.ctx.Check();
    job.Report("09", "done", 100, "✅ Form 09 selesai dihitung.");
  });
  ASSERT_TRUE(Start("09").body.value("success", false));
  ASSERT_TRUE(WaitFor([&] { return Progress("09").value("progress", 0) == 10; }));
  EXPECT_EQ(Start("09_1").raw, "{\"message\":\"⚠️ Form 09_1 sedang berjalan.\",\"success\":false}\n");
  EXPECT_EQ(Start("0900").raw, "{\"message\":\"⚠️ Form 09 sedang berjalan.\",\"success\":false}\n");
  // Another calculator is not held up.
  EXPECT_TRUE(Start("04").body.value("success", false));
  release = true;
  EXPECT_EQ(WaitFinal("09").value("message", ""), "✅ Form 09 selesai dihitung.");
  ASSERT_TRUE(WaitFor([&] { return !worker_->IsRunning("09"); }));

  // 09_1 runs the same calculator, which reports under "09"; its own entry shows the frame only.
  ASSERT_TRUE(Start("form0901").body.value("success", false));
  json::Json p = WaitFinal("09_1");
  EXPECT_EQ(p.value("status", ""), "done");
  EXPECT_EQ(p.value("message", ""), "✅ Form 09_1 selesai");
  EXPECT_EQ(p["logs"].size(), 2u) << p.dump();
  EXPECT_EQ(WaitFinal("04").value("status", ""), "done");
}

// A stop that comes once the form has ended keeps "done": its table is complete.
TEST_F(LapbulWorker, StopAfterTheEndKeepsDone) {
  ASSERT_TRUE(Start("03").body.value("success", false));
  ASSERT_EQ(WaitFinal("03").value("status", ""), "done");
  ASSERT_TRUE(WaitFor([&] { return !worker_->IsRunning("03"); }));
  EXPECT_EQ(Call("POST", "/api/lapbul/hitung/03/stop").body.value("success", false), true);
  const json::Json p = Progress("03");
  EXPECT_EQ(p.value("status", ""), "done");
  EXPECT_EQ(p.value("message", ""), "[OK] Form 03 masih dalam tahap pengembangan");
}

// Update Data reads and rewrites the report's forms: it does not run beside a form of its
// report, nor a form beside it; forms of one report, and other reports, still run side by side.
TEST_F(LapbulWorker, UpdateDataRunsAloneOnItsReport) {
  CreateReport("2025", "12", "0");
  std::atomic<bool> release{false};
  const auto gate = [&](const char* key) {
    return [&, key](const lapbul::Job& job) {
      job.Report(key, "processing", 10, "🔄 menunggu");
      while (!release && !job.ctx.Stopped()) std::this_thread::sleep_for(5ms);
      job.ctx.Check();
    };
  };
  worker_->SetCalculator("updatedata", gate("updatedata"));
  worker_->SetCalculator("09", gate("09"));
  ASSERT_TRUE(Start("updateData").body.value("success", false));
  EXPECT_EQ(Start("09").raw,
            "{\"message\":\"⚠️ Langkah updatedata laporan ini masih berjalan\",\"success\":false}\n");
  EXPECT_EQ(Progress("09").value("status", ""), "idle");
  EXPECT_TRUE(Start("09", "202512_0", "202512").body.value("success", false));
  release = true;
  ASSERT_EQ(WaitFinal("updatedata").value("status", ""), "done");
  ASSERT_TRUE(WaitFor([&] { return !worker_->IsRunning("updatedata") && !worker_->IsRunning("09"); }));

  release = false;
  ASSERT_TRUE(Start("09").body.value("success", false));
  EXPECT_TRUE(Start("04").body.value("success", false));
  const std::string refused = Start("updateData").body.value("message", "");
  EXPECT_TRUE(refused == "⚠️ Langkah 09 laporan ini masih berjalan" ||
              refused == "⚠️ Langkah 04 laporan ini masih berjalan")
      << refused;
  release = true;
  EXPECT_EQ(WaitFinal("09").value("status", ""), "done");
  EXPECT_EQ(WaitFinal("04").value("status", ""), "done");
}

// A job the end of the process cut off reads so after the restart (here: a second engine on the
// same databases, as the next process builds it), until the code runs again; the work copies of
// parallel runs left behind go, the report's own tables stay.
TEST_F(LapbulWorker, ACutOffJobReadsSoAfterTheRestart) {
  std::atomic<bool> release{false};
  worker_->SetCalculator("09", [&](const lapbul::Job& job) {
    job.Report("09", "processing", 10, "🔄 menunggu");
    while (!release && !job.ctx.Stopped()) std::this_thread::sleep_for(5ms);
  });
  ASSERT_TRUE(Start("09").body.value("success", false));
  Exec("CREATE TABLE `" + rep_ + "`.`202511_0_kalk_lbi_2018_06` (id INT)");
  Exec("CREATE TABLE `" + rep_ + "`.`202511_0_kalk_catatan` (id INT)");
  const int64_t before = Tables("202511_0");

  auto next = std::make_unique<lapbul::WorkerService>(target_);
  next->RecoverCutOffRuns();
  progress::ProgressState p = next->GetProgress("09");
  EXPECT_EQ(p.status, "error");
  EXPECT_EQ(p.progress, 100);
  EXPECT_EQ(p.message, "Proses terhenti karena aplikasi ditutup");
  EXPECT_EQ(next->GetProgress("04").status, "idle");
  EXPECT_EQ(Tables("202511_0"), before - 1);
  EXPECT_EQ(Count("SELECT COUNT(*) FROM information_schema.TABLES WHERE TABLE_SCHEMA='" + rep_ +
                  "' AND TABLE_NAME='202511_0_kalk_catatan'"),
            1);

  // Another start after it still shows the cut-off run.
  next = std::make_unique<lapbul::WorkerService>(target_);
  next->RecoverCutOffRuns();
  EXPECT_EQ(next->GetProgress("09").message, "Proses terhenti karena aplikasi ditutup");
  // The code run again ends the record.
  next->SetCalculator("09", [](const lapbul::Job& job) { job.Report("09", "done", 100, "✅ selesai"); });
  release = true;
  ASSERT_TRUE(WaitFor([&] { return !worker_->IsRunning("09"); }));
  ASSERT_TRUE(next->Start("09", "202511", "202511_0"));
  ASSERT_TRUE(WaitFor([&] { return !next->IsRunning("09"); }));
  next = std::make_unique<lapbul::WorkerService>(target_);
  next->RecoverCutOffRuns();
  EXPECT_EQ(next->GetProgress("09").status, "idle");
}

TEST_F(LapbulWorker, StopCutsTheRunningStatementAndKeepsTheLockUntilTheTaskEnds) {
  std::atomic<int> runs{0};
  worker_->SetCalculator("01", [&](const lapbul::Job& job) {
    ++runs;
    lapbul::BoundConn c = job.Acquire();
    c->Query("SELECT SLEEP(60)");
    job.ctx.Check();
    // A server that answers KILL QUERY on SLEEP with a result rather than an error.
    job.Report("01", "done", 100, "✅ Form 01 (Neraca) selesai dihitung.");
  });
  ASSERT_TRUE(Start("01").body.value("success", false));
  ASSERT_TRUE(WaitFor([&] { return SleepingStatements() > 0; }));
  LReply r = Call("POST", "/api/lapbul/hitung/01/stop");
  EXPECT_EQ(r.raw, "{\"message\":\"Worker Form 01 dihentikan.\",\"success\":true}\n");
  json::Json p;
  ASSERT_TRUE(WaitFor([&] {
    p = Progress("01");
    return p.value("message", "") == "🛑 Proses dihentikan";
  })) << p.dump();
  EXPECT_EQ(p.value("status", ""), "stopped");
  EXPECT_EQ(p.value("progress", 0), 100);
  EXPECT_TRUE(WaitFor([&] { return SleepingStatements() == 0; }));
  ASSERT_TRUE(WaitFor([&] { return !worker_->IsRunning("01"); }));

  // A restart runs anew and ends by itself.
  worker_->SetCalculator("01", [](const lapbul::Job& job) {
    job.Report("01", "done", 100, "✅ Form 01 (Neraca) selesai dihitung.");
  });
  ASSERT_TRUE(Start("01").body.value("success", false));
  p = WaitFinal("01");
  EXPECT_EQ(p.value("status", ""), "done");
  EXPECT_EQ(p.value("message", ""), "✅ Form 01 (Neraca) selesai dihitung.");
  EXPECT_EQ(runs.load(), 1);
}

TEST_F(LapbulWorker, ParallelRunBoundsItsPairsAndCountsFailures) {
  std::string values;
  for (int i = 1; i <= 12; ++i) {
    char k[8];
    std::snprintf(k, sizeof k, "%03d", i);
    values += std::string(values.empty() ? "" : ", ") + "('" + k + "')";
  }
  Exec("INSERT INTO `" + rep_ + "`.`202511_0_lbi_2018_00_4` (sandi_kantor) VALUES " + values);
  Exec("INSERT INTO `" + rep_ + "`.`202511_0_lbi_2018_00_16` (sandi_kantor) VALUES ('old')");
  std::atomic<int> now{0}, peak{0}, calls{0};
  std::mutex seen_mu;
  std::set<std::string> seen;
  // The stand-in offices write nothing: the form's closing clean-ups have nothing to work on.
  worker_->SetRunHooks("0016", {});
  worker_->SetPairCalculator("0016", [&](const lapbul::Job&, const std::string& k,
                                         const std::string& p) {
    const int cur = ++now;
    for (int was = peak.load(); cur > was && !peak.compare_exchange_weak(was, cur);) {
    }
    {
      std::lock_guard lk(seen_mu);
      seen.insert(k + "/" + p);
    }
    ++calls;
    std::this_thread::sleep_for(30ms);
    --now;
  });
  ASSERT_TRUE(Start("form0016").body.value("success", false));
  json::Json p = WaitFinal("0016");
  EXPECT_EQ(p.value("status", ""), "done");
  EXPECT_EQ(p.value("message", ""), "🎉 Semua kombinasi selesai");
  EXPECT_EQ(calls.load(), 12);
  EXPECT_LE(peak.load(), 8);
  EXPECT_EQ(seen.count("012/"), 1u);
  EXPECT_EQ(Count("SELECT COUNT(*) FROM `" + rep_ + "`.`202511_0_lbi_2018_00_16`"), 0);
  ASSERT_TRUE(WaitFor([&] { return !worker_->IsRunning("0016"); }));

  // Three offices, the second failing, completing in order.
  Exec("DELETE FROM `" + rep_ + "`.`202511_0_lbi_2018_00_4` WHERE sandi_kantor > '003'");
  // Each office waits for the progress line of the one before, so they complete in order.
  worker_->SetPairCalculator("0016", [&](const lapbul::Job&, const std::string& k,
                                         const std::string&) {
    const char* after = k == "002" ? "(1/3)" : k == "003" ? "002/ error" : "";
    while (worker_->GetProgress("0016").message.find(after) == std::string::npos)
      std::this_thread::sleep_for(2ms);
    if (k == "002") throw Error("rusak");
  });
  {
    // The process log carries each step's percentage: a failure does not move it.
    LogCapture capture;
    ASSERT_TRUE(Start("0016").body.value("success", false));
    p = WaitFinal("0016");
    // A partly failed run publishes nothing: the form keeps what it held.
    EXPECT_EQ(p.value("status", ""), "error");
    EXPECT_EQ(p.value("message", ""),
              "❌ Error: 1 dari 3 kombinasi gagal (tabel form tidak diubah); pertama: 002/: rusak");
    std::string logs;
    for (const auto& l : p["logs"]) logs += l.get<std::string>().substr(11) + "\n";
    EXPECT_NE(logs.find("✅ 001/ selesai (1/3)\n⚠️ 002/ error: rusak\n✅ 003/ selesai (2/3)\n"),
              std::string::npos)
        << logs;
    ASSERT_TRUE(WaitFor([&] { return !worker_->IsRunning("0016"); }));
    std::string steps;
    for (const std::string& l : capture.Lines())
      if (l.find("[PROSES 0016]") != std::string::npos && l.find("/3)") != std::string::npos)
        steps += l + "\n";
    for (const std::string& l : capture.Lines())
      if (l.find("[PROSES 0016]") != std::string::npos && l.find("002/ error") != std::string::npos)
        steps += l + "\n";
    EXPECT_EQ(steps,
              "⏳ [PROSES 0016] 33% - ✅ 001/ selesai (1/3)\n"
              "⏳ [PROSES 0016] 67% - ✅ 003/ selesai (2/3)\n"
              "❌ [PROSES 0016] ERROR (33%): ⚠️ 002/ error: rusak\n");
  }

  worker_->SetPairCalculator("0016", [](const lapbul::Job&, const std::string&,
                                        const std::string&) { throw Error("rusak"); });
  ASSERT_TRUE(Start("0016").body.value("success", false));
  p = WaitFinal("0016");
  EXPECT_EQ(p.value("status", ""), "error");
  // The end names the first failure, whichever pair that was.
  const std::string msg = p.value("message", "");
  EXPECT_EQ(msg.rfind("❌ Error: semua 3 kombinasi gagal; pertama: 00", 0), 0u) << msg;
  EXPECT_EQ(msg.substr(msg.size() - 7), ": rusak") << msg;
}

TEST_F(LapbulWorker, AnExceptionEndsTheJobNotTheProcess) {
  worker_->SetCalculator("02", [](const lapbul::Job&) { throw std::runtime_error("rusak"); });
  ASSERT_TRUE(Start("02").body.value("success", false));
  json::Json p = WaitFinal("02");
  EXPECT_EQ(p.value("status", ""), "error");
  EXPECT_EQ(p.value("message", ""), "❌ Error: rusak");
  EXPECT_TRUE(WaitFor([&] { return !worker_->IsRunning("02"); }));
}

// A start that names no calculator, or no month, still answers "dimulai" and ends "error", but
// is never the report's failed step in the run journal; a form that fails is.
TEST_F(LapbulWorker, OnlyACalculatorsRunOnAMonthEntersTheJournal) {
  worker_->SetCalculator("05", [](const lapbul::Job&) { throw Error("rusak"); });
  const std::string journal = "SELECT COUNT(*) FROM `" + rep_ + "`.sys_job_run WHERE modul = 'LAPBUL'";
  struct Case {
    const char* code;
    const char* periode;
    bool journalled;
  };
  const Case cases[] = {
      {"05", "202511", true},   // a calculator that fails: the report's failed step
      {"99", "202511", false},  // no calculator
      {"zz", "202511", false},
      {"05", "202513", false},  // no month
      {"06", "2025-11", false},
      {"0016", "", false},
  };
  // A first run makes the journal.
  ASSERT_TRUE(Start("03").body.value("success", false));
  ASSERT_EQ(WaitFinal("03").value("status", ""), "done");
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.code) + " " + c.periode);
    pool_->Exec("DELETE FROM `" + rep_ + "`.sys_job_run WHERE modul = 'LAPBUL'");
    const LReply r = Start(c.code, "202511_0", c.periode);
    EXPECT_EQ(r.raw, std::string("{\"message\":\"Worker Form ") + c.code +
                         " dimulai.\",\"success\":true}\n");
    EXPECT_EQ(WaitFinal(c.code).value("status", ""), "error");
    ASSERT_TRUE(WaitFor([&] { return !worker_->IsRunning(c.code); }));
    EXPECT_EQ(Count(journal + " AND prefix_table = '202511_0' AND status = 'error'"),
              c.journalled ? 1 : 0);
  }
}

// The journal rows of a report's prefix go with the report, and a report made on a prefix starts
// without the rows an earlier one left there; another module's rows of the prefix stay.
TEST_F(LapbulWorker, CreatingOrDeletingAReportForgetsItsRuns) {
  worker_->SetCalculator("05", [](const lapbul::Job&) { throw Error("rusak"); });
  ASSERT_TRUE(Start("05").body.value("success", false));
  ASSERT_EQ(WaitFinal("05").value("status", ""), "error");
  ASSERT_TRUE(WaitFor([&] { return !worker_->IsRunning("05"); }));
  const std::string rows = "SELECT COUNT(*) FROM `" + rep_ + "`.sys_job_run WHERE prefix_table = ";
  ASSERT_EQ(Count(rows + "'202511_0' AND modul = 'LAPBUL'"), 1);
  service::RunJournal("SLIK").Started(pool_, rep_, "TablePrep", "202511_0", "202511");

  const std::string id =
      Scalar("SELECT id FROM `" + main_ + "`.status_pelaporan WHERE prefix_table = '202511_0'");
  LReply r = Call("POST", "/api/lapbul/delete-laporan", R"({"id":)" + id + "}");
  ASSERT_EQ(r.code(), "00") << r.raw;
  EXPECT_EQ(Count(rows + "'202511_0' AND modul = 'LAPBUL'"), 0);
  EXPECT_EQ(Count(rows + "'202511_0' AND modul = 'SLIK'"), 1);

  // Rows an earlier report left on a prefix (a delete that could not reach the journal, an
  // older version) are gone once a report is made there.
  const service::RunJournal lapbul("LAPBUL");
  lapbul.Started(pool_, rep_, "09", "202511_1", "202511");
  lapbul.Ended(pool_, rep_, "09", "error");
  CreateReport("2025", "11", "1");
  EXPECT_EQ(Count(rows + "'202511_1' AND modul = 'LAPBUL'"), 0);
  EXPECT_EQ(Count(rows + "'202511_0' AND modul = 'SLIK'"), 1);
}

// Form 06_1 is built from Form 06's rows: while one of them runs on a report the other is
// refused naming it, on another report it runs; once the first reads final it starts.
TEST_F(LapbulWorker, Forms06And061WaitForEachOtherOnOneReport) {
  CreateReport("2025", "10", "0");
  std::atomic<bool> release{false};
  // Held until released on the test's report; on the other report a form ends at once.
  const auto held = [&](const lapbul::Job& job, const std::string&, const std::string&) {
    while (!release && job.prefix == "202511_0" && !job.ctx.Stopped())
      std::this_thread::sleep_for(5ms);
    job.ctx.Check();
  };
  // The forms' own run-wide steps read columns this small report lacks.
  worker_->SetRunHooks("06", {});
  worker_->SetRunHooks("061", {});
  worker_->SetPairCalculator("06", held);
  worker_->SetPairCalculator("061", held);
  for (const auto& [running, refused] : {std::pair{"06", "061"}, std::pair{"061", "06"}}) {
    SCOPED_TRACE(running);
    release = false;
    ASSERT_TRUE(Start(running).body.value("success", false));
    ASSERT_TRUE(WaitFor([&] { return worker_->IsRunning(running); }));
    EXPECT_EQ(Start(refused).raw, std::string("{\"message\":\"⚠️ Langkah ") + running +
                                      " laporan ini masih berjalan\",\"success\":false}\n");
    EXPECT_EQ(Start(std::string(refused) == "06" ? "0600" : "form_0610").raw,
              std::string("{\"message\":\"⚠️ Langkah ") + running +
                  " laporan ini masih berjalan\",\"success\":false}\n");
    EXPECT_EQ(Progress(refused).value("status", ""), running == std::string("06") ? "idle" : "done");
    // Another report's form is not held up.
    ASSERT_TRUE(Start(refused, "202510_0", "202510").body.value("success", false));
    ASSERT_TRUE(WaitFor([&] { return !worker_->IsRunning(refused); }));
    release = true;
    ASSERT_EQ(WaitFinal(running).value("status", ""), "done");
    ASSERT_TRUE(Start(refused).body.value("success", false));
    EXPECT_EQ(WaitFinal(refused).value("status", ""), "done");
    ASSERT_TRUE(WaitFor([&] { return !worker_->IsRunning(refused); }));
  }
}

// The forms read a template's core copy at once only when the server says the reporting copy
// itself does not exist; any other failure sends them the long way, which asks first.
class MissingTableError : public LapbulBank {};

TEST_F(MissingTableError, OnlyTheServersNoSuchTableAboutThatVeryTable) {
  struct Case {
    std::string sql, schema, table;
    bool missing;
  };
  const Case cases[] = {
      {"SELECT 1 FROM " + rep_ + ".lbi_2018_01", rep_, "lbi_2018_01", true},
      {"SELECT 1 FROM " + rep_ + ".lbi_2018_01", main_, "lbi_2018_01", false},  // other schema
      {"SELECT 1 FROM " + rep_ + ".lbi_2018_01", rep_, "lbi_2018_0", false},    // a prefix of it
      {"SELECT nope FROM " + main_ + ".lbi_2018_01", main_, "lbi_2018_01", false},  // a column
  };
  for (const Case& c : cases) {
    bool failed = false;
    try {
      pool_->Query(c.sql);
    } catch (const std::exception& e) {
      failed = true;
      EXPECT_EQ(lapbul::IsMissingTable(e, c.schema, c.table), c.missing)
          << c.sql << " about " << c.schema << "." << c.table << ": " << e.what();
    }
    EXPECT_TRUE(failed) << c.sql;
  }
  EXPECT_FALSE(lapbul::IsMissingTable(Error("Table '" + rep_ + ".lbi_2018_01' doesn't exist"),
                                      rep_, "lbi_2018_01"))
      << "the same words from elsewhere than the server";
}
}  // namespace
}  // namespace rovalt::testing
