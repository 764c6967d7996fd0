// SLIK calculation benchmark (driven by slik_calc.sh) on a generated demo bank: report 202512_0
// made when missing, its working tables prepared and the core's codes normalised once, then the
// "PerhitunganSlik" step run with the given worker count. Prints the step's phases as the
// progress store shows them (the first moment each message appears), the rows of every segment,
// the stream's counters, the process's memory before and at its peak, and the whole time per
// segment row and per 1,000 accounts, with the step's own count lines (ROVALT_BENCH_CONTENTS=1:
// also the rows without their ids).
//   run <main-db> <workers> [prepare]   "prepare": TablePrep and UpdateDefault first
//   run <main-db> <workers> stop        the stop check instead: the reader held after 2,000 rows
//                                       until batches are written, the step stopped through
//                                       POST /api/slik/hitung/PerhitunganSlik/stop; then the
//                                       eight tables as before, no writer transaction left, and
//                                       a new run done with the previous rows
#include <chrono>
#include <cstdio>
#include <iostream>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include <spdlog/sinks/null_sink.h>

#include "bank_settings.h"
#include "bench_env.h"
#include "http/http_types.h"
#include "http/router.h"
#include "modules/slik/pipeline/slik_hitung_handler.h"
#include "modules/slik/pipeline/perhitungan_worker.h"
#include "modules/slik/pipeline/tableprep_worker.h"
#include "modules/slik/pipeline/update_default_worker.h"
#include "modules/slik/pipeline/worker_service.h"
#include "modules/slik/slik_service.h"
#include "pkg/database/database.h"
#include "pkg/logger/logger.h"
#include "pkg/utils/error.h"

namespace {

using namespace rovalt;
using namespace rovalt::bench;

constexpr const char* kSegments[] = {"d01", "d02", "f01", "f06", "p01", "a01", "m01", "k01"};

// Runs `code` to its end, printing each new progress message with the seconds since the start.
progress::ProgressState RunStep(slik::pipeline::WorkerService& runner, const std::string& code,
                                bool phases, double& seconds) {
  runner.Start(code, "202512", "202512_0", "YA", {});
  const auto t0 = Clock::now();
  std::string last;
  auto note = [&] {
    const progress::ProgressState st = runner.store().Get(code);
    if (phases && st.message != last) {
      std::printf("  %7.2f s  %3d %%  %s\n", Seconds(t0), st.progress, st.message.c_str());
      last = st.message;
    }
  };
  while (runner.IsRunning(code)) {
    note();
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  seconds = Seconds(t0);
  note();
  return runner.store().Get(code);
}

// The eight tables' CHECKSUM TABLE values (the stored rows with their ids).
std::string Checksums(const db::PoolPtr& pool, const std::string& rep) {
  std::string out;
  for (const char* seg : kSegments)
    out += std::string(seg) + "=" +
           pool->Query("CHECKSUM TABLE " + db::QuoteIdent(rep, std::string("202512_0_slik_") + seg))
               .rows[0][1]
               .value_or("NULL") +
           " ";
  return out;
}

// The eight tables' rows without their ids (a new run numbers its rows anew), as count and sums
// of row hashes per table.
std::string Contents(const db::PoolPtr& pool, const std::string& rep) {
  std::string out;
  for (const char* seg : kSegments) {
    const std::string table = std::string("202512_0_slik_") + seg;
    std::string cols;
    for (const auto& r : pool->Query("SELECT column_name FROM information_schema.columns WHERE "
                                     "table_schema = ? AND table_name = ? AND column_name <> 'id' "
                                     "ORDER BY ordinal_position",
                                     {rep, table})
                             .rows)
      cols += (cols.empty() ? "" : ", ") + std::string("COALESCE(") + db::QuoteIdent(*r[0]) +
              ", '~')";
    const auto row = pool->Query("SELECT COUNT(*), COALESCE(SUM(CRC32(CONCAT_WS('|', " + cols +
                                 "))), 0), COALESCE(BIT_XOR(CRC32(CONCAT_WS('|', " + cols +
                                 "))), 0) FROM " + db::QuoteIdent(rep, table))
                         .rows[0];
    out += std::string(seg) + "=" + row[0].value_or("") + "/" + row[1].value_or("") + "/" +
           row[2].value_or("") + " ";
  }
  return out;
}

// Open transactions of connections on the bank's core database (the writers' pool).
int64_t OpenTransactions(const db::PoolPtr& pool, const std::string& main_db, int64_t* modified) {
  const auto row = pool->Query(
                           "SELECT COUNT(*), COALESCE(SUM(t.trx_rows_modified), 0) FROM "
                           "information_schema.innodb_trx t JOIN information_schema.processlist "
                           "p ON p.id = t.trx_mysql_thread_id WHERE p.db = ? AND p.id <> "
                           "CONNECTION_ID()",
                           {main_db})
                       .rows[0];
  if (modified) *modified = std::stoll(row[1].value_or("0"));
  return std::stoll(row[0].value_or("0"));
}

template <class Pred>
bool WaitUntil(Pred pred, std::chrono::seconds limit = std::chrono::seconds(300)) {
  const auto end = Clock::now() + limit;
  while (!pred()) {
    if (Clock::now() > end) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  return true;
}

// The stop check on the bank's previous calculation (its tables as the last run left them).
int StopCheck(const db::PoolPtr& pool, slik::pipeline::WorkerService& runner,
              std::function<void(int64_t)>& after_row, const std::string& main_db) {
  const std::string rep = main_db + "_pelaporan";
  const std::string code = slik::pipeline::kPerhitunganCode;
  std::printf("Stop check on %s:\n", main_db.c_str());
  double secs = 0;
  if (RunStep(runner, code, false, secs).status != "done") {
    std::printf("STOP CHECK FAILED: the run before the stop did not end done\n");
    return 1;
  }
  const std::string before = Checksums(pool, rep), contents = Contents(pool, rep);
  int64_t stored = 0;
  for (const char* seg : kSegments)
    stored += std::stoll(*pool->Query("SELECT COUNT(*) FROM " +
                                      db::QuoteIdent(rep, std::string("202512_0_slik_") + seg))
                              .rows[0][0]);

  http::Router root;
  slik::pipeline::SlikHitungHandler handler(runner);
  root.Group("/api", [&](http::Router& api) {
    api.Group("/slik", [&](http::Router& r) { slik::pipeline::MountSlikHitungRoutes(r, handler); });
  });
  std::vector<std::string> faults;
  bool written = false;
  int stop_status = 0;
  std::string stop_body;
  // The reader holds at its 2,000th row until the writers stored rows beyond the ones their
  // DELETE removed (a batch is in the tables, uncommitted), then the stop goes through the route.
  after_row = [&](int64_t n) {
    if (n != 2000) return;
    written = WaitUntil([&] {
      int64_t modified = 0;
      OpenTransactions(pool, main_db, &modified);
      return modified > stored;
    });
    http::Request q;
    q.method = "POST";
    q.path = q.raw_path = "/api/slik/hitung/" + code + "/stop";
    http::Response s;
    root.Serve(q, s);
    stop_status = s.status();
    stop_body = s.body();
  };
  runner.Start(code, "202512", "202512_0", "YA", {});
  const bool ended = WaitUntil([&] {
    const auto st = runner.store().Get(code);
    return !runner.IsRunning(code) && st.status == "stopped" &&
           st.message == "🛑 Proses PerhitunganSlik dihentikan.";
  });
  after_row = nullptr;
  const auto st = runner.store().Get(code);
  std::printf("  stop reply %d %s", stop_status, stop_body.c_str());
  std::printf("  end state %s: %s\n", st.status.c_str(), st.message.c_str());
  if (!written) faults.push_back("no batch was written before the stop");
  if (stop_status != 200 || stop_body.find("\"success\"") == std::string::npos ||
      stop_body.find("true") == std::string::npos)
    faults.push_back("the stop route refused: " + stop_body);
  if (!ended) faults.push_back("the run did not end \"stopped\" \"🛑 Proses PerhitunganSlik dihentikan.\"");
  if (!WaitUntil([&] { return OpenTransactions(pool, main_db, nullptr) == 0; },
                 std::chrono::seconds(60)) ||
      runner.function_slik().WritersOpen())
    faults.push_back("a writer transaction is still open");
  if (const std::string after = Checksums(pool, rep); after != before)
    faults.push_back("CHECKSUM TABLE changed: " + before + "-> " + after);
  if (RunStep(runner, code, false, secs).status != "done")
    faults.push_back("the new run did not end done");
  else if (const std::string again = Contents(pool, rep); again != contents)
    faults.push_back("the new run's rows differ: " + contents + "-> " + again);
  for (const std::string& f : faults) std::printf("STOP CHECK FAILED: %s\n", f.c_str());
  if (faults.empty()) std::printf("STOP CHECK ok (tables %s)\n", before.c_str());
  return faults.empty() ? 0 : 1;
}

int Run(const std::string& main_db, int workers, bool prepare, bool stop_check) {
  auto pool = db::Pool::Create(Account(main_db));
  BankSettings settings;
  settings.Read(*pool, main_db);
  const std::string rep = main_db + "_pelaporan";
  pool->Exec("CREATE TABLE IF NOT EXISTS status_pelaporan" + std::string(kRegisterTable));
  pool->Exec("CREATE DATABASE IF NOT EXISTS " + db::QuoteDatabase(rep));
  pool->Exec("CREATE TABLE IF NOT EXISTS " + db::QuoteIdent(rep, "status_pelaporan") +
             kRegisterTable);
  // ROVALT_BENCH_TRACE=1 keeps the step's own log (with its times) on the terminal.
  if (Env("ROVALT_BENCH_TRACE").empty()) {
    logger::Get()->sinks().clear();
    logger::Get()->sinks().push_back(std::make_shared<spdlog::sinks::null_sink_mt>());
  }

  if (pool->Query("SELECT 1 FROM status_pelaporan WHERE kode_laporan = 'SLIK' AND prefix_table = "
                  "'202512_0'")
          .rows.empty()) {
    slik::SlikService service(pool, settings, main_db);
    slik::CreateLaporanRequest req;
    req.tahun = "2025";
    req.bulan = "12";
    req.kode_laporan = "SLIK";
    req.jenis_pelaporan = "0";
    req.dibuat_oleh = "bench";
    req.duplikasi_data = "tidak";
    service.CreateLaporan(Context(), req);
    prepare = true;
  }

  std::function<void(int64_t)> after_row;
  slik::pipeline::WorkerService runner(pool, settings, main_db);
  runner.AddStep(slik::pipeline::kTablePrepCode, slik::pipeline::NewTablePrepWorker, true);
  runner.AddStep("UpdateDefault", slik::pipeline::NewUpdateDefaultWorker, false);
  runner.AddStep(
      slik::pipeline::kPerhitunganCode,
      [&](const slik::pipeline::StepArgs& a) {
        auto w = std::make_unique<slik::pipeline::PerhitunganWorker>(a, runner.function_slik());
        w->SetWorkers(workers);
        w->SetAfterRow(after_row);
        return w;
      },
      true);

  double secs = 0;
  if (prepare) {
    for (const char* step : {slik::pipeline::kTablePrepCode, "UpdateDefault"}) {
      const auto st = RunStep(runner, step, false, secs);
      std::printf("%s: %s (%.1f s)\n", step, st.status.c_str(), secs);
      if (st.status != "done") {
        std::printf("  %s\n", st.message.c_str());
        return 1;
      }
    }
  }
  if (stop_check) return StopCheck(pool, runner, after_row, main_db);

  const int64_t accounts = std::stoll(
      *pool->Query("SELECT COUNT(*) FROM " + db::QuoteIdent(rep, "202512_0_slik_nomi")).rows[0][0]);

  const long rss_before = RssKiB();
  std::printf("PerhitunganSlik, %d workers, %lld accounts in the nominative:\n", workers,
              static_cast<long long>(accounts));
  const auto st = RunStep(runner, slik::pipeline::kPerhitunganCode, true, secs);
  const long peak = PeakRssKiB();
  std::printf("status %s: %s\n", st.status.c_str(), st.message.c_str());

  int64_t rows = 0;
  std::string per_segment;
  for (const char* seg : kSegments) {
    const auto n = std::stoll(*pool->Query("SELECT COUNT(*) FROM " +
                                           db::QuoteIdent(rep, std::string("202512_0_slik_") + seg))
                                   .rows[0][0]);
    rows += n;
    per_segment += std::string(" ") + seg + "=" + std::to_string(n);
  }
  std::printf("rows:%s (all %lld)\n", per_segment.c_str(), static_cast<long long>(rows));
  // The step's own counts (the stream's reads, exclusions, rows stored per segment).
  for (const std::string& line : st.logs)
    if (line.find("📊") != std::string::npos) std::printf("  %s\n", line.c_str());
  // ROVALT_BENCH_CONTENTS=1: the stored rows without their ids (the ids follow the order the
  // workers happened to append in), to compare worker counts and builds.
  if (!Env("ROVALT_BENCH_CONTENTS").empty())
    std::printf("CONTENTS %s\n", Contents(pool, rep).c_str());
  std::printf("RSS before %.1f MiB, peak %.1f MiB (the process's peak; with \"prepare\" its steps too)\n",
              rss_before / 1024.0, peak / 1024.0);
  std::printf("RESULT workers=%d seconds=%.3f rows=%lld accounts=%lld us_per_row=%.1f "
              "s_per_1000_accounts=%.3f peak_above_start_mib=%.1f\n",
              workers, secs, static_cast<long long>(rows), static_cast<long long>(accounts),
              rows ? secs * 1e6 / static_cast<double>(rows) : 0.0,
              accounts ? secs * 1000.0 / static_cast<double>(accounts) : 0.0,
              (peak - rss_before) / 1024.0);
  return st.status == "done" ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
  try {
    if (argc >= 4 && std::string(argv[1]) == "run")
      return Run(argv[2], std::atoi(argv[3]), argc >= 5 && std::string(argv[4]) == "prepare",
                 argc >= 5 && std::string(argv[4]) == "stop");
    std::cerr << "usage: bench_slik_calc run <main-db> <workers> [prepare|stop]\n";
    return 2;
  } catch (const std::exception& e) {
    std::cerr << "bench_slik_calc: " << e.what() << "\n";
    return 1;
  }
}
