/*
 * Creates a main and a system database for a test, writes the config, opens the pools and builds
 * the service last, since it takes both the pools and the config. Tests call the service and read
 * the outcome back through One and Count, which query over the main pool and name the other
 * databases in the SQL.
 */
#pragma once
// Databases of the test's own (rovalt_p_<unique>: core, system, and the reporting database the
// patcher derives), a config.json naming them, the pool set over them and a patch service
// without pauses (bench/patch_full.sh sets ROVALT_PATCH_PAUSES=1 to time a run as it ships).

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <memory>
#include <random>
#include <string>

#include "config/config.h"
#include "modules/maintenance/patch_service.h"
#include "pkg/database/database.h"
#include "test_support.h"

namespace rovalt::testing {

class PatchBank : public ::testing::Test {
 protected:
  void SetUp() override {
    // The process id separates test processes running side by side, the random part separates
    // tests within one process.
    const std::string base = "rovalt_p_" + std::to_string(getpid()) + "_" +
                             std::to_string(std::random_device()() % 100000);
    main_db_ = base + "_m";
    sys_db_ = base + "_s";
    AdminExec("CREATE DATABASE " + main_db_);
    AdminExec("CREATE DATABASE " + sys_db_);
    AdminExec("CREATE TABLE " + sys_db_ + ".sys_daftar_user (user_id INT PRIMARY KEY, user_name "
              "VARCHAR(50) NOT NULL)");
    WriteConfig(main_db_);
    pools_.SetPools(db::Pool::Create(TestDatabase(main_db_)), db::Pool::Create(TestDatabase(sys_db_)),
                    nullptr);
    svc_ = std::make_unique<service::PatchService>(pools_, *cfg_, Options());
  }

  static service::PatchOptions Options() {
    return service::PatchOptions{std::getenv("ROVALT_PATCH_PAUSES") != nullptr};
  }

  void TearDown() override {
    // The pools are closed before their databases are dropped. IF EXISTS matters for the reporting
    // database, which SetUp does not create.
    pools_.Close();
    for (const auto& d : {main_db_, main_db_ + "_pelaporan", sys_db_}) {
      AdminExec("DROP DATABASE IF EXISTS " + d);
    }
  }

  void WriteConfig(const std::string& main_name) {
    const auto db = [&](const std::string& name) {
      const DatabaseConfig c = TestDatabase(name);
      return json::Json{{"host", c.host}, {"port", c.port}, {"name", name},
                        {"user", c.user}, {"password", c.password}};
    };
    const json::Json cfg = {{"server", {{"port", 44593}}},
                            {"database_main", db(main_name)},
                            {"database_sys", db(sys_db_)}};
    const std::string path = (dir_.path() / "config.json").string();
    // The temporary stream is closed at the end of this statement, so the file is complete before
    // Manager opens it. Since cfg_ is replaced here, a test that changes the name builds svc_
    // again afterwards.
    std::ofstream(path) << cfg.dump();
    cfg_ = std::make_unique<Manager>(path);
  }

  // Replaces the two databases with a generated demo bank (core tables, users ADMIN, SUPEREDP…).
  void LoadDemoBank() {
    AdminExec("DROP DATABASE " + main_db_);
    AdminExec("DROP DATABASE " + sys_db_);
    const DatabaseConfig c = TestDatabase();
    const std::string cmd = std::string(ROVALT_DEMO_BANK) + " --scale small --host " + c.host +
                            " --port " + std::to_string(c.port) + " --user " + c.user +
                            " --password " + c.password + " --main-db " + main_db_ +
                            " --sys-db " + sys_db_ + " >/dev/null 2>&1";
    ASSERT_EQ(std::system(cmd.c_str()), 0);
  }

  // First column of the first row as text. An empty result and an SQL NULL both come back as
  // "NULL", so Count, which parses this text, throws on either.
  std::string One(const std::string& sql) {
    const auto rs = pools_.GetMain()->Query(sql);
    if (rs.rows.empty() || !rs.rows[0][0]) return "NULL";
    return *rs.rows[0][0];
  }
  int64_t Count(const std::string& sql) { return std::stoll(One(sql)); }
  void Exec(const std::string& sql) { pools_.GetMain()->Exec(sql); }
  std::string Rep() const { return main_db_ + "_pelaporan"; }

  // Members are destroyed in reverse order, so svc_ goes before the pools and the config it was
  // built from.
  TempDir dir_;
  std::string main_db_, sys_db_;
  std::unique_ptr<Manager> cfg_;
  db::DBPool pools_;
  std::unique_ptr<service::PatchService> svc_;
};

}  // namespace rovalt::testing
