#pragma once
// The small demo bank made by the generator in scratch databases of their own (main, "_s"
// system, "_pelaporan" reporting), with the report register and the module's service and
// handler over it, and on request the settings and ledger-balance cache of the bank's own system
// database; each fixture mounts its own routes and fills its own months.

#include <cstdlib>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "config/config.h"
#include "lapbul_fixture.h"
#include "modules/common/acc_service.h"
#include "modules/common/sysparam_service.h"

namespace rovalt::testing {

class LapbulDemoBank : public LapbulBank {
 protected:
  // Makes the bank with the generator's options `demo_args`, then the reporting database, the
  // register in both databases, the target, service and handler.
  void OpenBank(const std::string& demo_args) {
    main_ = ScratchName();
    sys_ = main_ + "_s";
    rep_ = main_ + "_pelaporan";
    ASSERT_EQ(DemoBank(demo_args), 0);
    AdminExec("CREATE DATABASE IF NOT EXISTS " + rep_);
    pool_ = db::Pool::Create(TestDatabase(main_));
    Exec("CREATE TABLE IF NOT EXISTS " + main_ + ".status_pelaporan " + kRegister);
    Exec("CREATE TABLE IF NOT EXISTS " + rep_ + ".status_pelaporan " + kRegister);
    target_ = std::make_shared<lapbul::TargetHolder>(pool_, main_);
    service_ = std::make_unique<lapbul::LapbulService>(target_);
    handler_ = std::make_unique<lapbul::LapbulHandler>(
        target_, *service_, [](const http::Request&) { return std::string("Administrator"); });
  }
  // OpenBank, then the register's routes mounted and the routine report of December 2025 made.
  void OpenDecember(const std::string& demo_args) {
    OpenBank(demo_args);
    if (::testing::Test::HasFatalFailure()) return;
    router_ = std::make_unique<http::Router>();
    router_->Group("/api", [&](http::Router& api) { handler_->RegisterRoutes(api); });
    ASSERT_GT(CreateReport("2025", "12", "0"), 0);
  }
  // The settings and the ledger cache over the bank, through a configuration file of the test's
  // own; `main` is the pool they read the core through.
  void OpenLedger(const db::PoolPtr& main) {
    const auto dbjson = [](const std::string& name) {
      const DatabaseConfig c = TestDatabase(name);
      return json::Json{{"host", c.host}, {"port", c.port}, {"name", name}, {"user", c.user},
                        {"password", c.password}};
    };
    const std::string path = (dir_.path() / "config.json").string();
    std::ofstream(path) << json::Json{{"server", {{"port", 44593}}},
                                      {"database_main", dbjson(main_)},
                                      {"database_sys", dbjson(sys_)}}
                               .dump();
    cfg_ = std::make_unique<Manager>(path);
    pools_.SetPools(main, db::Pool::Create(TestDatabase(sys_)), nullptr);
    sysparam_ = std::make_unique<service::SysParamService>(*cfg_, pools_);
    acc_ = std::make_unique<service::AccService>(*cfg_, pools_, *sysparam_);
  }
  // A fixture's own services that use the ledger cache are gone before this runs.
  void TearDown() override {
    acc_.reset();
    sysparam_.reset();
    pools_.Close();
    LapbulBank::TearDown();
    AdminExec("DROP DATABASE IF EXISTS " + sys_);
    AdminExec("DROP DATABASE IF EXISTS " + main_ + "_re");
  }
  int DemoBank(const std::string& args) {
    const DatabaseConfig c = TestDatabase();
    // The generator keeps its users' passwords in the working folder: the test's own.
    const std::string cmd = "cd " + dir_.str() + " && " + std::string(ROVALT_DEMO_BANK) + " " + args +
                            " --host " + c.host + " --port " + std::to_string(c.port) + " --user " +
                            c.user + " --password '" + c.password + "' --main-db " + main_ +
                            " --sys-db " + sys_ + " >/dev/null 2>&1";
    return std::system(cmd.c_str());
  }
  // A form table of a report, qualified.
  std::string F(const std::string& form, const std::string& prefix = "202512_0") {
    return rep_ + ".`" + prefix + "_lbi_2018_" + form + "`";
  }
  double Num(const std::string& sql) { return std::stod(Scalar("SELECT IFNULL((" + sql + "), 0)")); }
  std::vector<std::string> Column(const std::string& sql) {
    std::vector<std::string> out;
    for (const auto& row : pool_->Query(sql).rows) out.push_back(row[0].value_or("<null>"));
    return out;
  }

  TempDir dir_;
  std::string sys_;
  std::unique_ptr<Manager> cfg_;
  db::DBPool pools_;
  std::unique_ptr<service::SysParamService> sysparam_;
  std::unique_ptr<service::AccService> acc_;
};

}  // namespace rovalt::testing
