#pragma once
// A bank of the test's own for the forms that read a handful of core tables: empty core and
// system databases, the patcher's OBOX tables (templates, obx_mapping with its seeds) in the
// core, a settings table the run reads through the settings service, the reporting database,
// and a job of the test's making. The test creates the core tables its form reads.

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <memory>
#include <mutex>
#include <stop_token>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "../common_services/bank_fixture.h"
#include "modules/common/report_target.h"
#include "modules/common/sysparam_service.h"
#include "modules/maintenance/patch_master_queries.h"
#include "modules/obox/obox_job.h"
#include "pkg/utils/cat.h"

namespace rovalt::testing {

class OboxSmallCore {
 public:
  explicit OboxSmallCore(std::string code) : code_(std::move(code)) {
    bank_.Exec("CREATE TABLE " + bank_.S("sys_mysysid") +
               " (KEYNAME VARCHAR(100) PRIMARY KEY, KEYVALUE VARCHAR(255))");
    bank_.Exec("CREATE DATABASE " + db::QuoteDatabase(bank_.main() + "_pelaporan"));
    main_ = bank_.pools().GetMain();
    for (const auto& q : service::patch::BuildMasterQueries(bank_.main(), false, false)) {
      if (service::patch::NormalizeQuery(q).find(" OBX_") == std::string::npos) continue;
      if (const auto sql = service::patch::PrepareMasterQuery(q)) main_->Exec(*sql);
    }
    sysparam_ = std::make_unique<service::SysParamService>(bank_.cfg(), bank_.pools());
    target_ = std::make_shared<service::ReportTarget>();
    target_->pool = main_;
    target_->main_name = bank_.main();
    target_->reporting_name = bank_.main() + "_pelaporan";
  }

  // A setting the next run reads.
  void Set(const std::string& key, const std::string& value) {
    bank_.Exec("REPLACE INTO " + bank_.S("sys_mysysid") + " (KEYNAME, KEYVALUE) VALUES (?, ?)",
               {key, value});
    sysparam_->ClearCache();
  }

  obox::ObxJob Job(std::stop_token stop = {}) {
    obox::ObxJob job;
    job.code = code_;
    job.periode = "20251231";
    job.prefix = "20251231_0";
    job.target = target_;
    job.ctx = Context(std::move(stop));
    job.sysparam = sysparam_.get();
    job.report = [this](int percent, const std::string& message) {
      std::lock_guard lk(mu_);
      last_ = {percent, message};
    };
    return job;
  }
  std::pair<int, std::string> Last() {
    std::lock_guard lk(mu_);
    return last_;
  }

  // The error a run ended with, "" for success.
  static std::string Run(const std::function<void(const obox::ObxJob&)>& run,
                         const obox::ObxJob& job) {
    try {
      run(job);
      return "";
    } catch (const std::exception& e) {
      return e.what();
    }
  }

  // Runs with `locked` write-locked by another connection, stops the run once a statement of
  // it waits on that lock (polled, bounded), and gives what the run ended with.
  std::string StopWhileWaitingOn(const std::function<void(const obox::ObxJob&)>& run,
                                 const std::string& locked, const std::string& waiting_like) {
    db::Conn locker = main_->Acquire();
    locker.Exec("LOCK TABLES " + locked + " WRITE");
    std::stop_source stop;
    std::string ended = "<running>";
    std::thread th([&] { ended = Run(run, Job(stop.get_token())); });
    bool waiting = false;
    for (int i = 0; i < 400 && !waiting; ++i) {
      waiting = std::stoi(bank_.One(
                    "SELECT COUNT(*) FROM information_schema.PROCESSLIST WHERE INFO LIKE ? AND "
                    "STATE LIKE '%lock%' AND INFO NOT LIKE '%PROCESSLIST%'",
                    {waiting_like})) > 0;
      if (!waiting) std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    EXPECT_TRUE(waiting) << "no statement waited on " << locked;
    stop.request_stop();
    th.join();
    locker.Exec("UNLOCK TABLES");
    return ended;
  }

  std::string Checksum(const std::string& table) {
    return bank_.Query("CHECKSUM TABLE " + table).rows.at(0).at(1).value_or("<null>");
  }
  // The rows of a query, each as its columns joined by "|".
  std::vector<std::string> Rows(const std::string& sql) {
    std::vector<std::string> out;
    for (const auto& r : bank_.Query(sql).rows) {
      std::string line;
      for (size_t i = 0; i < r.size(); ++i) line += utils::Cat({i ? "|" : "", r[i].value_or("<null>")});
      out.push_back(std::move(line));
    }
    return out;
  }

  Bank bank_;
  db::PoolPtr main_;
  std::string code_;
  std::unique_ptr<service::SysParamService> sysparam_;
  std::shared_ptr<service::ReportTarget> target_;
  std::mutex mu_;
  std::pair<int, std::string> last_;
};

}  // namespace rovalt::testing
