// Shared report services benchmark on a large demo bank (bench/common_services.sh makes it):
// the ledger-balance cache against the bare grouped query, the lookups of both caches against a
// bare std::unordered_map under a shared lock, and the audit batch against a bare chunked
// multi-row INSERT. Each subcommand runs in a process of its own, so that its peak memory is
// its own:
//
//   bench_common_services preload history|journal   PreloadSaldo of 2025-12-31
//   bench_common_services bare history|journal      its grouped SELECT into a bare map
//   bench_common_services two                       2025-12-31 and 2025-11-30 at once, and alone
//   bench_common_services lookups                   GetSaldo and GetVal hits, 8 threads
//   bench_common_services audit                     LogBatch of 50,000 entries, bare, one by one
//
// The bank's databases come from ROVALT_BENCH_DB (default rovalt_bench_common and its _sys),
// the server account from ROVALT_TEST_DB_HOST/_PORT/_USER/_PASSWORD.

#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <shared_mutex>
#include <string>
#include <thread>
#include <unordered_map>
#include <vector>

#include "bench_env.h"
#include "config/config.h"
#include "modules/common/acc_service.h"
#include "modules/common/audit_service.h"
#include "modules/common/saldo_amount.h"
#include "modules/common/sysparam_service.h"
#include "pkg/database/database.h"
#include "pkg/response/json.h"

namespace {

using namespace rovalt;
using namespace rovalt::bench;

const std::string kMain = Env("ROVALT_BENCH_DB", "rovalt_bench_common");
const std::string kSys = kMain + "_sys";

// A config.json naming the bench bank, in a temporary folder, and the pool set over it.
struct Bench {
  Bench() {
    const auto dir =
        std::filesystem::temp_directory_path() / ("rovalt-bench-" + std::to_string(getpid()));
    std::filesystem::create_directories(dir);
    path = (dir / "config.json").string();
    auto db = [](const std::string& name) {
      const DatabaseConfig c = Account(name);
      return json::Json{{"host", c.host},
                        {"port", c.port},
                        {"name", name},
                        {"user", c.user},
                        {"password", c.password}};
    };
    std::ofstream(path) << json::Json{
        {"server", {{"port", 44593}}},
        {"database_main", db(kMain)},
        {"database_sys",
         db(kSys)}}.dump();
    cfg = std::make_unique<Manager>(path);
    pools.SetPools(db::Pool::Create(Account(kMain)), db::Pool::Create(Account(kSys)), nullptr);
  }
  ~Bench() {
    pools.Close();
    std::filesystem::remove_all(std::filesystem::path(path).parent_path());
  }
  // The ledger source of the next loads.
  void Variant(const std::string& variant) {
    pools.GetSys()->Exec("UPDATE sys_mysysid SET KEYVALUE = ? WHERE KEYNAME = 'LBI_VARIAN_QXB'",
                         {variant});
    pools.GetSys()->Exec(
        "UPDATE sys_mysysid SET KEYVALUE = '' WHERE KEYNAME = 'LBI_METODE_PERHITUNGAN'");
  }

  std::string path;
  std::unique_ptr<Manager> cfg;
  db::DBPool pools;
};

void SetSource(Bench& b, const std::string& source) {
  b.Variant(source == "history" ? "QXB Gen 2" : "QXB 07");
}

int Preload(const std::string& source) {
  Bench b;
  SetSource(b, source);
  service::SysParamService sysparam(*b.cfg, b.pools);
  service::AccService acc(*b.cfg, b.pools, sysparam);
  const auto start = Clock::now();
  acc.PreloadSaldo(Context(), "2025-12-31");
  const double s = Seconds(start);
  std::printf("preload %-8s %zu entries in %.3f s, peak RSS %ld KiB\n", source.c_str(),
              acc.CachedEntries(), s, PeakRssKiB());
  return 0;
}

// The same grouped query, streamed into a bare map of the same keys (doubles, no checks).
int Bare(const std::string& source) {
  Bench b;
  const std::string sql =
      source == "history"
          ? "SELECT k.sandi_cabang, h.kode_perk, SUM(h.saldo_akhir) FROM acc_history h JOIN "
            "app_kode_kantor k ON k.kode_kantor = h.kode_kantor WHERE h.tanggal = '2025-12-31' AND "
            "k.sandi_cabang IS NOT NULL AND k.sandi_cabang <> '' GROUP BY k.sandi_cabang, "
            "h.kode_perk"
          : "SELECT IFNULL(m.kode_kantor, '000'), d.kode_perk, SUM(CASE WHEN p.d_or_k = 'D' THEN "
            "d.debet - d.kredit ELSE d.kredit - d.debet END) FROM transaksi_detail d JOIN "
            "transaksi_master m ON m.trans_id = d.master_id JOIN perkiraan p ON p.kode_perk = "
            "d.kode_perk WHERE m.tgl_trans < DATE_ADD('2025-12-31', INTERVAL 1 DAY) GROUP BY "
            "IFNULL(m.kode_kantor, '000'), d.kode_perk";
  std::unordered_map<std::string, double> map;
  const auto start = Clock::now();
  db::Conn conn = b.pools.GetMain()->Acquire();
  conn.Stream(
      sql, {}, [](const std::vector<db::Column>&) {},
      [&](const db::Row& r) {
        if (!r[0] || !r[1] || !r[2]) return true;
        const double v = std::strtod(r[2]->c_str(), nullptr);
        map[*r[0] + "_" + *r[1]] += v;
        map["000_" + *r[1]] += *r[0] == "000" ? 0 : v;
        map["_" + *r[1]] += v;
        return true;
      });
  const double s = Seconds(start);
  std::printf("bare    %-8s %zu entries in %.3f s, peak RSS %ld KiB\n", source.c_str(), map.size(),
              s, PeakRssKiB());
  return 0;
}

int Two() {
  Bench b;
  SetSource(b, "journal");
  service::SysParamService sysparam(*b.cfg, b.pools);
  {
    // Two open connections, so that neither run pays for opening one.
    db::Conn c1 = b.pools.GetMain()->Acquire();
    db::Conn c2 = b.pools.GetMain()->Acquire();
  }
  const char* days[2] = {"2025-12-31", "2025-11-30"};
  double alone[2] = {1e9, 1e9}, both = 1e9;
  // The best of five of each, as the server's own caches settle.
  for (int round = 0; round < 5; ++round) {
    for (int i = 0; i < 2; ++i) {
      service::AccService acc(*b.cfg, b.pools, sysparam);
      const auto start = Clock::now();
      acc.PreloadSaldo(Context(), days[i]);
      alone[i] = std::min(alone[i], Seconds(start));
    }
    service::AccService acc(*b.cfg, b.pools, sysparam);
    const auto start = Clock::now();
    std::thread t1([&] { acc.PreloadSaldo(Context(), days[0]); });
    std::thread t2([&] { acc.PreloadSaldo(Context(), days[1]); });
    t1.join();
    t2.join();
    both = std::min(both, Seconds(start));
  }
  const double slower = std::max(alone[0], alone[1]);
  std::printf(
      "two dates at once %.3f s; alone %.3f s and %.3f s (best of five alternated rounds); ratio "
      "to the slower %.2f (target <= 1.20): %s\n",
      both, alone[0], alone[1], both / slower, Verdict(both / slower <= 1.2));
  return 0;
}

// Calls `op(thread, i)` from 8 threads for about a second; the number of calls per second.
template <class Op>
double Throughput(Op op) {
  std::atomic<bool> stop{false};
  std::atomic<uint64_t> calls{0};
  std::vector<std::thread> threads;
  for (int t = 0; t < 8; ++t) {
    threads.emplace_back([&, t] {
      uint64_t n = 0;
      while (!stop.load(std::memory_order_relaxed)) {
        for (int k = 0; k < 256; ++k) op(t, n++);
      }
      calls += n;
    });
  }
  const auto start = Clock::now();
  std::this_thread::sleep_for(std::chrono::seconds(1));
  stop = true;
  for (auto& t : threads) t.join();
  return calls / Seconds(start);
}

// Rounds of `ours` and `bare` lookups in turn, each as the seconds a million calls take.
template <class Ours, class Bare>
Rounds LookupRounds(Ours ours, Bare bare) {
  return Alternate(3, [&] { return 1e6 / Throughput(ours); }, [&] { return 1e6 / Throughput(bare); });
}

int Lookups() {
  Bench b;
  SetSource(b, "history");
  service::SysParamService sysparam(*b.cfg, b.pools);
  service::AccService acc(*b.cfg, b.pools, sysparam);
  const service::SaldoMap map = acc.GetSaldoMap(Context(), "2025-12-31");
  std::vector<std::pair<std::string, std::string>> keys;  // office, account
  std::unordered_map<std::string, double> bare;
  for (const auto& [key, amount] : map.saldo) {
    const size_t us = key.find('_');
    if (us == 0 || key.compare(0, 4, "000_") == 0) continue;
    keys.emplace_back(key.substr(0, us), key.substr(us + 1));
    bare[key] = service::AmountToDouble(amount);
  }
  std::shared_mutex mu;
  std::atomic<double> sink{0};
  const Context ctx;
  const Rounds saldo = LookupRounds(
      [&](int t, uint64_t i) {
        const auto& k = keys[(i * 7 + t) % keys.size()];
        if (acc.GetSaldo(ctx, k.second, "2025-12-31", k.first) == -1) sink = 1;
      },
      [&](int t, uint64_t i) {
        const auto& k = keys[(i * 7 + t) % keys.size()];
        const std::string key = k.first + "_" + k.second;
        std::shared_lock lock(mu);
        auto it = bare.find(key);
        if (it != bare.end() && it->second == -1) sink = 1;
      });
  // At least half the bare map's rate: at most twice its time.
  PrintVerdict("GetSaldo hits / bare map, a million from 8 threads", saldo, 2.0);

  std::vector<std::string> names;
  std::unordered_map<std::string, std::string> bare_settings;
  for (const auto& r : b.pools.GetSys()->Query("SELECT KEYNAME FROM sys_mysysid").rows) {
    names.push_back(*r[0]);
    bare_settings[*r[0]] = sysparam.GetVal(ctx, *r[0]);
  }
  const Rounds vals = LookupRounds(
      [&](int t, uint64_t i) {
        if (sysparam.GetVal(ctx, names[(i * 7 + t) % names.size()]).size() == 12345) sink = 1;
      },
      [&](int t, uint64_t i) {
        const std::string& key = names[(i * 7 + t) % names.size()];
        std::shared_lock lock(mu);
        auto it = bare_settings.find(key);
        if (it != bare_settings.end() && std::string(it->second).size() == 12345) sink = 1;
      });
  // At least 0.8 of the bare map's rate: at most 1.25 times its time.
  PrintVerdict("GetVal hits / bare map, a million from 8 threads", vals, 1.25);
  return 0;
}

std::vector<service::AuditAdjustmentEntry> Entries(size_t n) {
  std::vector<service::AuditAdjustmentEntry> out(n);
  for (size_t i = 0; i < n; ++i) {
    auto& e = out[i];
    e.modul = "LAPBUL";
    e.periode = "202512";
    e.prefix_table = "202512_0";
    e.form_code = "0600";
    e.table_name = "lbi_2018_06";
    e.record_id = "00106" + std::to_string(1000000 + i);
    e.field_name = "baki_debet";
    e.tipe_penyesuaian = "PENYESUAIAN_SELISIH";
    e.nilai_awal = std::to_string(i * 1000 + 7);
    e.nilai_baru = std::to_string(i * 1000);
    e.keterangan = "Selisih pembulatan baki debet disesuaikan ke total neraca";
  }
  return out;
}

int Audit() {
  Bench b;
  const std::string rep = kMain + "_pelaporan";
  db::PoolPtr main = b.pools.GetMain();
  main->Exec("CREATE DATABASE IF NOT EXISTS " + db::QuoteDatabase(rep));
  service::AuditService audit(main, rep);
  audit.EnsureTable(Context());
  const std::string table = db::QuoteIdent(rep, "sys_audit_adjustment");
  const auto entries = Entries(50000);
  auto clear = [&] { main->Exec("TRUNCATE TABLE " + table); };

  // The bare way: the same chunks of 500 rows, one transaction, no size checks.
  const auto chunked = [&] {
    clear();
    const auto start = Clock::now();
    db::Conn conn = main->Acquire();
    db::Tx tx(conn);
    const std::string head =
        "INSERT INTO " + table +
        " (modul, periode, prefix_table, form_code, table_name, record_id, field_name, "
        "tipe_penyesuaian, nilai_awal, nilai_baru, keterangan) VALUES ";
    for (size_t i = 0; i < entries.size(); i += 500) {
      std::string sql = head;
      std::vector<db::Value> args;
      for (size_t j = i; j < std::min(entries.size(), i + 500); ++j) {
        const auto& e = entries[j];
        sql += j == i ? "(?,?,?,?,?,?,?,?,?,?,?)" : ",(?,?,?,?,?,?,?,?,?,?,?)";
        for (const std::string* v :
             {&e.modul, &e.periode, &e.prefix_table, &e.form_code, &e.table_name, &e.record_id,
              &e.field_name, &e.tipe_penyesuaian, &e.nilai_awal, &e.nilai_baru, &e.keterangan}) {
          args.emplace_back(*v);
        }
      }
      conn.Exec(sql, args);
    }
    tx.Commit();
    return Seconds(start);
  };
  const Rounds batch = Alternate(
      3,
      [&] {
        clear();
        const auto start = Clock::now();
        audit.LogBatch(Context(), entries);
        return Seconds(start);
      },
      chunked);

  clear();
  const auto start = Clock::now();
  for (const auto& e : entries) audit.LogAdjustment(Context(), e);
  const double single = Seconds(start);
  clear();
  // At least 0.9 of the bare rate: at most 1/0.9 = 1.11 times its time.
  PrintVerdict("LogBatch of 50000 / bare chunked INSERT", batch, 1.11);
  std::printf("one INSERT per entry %.3f s\n", single);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  const std::string cmd = argc > 1 ? argv[1] : "";
  const std::string arg = argc > 2 ? argv[2] : "history";
  try {
    if (cmd == "preload") return Preload(arg);
    if (cmd == "bare") return Bare(arg);
    if (cmd == "two") return Two();
    if (cmd == "lookups") return Lookups();
    if (cmd == "audit") return Audit();
  } catch (const std::exception& e) {
    std::fprintf(stderr, "%s\n", e.what());
    return 1;
  }
  std::fprintf(
      stderr,
      "pemakaian: bench_common_services preload|bare history|journal | two | lookups | audit\n");
  return 2;
}
