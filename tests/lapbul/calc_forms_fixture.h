#pragma once
// The engine over a small core of a test's own: the settings in a system database of its own,
// the ledger cache over the core's journals, the audit log, the engine and its routes, and the
// report 202511_0; with the helpers a form test needs to start a job, wait for its end and
// compare tables.

#include <chrono>
#include <memory>
#include <string>
#include <thread>

#include "lapbul_demo_fixture.h"
#include "modules/common/audit_service.h"
#include "modules/lapbul/lapbul_hitung_handler.h"
#include "modules/lapbul/worker_service.h"

namespace rovalt::testing {

class CalcFormsBank : public LapbulDemoBank {
 protected:
  void SetUp() override {
    LapbulBank::SetUp();
    sys_ = main_ + "_s";
    AdminExec("CREATE DATABASE " + sys_);
    Exec("CREATE TABLE " + sys_ + ".sys_mysysid (keyname VARCHAR(100), keyvalue VARCHAR(255))");
    OpenLedger(pool_);
    audit_ = std::make_unique<service::AuditService>(pool_, rep_);
    worker_ = std::make_unique<lapbul::WorkerService>(target_);
    worker_->SetServices(acc_.get(), sysparam_.get());
    worker_->SetAuditService(audit_.get());
    hitung_ = std::make_unique<lapbul::LapbulHitungHandler>(*worker_);
    router_ = std::make_unique<http::Router>();
    router_->Group("/api", [&](http::Router& api) {
      handler_->RegisterRoutes(api, [&](http::Router& r) { hitung_->RegisterRoutes(r); });
    });
    CreateReport("2025", "11", "0");
  }
  void TearDown() override {
    hitung_.reset();
    worker_.reset();
    audit_.reset();
    LapbulDemoBank::TearDown();
  }

  std::string M(const std::string& t) { return main_ + "." + t; }
  std::string Form(const std::string& suffix, const std::string& prefix = "202511_0") {
    return "`" + rep_ + "`.`" + prefix + "_lbi_2018_" + suffix + "`";
  }
  // A setting of the system database, read afresh by the next job.
  void Set(const std::string& key, const std::string& value) {
    Exec("DELETE FROM " + sys_ + ".sys_mysysid WHERE keyname = '" + key + "'");
    Exec("INSERT INTO " + sys_ + ".sys_mysysid VALUES ('" + key + "', '" + value + "')");
    sysparam_->ClearCache(Context::Background());
  }
  // A table with an `id` key and `cols`, replacing the one there.
  void Table(const std::string& qualified, const std::string& cols) {
    Exec("DROP TABLE IF EXISTS " + qualified);
    Exec("CREATE TABLE " + qualified + " (id INT AUTO_INCREMENT PRIMARY KEY, " + cols + ")");
  }
  // Starts `code` on the report 202511_0 and waits for its end.
  json::Json Run(const std::string& code, const std::string& periode = "202511") {
    LReply r = Call("POST", "/api/lapbul/hitung/" + code + "/hitung?periode=" + periode +
                                "&prefixTable=202511_0");
    EXPECT_EQ(r.raw, "{\"message\":\"Worker Form " + code + " dimulai.\",\"success\":true}\n");
    return Final(code);
  }
  // The progress of `code` once it reads done, error or stopped and its job has ended.
  json::Json Final(const std::string& code) {
    using namespace std::chrono_literals;
    const auto until = std::chrono::steady_clock::now() + 60s;
    json::Json p;
    while (std::chrono::steady_clock::now() < until) {
      p = Call("GET", "/api/lapbul/hitung/" + code + "/progress").body;
      const std::string s = p.value("status", "");
      if ((s == "done" || s == "error" || s == "stopped") && !worker_->IsRunning(code)) return p;
      std::this_thread::sleep_for(20ms);
    }
    ADD_FAILURE() << p.dump();
    return p;
  }
  std::string Checksum(const std::string& qualified) {
    return pool_->Query("CHECKSUM TABLE " + qualified).rows.at(0).at(1).value_or("<null>");
  }
  // Every row of `sql` as "v1|v2|;" ("<null>" for NULL).
  std::string Rows(const std::string& sql) {
    std::string out;
    for (const auto& r : pool_->Query(sql).rows) {
      for (const auto& v : r) out += v.value_or("<null>") + "|";
      out += ";";
    }
    return out;
  }
  // Stops `code` while it waits for core table `table`, which another session holds; the job
  // ends "stopped".
  void StopWhileWaitingOn(const std::string& code, const std::string& table) {
    using namespace std::chrono_literals;
    db::Conn locker = pool_->Acquire();
    locker.Exec("LOCK TABLES " + M(table) + " WRITE");
    Call("POST", "/api/lapbul/hitung/" + code + "/hitung?periode=202511&prefixTable=202511_0");
    auto waiting = [&] {
      return Count("SELECT COUNT(*) FROM information_schema.PROCESSLIST WHERE DB = '" + main_ +
                   "' AND INFO LIKE '%" + table + "%' AND STATE LIKE '%lock%' AND INFO NOT LIKE "
                   "'%PROCESSLIST%'");
    };
    const auto until = std::chrono::steady_clock::now() + 60s;
    while (waiting() == 0 && std::chrono::steady_clock::now() < until) std::this_thread::sleep_for(10ms);
    ASSERT_GT(waiting(), 0);
    EXPECT_EQ(Call("POST", "/api/lapbul/hitung/" + code + "/stop").raw,
              "{\"message\":\"Worker Form " + code + " dihentikan.\",\"success\":true}\n");
    EXPECT_EQ(Final(code).value("status", ""), "stopped");
    locker.Exec("UNLOCK TABLES");
  }

  std::unique_ptr<service::AuditService> audit_;
  std::unique_ptr<lapbul::WorkerService> worker_;
  std::unique_ptr<lapbul::LapbulHitungHandler> hitung_;
};

}  // namespace rovalt::testing
