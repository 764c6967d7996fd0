#pragma once
// What the LAPBUL benchmarks share: report 202512_0 of the bench bank registered anew, and a
// config.json naming the bank (in a temporary folder of the process) with the pool set over it.

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iostream>
#include <memory>
#include <string>

#include "bench_env.h"
#include "config/config.h"
#include "modules/lapbul/lapbul_service.h"
#include "pkg/database/database.h"
#include "pkg/response/json.h"

namespace rovalt::bench {

// Deletes report 202512_0 of bank `main` when it is there and creates it again through the
// register (its reporting database is `<main>_pelaporan`).
inline int SetupReport202512(const std::string& main) {
  auto pool = db::Pool::Create(Account(main));
  auto target = std::make_shared<lapbul::TargetHolder>(pool, main);
  lapbul::LapbulService service(target);
  pool->Exec("CREATE DATABASE IF NOT EXISTS " + db::QuoteDatabase(main + "_pelaporan"));
  pool->Exec(std::string("CREATE TABLE IF NOT EXISTS status_pelaporan ") + kRegisterTable);
  for (const auto& r :
       pool->Query("SELECT id FROM status_pelaporan WHERE prefix_table = '202512_0'").rows)
    service.DeleteLaporan(std::stoll(*r[0]));
  auto res = service.CreateLaporan(json::Json{{"tahun", "2025"}, {"bulan", "12"}});
  std::cout << "setup: laporan " << res.data["id"] << " (202512_0)\n";
  return 0;
}

// The configuration the settings and ledger services read, naming the bench bank.
struct BankConfig {
  BankConfig(const std::string& main, const std::string& sys, const std::string& tag, int port) {
    const auto dir = std::filesystem::temp_directory_path() /
                     ("rovalt-bench-" + tag + "-" + std::to_string(getpid()));
    std::filesystem::create_directories(dir);
    path = (dir / "config.json").string();
    auto db = [](const std::string& name) {
      const DatabaseConfig c = Account(name);
      return json::Json{{"host", c.host}, {"port", c.port}, {"name", name}, {"user", c.user},
                        {"password", c.password}};
    };
    std::ofstream(path) << json::Json{{"server", {{"port", port}}},
                                      {"database_main", db(main)},
                                      {"database_sys", db(sys)}}
                               .dump();
    cfg = std::make_unique<Manager>(path);
    pools.SetPools(db::Pool::Create(Account(main)), db::Pool::Create(Account(sys)), nullptr);
  }
  ~BankConfig() {
    pools.Close();
    std::filesystem::remove_all(std::filesystem::path(path).parent_path());
  }
  BankConfig(const BankConfig&) = delete;
  BankConfig& operator=(const BankConfig&) = delete;

  std::string path;
  std::unique_ptr<Manager> cfg;
  db::DBPool pools;
};

}  // namespace rovalt::bench
