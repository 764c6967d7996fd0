#pragma once
// What the LAPBUL benchmarks share: report 202512_0 of the bench bank registered anew, a
// config.json naming the bank (in a temporary folder of the process) with the pool set over it,
// a log sink that keeps the number of pairs a parallel run announces, and two one-value reads.

#include <spdlog/sinks/base_sink.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <memory>
#include <mutex>
#include <regex>
#include <string>

#include "bench_env.h"
#include "config/config.h"
#include "modules/lapbul/lapbul_service.h"
#include "pkg/database/database.h"
#include "pkg/logger/logger.h"
#include "pkg/response/json.h"

namespace rovalt::bench {

// Keeps the largest number of pairs a coordinator announces, and the log quiet.
class PairSink : public spdlog::sinks::base_sink<std::mutex> {
 public:
  long pairs = -1;

 protected:
  void sink_it_(const spdlog::details::log_msg& msg) override {
    static const std::regex re(R"(kalkulasi paralel \((\d+) kombinasi)");
    const std::string line(msg.payload.data(), msg.payload.size());
    std::smatch m;
    if (std::regex_search(line, m, re)) pairs = std::max(pairs, std::stol(m[1]));
  }
  void flush_() override {}
};

// Sends the process's log to a new PairSink only.
inline std::shared_ptr<PairSink> QuietPairLog() {
  auto sink = std::make_shared<PairSink>();
  logger::Get()->sinks().clear();
  logger::Get()->sinks().push_back(sink);
  return sink;
}

// The first column of the first row, "" when there is none.
inline std::string One(db::Pool& pool, const std::string& sql) {
  const db::ResultSet r = pool.Query(sql);
  return r.rows.empty() || r.rows[0].empty() ? std::string() : r.rows[0][0].value_or("");
}

// A global status counter of the server, -1 when it has none.
inline long Status(db::Pool& pool, const std::string& name) {
  const db::ResultSet r = pool.Query("SHOW GLOBAL STATUS LIKE '" + name + "'");
  return r.rows.empty() ? -1 : std::stol(r.rows[0].at(1).value_or("0"));
}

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
