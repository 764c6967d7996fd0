// The OBOX calculation jobs and their three endpoints: the start checks, the replies and states
// of a run, a stop that cuts the statement under way while the code stays held until its task
// ends, the closing step, the forms not built here, unknown codes and cut-off runs.
#include <atomic>
#include <fstream>
#include <chrono>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "config/config.h"
#include "http/router.h"
#include "modules/common/acc_service.h"
#include "modules/common/sysparam_service.h"
#include "modules/obox/obox_module.h"
#include "modules/common/run_journal.h"
#include "modules/obox/obox_forms.h"
#include "modules/obox/obox_hitung_handler.h"
#include "modules/obox/obox_worker_service.h"
#include "pkg/response/json.h"
#include "pkg/utils/strings.h"
#include "scratch_db.h"
#include "test_support.h"

namespace rovalt::testing {
namespace {

using namespace std::chrono_literals;

// The tail of a CREATE TABLE, appended to the table's name. jenis_pelaporan and prefix_table may
// be NULL because one of the seeded rows leaves them empty.
constexpr const char* kRegisterDdl =
    " (id INT NOT NULL AUTO_INCREMENT PRIMARY KEY, kode_laporan VARCHAR(20) NOT NULL,"
    " nama_laporan VARCHAR(100) NOT NULL DEFAULT '', periode VARCHAR(20) NOT NULL,"
    " jenis_pelaporan VARCHAR(50), prefix_table VARCHAR(100)) ENGINE=InnoDB";

// raw keeps the exact text, so a test can pin the order of the keys as well, while body is the
// parsed form for reading single fields.
struct Reply {
  std::string raw;
  json::Json body;
};

// Gives each test two databases of its own, a real worker and the three routes over it. Tests
// replace a calculator with SetWorker and then talk to the job through Start, Stop and Progress,
// as a client would.
class OboxFrame : public ::testing::Test {
 protected:
  void SetUp() override {
    main_ = ScratchName();
    // The target holder is given the main name alone, and the jobs' journal turns up in the
    // database with this suffix, so the two names belong together.
    rep_ = main_ + "_pelaporan";
    AdminExec("CREATE DATABASE " + main_);
    AdminExec("CREATE DATABASE " + rep_);
    pool_ = db::Pool::Create(TestDatabase(main_));
    pool_->Exec("CREATE TABLE `" + main_ + "`.status_pelaporan" + kRegisterDdl);
    // The rows differ on purpose: two complete OBOX reports, one LAPBUL row in the same register
    // that an OBOX start must not accept, and one OBOX row without kind and prefix.
    pool_->Exec("INSERT INTO `" + main_ + "`.status_pelaporan (kode_laporan, periode, "
                "jenis_pelaporan, prefix_table) VALUES ('OBOX', '20251231', '0', '20251231_0'), "
                "('OBOX', '20251215', '0', '20251215_0'), ('LAPBUL', '202512', '0', '202512_0'), "
                "('OBOX', '20251130', NULL, NULL)");
    target_ = std::make_shared<service::ReportTargetHolder>(pool_, main_);
    store_ = progress::NewStore();
    // The two null services do no harm here: the calculators that run are the tests' own or the
    // closing step. The worker works on the store by reference, so store_ is declared first and
    // outlives it.
    worker_ = std::make_unique<obox::ObxWorkerService>(target_, nullptr, nullptr, *store_);
    hitung_ = std::make_unique<obox::OboxHitungHandler>(*worker_);
    router_ = std::make_unique<http::Router>();
    // The routes keep this bare pointer, so no request may be served through them once TearDown
    // has reset hitung_.
    obox::OboxHitungHandler* h = hitung_.get();
    router_->Group("/api/obox", [h](http::Router& r) {
      r.Post("/hitung/{kode}/hitung", [h](http::Request& q, http::Response& s) { h->Start(q, s); });
      r.Get("/hitung/{kode}/progress", [h](http::Request& q, http::Response& s) { h->Progress(q, s); });
      r.Post("/hitung/{kode}/stop", [h](http::Request& q, http::Response& s) { h->Stop(q, s); });
    });
  }
  void TearDown() override {
    // The handler goes before the worker it refers to, and the worker before the databases are
    // dropped, since a job still running could be using them.
    hitung_.reset();
    worker_.reset();  // stops and waits for every job
    pool_.reset();
    AdminExec("DROP DATABASE IF EXISTS `" + rep_ + "`");
    AdminExec("DROP DATABASE IF EXISTS `" + main_ + "`");
  }

  // Goes through the router, so the form code is taken from the path as in a real request. No
  // login runs in front of it, which is why the session user is set by hand.
  Reply Call(const std::string& method, const std::string& path,
             const std::vector<std::pair<std::string, std::string>>& query = {}) {
    http::Request q;
    q.method = method;
    q.path = path;
    q.raw_path = path;
    for (const auto& [k, v] : query) q.query_params.emplace(k, v);
    q.session_user = "ADMIN";
    http::Response r;
    router_->Serve(q, r);
    Reply out;
    out.raw = r.body();
    out.body = json::Json::parse(out.raw, nullptr, false);
    return out;
  }
  // The defaults name the 31 December report that SetUp registered, so a plain Start passes the
  // checks.
  Reply Start(const std::string& code, const std::string& periode = "20251231",
              const std::string& prefix = "20251231_0") {
    return Call("POST", "/api/obox/hitung/" + code + "/hitung",
                {{"periode", periode}, {"prefixTable", prefix}});
  }
  Reply Stop(const std::string& code) { return Call("POST", "/api/obox/hitung/" + code + "/stop"); }
  json::Json Progress(const std::string& code) {
    return Call("GET", "/api/obox/hitung/" + code + "/progress").body;
  }
  // Polls every 5 ms up to the bound, then asks once more, so a condition that came true during
  // the last sleep still counts. The condition may run many times and should change nothing.
  template <class F>
  bool WaitFor(F cond, std::chrono::milliseconds bound = 30s) {
    const auto until = std::chrono::steady_clock::now() + bound;
    while (std::chrono::steady_clock::now() < until) {
      if (cond()) return true;
      std::this_thread::sleep_for(5ms);
    }
    return cond();
  }
  // The final state once the code's task has ended.
  json::Json WaitEnded(const std::string& code) {
    // Both halves are needed. A stop sets the final state at once while the task may still be
    // running, and a new start is held up until the code is free.
    EXPECT_TRUE(WaitFor([&] {
      const std::string s = Progress(code).value("status", "");
      return s != "processing" && !worker_->IsRunning(code);
    })) << Progress(code).dump();
    return Progress(code);
  }
  // Gives <null> both for an empty result and for a NULL value, so the two can't be told apart
  // here.
  std::string Scalar(const std::string& sql) {
    auto rs = pool_->Query(sql);
    return rs.rows.empty() || !rs.rows[0][0] ? "<null>" : *rs.rows[0][0];
  }
  // Builds the expected reply with message before success, so comparing it with raw pins the order
  // of the keys too.
  static std::string Answer(const std::string& message, bool success) {
    json::OrderedJson o;
    o["message"] = message;
    o["success"] = success;
    return json::EncodeDocument(o);
  }

  std::string main_, rep_;
  db::PoolPtr pool_;
  std::shared_ptr<service::ReportTargetHolder> target_;
  std::unique_ptr<progress::Store> store_;
  std::unique_ptr<obox::ObxWorkerService> worker_;
  std::unique_ptr<obox::OboxHitungHandler> hitung_;
  std::unique_ptr<http::Router> router_;
};

TEST_F(OboxFrame, StartChecksRefuseBeforeAnythingRuns) {
  std::atomic<int> runs{0};
  // This calculator does nothing but count, so the zero checked below shows that no refused start
  // reached it.
  worker_->SetWorker("cr006", [&](const obox::ObxJob&) { ++runs; });
  struct Case {
    const char* periode;
    const char* prefix;
    const char* message;
  };
  // 202512_0 is registered, but for LAPBUL, so it counts as not found. With an empty prefix,
  // 20251101 turns into 20251101_0. 20250229 fails because 2025 has no 29 February. In the last
  // two cases periode and prefix are each fine on their own but belong to different reports:
  // 20251215 is registered too, yet not under 20251231_0.
  const Case cases[] = {
      {"20251231", "20251231-0", "prefixTable tidak valid"},
      {"20251231", "2025'1231_0", "prefixTable tidak valid"},
      {"20251231", "20251231_0`; DROP TABLE x", "prefixTable tidak valid"},
      {"20251231", "123456789012345678901234567890123456789012345678901234567890", "prefixTable tidak valid"},
      {"20251231", "20251130_1", "⚠️ Laporan OBOX dengan prefix 20251130_1 tidak ditemukan."},
      {"202512", "202512_0", "⚠️ Laporan OBOX dengan prefix 202512_0 tidak ditemukan."},
      {"20251101", "", "⚠️ Laporan OBOX dengan prefix 20251101_0 tidak ditemukan."},
      {"20251231", "20251231_0%", "prefixTable tidak valid"},
      {"20251232", "20251231_0", "periode tidak valid: 20251232"},
      {"20250229", "20251231_0", "periode tidak valid: 20250229"},
      {"202513", "20251231_0", "periode tidak valid: 202513"},
      {"2025ab", "20251231_0", "periode tidak valid: 2025ab"},
      {"", "20251231_0", "periode tidak valid: "},
      {"null", "", "periode tidak valid: null"},
      {"20251215", "20251231_0", "periode 20251215 tidak sesuai dengan laporan 20251231_0"},
      {"202511", "20251231_0", "periode 202511 tidak sesuai dengan laporan 20251231_0"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Start("cr006", c.periode, c.prefix).raw, Answer(c.message, false))
        << c.periode << " " << c.prefix;
  }
  // A refused start leaves no trace in the progress either: the code still reads idle, not error.
  EXPECT_EQ(Progress("cr006").dump(), R"({"message":"Idle","progress":0,"status":"idle"})");
  EXPECT_EQ(runs.load(), 0);
  // The reporting database starts without tables, so even an empty journal table would show in
  // this count.
  EXPECT_EQ(Scalar("SELECT COUNT(*) FROM information_schema.TABLES WHERE TABLE_SCHEMA = '" + rep_ +
                   "'"),
            "0")
      << "no journal row either: nothing started";

  // Accepted: what the calculator is handed.
  std::mutex mu;
  // Filled on the job's thread and read on the test's, hence the mutex.
  std::vector<std::string> seen;
  worker_->SetWorker("cr006", [&](const obox::ObxJob& job) {
    std::lock_guard lk(mu);
    seen.push_back(job.code + " " + job.periode + " " + job.prefix);
  });
  // In this table the third field is the prefix the calculator should be handed, not a message. An
  // empty prefix or the words undefined and null stand for the date's _0 report, and spaces around
  // a prefix are trimmed.
  const Case accepted[] = {
      {"20251231", "", "20251231_0"},
      {"20251231", "undefined", "20251231_0"},
      {"20251231", " 20251231_0 ", "20251231_0"},
      {"202512", "20251215_0", "20251215_0"},
      // A register row of the date saved without a prefix becomes the date's routine report.
      {"20251130", "null", "20251130_0"},
  };
  for (const Case& c : accepted) {
    {
      // The lock is released before the start because the calculator takes the same one. Held
      // until WaitEnded, it would keep the job from ending.
      std::lock_guard lk(mu);
      seen.clear();
    }
    EXPECT_EQ(Start("CR006", c.periode, c.prefix).raw, Answer("Worker Form cr006 dimulai.", true))
        << c.periode << " " << c.prefix;
    EXPECT_EQ(WaitEnded("cr006").value("status", ""), "done");
    std::lock_guard lk(mu);
    // A periode of eight digits is passed on as it is. A month takes its day from the report:
    // 202512 with prefix 20251215_0 becomes 20251215.
    const std::string date = std::string(c.periode).size() == 8 ? c.periode : "20251215";
    EXPECT_EQ(seen, std::vector<std::string>{"cr006 " + date + " " + c.message}) << c.prefix;
  }
  // The last accepted start also filled in the register row that had neither prefix nor kind.
  // CONCAT gives NULL if one part is NULL, so this single value proves both.
  EXPECT_EQ(Scalar("SELECT CONCAT(prefix_table, '/', jenis_pelaporan) FROM `" + main_ +
                   "`.status_pelaporan WHERE periode = '20251130'"),
            "20251130_0/0");
}

TEST_F(OboxFrame, RepliesAndStatesOfOneRun) {
  EXPECT_EQ(Progress("cr006").dump(), R"({"message":"Idle","progress":0,"status":"idle"})");
  EXPECT_EQ(Stop("CR006").raw, Answer("❌ Tidak ada proses berjalan untuk Form cr006.", false));
  EXPECT_EQ(Progress("cr006").value("status", ""), "idle") << "a refused stop changes nothing";

  std::atomic<bool> release{false};
  // The calculator stays at 30 until it is released, which gives the test time to look at a run
  // under way and to try a second start.
  worker_->SetWorker("cr006", [&](const obox::ObxJob& job) {
    job.Report(30, "🔄 Mengambil kredit baru...");
    while (!release && !job.Stopped()) std::this_thread::sleep_for(2ms);
    job.Report(80, "🔄 Menyimpan...");
  });
  EXPECT_EQ(Start("CR006").raw, Answer("Worker Form cr006 dimulai.", true));
  // Start answers without waiting for the job, so its first report may come a moment later.
  ASSERT_TRUE(WaitFor([&] { return Progress("cr006").value("progress", 0) == 30; }));
  json::Json p = Progress("Cr006");
  EXPECT_EQ(p.value("status", ""), "processing");
  EXPECT_EQ(p.value("message", ""), "🔄 Mengambil kredit baru...");
  // A job at work refuses a second start at once; another code is not held up.
  EXPECT_EQ(Start("cr006").raw, Answer("⚠️ Form cr006 sedang berjalan.", false));
  EXPECT_EQ(Start("updateData").raw, Answer("Worker Form updatedata dimulai.", true));
  release = true;
  p = WaitEnded("cr006");
  EXPECT_EQ(p.value("status", ""), "done");
  EXPECT_EQ(p.value("progress", 0), 100);
  EXPECT_EQ(p.value("message", ""), "✅ Form CR006 selesai dihitung dan disimpan.");
  const std::vector<std::string> logs = p["logs"].get<std::vector<std::string>>();
  // The job reports twice; the worker adds the opening line and the closing one. Each step is
  // searched for within its line, so the line may hold more than the step's text.
  ASSERT_EQ(logs.size(), 4u) << p.dump();
  const char* steps[] = {"🚀 Memulai perhitungan Form CR006...", "🔄 Mengambil kredit baru...",
                         "🔄 Menyimpan...", "✅ Form CR006 selesai dihitung dan disimpan."};
  for (size_t i = 0; i < logs.size(); ++i)
    EXPECT_NE(logs[i].find(steps[i]), std::string::npos) << logs[i];
  // After its end a run can no longer be stopped, and the refusal must not overwrite the done
  // state.
  EXPECT_EQ(Stop("cr006").raw, Answer("❌ Tidak ada proses berjalan untuk Form cr006.", false));
  EXPECT_EQ(Progress("cr006").value("status", ""), "done");
  // The start came in as CR006, but the journal holds the code in lower case.
  EXPECT_EQ(Scalar("SELECT status FROM `" + rep_ + "`." + service::kRunJournalTable +
                   " WHERE modul = 'OBOX' AND kode = 'cr006'"),
            "done");
  EXPECT_EQ(WaitEnded("updatedata").value("status", ""), "done");
}

TEST_F(OboxFrame, AStopCutsTheLockedStatementAndTheCodeStartsAgainOnceItsTaskEnds) {
  // The table is there to be locked; its content doesn't matter.
  pool_->Exec("CREATE TABLE `" + main_ + "`.kre_agunan (id INT PRIMARY KEY) ENGINE=InnoDB");
  std::atomic<bool> release{false};
  std::atomic<int> run{0};
  std::mutex mu;
  std::string failure;  // under mu
  auto failed = [&] {
    std::lock_guard lk(mu);
    return failure;
  };
  // One calculator plays three runs, told apart by the counter. The first hangs in a locked query
  // and then lingers until released, the second ends when it sees its stop, and the third returns
  // at once.
  worker_->SetWorker("cr006", [&](const obox::ObxJob& job) {
    const int n = ++run;
    if (n == 2) {  // ends as soon as it notices its stop
      while (!job.Stopped()) std::this_thread::sleep_for(2ms);
      return;
    }
    if (n > 2) return;
    job.Report(20, "🔄 Mengambil agunan...");
    try {
      // The query runs on a connection obtained through the job, and the comment in its text lets
      // the test find it in the process list.
      auto c = job.Acquire();
      (*c)->Query("SELECT COUNT(*) FROM `" + main_ + "`.kre_agunan /* obox-frame-job */");
    } catch (const std::exception& e) {
      std::lock_guard lk(mu);
      failure = e.what();  // as the calculators do: a failed step yields nothing
    }
    // Reports after the stop, and holds its task a while longer.
    job.Report(90, "🔄 Terlambat...");
    while (!release) std::this_thread::sleep_for(2ms);
    job.Report(95, "🔄 Lebih terlambat...");
  });
  // Table locks belong to one session, so the same connection has to be held until the unlock. The
  // job's query arrives on another connection and blocks.
  db::Conn holder = pool_->Acquire();
  holder.Exec("LOCK TABLES `" + main_ + "`.kre_agunan WRITE");
  // The counting query contains the marker itself, so texts that mention PROCESSLIST are left out.
  // Without that it would count itself and never reach 0.
  auto job_statements = [&] {
    return std::stoll(Scalar("SELECT COUNT(*) FROM information_schema.PROCESSLIST WHERE INFO LIKE "
                             "'%obox-frame-job */' AND INFO NOT LIKE '%PROCESSLIST%'"));
  };
  ASSERT_EQ(Start("cr006").raw, Answer("Worker Form cr006 dimulai.", true));
  // The stop must hit a statement that is already waiting; sent earlier, it would prove nothing
  // about cutting one off.
  ASSERT_TRUE(WaitFor([&] { return job_statements() == 1; }));

  const auto stopped_at = std::chrono::steady_clock::now();
  EXPECT_EQ(Stop("CR006").raw, Answer("Proses Form cr006 dihentikan.", true));
  const std::string stopped =
      R"({"message":"🛑 Proses Form CR006 dihentikan oleh pengguna.","progress":100,"status":"stopped"})";
  // The state without its logs, so the comparison covers message, progress and status and ignores
  // the log lines.
  auto head = [&] {
    json::Json p = Progress("cr006");
    p.erase("logs");
    return p.dump();
  };
  EXPECT_EQ(head(), stopped);
  // The table is still locked at this point, so the statement can't have ended by getting its
  // rows.
  EXPECT_TRUE(WaitFor([&] { return job_statements() == 0; }, 2s));
  EXPECT_LT(std::chrono::steady_clock::now() - stopped_at, 2s);
  EXPECT_TRUE(WaitFor([&] { return !failed().empty(); }));
  // MariaDB's error for a killed statement contains this word, which tells the stop apart from
  // some other failure of the query.
  EXPECT_NE(failed().find("interrupted"), std::string::npos) << failed();
  holder.Exec("UNLOCK TABLES");

  // The task still holds the code: a start waits for it, then gives up.
  const auto asked = std::chrono::steady_clock::now();
  // A running job that wasn't stopped refuses at once, but after a stop the start waits about five
  // seconds for the task to end. The bound of 4900 ms leaves a little room for the timer.
  EXPECT_EQ(Start("cr006").raw, Answer("⚠️ Form cr006 sedang berjalan.", false));
  EXPECT_GE(std::chrono::steady_clock::now() - asked, 4900ms);
  EXPECT_TRUE(worker_->IsRunning("cr006"));
  EXPECT_EQ(head(), stopped) << "what the job reported after the stop is dropped";

  // Its task over, the state and the record stay those of the stop.
  release = true;
  ASSERT_TRUE(WaitFor([&] { return !worker_->IsRunning("cr006"); }));
  EXPECT_EQ(head(), stopped);
  EXPECT_EQ(Scalar("SELECT status FROM `" + rep_ + "`." + service::kRunJournalTable +
                   " WHERE modul = 'OBOX' AND kode = 'cr006'"),
            "stopped");

  // A start right after a stop waits for the stopped task to clear up, then starts.
  ASSERT_EQ(Start("cr006").raw, Answer("Worker Form cr006 dimulai.", true));
  // Waits until the second run is inside the calculator, so that the stop meets a job at work.
  ASSERT_TRUE(WaitFor([&] { return run.load() == 2; }));
  EXPECT_EQ(Stop("cr006").raw, Answer("Proses Form cr006 dihentikan.", true));
  // No wait between stop and start here. The second run notices its stop within milliseconds, well
  // inside the time a start is willing to wait.
  EXPECT_EQ(Start("cr006").raw, Answer("Worker Form cr006 dimulai.", true));
  EXPECT_EQ(WaitEnded("cr006").value("status", ""), "done");
  // Three accepted starts and three runs: the start that was refused in between didn't run later.
  EXPECT_EQ(run.load(), 3);
}

TEST_F(OboxFrame, TheClosingStepTakesItsTimeAndEndsDone) {
  const auto started = std::chrono::steady_clock::now();
  EXPECT_EQ(Start("updateData").raw, Answer("Worker Form updatedata dimulai.", true));
  const json::Json p = WaitEnded("UPDATEDATA");
  // A lower bound alone: the step may take longer on a slow machine, but its three stages can't
  // pass in an instant.
  EXPECT_GE(std::chrono::steady_clock::now() - started, 600ms);
  EXPECT_EQ(p.value("status", ""), "done");
  EXPECT_EQ(p.value("progress", 0), 100);
  // The step's own last line stays in the logs, while the final message is the one the worker
  // gives a finished form.
  EXPECT_EQ(p.value("message", ""), "✅ Form UPDATEDATA selesai dihitung dan disimpan.");
  const std::string logs = p["logs"].dump();
  for (const char* step : {"🔄 Mempersiapkan validasi data OBOX...",
                           "🔄 Menjalankan pemeriksaan konsistensi data...",
                           "🔄 Memperbarui status kelayakan laporan...", "✅ Update Data OBOX Selesai"})
    EXPECT_NE(logs.find(step), std::string::npos) << step;
}

TEST_F(OboxFrame, UnknownCodesEndError) {
  // Every form of the table has its calculator; nothing else is a job code.
  for (const obox::ObxForm& f : obox::Forms()) EXPECT_TRUE(worker_->Knows(std::string(f.code)));
  // No form has the code cr010, and the other two are near misses: a hyphen in the closing step's
  // code, and a regulator code without its hyphen.
  for (const char* code : {"cr010", "update-data", "CR006A"}) {
    const std::string lower = obox::NormalizeJobCode(code);
    // The message names the code in lower case, so CR006A appears as cr006a.
    const std::string message = "Form code '" + lower + "' tidak dikenali";
    EXPECT_EQ(Start(code).raw, Answer(message, false)) << code;
    const json::Json p = Progress(code);
    // Unlike a refused prefix or periode, which leaves the code idle, an unknown code records an
    // error state at 100, so a client that just polls also learns of it.
    EXPECT_EQ(p.value("status", ""), "error") << code;
    EXPECT_EQ(p.value("progress", 0), 100) << code;
    EXPECT_EQ(p.value("message", ""), message) << code;
  }
}

TEST_F(OboxFrame, AFailingCalculatorEndsErrorAndTheServiceGoesOn) {
  struct Case {
    const char* name;
    std::function<void()> fail;
    const char* message;
  };
  // Three ways to fail: the project's own error, a standard exception, and a thrown number that
  // carries no text and so gets a fixed message. The last one would get past a handler for
  // std::exception.
  const Case cases[] = {
      {"error", [] { throw Error("gagal query cr_006: tabel hilang"); },
       "❌ Error: gagal query cr_006: tabel hilang"},
      {"std", [] { throw std::out_of_range("indeks di luar batas"); },
       "❌ Error: indeks di luar batas"},
      {"other", [] { throw 42; }, "❌ Error: kegagalan tak dikenal di dalam perhitungan"},
  };
  for (const Case& c : cases) {
    // The case is captured by reference, which holds because WaitEnded keeps the loop on it until
    // the job is over.
    worker_->SetWorker("cr006", [&c](const obox::ObxJob& job) {
      job.Report(10, "🔄 ...");
      c.fail();
    });
    // From the second case on, this start also shows that the failure before it gave the code free
    // again.
    ASSERT_EQ(Start("cr006").raw, Answer("Worker Form cr006 dimulai.", true)) << c.name;
    const json::Json p = WaitEnded("cr006");
    EXPECT_EQ(p.value("status", ""), "error") << c.name;
    EXPECT_EQ(p.value("message", ""), c.message) << c.name;
    EXPECT_EQ(Scalar("SELECT status FROM `" + rep_ + "`." + service::kRunJournalTable +
                     " WHERE modul = 'OBOX' AND kode = 'cr006'"),
              "error");
  }
}

TEST_F(OboxFrame, ARunTheEndOfAnEarlierProcessCutOffReadsSo) {
  // Writes the start of a run straight into the journal and no end, which is what a process leaves
  // behind when it goes down in the middle of a job.
  service::RunJournal("OBOX").Started(pool_, rep_, "cr008", "20251231_0", "20251231");
  auto store = progress::NewStore();
  // A second service with an empty store of its own, so what it reports about cr008 has to come
  // from the journal.
  obox::ObxWorkerService restarted(target_, nullptr, nullptr, *store);
  restarted.RecoverCutOffRuns();
  const progress::ProgressState p = restarted.GetProgress("CR008");
  EXPECT_EQ(p.status, "error");
  EXPECT_EQ(p.progress, 100);
  EXPECT_EQ(p.message, service::kRunCutOffMessage);
  // A form without an open record isn't touched by the recovery.
  EXPECT_EQ(restarted.GetProgress("cr007").status, "idle");
}

// The module as the composition root builds it: its own route rows, its services from its
// constructor, the process's OBOX progress store.
TEST_F(OboxFrame, TheModuleMountsTheThreeRoutes) {
  TempDir dir;
  const DatabaseConfig d = TestDatabase(main_);
  // The module reads its settings from a file, so the test database's connection data goes into a
  // temporary one.
  const json::Json cfg = {
      {"server", {{"port", 44597}, {"bpr_name", "BPR Uji"}}},
      {"database_main",
       {{"host", d.host}, {"port", d.port}, {"name", d.name}, {"user", d.user},
        {"password", d.password}}},
  };
  const std::string path = (dir.path() / "config.json").string();
  std::ofstream(path) << cfg.dump();
  Manager manager(path);
  db::DBPool pools;
  pools.SetPools(pool_, nullptr, nullptr);
  service::SysParamService sysparam(manager, pools);
  service::AccService acc(manager, pools, sysparam);
  obox::OboxModule module(manager, pools, sysparam, acc, [](const http::Request&) { return "Uji"; });
  // Replaces the fixture's router, so Start, Stop and Progress now reach the module's routes and
  // no longer hitung_.
  router_ = std::make_unique<http::Router>();
  router_->Group("/api", [&](http::Router& api) { module.RegisterRoutes(api); });

  // The other tests here write to store_, so their runs don't show in the store the module uses.
  EXPECT_EQ(Progress("updatedata").dump(), R"({"message":"Idle","progress":0,"status":"idle"})");
  EXPECT_EQ(Stop("updatedata").raw,
            Answer("❌ Tidak ada proses berjalan untuk Form updatedata.", false));
  EXPECT_EQ(Start("updatedata", "20251231", "20251231-0").raw,
            Answer("prefixTable tidak valid", false));
  EXPECT_EQ(Start("updateData").raw, Answer("Worker Form updatedata dimulai.", true));
  // Asks the module's own worker. WaitEnded would ask the fixture's worker_, which knows nothing
  // of this run.
  EXPECT_TRUE(WaitFor([&] { return !module.worker().IsRunning("updatedata"); }));
  EXPECT_EQ(Progress("updatedata").value("message", ""),
            "✅ Form UPDATEDATA selesai dihitung dan disimpan.");
  // Reads the process-wide store directly, which proves that the module writes there and not into
  // a store of its own.
  EXPECT_EQ(progress::OboxProgress().Get("updatedata").status, "done");
  pools.Close();
}

}  // namespace
}  // namespace rovalt::testing
