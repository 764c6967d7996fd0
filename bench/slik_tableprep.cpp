// SLIK table preparation benchmark (driven by slik_tableprep.sh) on a generated demo bank:
// the "TablePrep" step of report 202512_0 phase by phase (previous month, report month,
// restructuring), with rows a second and the process's memory before and after.
//   run <main-db>   one whole step, phases timed apart; prints one line per phase
#include <iostream>
#include <map>
#include <string>

#include "bench_env.h"
#include "modules/common/sysparam_service.h"
#include "modules/slik/pipeline/tableprep_worker.h"
#include "pkg/database/database.h"
#include "pkg/progress/progress.h"

namespace {

using namespace rovalt;
using namespace rovalt::bench;

// The bank's own settings, read once from its system database.
struct BankSettings : service::SysParamGetter {
  std::map<std::string, std::string> values;
  std::string Get(const std::string& key) override {
    auto it = values.find(key);
    return it == values.end() ? "" : it->second;
  }
};

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3 || std::string(argv[1]) != "run") {
    std::cerr << "pemakaian: bench_slik_tableprep run <main-db>\n";
    return 2;
  }
  const std::string main_db = argv[2];
  auto pool = db::Pool::Create(Account(main_db));
  BankSettings settings;
  for (const auto& row :
       pool->Query("SELECT keyname, keyvalue FROM `" + main_db + "_sys`.sys_mysysid").rows)
    if (row[0]) settings.values[*row[0]] = row[1].value_or("");
  pool->Exec("CREATE DATABASE IF NOT EXISTS `" + main_db + "_pelaporan`");
  auto store = progress::NewStore();
  slik::pipeline::StepArgs args;
  args.pool = pool;
  args.db_pelaporan = main_db + "_pelaporan";
  args.periode = "202512";
  args.prefix_table = "202512_0";
  args.hitung_debius = "YA";
  args.sys_param = &settings;
  args.store = store.get();
  slik::pipeline::TablePrepWorker worker(args);
  const Context ctx;

  const long rss0 = RssKiB();
  auto phase = [&](const char* name, const std::function<void()>& fn, bool rows) {
    const auto start = Clock::now();
    fn();
    const double s = Seconds(start);
    std::cout << "TablePrep " << name << ": " << s << " s";
    if (rows) {
      const auto& n = worker.LastCounters();
      std::cout << " (salin nominatif " << n.stream_seconds << " s, debius " << n.debius_seconds
                << " s, lain " << s - n.stream_seconds - n.debius_seconds << " s), dibaca "
                << n.read << ", masuk " << n.inserted << " = "
                << static_cast<long>(n.inserted / (n.stream_seconds > 0 ? n.stream_seconds : 1e-9))
                << " baris/s salin";
    }
    std::cout << ", RSS " << RssKiB() << " KiB (puncak " << PeakRssKiB() << " KiB)\n";
  };
  const auto all = Clock::now();
  phase("periode 202511", [&] { worker.processPeriode(ctx, "202511", "202511_0"); }, true);
  phase("periode 202512", [&] { worker.processPeriode(ctx, "202512", "202512_0"); }, true);
  phase("restrukturisasi", [&] { worker.processRestrukturisasi(ctx); }, false);
  std::cout << "TablePrep total: " << Seconds(all) << " s; memori naik "
            << (PeakRssKiB() - rss0) << " KiB di atas " << rss0 << " KiB awal\n";
  return 0;
}
