// The update-data job on a filled demo month: every step's Start and Done line in order, the
// audit clean-up that removes only the pipeline's own corrections, a missing column passed over
// with "⚠️", a missing Form 14 ending the run at step 4, a lock wait ending it "error" and a stop
// ending it "stopped"; a lock conflict inside an office's Form 02 recap rolling that office back
// and failing the step; Form 11's clean-up beside step 2, cut by a stop, failing the step, or
// passing over a column it lacks.
#include <spdlog/sinks/base_sink.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <future>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "update_data_fixture.h"
#include "modules/lapbul/update_data/update_data.h"
#include "modules/common/run_journal.h"
#include "modules/lapbul/worker_service.h"
#include "pkg/logger/logger.h"

namespace rovalt::testing {

using namespace std::chrono_literals;

class UpdateDataPipeline : public UpdateDataMonth {
 protected:
  void SetUp() override {
    UpdateDataMonth::SetUp();
    if (HasFatalFailure()) return;
    worker_ = std::make_unique<lapbul::WorkerService>(target_);
    worker_->SetAuditService(audit_.get());
  }
  void TearDown() override {
    worker_.reset();
    UpdateDataMonth::TearDown();
  }

  progress::ProgressState Run() {
    EXPECT_TRUE(worker_->Start("updateData", "202512", "202512_0"));
    return WaitFinal();
  }
  progress::ProgressState WaitFinal() { return FinalState(*worker_, "updateData"); }
  static bool Has(const progress::ProgressState& p, const std::string& part) {
    for (const std::string& l : p.logs)
      if (l.find(part) != std::string::npos) return true;
    return false;
  }
  lapbul::Job NewJob(std::stop_source& stop) {
    lapbul::Job job;
    job.code = "updatedata";
    job.periode = "202512";
    job.prefix = "202512_0";
    job.target = target_->Get();
    job.ctx = Context(stop.get_token());
    job.store = &worker_->store();
    job.conns = std::make_shared<lapbul::JobConns>();
    job.audit_service = audit_.get();
    return job;
  }
  service::AuditAdjustmentEntry Entry(const std::string& form, const std::string& tipe) {
    service::AuditAdjustmentEntry e;
    e.modul = "LAPBUL";
    e.periode = "202512";
    e.prefix_table = "202512_0";
    e.form_code = form;
    e.table_name = "lbi_2018_x";
    e.record_id = "r";
    e.field_name = "jumlah";
    e.tipe_penyesuaian = tipe;
    return e;
  }

  std::unique_ptr<lapbul::WorkerService> worker_;
};

TEST_F(UpdateDataPipeline, EveryStepStartsAndEndsInOrderAndTheRunEndsDone) {
  const progress::ProgressState p = Run();
  EXPECT_EQ(p.status, "done");
  EXPECT_EQ(p.progress, 100);
  EXPECT_EQ(p.message, "✅ Update Data Lapbul Selesai");
  std::vector<std::string> got;
  for (const std::string& t : Texts(p))
    if (t.rfind("⏳ Start [", 0) == 0 || t.rfind("✅ Done [", 0) == 0) got.push_back(t);
  const auto& steps = lapbul::update_data::Steps();
  std::vector<std::string> want;
  for (int i = 1; i <= 30; ++i) {
    const std::string tail = "] " + std::to_string(lapbul::update_data::StepPercent(i, 30)) + "% (" +
                             std::to_string(i) + "/30)";
    want.push_back("⏳ Start [" + std::string(steps[i - 1].name) + tail);
    want.push_back("✅ Done [" + std::string(steps[i - 1].name) + tail);
  }
  EXPECT_EQ(got, want);
  ASSERT_FALSE(got.empty());
  EXPECT_EQ(got.front(), "⏳ Start [Update saldo nomin lbi_2018_01_1 (Multi Kantor Optimized)] 3% (1/30)");
  EXPECT_EQ(got.back(), "✅ Done [Final Rollup Aset & Liabilitas Neraca (Form 01)] 100% (30/30)");
}

TEST_F(UpdateDataPipeline, ARunClearsOnlyThePipelinesOwnCorrections) {
  audit_->LogBatch(Context(), {Entry("0100", "APPLY_PENYESUAIAN"), Entry("form0200", "PENYESUAIAN_SELISIH"),
                               Entry("form1100", "PENYESUAIAN_SELISIH"), Entry("0600", "PENYESUAIAN_SELISIH")});
  // Another report of the same month keeps its entries.
  auto other = Entry("form0200", "PENYESUAIAN_SELISIH");
  other.prefix_table = "202512_1";
  audit_->LogBatch(Context(), {other});
  const progress::ProgressState p = Run();
  EXPECT_EQ(p.status, "done") << p.message;
  EXPECT_EQ(Column("SELECT CONCAT(prefix_table, ':', form_code) FROM " + rep_ +
                   ".sys_audit_adjustment WHERE record_id = 'r' ORDER BY id"),
            (std::vector<std::string>{"202512_0:0100", "202512_0:0600", "202512_1:form0200"}));
}

TEST_F(UpdateDataPipeline, AMissingColumnIsPassedOverAndAMissingForm14EndsTheRunAtStepFour) {
  Exec("ALTER TABLE " + F("00") + " DROP COLUMN lakupandai");
  progress::ProgressState p = Run();
  EXPECT_EQ(p.status, "done") << p.message;
  EXPECT_TRUE(Has(p, "⚠️ [Apply Penyesuaian (jumlah += penyesuaian)] lbi_2018_00: ")) << ::testing::PrintToString(p.logs);

  Exec("RENAME TABLE " + F("14") + " TO " + F("14_x"));
  p = Run();
  EXPECT_EQ(p.status, "error");
  EXPECT_EQ(p.progress, 100);
  EXPECT_TRUE(Has(p, "❌ Error [Eliminasi Lainnya]: ")) << ::testing::PrintToString(p.logs);
  EXPECT_TRUE(Has(p, "✅ Done [Perbaikan Data Selisih]"));
  EXPECT_FALSE(Has(p, "Start [Bulk Update saldo_nomin ke Form 01]"));

  Exec("RENAME TABLE " + F("14_x") + " TO " + F("14"));
  p = Run();
  EXPECT_EQ(p.status, "done") << p.message;
}

TEST_F(UpdateDataPipeline, ALockWaitEndsTheRunWithAnError) {
  // Another session holds a row of Form 00 that the clean-ups of step 2 scan.
  db::Conn holder = pool_->Acquire();
  holder.Begin();
  ASSERT_FALSE(holder.Query("SELECT id FROM " + F("00") + " ORDER BY id LIMIT 1 FOR UPDATE").rows.empty());
  std::stop_source stop;
  const lapbul::Job job = NewJob(stop);
  worker_->store().Init("updatedata", "");
  EXPECT_THROW(lapbul::update_data::HitungUpdateDataTask(job, {.lock_wait_seconds = 1}), db::DbError);
  holder.Rollback();
  const progress::ProgressState p = worker_->GetProgress("updatedata");
  EXPECT_EQ(p.status, "error");
  EXPECT_EQ(p.progress, 100);
  EXPECT_EQ(p.message.rfind("❌ Error [Apply Penyesuaian (jumlah += penyesuaian)]: ", 0), 0u) << p.message;
  EXPECT_TRUE(Has(p, "✅ Done [Update saldo nomin lbi_2018_01_1 (Multi Kantor Optimized)]"));
  EXPECT_FALSE(Has(p, "Start [Perbaikan Data Selisih]"));
}

// Update Data after a form whose calculation failed ends with a warning naming it, never a plain
// "done" over that form; once the form is computed again, the plain end is back.
TEST_F(UpdateDataPipeline, AFailedFormIsNamedAtTheEnd) {
  worker_->SetPairCalculator("06", [](const lapbul::Job&, const std::string&, const std::string&) {
    throw Error("rusak");
  });
  ASSERT_TRUE(worker_->Start("06", "202512", "202512_0"));
  ASSERT_EQ(FinalState(*worker_, "06").status, "error");
  ASSERT_TRUE(WaitFor([&] { return !worker_->IsRunning("06"); }));
  progress::ProgressState p = Run();
  EXPECT_EQ(p.status, "done");
  EXPECT_EQ(p.message,
            "⚠️ Update Data Lapbul selesai dengan peringatan: perhitungan Form 06 gagal; hitung "
            "ulang form tersebut lalu jalankan Update Data lagi");
  ASSERT_TRUE(WaitFor([&] { return !worker_->IsRunning("updateData"); }));

  worker_->SetPairCalculator("06", [](const lapbul::Job&, const std::string&, const std::string&) {});
  ASSERT_TRUE(worker_->Start("06", "202512", "202512_0"));
  ASSERT_EQ(FinalState(*worker_, "06").status, "done");
  ASSERT_TRUE(WaitFor([&] { return !worker_->IsRunning("06"); }));
  EXPECT_EQ(Run().message, "✅ Update Data Lapbul Selesai");
}

// A step that names no calculator, or no month, fails without touching a form: the next Update
// Data does not warn of it, nor of such a run an older version journalled.
TEST_F(UpdateDataPipeline, AStepNamingNoCalculatorOrMonthIsNeverWarnedAbout) {
  for (const auto& [code, periode] : {std::pair{"99", "202512"}, std::pair{"09", "202513"}}) {
    ASSERT_TRUE(worker_->Start(code, periode, "202512_0"));
    ASSERT_EQ(FinalState(*worker_, code).status, "error") << code;
    ASSERT_TRUE(WaitFor([&] { return !worker_->IsRunning(code); }));
  }
  const service::RunJournal journal("LAPBUL");
  journal.Started(target_->Get()->pool, target_->Get()->reporting_name, "zz", "202512_0", "202512");
  journal.Ended(target_->Get()->pool, target_->Get()->reporting_name, "zz", "error");
  EXPECT_EQ(Run().message, "✅ Update Data Lapbul Selesai");
}

TEST_F(UpdateDataPipeline, AStopWhileWaitingForALockEndsStoppedAndARerunFinishes) {
  db::Conn locker = pool_->Acquire();
  locker.Exec("LOCK TABLES " + F("06") + " WRITE");
  EXPECT_TRUE(worker_->Start("updateData", "202512", "202512_0"));
  // The job waits on the locked table.
  ASSERT_TRUE(WaitFor([&] {
    return Count("SELECT COUNT(*) FROM information_schema.PROCESSLIST WHERE STATE LIKE '%metadata lock%' "
                 "AND INFO LIKE '%202512\\_0\\_lbi\\_2018\\_06`%'") > 0;
  }));
  worker_->Stop("updateData");
  const progress::ProgressState p = WaitFinal();
  locker.Exec("UNLOCK TABLES");
  EXPECT_EQ(p.status, "stopped");
  EXPECT_EQ(p.progress, 100);
  EXPECT_EQ(p.message.rfind("🛑 Proses dihentikan", 0), 0u) << p.message;
  EXPECT_FALSE(Has(p, "Start [Apply Penyesuaian"));
  EXPECT_EQ(Run().status, "done");
}

TEST_F(UpdateDataPipeline, WithoutRegisteredOfficesNoOfficeIsDeleted) {
  Exec("DELETE FROM " + F("00_4"));
  Exec("DELETE FROM " + main_ + ".lbi_2018_00_4");
  Exec("UPDATE " + main_ + ".app_kode_kantor SET sandi_cabang = ''");
  Exec("INSERT INTO " + F("06") + " (flag_detail, sandi_kantor, no_rekening) VALUES ('D01', '987', 'R987')");
  const progress::ProgressState p = Run();
  EXPECT_EQ(p.status, "done") << p.message;
  EXPECT_TRUE(Has(p, "⚠️ [Update Data] kantor terdaftar: ")) << ::testing::PrintToString(p.logs);
  EXPECT_EQ(Count("SELECT COUNT(*) FROM " + F("06") + " WHERE sandi_kantor = '987'"), 1);
}

TEST_F(UpdateDataPipeline, ASecondRunChangesNoFormAndKeepsTheAppliedAdjustment) {
  Exec("INSERT INTO " + F("01") + " (flag_detail, sandi_kantor, sandi_pos, deskripsi, jumlah, saldo_real, "
       "penyesuaian) VALUES ('D01', '002', '1101019999', 'Kas uji', 1000, 1000, -250)");
  ASSERT_EQ(Run().status, "done");
  EXPECT_EQ(Scalar("SELECT CONCAT_WS('|', jumlah, penyesuaian) FROM " + F("01") + " WHERE deskripsi = 'Kas uji'"),
            "750.00|0.00");
  const auto sums = [&] {
    std::vector<std::string> out;
    for (const std::string& t : Column("SELECT TABLE_NAME FROM information_schema.TABLES WHERE TABLE_SCHEMA = '" +
                                       rep_ + "' AND TABLE_NAME LIKE '202512\\_0\\_lbi\\_%' ORDER BY 1"))
      out.push_back(t + ":" + pool_->Query("CHECKSUM TABLE " + rep_ + ".`" + t + "`").rows.at(0).at(1).value_or(""));
    return out;
  };
  const std::vector<std::string> first = sums();
  ASSERT_GT(first.size(), 30u);
  ASSERT_EQ(Run().status, "done");
  EXPECT_EQ(sums(), first);
  EXPECT_EQ(Count("SELECT COUNT(*) FROM " + rep_ + ".sys_audit_adjustment WHERE tipe_penyesuaian = "
                  "'APPLY_PENYESUAIAN' AND form_code = '0100' AND record_id LIKE '%pos:1101019999, ktr:002'"),
            1);
}

// The month with its ledger forms computed first, as the reporting staff run it.
class UpdateDataLedger : public UpdateDataPipeline {
 protected:
  void SetUp() override {
    UpdateDataPipeline::SetUp();
    if (HasFatalFailure()) return;
    OpenLedger(db::Pool::Create(TestDatabase(main_)));
    worker_->SetServices(acc_.get(), sysparam_.get());
    for (const char* code : {"01", "02", "011"}) {
      ASSERT_TRUE(worker_->Start(code, "202512", "202512_0"));
      const auto until = std::chrono::steady_clock::now() + 300s;
      while (std::chrono::steady_clock::now() < until &&
             (!progress::IsFinal(worker_->GetProgress(code).status) || worker_->IsRunning(code)))
        std::this_thread::sleep_for(20ms);
      ASSERT_EQ(worker_->GetProgress(code).status, "done") << code << ": " << worker_->GetProgress(code).message;
    }
  }
  void TearDown() override {
    worker_.reset();
    UpdateDataPipeline::TearDown();
  }
};

TEST_F(UpdateDataLedger, AnAdjustmentIsAppliedAndEveryOfficeBalances) {
  const std::string where = " WHERE sandi_pos = '1101010000' AND sandi_kantor NOT IN ('', '000', '001')";
  const std::string id = Scalar("SELECT MIN(id) FROM " + F("01") + where);
  ASSERT_NE(id, "<null>");
  const std::string office = Scalar("SELECT sandi_kantor FROM " + F("01") + " WHERE id = " + id);
  const double before = Num("SELECT jumlah FROM " + F("01") + " WHERE id = " + id);
  Exec("UPDATE " + F("01") + " SET penyesuaian = -250 WHERE id = " + id);
  const progress::ProgressState p = Run();
  ASSERT_EQ(p.status, "done") << p.message;
  EXPECT_DOUBLE_EQ(Num("SELECT jumlah FROM " + F("01") + " WHERE id = " + id), before - 250);
  EXPECT_DOUBLE_EQ(Num("SELECT saldo_real FROM " + F("01") + " WHERE id = " + id), before - 250);
  EXPECT_EQ(Count("SELECT COUNT(*) FROM " + rep_ + ".sys_audit_adjustment WHERE tipe_penyesuaian = "
                  "'APPLY_PENYESUAIAN' AND form_code = '0100' AND record_id = 'id:" + id +
                  ", pos:1101010000, ktr:" + office + "'"),
            1);
  // Assets = liabilities + equity at every office and at "000".
  EXPECT_EQ(Column("SELECT a.sandi_kantor FROM " + F("01") + " a JOIN " + F("01") + " l ON l.sandi_kantor = "
                   "a.sandi_kantor AND l.sandi_pos = '2000000000' JOIN " + F("01") + " e ON e.sandi_kantor = "
                   "a.sandi_kantor AND e.sandi_pos = '3000000000' WHERE a.sandi_pos = '1000000000' AND "
                   "a.sandi_kantor <> '' AND a.jumlah <> l.jumlah + e.jumlah ORDER BY 1"),
            std::vector<std::string>{});
  EXPECT_GT(Count("SELECT COUNT(*) FROM " + F("01") + " WHERE sandi_pos = '1000000000' AND sandi_kantor = '000'"), 0);
}

// Runs `action` once, in the logging thread, when a process-log line containing `marker` is
// written: the job's thread waits for it, so it happens exactly between two steps.
class OnLogLine {
 public:
  OnLogLine(std::string marker, std::function<void()> action)
      : sink_(std::make_shared<Sink>(std::move(marker), std::move(action))) {
    logger::Get()->sinks().push_back(sink_);
  }
  ~OnLogLine() {
    auto& sinks = logger::Get()->sinks();
    sinks.erase(std::remove(sinks.begin(), sinks.end(), sink_), sinks.end());
  }
  bool Fired() const { return sink_->fired; }

 private:
  struct Sink : spdlog::sinks::base_sink<std::mutex> {
    Sink(std::string m, std::function<void()> a) : marker(std::move(m)), action(std::move(a)) {}
    void sink_it_(const spdlog::details::log_msg& msg) override {
      if (fired || std::string_view(msg.payload.data(), msg.payload.size()).find(marker) ==
                       std::string_view::npos)
        return;
      fired = true;
      action();
    }
    void flush_() override {}
    std::string marker;
    std::function<void()> action;
    bool fired = false;
  };
  std::shared_ptr<Sink> sink_;
};

// A lock-wait time-out in an office's recap must not be passed over: the office's Form 02 figures
// written before it would roll back with it (or, after a deadlock, already have) while its later
// statements committed on their own. The office rolls back whole and the step fails.
TEST_F(UpdateDataLedger, ALockConflictInAnOfficesRecapRollsItBackAndFailsTheStep) {
  for (const std::string step :
       {"LBI_2018_02 Complex Rekap", "Rekap & Konsolidasi LBI_2018_02 (Integrasi ke LBI_2018_01)"}) {
    SCOPED_TRACE(step);
    db::Conn holder = pool_->Acquire();
    std::string form01, form02;
    const auto sum = [&](const std::string& form) {
      return pool_->Query("CHECKSUM TABLE " + F(form)).rows.at(0).at(1).value_or("");
    };
    // As the step starts, every office's operating-income head gets an amount no recap leaves,
    // so the first office's recap writes Form 02 before it waits for the Form 01 row another
    // session holds.
    OnLogLine hook("⏳ Start [" + step + "]", [&] {
      holder.Exec("UPDATE " + F("02") + " SET jumlah = 123456.78 WHERE sandi_pos = '4100000000'");
      holder.Begin();
      holder.Query("SELECT id FROM " + F("01") + " ORDER BY id LIMIT 1 FOR UPDATE");
      form01 = sum("01");
      form02 = sum("02");
    });
    std::stop_source stop;
    const lapbul::Job job = NewJob(stop);
    worker_->store().Init("updatedata", "");
    unsigned code = 0;
    try {
      lapbul::update_data::HitungUpdateDataTask(job, {.lock_wait_seconds = 1});
    } catch (const db::DbError& e) {
      code = e.code();
    }
    holder.Rollback();
    ASSERT_TRUE(hook.Fired());
    EXPECT_EQ(code, db::kErrLockWaitTimeout);
    const progress::ProgressState p = worker_->GetProgress("updatedata");
    EXPECT_EQ(p.status, "error");
    EXPECT_EQ(p.message.rfind("❌ Error [" + step + "]: ", 0), 0u) << p.message;
    EXPECT_FALSE(Has(p, "✅ Done [" + step + "]"));
    EXPECT_EQ(sum("02"), form02);
    EXPECT_EQ(sum("01"), form01);
    EXPECT_EQ(Column("SELECT DISTINCT jumlah FROM " + F("02") +
                     " WHERE sandi_pos = '4100000000' AND sandi_kantor <> ''"),
              std::vector<std::string>{"123456.78"});
  }
  // Released, the month finishes.
  EXPECT_EQ(Run().status, "done");
}


// Form 11's clean-up runs on a second connection of the job beside the rest of step 2. The row
// it waits for is taken as the step starts, after the preamble has been over the form.
class UpdateDataSide : public UpdateDataPipeline {
 protected:
  void SetUp() override {
    UpdateDataPipeline::SetUp();
    if (HasFatalFailure()) return;
    // A Form 11 row the clean-up changes: its reason goes, as nothing is blocked.
    row_ = Scalar("SELECT MIN(id) FROM " + F("11"));
    Exec("UPDATE " + F("11") + " SET nominal_yg_diblokir = 0, alasan_diblokir = 'uji' WHERE id = " + row_);
  }
  // Holds the row in `holder`'s transaction from the Start line of step 2 on.
  std::unique_ptr<OnLogLine> HoldAtStep2(db::Conn& holder) {
    return std::make_unique<OnLogLine>("⏳ Start [" + std::string(kStep2), [&] {
      holder.Begin();
      holder.Query("SELECT id FROM " + F("11") + " WHERE id = " + row_ + " FOR UPDATE");
    });
  }
  // The server's id of a connection whose statement on Form 11 runs, 0 while none does. With
  // the row held, the clean-up's cannot end: it waits for the lock. (INNODB_TRX would say so, but
  // leaves transactions out when the server's other sessions hold many locks.)
  int64_t Waiter() {
    return Count("SELECT IFNULL(MAX(ID), 0) FROM information_schema.PROCESSLIST WHERE COMMAND = 'Query' "
                 "AND INFO LIKE '" + Ours("11`") + "'");
  }
  // A LIKE pattern of the statements on this bank's report tables whose name goes on with
  // `rest`; the probe's own text does not match it.
  std::string Ours(const std::string& rest) {
    return "%" + rep_ + "`.`202512\\_0\\_lbi\\_2018\\_" + rest + "%";
  }

  static constexpr const char* kStep2 = "Apply Penyesuaian (jumlah += penyesuaian)";
  std::string row_;
};

TEST_F(UpdateDataSide, AStopCutsTheCleanupBesideWhileTheStepGoesOnAndEndsStopped) {
  // The job's lock waits would outlast the test: only the stop can end this one.
  worker_->SetCalculator("updatedata", [](const lapbul::Job& job) {
    lapbul::update_data::HitungUpdateDataTask(job, {.lock_wait_seconds = 3600});
  });
  const std::string adjusted =
      Scalar("SELECT MIN(id) FROM " + F("01") + " WHERE sandi_kantor <> '' AND jumlah IS NOT NULL");
  const double before = Num("SELECT jumlah FROM " + F("01") + " WHERE id = " + adjusted);
  Exec("UPDATE " + F("01") + " SET penyesuaian = -250 WHERE id = " + adjusted);
  db::Conn holder = pool_->Acquire();
  const auto hook = HoldAtStep2(holder);
  ASSERT_TRUE(worker_->Start("updateData", "202512", "202512_0"));
  ASSERT_TRUE(WaitFor([&] { return Waiter() != 0; }));
  // The step's own connection applies the adjustments while the clean-up waits beside it (the
  // part of it over the held row's ids, when it runs in ranges of them).
  ASSERT_TRUE(WaitFor([&] { return Num("SELECT jumlah FROM " + F("01") + " WHERE id = " + adjusted) == before - 250; }));
  EXPECT_NE(Waiter(), 0);
  const progress::ProgressState running = worker_->GetProgress("updateData");
  EXPECT_FALSE(Has(running, "✅ Done [" + std::string(kStep2) + "]"));

  worker_->Stop("updateData");
  const progress::ProgressState p = WaitFinal();
  // Still held: nothing of the job waits for it, nothing of it runs.
  EXPECT_EQ(Waiter(), 0);
  EXPECT_EQ(Count("SELECT COUNT(*) FROM information_schema.PROCESSLIST WHERE ID <> CONNECTION_ID() AND "
                  "INFO LIKE '" + Ours("") + "'"),
            0);
  holder.Rollback();
  EXPECT_EQ(p.status, "stopped");
  EXPECT_EQ(p.progress, 100);
  EXPECT_EQ(p.message.rfind("🛑 Proses dihentikan", 0), 0u) << p.message;
  EXPECT_FALSE(Has(p, "✅ Done [" + std::string(kStep2) + "]"));
  EXPECT_FALSE(Has(p, "Start [Perbaikan Data Selisih]"));
  EXPECT_EQ(Scalar("SELECT IFNULL(alasan_diblokir, 'null') FROM " + F("11") + " WHERE id = " + row_), "uji");
}

TEST_F(UpdateDataSide, ALockWaitOfTheCleanupBesideIsTheStepsErrorWithTheSessionsLimit) {
  db::Conn holder = pool_->Acquire();
  const auto hook = HoldAtStep2(holder);
  std::stop_source stop;
  const lapbul::Job job = NewJob(stop);
  worker_->store().Init("updatedata", "");
  auto run = std::async(std::launch::async, [&] {
    unsigned code = 0;
    try {
      lapbul::update_data::HitungUpdateDataTask(job, {.lock_wait_seconds = 1});
    } catch (const db::DbError& e) {
      code = e.code();
    }
    return code;
  });
  // The connection beside has the step connection's one-second limit: the run ends while the
  // row is still held, long before the server's default limit would end the wait.
  const bool ended = WaitFor([&] { return run.wait_for(0s) == std::future_status::ready; }, 30s);
  holder.Rollback();
  ASSERT_TRUE(ended);
  EXPECT_EQ(run.get(), db::kErrLockWaitTimeout);
  const progress::ProgressState p = worker_->GetProgress("updatedata");
  EXPECT_EQ(p.status, "error");
  EXPECT_EQ(p.message.rfind("❌ Error [" + std::string(kStep2) + "]: ", 0), 0u) << p.message;
  EXPECT_FALSE(Has(p, "✅ Done [" + std::string(kStep2) + "]"));
  EXPECT_FALSE(Has(p, "Start [Perbaikan Data Selisih]"));
}

TEST_F(UpdateDataSide, AColumnTheFormLacksPassesOverOnlyItsRuleWithItsLine) {
  Exec("ALTER TABLE " + F("11") + " DROP COLUMN alasan_diblokir");
  // Ids far apart, as would split a whole form's clean-up into ranges of them.
  const std::string last = Scalar("SELECT MAX(id) FROM " + F("11"));
  const std::string over = std::to_string(std::stoll(last) + 100000);
  Exec("UPDATE " + F("11") + " SET id = " + over + ", nominal = 100, nominal_yg_diblokir = 150 WHERE id = " + last);
  const progress::ProgressState p = Run();
  EXPECT_EQ(p.status, "done") << p.message;
  const std::vector<std::string> texts = Texts(p);
  std::vector<size_t> lines;
  for (size_t i = 0; i < texts.size(); ++i)
    if (texts[i].find("lbi_2018_11: ") != std::string::npos) lines.push_back(i);
  ASSERT_EQ(lines.size(), 1u) << ::testing::PrintToString(p.logs);
  const std::string& line = texts[lines[0]];
  EXPECT_EQ(line.rfind("⚠️ [" + std::string(kStep2) + "] lbi_2018_11: ", 0), 0u) << line;
  EXPECT_NE(line.find("alasan_diblokir"), std::string::npos) << line;
  // Written within the step, before its Done line.
  const auto done = std::find_if(texts.begin(), texts.end(), [](const std::string& t) {
    return t.rfind("✅ Done [" + std::string(kStep2) + "]", 0) == 0;
  });
  EXPECT_LT(lines[0], static_cast<size_t>(done - texts.begin()));
  EXPECT_EQ(Scalar("SELECT nominal_yg_diblokir FROM " + F("11") + " WHERE id = " + over), "100.00");
}

TEST_F(UpdateDataSide, TheCleanupBesideInIdRangesChangesWhatItChangesWhole) {
  // The lowest id (row_) and, far above the others, the highest: one at each end of the ranges.
  const std::string last = Scalar("SELECT MAX(id) FROM " + F("11"));
  const std::string far = std::to_string(std::stoll(last) + 100000);
  Exec("UPDATE " + F("11") + " SET id = " + far +
       ", nominal = 100, nominal_yg_diblokir = 150, alasan_diblokir = 'jauh' WHERE id = " + last);
  const progress::ProgressState p = Run();
  ASSERT_EQ(p.status, "done") << p.message;
  EXPECT_EQ(Scalar("SELECT IFNULL(alasan_diblokir, 'null') FROM " + F("11") + " WHERE id = " + row_), "null");
  EXPECT_EQ(Scalar("SELECT nominal_yg_diblokir FROM " + F("11") + " WHERE id = " + far), "100.00");
  EXPECT_EQ(Scalar("SELECT alasan_diblokir FROM " + F("11") + " WHERE id = " + far), "jauh");
  EXPECT_EQ(Count("SELECT COUNT(*) FROM " + F("11") +
                  " WHERE (nominal_yg_diblokir = 0 AND alasan_diblokir IS NOT NULL) OR nominal_yg_diblokir > nominal"),
            0);
  EXPECT_FALSE(std::any_of(p.logs.begin(), p.logs.end(), [](const std::string& l) {
    return l.find("lbi_2018_11: ") != std::string::npos;
  })) << ::testing::PrintToString(p.logs);
}

// An id that is no whole-number primary key cannot be cut into ranges that cover every row: a
// text id's highest value in text order is not its highest number, a NULL id is in no range.
// Either way the clean-up runs whole and reaches every row.
TEST_F(UpdateDataSide, TheCleanupBesideRunsWholeWhenIdIsNoWholeNumberKey) {
  const std::string last = Scalar("SELECT MAX(id) FROM " + F("11"));
  const std::string prev = Scalar("SELECT MAX(id) FROM " + F("11") + " WHERE id < " + last);
  const std::string mid = Scalar("SELECT MIN(id) FROM " + F("11") + " WHERE id > " + row_);
  Exec("ALTER TABLE " + F("11") + " DROP PRIMARY KEY, MODIFY id VARCHAR(20) NULL");
  // '9999' is the text maximum, '20000' the numeric one; the NULL row has no id at all.
  Exec("UPDATE " + F("11") + " SET id = '9999' WHERE id = '" + last + "'");
  Exec("UPDATE " + F("11") + " SET id = '20000', nominal = 100, nominal_yg_diblokir = 150 WHERE id = '" +
       prev + "'");
  Exec("UPDATE " + F("11") + " SET id = NULL, nominal = 100, nominal_yg_diblokir = 150, "
       "alasan_diblokir = 'tanpa id' WHERE id = '" + mid + "'");
  const progress::ProgressState p = Run();
  ASSERT_EQ(p.status, "done") << p.message;
  EXPECT_EQ(Scalar("SELECT nominal_yg_diblokir FROM " + F("11") + " WHERE id = '20000'"), "100.00");
  EXPECT_EQ(Scalar("SELECT nominal_yg_diblokir FROM " + F("11") + " WHERE alasan_diblokir = 'tanpa id'"),
            "100.00");
  EXPECT_EQ(Count("SELECT COUNT(*) FROM " + F("11") + " WHERE nominal_yg_diblokir > nominal"), 0);
}

}  // namespace rovalt::testing
