// The SLIK step runner and its three endpoints, driven through the module's router with steps
// that a test holds at a gate (no database needed: the runner hands the pool on untouched).

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

#include "http/router.h"
#include "modules/common/sysparam_service.h"
#include "modules/slik/pipeline/slik_hitung_handler.h"
#include "modules/slik/pipeline/worker_service.h"
#include "pkg/response/json.h"
#include "slik_fixture.h"

namespace rovalt::testing {
namespace {

using slik::pipeline::SlikHitungHandler;
using slik::pipeline::SlikStep;
using slik::pipeline::StepArgs;
using slik::pipeline::WorkerService;

// Checks how steps are started, watched and stopped by code, and which starts are refused. A
// request goes through the router to the handler and on to the worker, which builds a GateStep and
// runs it on another thread. That step records its arguments in the Gate it shares with the test
// and waits there, so a test can look at a run while it is surely in progress. Tests wait with
// Entered until the step is inside Run, then open the gate or send a stop, and poll until the
// worker reports the end. The last test leaves this fixture and drives the real module's routes.
class NoSysParam : public service::SysParamGetter {
 public:
  std::string Get(const std::string&) override { return ""; }
};

// Holds every run of its step until released or stopped, and records what the step was given.
struct Gate {
  // Guards every other field here, since the step writes them on its own thread while the test
  // reads them.
  std::mutex mu;
  // The _any variant is needed because only it has a wait that takes a stop token.
  std::condition_variable_any cv;
  // Nothing sets this back to false, so once the gate is open later runs pass straight through.
  bool release = false;
  bool ignore_stop = false;  // finishes normally in spite of a stop
  // Counts over the whole test, not per code or report: the second run is awaited with Entered(2)
  // even when it is another step's first.
  int runs = 0;
  StepArgs args;
  // The marker differs from an empty string, so a test can tell "SetLunasDates was not called"
  // from "called with empty dates".
  std::string mulai = "<none>", selesai = "<none>";

  void Open() {
    std::lock_guard lk(mu);
    release = true;
    cv.notify_all();
  }
};

// Keeps only a reference to the gate, so the gate must outlive each step built on it.
class GateStep : public SlikStep {
 public:
  // Arguments are recorded at construction, before Run counts the run. A test that has seen
  // Entered succeed can therefore rely on args belonging to a step that was really built.
  GateStep(Gate& g, const StepArgs& a) : g_(g) {
    std::lock_guard lk(g_.mu);
    g_.args = a;
  }
  void SetLunasDates(const std::string& m, const std::string& s) override {
    std::lock_guard lk(g_.mu);
    g_.mulai = m;
    g_.selesai = s;
  }
  // Counts itself, then blocks until the gate opens or, unless ignore_stop is set, until a stop is
  // requested. Waiting releases the mutex, which lets a second step enter and the test read the
  // fields meanwhile.
  void Run(const Context& ctx) override {
    std::unique_lock lk(g_.mu);
    ++g_.runs;
    g_.cv.notify_all();
    // This wait takes no stop token, so only Open can end it; a stop alone leaves the step held.
    if (g_.ignore_stop) g_.cv.wait(lk, [&] { return g_.release; });
    else g_.cv.wait(lk, ctx.stop_token(), [&] { return g_.release; });
    // Copied while the mutex is still held, because the decision below is made after unlocking.
    const bool ignore = g_.ignore_stop;
    lk.unlock();
    // The wait above returns on a stop without reporting it, so the context is asked here. With
    // ignore_stop the question is skipped and Run returns like a step that completed its work.
    if (!ignore) ctx.Check();
  }

 private:
  Gate& g_;
};

// Polls every 5 ms for up to 60 seconds and returns as soon as the condition holds. The long limit
// costs time only when a test fails. The predicate runs without any lock held here, so it must
// take the gate's mutex itself if it reads gate fields.
template <class Pred>
bool WaitFor(Pred pred) {
  const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  while (std::chrono::steady_clock::now() < end) {
    if (pred()) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  // One last look after the deadline, for a condition that came true during the final sleep.
  return pred();
}

// Wires the worker, handler and router together as members. Their order matters: sysparam and gate
// are declared before the worker, so they exist when it is built and are destroyed after it, while
// its steps may still refer to them.
class HitungRunner : public ::testing::Test {
 protected:
  // The pool is null because the gate steps never query. Both codes share one gate. They differ in
  // the last AddStep argument, true for TablePrep and false for UpdateDefault, and
  // DebiusFlagAndDatesAsHandedOver expects only the former to be given dates.
  HitungRunner() : worker(nullptr, sysparam, "bank_inti"), handler(worker) {
    worker.AddStep("TablePrep", [this](const StepArgs& a) {
      return std::make_unique<GateStep>(gate, a);
    }, true);
    worker.AddStep("UpdateDefault", [this](const StepArgs& a) {
      return std::make_unique<GateStep>(gate, a);
    }, false);
    // The register as the tests have it: the reports of these prefixes exist.
    handler.SetReportCheck([](const std::string& prefix) {
      // The length rule lets long prefixes through, such as the 23 characters of
      // 20251101_20251130_LUNAS. The 43-character prefix in the refusal test passes here too, so
      // its refusal has to come from the format check.
      return prefix == "202512_0" || prefix == "202511_0" || prefix.size() >= 20;
    });
    root.Group("/api", [&](http::Router& api) {
      api.Group("/slik", [&](http::Router& r) {
        for (const auto& route : slik::pipeline::kSlikHitungRoutes) {
          // Copied into locals because the lambda outlives the loop variable. It captures the
          // handler's address, which stays valid as long as the fixture does.
          auto fn = route.handle;
          SlikHitungHandler* h = &handler;
          r.Handle(route.method, route.path,
                   [h, fn](http::Request& q, http::Response& s) { (h->*fn)(q, s); });
        }
      });
    });
  }
  // Runs before any member is destroyed, so a step still held when a test ends early is let go.
  // For a step with ignore_stop this is the only way out.
  ~HitungRunner() override { gate.Open(); }

  // Sends one request and returns the parsed reply, leaving the raw text in last_body. It expects
  // status 200 even for refusals, which are told by "success" being false. The one reply with
  // status 400, for starting an unknown code, is therefore requested without this helper.
  json::Json Call(const std::string& method, const std::string& path,
                  const std::multimap<std::string, std::string>& query = {}) {
    const http::Response s = ServeQuery(root, method, path, query, last_body);
    EXPECT_EQ(s.status(), 200) << path;
    EXPECT_EQ(s.headers().Get("Content-Type"), "application/json") << path;
    return json::Json::parse(s.body());
  }
  // Starts a step for report 202512_0. Since emplace on a multimap adds and does not replace, a
  // caller passing its own periode or prefixTable would send the key twice; tests for another
  // report use Call directly.
  json::Json StartStep(const std::string& code,
                       std::multimap<std::string, std::string> query = {}) {
    query.emplace("periode", "202512");
    query.emplace("prefixTable", "202512_0");
    return Call("POST", "/api/slik/hitung/" + code + "/hitung", query);
  }
  json::Json Progress(const std::string& code) {
    return Call("GET", "/api/slik/hitung/" + code + "/progress");
  }
  // True once at least this many runs in total have entered Run. A successful start reply alone
  // does not prove that, because the step runs on another thread.
  bool Entered(int runs) {
    return WaitFor([&] {
      std::lock_guard lk(gate.mu);
      return gate.runs >= runs;
    });
  }

  // The last reply's body as sent (key order matters to the page), without the final newline.
  std::string last_body;
  NoSysParam sysparam;
  Gate gate;
  WorkerService worker;
  SlikHitungHandler handler;
  http::Router root;
};

TEST_F(HitungRunner, RefusedInputsStartNothing) {
  // One character more than the longest prefix accepted in AcceptedFormsPass, which is 42.
  const std::string long_prefix(43, 'a');
  // Each row breaks one rule and leaves the other inputs valid, so the message must name that
  // parameter. Month 13 and month 00 are both refused, and 2025-02-30 has the right shape but is
  // no real day. A null message means that only the parameter's name is looked for in the reply.
  struct Case {
    const char* periode;
    const char* prefix;
    const char* mulai;
    const char* selesai;
    const char* message;
  } cases[] = {
      {"202512", "2025'12_0", "", "", "Parameter prefixTable tidak valid: 2025'12_0"},
      {"202512", "", "", "", "Parameter prefixTable tidak valid: "},
      {"202512", "2025 12", "", "", "Parameter prefixTable tidak valid: 2025 12"},
      {"202512", "a.b", "", "", "Parameter prefixTable tidak valid: a.b"},
      {"202512", "x`y", "", "", "Parameter prefixTable tidak valid: x`y"},
      {"202512", long_prefix.c_str(), "", "", nullptr},
      {"202513", "202512_0", "", "", "Parameter periode tidak valid: 202513"},
      {"", "202512_0", "", "", "Parameter periode tidak valid: "},
      {"2025_1", "202512_0", "", "", "Parameter periode tidak valid: 2025_1"},
      {"202500", "202512_0", "", "", "Parameter periode tidak valid: 202500"},
      {"202512", "202512_0", "2025-02-30", "", "Parameter tglLunasMulai tidak valid: 2025-02-30"},
      {"202512", "202512_0", "", "2025/11/30", "Parameter tglLunasSelesai tidak valid: 2025/11/30"},
  };
  for (const Case& c : cases) {
    auto r = Call("POST", "/api/slik/hitung/TablePrep/hitung",
                  {{"periode", c.periode}, {"prefixTable", c.prefix},
                   {"tglLunasMulai", c.mulai}, {"tglLunasSelesai", c.selesai}});
    EXPECT_FALSE(r["success"].get<bool>()) << c.prefix << " " << c.periode;
    if (c.message) EXPECT_EQ(r["message"], c.message);
    else EXPECT_NE(r["message"].get<std::string>().find("prefixTable"), std::string::npos);
  }
  // Called for the raw text it leaves in last_body, because parsed JSON would not show the order
  // of the keys.
  Progress("TablePrep");
  EXPECT_EQ(last_body, R"({"status":"idle","progress":0,"message":"Idle"})");
  EXPECT_FALSE(worker.IsRunning("TablePrep"));
  std::lock_guard lk(gate.mu);
  EXPECT_EQ(gate.runs, 0);
}

TEST_F(HitungRunner, AcceptedFormsPass) {
  // c_str() below keeps the tuples all of one type, which the braced list in the loop requires.
  const std::string longest(42, 'a');
  for (auto [prefix, periode, mulai, selesai] :
       {std::tuple{"202512_0", "202512", "", ""},
        std::tuple{"20251101_20251130_LUNAS", "202511", "2025-11-01", "2025-11-30"},
        std::tuple{longest.c_str(), "202402", "2024-02-29", ""}})
    EXPECT_EQ(slik::pipeline::CheckStartInputs(prefix, periode, mulai, selesai), std::nullopt)
        << prefix;
  // 2024 is a leap year and 2023 is not, so 29 February passes above and is refused here.
  EXPECT_NE(slik::pipeline::CheckStartInputs("202512_0", "202302", "2023-02-29", ""),
            std::nullopt);
}

// A code that is no step, or a report the register does not hold, is refused before anything
// runs: no progress entry is left behind.
TEST_F(HitungRunner, UnknownCodeAndMissingReportAreRefusedWithoutAnEntry) {
  // Sent without Call because this refusal carries status 400. Asking for the progress of the same
  // unknown code is still answered normally, as idle.
  const http::Response s = ServeQuery(root, "POST", "/api/slik/hitung/Foo/hitung",
                                      {{"periode", "202512"}, {"prefixTable", "202512_0"}},
                                      last_body);
  EXPECT_EQ(s.status(), 400);
  EXPECT_EQ(last_body, R"({"success":false,"message":"Langkah Foo tidak dikenali"})");
  Progress("Foo");
  EXPECT_EQ(last_body, R"({"status":"idle","progress":0,"message":"Idle"})");

  auto r = Call("POST", "/api/slik/hitung/TablePrep/hitung",
                {{"periode", "202512"}, {"prefixTable", "209901_0"}});
  // The prefix is well formed, so the refusal comes from the report check and not from the input
  // rules. Unlike an unknown code, it is answered with status 200.
  EXPECT_EQ(r["success"], false);
  EXPECT_EQ(r["message"], "⚠️ Laporan SLIK dengan prefix 209901_0 tidak ditemukan.");
  Progress("TablePrep");
  EXPECT_EQ(last_body, R"({"status":"idle","progress":0,"message":"Idle"})");
  EXPECT_FALSE(worker.IsRunning("TablePrep"));
  std::lock_guard lk(gate.mu);
  EXPECT_EQ(gate.runs, 0);
}

// The steps of one report read and rewrite the same tables: a second step of a report whose
// step runs is refused, naming the running one; a step of another report runs beside it.
TEST_F(HitungRunner, OneStepPerReportAtATime) {
  ASSERT_EQ(StartStep("TablePrep")["success"], true);
  // The first step must be inside the gate before the second is tried, so that the refusal is
  // caused by a run that is certainly in progress.
  ASSERT_TRUE(Entered(1));
  auto refused = StartStep("UpdateDefault");
  EXPECT_EQ(refused["success"], false);
  EXPECT_EQ(refused["message"], "Langkah TablePrep laporan ini masih berjalan");
  EXPECT_EQ(Progress("UpdateDefault")["status"], "idle");
  // The refused start must not have replaced the running step as the holder of the report.
  EXPECT_EQ(worker.RunningStepOf("202512_0"), "TablePrep");

  auto other = Call("POST", "/api/slik/hitung/UpdateDefault/hitung",
                    {{"periode", "202511"}, {"prefixTable", "202511_0"}});
  EXPECT_EQ(other["success"], true) << last_body;
  // Two runs have entered while the gate is still closed, so both steps are held at the same
  // moment.
  ASSERT_TRUE(Entered(2));
  gate.Open();
  // The restart below reuses the report of the first run and the code of the second, so both have
  // to be free. One is looked up by report, the other by code.
  ASSERT_TRUE(WaitFor([&] { return worker.RunningStepOf("202512_0").empty(); }));
  ASSERT_TRUE(WaitFor([&] { return !worker.IsRunning("UpdateDefault"); }));
  EXPECT_EQ(StartStep("UpdateDefault")["success"], true);
}

// Started at once from many threads, the steps of one report: exactly one runs.
TEST_F(HitungRunner, StepsOfOneReportStartedTogetherRunOneAtATime) {
  std::vector<std::thread> starts;
  std::atomic<int> accepted{0};
  // The index is captured by value because the loop changes it while threads are starting. Odd
  // threads ask for TablePrep and even ones for UpdateDefault.
  for (int i = 0; i < 8; ++i)
    starts.emplace_back([&, i] {
      try {
        // The worker is called directly, where a refusal arrives as an exception. Going through
        // Call would also have the threads write last_body at the same time.
        worker.Start(i % 2 ? "TablePrep" : "UpdateDefault", "202512", "202512_0", "YA", {});
        ++accepted;
      } catch (const std::exception& e) {
        const std::string m = e.what();
        // Either text is right: a loser meets "sedang berjalan" when its own code is running and
        // "masih berjalan" when the other step holds the report.
        EXPECT_TRUE(m.find("masih berjalan") != std::string::npos ||
                    m.find("sedang berjalan") != std::string::npos)
            << m;
      }
    });
  for (std::thread& t : starts) t.join();
  // Exact only because the gate is still closed. With an open gate the winner could end early and
  // a later thread be accepted rightly.
  EXPECT_EQ(accepted.load(), 1);
  ASSERT_TRUE(Entered(1));
  gate.Open();
  ASSERT_TRUE(WaitFor([&] { return worker.RunningStepOf("202512_0").empty(); }));
  std::lock_guard lk(gate.mu);
  // Checked again after the run ended, to catch a second start that was accepted but entered late.
  EXPECT_EQ(gate.runs, 1);
}

// A stop that reaches the runner after the step ended leaves "done": the tables are complete.
TEST_F(HitungRunner, StopAfterTheEndKeepsDone) {
  // Opened before the start, so the step passes the gate without waiting.
  gate.Open();
  ASSERT_EQ(StartStep("TablePrep")["success"], true);
  ASSERT_TRUE(WaitFor([&] { return !worker.IsRunning("TablePrep"); }));
  // Asserted once without polling: the end state must already be readable when IsRunning turns
  // false.
  ASSERT_EQ(Progress("TablePrep")["status"], "done");
  worker.Stop("TablePrep");
  auto p = Progress("TablePrep");
  EXPECT_EQ(p["status"], "done");
  EXPECT_EQ(p["message"], "✅ Selesai. Proses TablePrep selesai diproses.");
}

TEST_F(HitungRunner, OneRunPerCodeAnyCaseThenDoneAndAgain) {
  ASSERT_EQ(StartStep("TablePrep")["success"], true);
  ASSERT_TRUE(Entered(1));
  EXPECT_TRUE(worker.IsRunning("TABLEPREP"));
  // Codes match in any case. The progress text shows the registered spelling, TablePrep, while the
  // refusal further down repeats the caller's own, tableprep.
  auto p = Progress("tableprep");
  EXPECT_EQ(p["status"], "processing");
  EXPECT_EQ(p["message"], "🚀 Memulai proses TablePrep...");
  auto again = StartStep("tableprep");
  EXPECT_EQ(again["success"], false);
  EXPECT_EQ(again["message"], "⚠️ Form tableprep sedang berjalan.");
  {
    std::lock_guard lk(gate.mu);
    // The request carried no hitungDebius, so this is the default.
    EXPECT_EQ(gate.args.hitung_debius, "YA");
    EXPECT_EQ(gate.args.periode, "202512");
    EXPECT_EQ(gate.args.prefix_table, "202512_0");
    // The fixture built the worker with "bank_inti"; the step is handed that name with
    // "_pelaporan" appended.
    EXPECT_EQ(gate.args.db_pelaporan, "bank_inti_pelaporan");
    EXPECT_EQ(gate.mulai, "<none>");
  }
  gate.Open();
  ASSERT_TRUE(WaitFor([&] { return !worker.IsRunning("TablePrep"); }));
  p = Progress("TablePrep");
  EXPECT_EQ(p["status"], "done");
  EXPECT_EQ(p["progress"], 100);
  EXPECT_EQ(p["message"], "✅ Selesai. Proses TablePrep selesai diproses.");
  // Ended, so the same code starts at once.
  EXPECT_EQ(StartStep("TablePrep")["success"], true);
  ASSERT_TRUE(Entered(2));
}

// Dates reach the step only when both ends of the range are given and the step was registered to
// take one. The first case sends just a start date, so SetLunasDates must not be called at all.
TEST_F(HitungRunner, DebiusFlagAndDatesAsHandedOver) {
  struct Case {
    const char* code;
    std::multimap<std::string, std::string> query;
    const char* debius;
    const char* mulai;
    const char* selesai;
  } cases[] = {
      {"TablePrep", {{"hitungDebius", "TIDAK"}, {"tglLunasMulai", "2025-11-01"}}, "TIDAK",
       "<none>", "<none>"},
      {"TablePrep", {{"tglLunasMulai", "2025-11-01"}, {"tglLunasSelesai", "2025-11-30"}}, "YA",
       "2025-11-01", "2025-11-30"},
      // A step that takes no range never sees one.
      {"UpdateDefault", {{"tglLunasMulai", "2025-11-01"}, {"tglLunasSelesai", "2025-11-30"}},
       "YA", "<none>", "<none>"},
  };
  int runs = 0;
  for (const Case& c : cases) {
    {
      std::lock_guard lk(gate.mu);
      gate.release = true;
      // Puts the markers back, otherwise the dates of the second case would still stand in the
      // third. The args need no reset because every new step overwrites them.
      gate.mulai = gate.selesai = "<none>";
    }
    ASSERT_EQ(StartStep(c.code, c.query)["success"], true) << c.code;
    ASSERT_TRUE(Entered(++runs));
    // All cases use the same report, so the next start would be refused while this run is still
    // going.
    ASSERT_TRUE(WaitFor([&] { return !worker.IsRunning(c.code); }));
    std::lock_guard lk(gate.mu);
    EXPECT_EQ(gate.args.hitung_debius, c.debius);
    EXPECT_EQ(gate.mulai, c.mulai);
    EXPECT_EQ(gate.selesai, c.selesai);
  }
}

TEST_F(HitungRunner, StopEndsTheRunAsStopped) {
  ASSERT_EQ(StartStep("UpdateDefault")["success"], true);
  ASSERT_TRUE(Entered(1));
  Call("POST", "/api/slik/hitung/UpdateDefault/stop");
  EXPECT_EQ(last_body, R"({"success":true,"message":"Proses Form UpdateDefault dihentikan."})");
  auto p = Progress("UpdateDefault");
  // The status changes with the stop request itself, without waiting for the step to return. Only
  // the message may still be in transition, which is why two texts are allowed next.
  EXPECT_EQ(p["status"], "stopped");
  // Either the stop's own text still, or the run's end state already.
  const std::string msg = p["message"];
  EXPECT_TRUE(msg == "🛑 Proses UpdateDefault dihentikan pengguna." ||
              msg == "🛑 Proses UpdateDefault dihentikan.")
      << msg;
  ASSERT_TRUE(WaitFor(
      [&] { return Progress("UpdateDefault")["message"] == "🛑 Proses UpdateDefault dihentikan."; }));
  p = Progress("UpdateDefault");
  EXPECT_EQ(p["status"], "stopped");
  // A stopped run also ends at 100, so progress alone does not tell success from a stop.
  EXPECT_EQ(p["progress"], 100);
  // The closing message replaces the one about the user's stop, but the log must keep that line.
  bool user_line = false;
  for (const auto& line : p["logs"])
    user_line |= line.get<std::string>().find("dihentikan pengguna.") != std::string::npos;
  EXPECT_TRUE(user_line);
  Call("POST", "/api/slik/hitung/UpdateDefault/stop");
  EXPECT_EQ(last_body,
            R"({"success":false,"message":"❌ Tidak ada proses berjalan untuk Form UpdateDefault."})");
  // Stopping a run that has ended is refused and must leave its final message untouched.
  EXPECT_EQ(Progress("UpdateDefault")["message"], "🛑 Proses UpdateDefault dihentikan.");
}

TEST_F(HitungRunner, StepFinishingInSpiteOfStopEndsDone) {
  // Set before the start, while no step thread is reading the gate.
  gate.ignore_stop = true;
  ASSERT_EQ(StartStep("TablePrep")["success"], true);
  ASSERT_TRUE(Entered(1));
  // The step is still held and deaf to the stop, so this reply can only come if stopping does not
  // wait for the run to finish.
  EXPECT_EQ(Call("POST", "/api/slik/hitung/TablePrep/stop")["success"], true);
  EXPECT_EQ(Progress("TablePrep")["status"], "stopped");
  gate.Open();
  // The status moves from "stopped" to "done": how the step really ended outweighs the earlier
  // request.
  ASSERT_TRUE(WaitFor([&] { return Progress("TablePrep")["status"] == "done"; }));
}

TEST_F(HitungRunner, NeverStartedReadsIdleWithoutOptionalKeys) {
  // The fixture registers no step under this code, yet progress and stop still answer with status
  // 200. The exact text also proves that keys such as "logs" are left out.
  Progress("PerhitunganSlik");
  EXPECT_EQ(last_body,
            R"({"status":"idle","progress":0,"message":"Idle"})");
  EXPECT_EQ(Call("POST", "/api/slik/hitung/PerhitunganSlik/stop")["success"], false);
}

TEST(HitungRunnerModule, StepRoutesMountedUnderSlik) {
  SlikBank bank;
  http::Router root;
  root.Group("/api", [&](http::Router& api) { bank.module().RegisterRoutes(api); });
  // Builds the request by hand and fills raw_path along with path. Status 400 is expected only
  // when starting the unknown code Foo; every other call, refusals included, must give 200.
  auto serve = [&](const char* method, const std::string& path,
                   std::multimap<std::string, std::string> query = {}) {
    http::Request q;
    q.method = method;
    q.path = q.raw_path = path;
    q.query_params = std::move(query);
    http::Response s;
    root.Serve(q, s);
    EXPECT_EQ(s.status(), path.find("/Foo/hitung") != std::string::npos ? 400 : 200) << path;
    return json::Json::parse(s.body());
  };
  auto r = serve("POST", "/api/slik/hitung/Foo/hitung",
                 {{"periode", "202512"}, {"prefixTable", "202512_0"}});
  EXPECT_EQ(r["message"], "Langkah Foo tidak dikenali");
  EXPECT_EQ(serve("GET", "/api/slik/hitung/Foo/progress")["status"], "idle");
  // The module's own register check: the bank has no report 209901_0.
  r = serve("POST", "/api/slik/hitung/TablePrep/hitung",
            {{"periode", "209901"}, {"prefixTable", "209901_0"}});
  // Period and prefix are both well formed, so it is the lookup in the bank's own register that
  // refuses.
  EXPECT_EQ(r["success"], false);
  EXPECT_EQ(r["message"], "⚠️ Laporan SLIK dengan prefix 209901_0 tidak ditemukan.");
  EXPECT_EQ(serve("GET", "/api/slik/hitung/TablePrep/progress")["status"], "idle");
  EXPECT_EQ(serve("POST", "/api/slik/hitung/TablePrep/stop")["success"], false);
  // Worker and test bank must agree on the reporting database, or steps would work on other tables
  // than the ones the bank sets up.
  EXPECT_EQ(bank.module().worker.DbPelaporan(), bank.Reporting());
}

}  // namespace
}  // namespace rovalt::testing
