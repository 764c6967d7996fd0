// LAPBUL ledger forms benchmark (driven by lapbul_gl_forms.sh): the seven month-end ledger forms
// of report 202512_0, one after the other and all at once, each run from a cold balance cache,
// next to the bare grouped query of the ledger source they are built from. Each mode runs in a
// process of its own so that its peak memory is its own:
//   setup                      register + report 202512_0 of the bench bank (made anew)
//   reference history|journal  per date (2025-12-31, 2024-12-31) one plain grouped SELECT,
//                              streamed, one warm-up then the median of 3; the journal lines
//   inturn history|journal     01, 011, 02, 09, 10, 14, 0018 one after the other
//   atonce history|journal     the same seven started together
// Lines "key=value" carry the figures for the script; the others are for the reader.
// The bank comes from ROVALT_BENCH_DB (and its _sys, _pelaporan), the server account from
// ROVALT_TEST_DB_HOST/_PORT/_USER/_PASSWORD. The source is the bank's setting LBI_VARIAN_QXB,
// which the measuring modes set (the script puts the history back at its end).
#include <spdlog/sinks/base_sink.h>
#include <spdlog/sinks/stdout_sinks.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "bench_env.h"
#include "lapbul_bench.h"
#include "config/config.h"
#include "modules/common/acc_service.h"
#include "modules/common/sysparam_service.h"
#include "modules/lapbul/lapbul_service.h"
#include "modules/lapbul/worker_service.h"
#include "pkg/database/database.h"
#include "pkg/logger/logger.h"
#include "pkg/response/json.h"

namespace {

using namespace rovalt;
using namespace rovalt::bench;

const std::string kMain = Env("ROVALT_BENCH_DB", "rovalt_bench_lapbul_gl");
const std::string kSys = kMain + "_sys";
const std::vector<std::string> kForms = {"01", "011", "02", "09", "10", "14", "0018"};
const char* const kDates[] = {"2025-12-31", "2024-12-31"};

// Counts the balance cache's completed loads by their log line, and keeps the log quiet.
class LoadCounter : public spdlog::sinks::base_sink<std::mutex> {
 public:
  std::map<std::string, int> Loads() {
    std::lock_guard lock(mutex_);
    return loads_;
  }

 protected:
  void sink_it_(const spdlog::details::log_msg& msg) override {
    static const std::string kHead = "📊 [ACC] PreloadSaldo selesai untuk tanggal ";
    const std::string_view line(msg.payload.data(), msg.payload.size());
    if (line.rfind(kHead, 0) == 0) ++loads_[std::string(line.substr(kHead.size(), 10))];
  }
  void flush_() override {}

 private:
  std::map<std::string, int> loads_;
};

// The bench bank's configuration, and the ledger source the forms read.
struct Bench : BankConfig {
  Bench() : BankConfig(kMain, kSys, "gl", 44593) {}
  void Source(const std::string& source) {
    pools.GetSys()->Exec("UPDATE sys_mysysid SET KEYVALUE = ? WHERE KEYNAME = 'LBI_VARIAN_QXB'",
                         {source == "history" ? "QXB Gen 2" : "QXB 07"});
    pools.GetSys()->Exec(
        "UPDATE sys_mysysid SET KEYVALUE = '' WHERE KEYNAME = 'LBI_METODE_PERHITUNGAN'");
  }
};

// The plain grouped SELECT of one date on the source. For the journal every line is joined with
// its account before the sums; the balance cache streams the lines bare and sums them itself
// (the server's grouping costs more per line than sending it), reading the accounts' sides once,
// so its load may well beat this.
std::string ReferenceSql(const std::string& source) {
  if (source == "history")
    return "SELECT k.sandi_cabang, h.kode_perk, SUM(h.saldo_akhir) FROM acc_history h JOIN "
           "app_kode_kantor k ON k.kode_kantor = h.kode_kantor WHERE h.tanggal = ? AND "
           "k.sandi_cabang IS NOT NULL AND k.sandi_cabang <> '' GROUP BY k.sandi_cabang, "
           "h.kode_perk";
  return "SELECT IFNULL(m.kode_kantor, '000'), d.kode_perk, SUM(CASE WHEN p.d_or_k = 'D' THEN "
         "d.debet - d.kredit ELSE d.kredit - d.debet END) FROM transaksi_detail d JOIN "
         "transaksi_master m ON m.trans_id = d.master_id JOIN perkiraan p ON p.kode_perk = "
         "d.kode_perk WHERE m.tgl_trans < DATE_ADD(?, INTERVAL 1 DAY) GROUP BY "
         "IFNULL(m.kode_kantor, '000'), d.kode_perk";
}

int Reference(const std::string& source) {
  Bench b;
  const std::string sql = ReferenceSql(source);
  double total = 0;
  for (const char* day : kDates) {
    std::vector<double> runs;
    size_t rows = 0;
    for (int round = 0; round < 4; ++round) {  // the first warms the server up, untimed
      db::Conn conn = b.pools.GetMain()->Acquire();
      rows = 0;
      const auto start = Clock::now();
      conn.Stream(
          sql, {std::string(day)}, [](const std::vector<db::Column>&) {},
          [&](const db::Row& r) {
            rows += r.size() == 3 && r[2] ? 1 : 0;
            return true;
          });
      if (round > 0) runs.push_back(Seconds(start));
    }
    std::sort(runs.begin(), runs.end());
    total += runs[1];
    std::printf("acuan %s %s: %zu baris kelompok, median %.3f s (%.3f/%.3f/%.3f)\n",
                source.c_str(), day, rows, runs[1], runs[0], runs[1], runs[2]);
  }
  const db::ResultSet lines =
      b.pools.GetMain()->Query("SELECT COUNT(*) FROM transaksi_detail d JOIN transaksi_master m ON "
                               "m.trans_id = d.master_id WHERE m.tgl_trans <= '2025-12-31'");
  const db::ResultSet history =
      b.pools.GetMain()->Query("SELECT COUNT(*) FROM acc_history WHERE tanggal IN (?, ?)",
                               {std::string(kDates[0]), std::string(kDates[1])});
  std::printf("reference_s=%.3f\njournal_lines=%s\nhistory_rows=%s\n", total,
              lines.rows.at(0).at(0).value_or("0").c_str(),
              history.rows.at(0).at(0).value_or("0").c_str());
  return 0;
}

// The seven forms from a cold cache, one after the other or all at once.
int Measure(const std::string& source, bool at_once) {
  auto counter = std::make_shared<LoadCounter>();
  auto log = logger::Get();
  log->sinks().clear();
  log->sinks().push_back(counter);
  // ROVALT_BENCH_TRACE=1 keeps the engine's log on stderr with milliseconds, to see where a
  // form's time goes.
  if (Env("ROVALT_BENCH_TRACE") == "1") {
    auto trace = std::make_shared<spdlog::sinks::stderr_sink_mt>();
    trace->set_pattern("%H:%M:%S.%e %v");
    log->sinks().push_back(trace);
  }

  Bench b;
  b.Source(source);
  service::SysParamService sysparam(*b.cfg, b.pools);
  service::AccService acc(*b.cfg, b.pools, sysparam);
  auto pool = db::Pool::Create(Account(kMain));
  auto target = std::make_shared<lapbul::TargetHolder>(pool, kMain);
  lapbul::WorkerService worker(target);
  worker.SetServices(&acc, &sysparam);
  {
    // The settings the jobs read, and a few open connections of the forms' pool and of the
    // balance cache's, before the clock starts: a server that has run before holds them, and
    // the reference's timed runs reuse their connection too.
    for (const char* key : {"LBI_VARIAN_QXB", "LBI_METODE_PERHITUNGAN",
                            "APP_SETTING_DAFTAR_ASET_LAINNYA_RINCI",
                            "APP_SETTING_LIABILITAS_LAINNYA_RINCI"})
      sysparam.GetVal(Context(), key);
    db::Conn c1 = pool->Acquire();
    db::Conn c2 = pool->Acquire();
    db::Conn c3 = b.pools.GetMain()->Acquire();
  }

  auto wait = [&](const std::string& code) {
    // Woken by the job's end, so that no poll interval adds to every form of the run in turn.
    worker.WaitIdle(code, Context());
    return worker.GetProgress(code);
  };
  int failed = 0;
  auto check = [&](const std::string& code, const progress::ProgressState& p) {
    if (p.status != "done") {
      ++failed;
      std::printf("  ⚠️ Form %s: %s %s\n", code.c_str(), p.status.c_str(), p.message.c_str());
    }
  };

  const long base = RssKiB();
  const auto start = Clock::now();
  if (at_once) {
    for (const std::string& code : kForms)
      if (!worker.Start(code, "202512", "202512_0")) ++failed;
    for (const std::string& code : kForms) {
      const progress::ProgressState p = wait(code);
      check(code, p);
    }
  } else {
    for (const std::string& code : kForms) {
      const auto one = Clock::now();
      if (!worker.Start(code, "202512", "202512_0")) ++failed;
      const progress::ProgressState p = wait(code);
      std::printf("  Form %-4s %.3f s\n", code.c_str(), Seconds(one));
      check(code, p);
    }
  }
  const double total = Seconds(start);
  const long peak = PeakRssKiB();

  int loads = 0;
  std::string dates;
  for (const auto& [day, n] : counter->Loads()) {
    loads += n;
    dates += (dates.empty() ? "" : ", ") + day + " x" + std::to_string(n);
  }
  std::printf("%s %s: %zu form dalam %.3f s, %d gagal, muat buku besar %d (%s), puncak RSS %ld "
              "MiB (+%.1f MiB)\n",
              at_once ? "sekaligus" : "berurutan", source.c_str(), kForms.size(), total, failed,
              loads, dates.c_str(), peak / 1024, (peak - base) / 1024.0);
  std::printf("total_s=%.3f\nloads=%d\ngrowth_kib=%ld\nfailed=%d\n", total, loads, peak - base,
              failed);
  return failed == 0 ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
  const std::string mode = argc > 1 ? argv[1] : "";
  const std::string source = argc > 2 ? argv[2] : "";
  try {
    if (mode == "setup") return SetupReport202512(kMain);
    if (source == "history" || source == "journal") {
      if (mode == "reference") return Reference(source);
      if (mode == "inturn") return Measure(source, false);
      if (mode == "atonce") return Measure(source, true);
    }
  } catch (const std::exception& e) {
    std::cerr << "ERROR: " << e.what() << "\n";
    return 1;
  }
  std::cerr << "mode: setup | reference|inturn|atonce history|journal\n";
  return 2;
}
