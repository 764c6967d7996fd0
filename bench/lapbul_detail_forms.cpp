// LAPBUL account-level forms benchmark (driven by lapbul_detail_forms.sh): the thirteen forms of
// report 202512_0 (05, 06, 06_1, 07, 08, 11, 12, 13, 15, 17, 00_7, 00_15, 00_16), each computed
// in a process of its own (cold program caches, its own peak memory), then all in one process at
// once (06_1 started when 06 has ended, as it reads the published Form 06); next to the server
// writing eight Form 06 columns with one INSERT ... SELECT and to one grouped SELECT of the
// month's savings transactions. Modes:
//   reference    the grouped SELECT of the month's savings transactions: one warm-up, median
//                of 3 (the INSERT ... SELECT reference and the report's setup are the loan
//                forms benchmark's own modes)
//   floor        one transaction that empties a table and writes one row: the least any
//                form costs, whatever its rows (median of 5)
//   form <code>  one form: time, rows, pairs, the server's Com_select/Com_insert/Com_update
//                during the run, the most statements running at once, memory growth
//   all          every form at once: wall time, each form's end, memory growth, most at once
// Lines "key=value" carry the figures for the script; the others are for the reader.
// The bank comes from ROVALT_BENCH_DB (and its _sys, _pelaporan), the server account from
// ROVALT_TEST_DB_HOST/_PORT/_USER/_PASSWORD. Com_* are the server's global counters: whatever
// else runs on that server in the meantime is counted too.
#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdio>
#include <iostream>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "bench_env.h"
#include "lapbul_bench.h"
#include "modules/common/acc_service.h"
#include "modules/common/sysparam_service.h"
#include "modules/lapbul/worker_service.h"
#include "pkg/database/database.h"

namespace {

using namespace rovalt;
using namespace rovalt::bench;
using namespace std::chrono_literals;

const std::string kMain = Env("ROVALT_BENCH_DB", "rovalt_bench_lapbul_detail");
const std::string kSys = kMain + "_sys";
const std::string kRep = kMain + "_pelaporan";

// The forms in the order of the calculation dialog, with their tables.
const std::vector<std::pair<std::string, std::string>> kForms = {
    {"05", "lbi_2018_05"},   {"06", "lbi_2018_06"},     {"061", "lbi_2018_06_1"},
    {"07", "lbi_2018_07"},   {"08", "lbi_2018_08"},     {"11", "lbi_2018_11"},
    {"12", "lbi_2018_12"},   {"13", "lbi_2018_13"},     {"15", "lbi_2018_15"},
    {"17", "lbi_2018_17"},   {"0007", "lbi_2018_00_7"}, {"0015", "lbi_2018_00_15"},
    {"0016", "lbi_2018_00_16"}};

const std::string& TableOf(const std::string& code) {
  for (const auto& [c, t] : kForms)
    if (c == code) return t;
  throw std::runtime_error("form tidak dikenal: " + code);
}

long Rows(db::Pool& pool, const std::string& code) {
  return std::stol(One(pool, "SELECT COUNT(*) FROM `" + kRep + "`.`202512_0_" + TableOf(code) + "`"));
}

// The month's savings transactions grouped by code, the one read Form 00_15 makes of them: one
// warm-up, then the median of three.
int Reference() {
  auto pool = db::Pool::Create(Account(kMain));
  const std::string m = "`" + kMain + "`.";
  const std::string grouped =
      "SELECT t.kode_trans, COUNT(t.no_rekening), SUM(t.pokok) FROM " + m + "tabtrans t WHERE "
      "t.tgl_trans >= '2025-12-01' AND t.tgl_trans <= '2025-12-31' AND NOT EXISTS (SELECT 1 FROM " +
      m + "tabung b WHERE b.no_rekening = t.no_rekening AND b.kode_produk IN ('AKP', 'KPE')) GROUP "
      "BY t.kode_trans";
  std::vector<double> times;
  size_t groups = 0;
  for (int round = 0; round < 4; ++round) {
    const auto start = Clock::now();
    groups = pool->Query(grouped).rows.size();
    if (round > 0) times.push_back(Seconds(start));
  }
  std::sort(times.begin(), times.end());
  const std::string month_rows = One(*pool, "SELECT COUNT(*) FROM " + m + "tabtrans WHERE tgl_trans BETWEEN "
                                            "'2025-12-01' AND '2025-12-31'");
  std::printf("acuan SELECT tabtrans Desember per kode_trans: %s transaksi, %zu kode, median %.3f s "
              "(%.3f/%.3f/%.3f)\n",
              month_rows.c_str(), groups, times[1], times[0], times[1], times[2]);
  std::printf("select_s=%.3f\n", times[1]);
  return 0;
}

// The least a form that replaces its rows costs whatever its size: one transaction that empties
// a table of its own and writes one row, on a connection of the pool; one warm-up, median of 5.
// A form of n rows cannot go below this over n per row.
int Floor() {
  auto pool = db::Pool::Create(Account(kMain));
  const std::string t = "`" + kRep + "`.`bench_detail_floor`";
  pool->Exec("DROP TABLE IF EXISTS " + t);
  pool->Exec("CREATE TABLE " + t + " (id INT AUTO_INCREMENT PRIMARY KEY, a VARCHAR(20), b "
             "DECIMAL(20,2)) ENGINE=InnoDB");
  std::vector<double> times;
  for (int round = 0; round < 6; ++round) {
    db::Conn c = pool->Acquire();
    const auto start = Clock::now();
    c.Exec("START TRANSACTION");
    c.Exec("DELETE FROM " + t);
    c.Exec("INSERT INTO " + t + " (a, b) VALUES (?, ?)", {std::string("D01"), int64_t{1}});
    c.Exec("COMMIT");
    if (round > 0) times.push_back(Seconds(start));
  }
  pool->Exec("DROP TABLE " + t);
  std::sort(times.begin(), times.end());
  std::printf("lantai satu transaksi (DELETE, INSERT 1 baris, COMMIT): median %.1f ms (%.1f–%.1f)\n",
              times[2] * 1e3, times.front() * 1e3, times.back() * 1e3);
  std::printf("floor_s=%.4f\n", times[2]);
  return 0;
}

// The statements running at once on the bank, sampled until Stop.
struct Sampler {
  explicit Sampler(db::Pool& watch) {
    thread = std::thread([this, &watch] {
      const std::string q =
          "SELECT COUNT(*) FROM information_schema.PROCESSLIST WHERE COMMAND = 'Query' AND "
          "DB IN ('" + kMain + "', '" + kRep + "') AND ID <> CONNECTION_ID()";
      while (running) {
        try {
          ++samples;  // its own SELECT, taken off the server's count
          const std::string n = One(watch, q);
          busiest = std::max(busiest.load(), n.empty() ? 0L : std::stol(n));
        } catch (const std::exception&) {
        }
        std::this_thread::sleep_for(20ms);
      }
    });
  }
  void Stop() {
    running = false;
    if (thread.joinable()) thread.join();
  }
  ~Sampler() { Stop(); }
  std::atomic<bool> running{true};
  std::atomic<long> busiest{0}, samples{0};
  std::thread thread;
};

// The engine over the bench bank with its settings and ledger cache, the log kept quiet, and a
// connection of its own watching the server.
struct Engine {
  Engine()
      : sink(QuietPairLog()),
        bank(kMain, kSys, "detail", 44596),
        sysparam(*bank.cfg, bank.pools),
        acc(*bank.cfg, bank.pools, sysparam),
        target(std::make_shared<lapbul::TargetHolder>(db::Pool::Create(Account(kMain)), kMain)),
        worker(target),
        watch(db::Pool::Create(Account(kMain))),
        sampler(*watch) {
    worker.SetServices(&acc, &sysparam);
    sysparam.GetVal(Context(), "LBI_VARIAN_QXB");
  }
  std::shared_ptr<PairSink> sink;
  BankConfig bank;
  service::SysParamService sysparam;
  service::AccService acc;
  std::shared_ptr<lapbul::TargetHolder> target;
  lapbul::WorkerService worker;
  db::PoolPtr watch;
  Sampler sampler;
};

int Form(const std::string& code) {
  TableOf(code);
  Engine e;
  db::Pool& watch = *e.watch;
  Sampler& sampler = e.sampler;
  // The server's counters are global: the other sessions' rate over a quiet window before the
  // run is taken off, as an estimate (the raw figures are printed too).
  const char* const kCounters[] = {"Com_select", "Com_insert", "Com_update"};
  long before[3], rate0[3];
  for (int i = 0; i < 3; ++i) rate0[i] = Status(watch, kCounters[i]);
  const long quiet_samples = sampler.samples.load();
  const auto quiet = Clock::now();
  std::this_thread::sleep_for(3s);
  const double quiet_s = Seconds(quiet);
  double rate[3];
  for (int i = 0; i < 3; ++i) {
    before[i] = Status(watch, kCounters[i]);
    // The sampler's own SELECTs are not the other sessions'.
    const long own = i == 0 ? sampler.samples.load() - quiet_samples : 0;
    rate[i] = std::max(0L, before[i] - rate0[i] - own) / quiet_s;
  }
  // What the run's first connection to the bank costs to open (the job's pool is as cold as the
  // program): beside the figure, not taken off it.
  double connect_s = 0;
  {
    db::PoolPtr fresh = db::Pool::Create(Account(kMain));
    const auto opened = Clock::now();
    db::Conn c = fresh->Acquire();
    connect_s = Seconds(opened);
  }
  const long base = RssKiB();
  const long samples_before = sampler.samples.load();
  const auto start = Clock::now();
  bool ok = e.worker.Start(code, "202512", "202512_0");
  // Woken by the job's own end (its lock let go, after its closing progress), not by polling:
  // a poll's period would be most of a small form's time.
  if (ok) e.worker.WaitIdle(code, Context());
  const double secs = Seconds(start);
  const long peak = PeakRssKiB();
  sampler.Stop();
  long raw[3], net[3];
  for (int i = 0; i < 3; ++i) {
    raw[i] = Status(watch, kCounters[i]) - before[i] -
             (i == 0 ? sampler.samples.load() - samples_before : 0);
    net[i] = std::max(0L, raw[i] - std::lround(rate[i] * secs));
  }
  const progress::ProgressState p = e.worker.GetProgress(code);
  ok = ok && p.status == "done";
  const long rows = Rows(watch, code);
  std::printf("Form %-4s %8.4f s, %7ld baris, %3ld kombinasi, SELECT %6ld, INSERT %5ld, UPDATE %5ld "
              "(mentah %ld/%ld/%ld), paling banyak %ld bersamaan, puncak RSS %ld MiB (+%.1f MiB)%s\n",
              code.c_str(), secs, rows, e.sink->pairs, net[0], net[1], net[2], raw[0], raw[1], raw[2],
              sampler.busiest.load(), peak / 1024, (peak - base) / 1024.0,
              ok ? "" : (" ⚠️ " + p.status + " " + p.message).c_str());
  std::printf("  (satu koneksi baru ke bank dibuka dalam %.2f ms: job di atas juga membuka koneksinya)\n",
              connect_s * 1e3);
  std::printf("connect_s=%.5f\nseconds=%.5f\nrows=%ld\npairs=%ld\nstatements=%ld\nbusiest=%ld\ngrowth_kib=%ld\nok=%d\n",
              connect_s, secs, rows, e.sink->pairs, net[0] + net[1] + net[2], sampler.busiest.load(), peak - base,
              ok ? 1 : 0);
  return ok ? 0 : 1;
}

int All() {
  Engine e;
  db::Pool& watch = *e.watch;
  Sampler& sampler = e.sampler;
  const long base = RssKiB();
  const auto start = Clock::now();
  std::map<std::string, double> ended;
  bool ok = true;
  for (const auto& [code, table] : kForms)
    if (code != "061") ok = e.worker.Start(code, "202512", "202512_0") && ok;
  bool started061 = false;
  while (ended.size() < kForms.size()) {
    for (const auto& [code, table] : kForms) {
      if (ended.count(code) || (code == "061" && !started061)) continue;
      if (!e.worker.IsRunning(code)) ended[code] = Seconds(start);
    }
    if (!started061 && ended.count("06")) {
      ok = e.worker.Start("061", "202512", "202512_0") && ok;
      started061 = true;
    }
    // Fine enough that a small form's end is not rounded up to the poll.
    std::this_thread::sleep_for(200us);
  }
  const double secs = Seconds(start);
  const long peak = PeakRssKiB();
  sampler.Stop();
  std::string failed;
  for (const auto& [code, table] : kForms) {
    const progress::ProgressState p = e.worker.GetProgress(code);
    if (p.status != "done") failed += " " + code + ":" + p.status + " " + p.message;
    std::printf("  Form %-4s selesai pada %7.3f s, %7ld baris\n", code.c_str(), ended[code], Rows(watch, code));
  }
  ok = ok && failed.empty();
  std::printf("semua sekaligus: %.3f s, paling banyak %ld pernyataan bersamaan, puncak RSS %ld MiB "
              "(+%.1f MiB)%s\n",
              secs, sampler.busiest.load(), peak / 1024, (peak - base) / 1024.0,
              ok ? "" : (" ⚠️" + failed).c_str());
  std::printf("all_seconds=%.3f\nall_busiest=%ld\nall_growth_kib=%ld\nok=%d\n", secs,
              sampler.busiest.load(), peak - base, ok ? 1 : 0);
  return ok ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
  const std::string mode = argc > 1 ? argv[1] : "";
  try {
    if (mode == "reference") return Reference();
    if (mode == "floor") return Floor();
    if (mode == "form" && argc > 2) return Form(argv[2]);
    if (mode == "all") return All();
  } catch (const std::exception& e) {
    std::cerr << "ERROR: " << e.what() << "\n";
    return 1;
  }
  std::cerr << "mode: reference | floor | form <kode> | all\n";
  return 2;
}
