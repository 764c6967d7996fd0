// LAPBUL loan forms benchmark (driven by lapbul_loan_forms.sh): Forms 06, 06_1, 15 and 07 of
// report 202512_0, each computed in a process of its own (cold program caches, its own peak
// memory), next to the server writing eight Form 06 columns of the same loans with one
// INSERT ... SELECT. Modes:
//   setup        register + report 202512_0 of the bench bank (made anew)
//   reference    the INSERT ... SELECT into a scratch copy of Form 06: one warm-up, median of 3
//   form <code>  one form (06, 061, 15, 07): time, rows, pairs, the server's Com_select and
//                Com_insert during the run, the most statements running at once, memory growth
// Lines "key=value" carry the figures for the script; the others are for the reader.
// The bank comes from ROVALT_BENCH_DB (and its _sys, _pelaporan), the server account from
// ROVALT_TEST_DB_HOST/_PORT/_USER/_PASSWORD. Com_* are the server's global counters: whatever
// else runs on that server in the meantime is counted too.
#include <spdlog/sinks/base_sink.h>
#include <algorithm>
#include <cmath>
#include <atomic>
#include <cstdio>
#include <iostream>
#include <map>
#include <mutex>
#include <regex>
#include <string>
#include <thread>
#include <vector>

#include "bench_env.h"
#include "lapbul_bench.h"
#include "modules/common/acc_service.h"
#include "modules/common/sysparam_service.h"
#include "modules/lapbul/worker_service.h"
#include "pkg/database/database.h"
#include "pkg/logger/logger.h"

namespace {

using namespace rovalt;
using namespace rovalt::bench;
using namespace std::chrono_literals;

const std::string kMain = Env("ROVALT_BENCH_DB", "rovalt_bench_lapbul_loans");
const std::string kSys = kMain + "_sys";
const std::string kRep = kMain + "_pelaporan";

int Setup() {
  SetupReport202512(kMain);
  // The core account column of Form 06 comes with the reporting side's patch, which a bench
  // bank has not been through.
  auto pool = db::Pool::Create(Account(kMain));
  if (One(*pool, "SELECT COUNT(*) FROM information_schema.COLUMNS WHERE TABLE_SCHEMA = '" + kRep +
                     "' AND TABLE_NAME = '202512_0_lbi_2018_06' AND COLUMN_NAME = "
                     "'no_rekening_cbs'") == "0")
    pool->Exec("ALTER TABLE `" + kRep + "`.`202512_0_lbi_2018_06` ADD COLUMN no_rekening_cbs VARCHAR(30)");
  return 0;
}

// Eight Form 06 columns of the month end's active loans, quality by the letters' CASE.
int Reference() {
  auto pool = db::Pool::Create(Account(kMain));
  const std::string form = "`" + kRep + "`.`202512_0_lbi_2018_06`";
  const std::string scratch = "`" + kRep + "`.`bench_loan_forms_scratch`";
  pool->Exec("DROP TABLE IF EXISTS " + scratch);
  pool->Exec("CREATE TABLE " + scratch + " LIKE " + form);
  const std::string m = "`" + kMain + "`.";
  const std::string sql =
      "INSERT INTO " + scratch + " (flag_detail, sandi_kantor, no_rekening, kualitas, baki_debet, "
      "tgk_pokok, tgk_bunga, plafond_awal) SELECT 'D01', d.sandi_cabang, h.no_rekening, CASE "
      "BINARY TRIM(h.kolektibilitas) WHEN '1' THEN '1' WHEN 'L' THEN '1' WHEN '2' THEN '2' WHEN "
      "'DP' THEN '2' WHEN 'DPK' THEN '2' WHEN '3' THEN '3' WHEN 'KL' THEN '3' WHEN '4' THEN '4' "
      "WHEN 'D' THEN '4' ELSE '5' END, ROUND(h.baki_debet), LEAST(ROUND(h.tunggakan_pokok), "
      "ROUND(h.baki_debet)), GREATEST(0, ROUND(h.tunggakan_bunga)), ROUND(b.jml_pinjaman) FROM " +
      m + "kredit_history h JOIN " + m + "kredit b ON h.no_rekening = b.no_rekening JOIN " + m +
      "nasabah c ON b.nasabah_id = c.nasabah_id JOIN " + m +
      "app_kode_kantor d ON b.kode_kantor = d.kode_kantor WHERE h.tanggal = '2025-12-31' AND "
      "h.baki_debet > 0";
  std::vector<double> runs;
  long rows = 0;
  for (int round = 0; round < 4; ++round) {  // the first warms the server up, untimed
    pool->Exec("TRUNCATE TABLE " + scratch);
    const auto start = Clock::now();
    rows = static_cast<long>(pool->Exec(sql).affected_rows);
    if (round > 0) runs.push_back(Seconds(start));
  }
  pool->Exec("DROP TABLE " + scratch);
  std::sort(runs.begin(), runs.end());
  std::printf("acuan INSERT ... SELECT 8 kolom Form 06: %ld baris, median %.3f s (%.3f/%.3f/%.3f)\n",
              rows, runs[1], runs[0], runs[1], runs[2]);
  std::printf("reference_s=%.3f\nreference_rows=%ld\n", runs[1], rows);
  return 0;
}

int Form(const std::string& code) {
  static const std::map<std::string, std::string> kTable = {
      {"06", "lbi_2018_06"}, {"061", "lbi_2018_06_1"}, {"15", "lbi_2018_15"}, {"07", "lbi_2018_07"}};
  const auto table_it = kTable.find(code);
  if (table_it == kTable.end()) throw std::runtime_error("form tidak dikenal: " + code);
  const auto sink = QuietPairLog();

  BankConfig bank(kMain, kSys, "loans", 44594);
  service::SysParamService sysparam(*bank.cfg, bank.pools);
  service::AccService acc(*bank.cfg, bank.pools, sysparam);
  auto pool = db::Pool::Create(Account(kMain));
  auto target = std::make_shared<lapbul::TargetHolder>(pool, kMain);
  lapbul::WorkerService worker(target);
  worker.SetServices(&acc, &sysparam);
  auto watch = db::Pool::Create(Account(kMain));
  sysparam.GetVal(Context(), "LBI_VARIAN_QXB");

  // The statements running at once on the bank, sampled while the form runs.
  std::atomic<bool> running{true};
  std::atomic<long> busiest{0}, samples{0};
  std::thread sampler([&] {
    const std::string q =
        "SELECT COUNT(*) FROM information_schema.PROCESSLIST WHERE COMMAND = 'Query' AND "
        "DB IN ('" + kMain + "', '" + kRep + "') AND ID <> CONNECTION_ID()";
    while (running) {
      try {
        ++samples;  // its own SELECT, taken off the server's count below
        const std::string n = One(*watch, q);
        busiest = std::max(busiest.load(), n.empty() ? 0L : std::stol(n));
      } catch (const std::exception&) {
      }
      std::this_thread::sleep_for(20ms);
    }
  });

  // The server's counters are global: the other sessions' rate over a quiet window before the
  // run is taken off, as an estimate (the raw figures are printed too).
  const long bsel0 = Status(*watch, "Com_select"), bins0 = Status(*watch, "Com_insert");
  const auto quiet = Clock::now();
  std::this_thread::sleep_for(3s);
  const double quiet_s = Seconds(quiet);
  const double sel_rate = (Status(*watch, "Com_select") - bsel0) / quiet_s;
  const double ins_rate = (Status(*watch, "Com_insert") - bins0) / quiet_s;
  const long sel0 = Status(*watch, "Com_select"), ins0 = Status(*watch, "Com_insert");
  const long base = RssKiB();
  const auto start = Clock::now();
  bool ok = worker.Start(code, "202512", "202512_0");
  while (ok && worker.IsRunning(code)) std::this_thread::sleep_for(5ms);
  const double secs = Seconds(start);
  const long peak = PeakRssKiB();
  running = false;
  sampler.join();
  const long raw_sel = Status(*watch, "Com_select") - sel0 - samples;
  const long raw_ins = Status(*watch, "Com_insert") - ins0;
  const long sel = std::max(0L, raw_sel - std::lround(sel_rate * secs));
  const long ins = std::max(0L, raw_ins - std::lround(ins_rate * secs));
  const progress::ProgressState p = worker.GetProgress(code);
  ok = ok && p.status == "done";
  const long rows = std::stol(
      One(*watch, "SELECT COUNT(*) FROM `" + kRep + "`.`202512_0_" + table_it->second + "`"));
  std::printf("Form %-3s %8.3f s, %7ld baris, %3ld kombinasi, Com_select %6ld (mentah %ld), "
              "Com_insert %5ld (mentah %ld), paling banyak %ld pernyataan bersamaan, puncak RSS %ld "
              "MiB (+%.1f MiB)%s\n",
              code.c_str(), secs, rows, sink->pairs, sel, raw_sel, ins, raw_ins, busiest.load(),
              peak / 1024, (peak - base) / 1024.0,
              ok ? "" : (" ⚠️ " + p.status + " " + p.message).c_str());
  std::printf("seconds=%.3f\nrows=%ld\npairs=%ld\ncom_select=%ld\ncom_insert=%ld\nbusiest=%ld\n"
              "growth_kib=%ld\nok=%d\n",
              secs, rows, sink->pairs, sel, ins, busiest.load(), peak - base, ok ? 1 : 0);
  return ok ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
  const std::string mode = argc > 1 ? argv[1] : "";
  try {
    if (mode == "setup") return Setup();
    if (mode == "reference") return Reference();
    if (mode == "form" && argc > 2) return Form(argv[2]);
  } catch (const std::exception& e) {
    std::cerr << "ERROR: " << e.what() << "\n";
    return 1;
  }
  std::cerr << "mode: setup | reference | form 06|061|15|07\n";
  return 2;
}
