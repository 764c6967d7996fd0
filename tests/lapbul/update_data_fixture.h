#pragma once
// The small demo bank with its month 202512_0 created and filled by `demo-bank --fill-lapbul`,
// and the report's audit log, for the update-data steps and the pipeline.

#include <chrono>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "lapbul_demo_fixture.h"
#include "modules/common/audit_service.h"
#include "modules/lapbul/worker_service.h"

namespace rovalt::testing {

class UpdateDataMonth : public LapbulDemoBank {
 protected:
  void SetUp() override {
    OpenBank("--scale small --rebuild");
    if (HasFatalFailure()) return;
    router_ = std::make_unique<http::Router>();
    router_->Group("/api", [&](http::Router& api) { handler_->RegisterRoutes(api); });
    ASSERT_GT(CreateReport("2025", "12", "0"), 0);
    ASSERT_EQ(DemoBank("--fill-lapbul 202512_0"), 0);
    audit_ = std::make_unique<service::AuditService>(pool_, rep_);
  }
  void TearDown() override {
    audit_.reset();
    LapbulDemoBank::TearDown();
  }

  // Polls `probe` until it holds, at most a generous while.
  template <class F>
  static bool WaitFor(F probe, std::chrono::seconds limit = std::chrono::seconds(120)) {
    const auto until = std::chrono::steady_clock::now() + limit;
    while (std::chrono::steady_clock::now() < until) {
      if (probe()) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return false;
  }
  // The state `code` ended in on `worker`, once its job is over.
  static progress::ProgressState FinalState(lapbul::WorkerService& worker, const std::string& code) {
    progress::ProgressState p;
    if (!WaitFor(
            [&] {
              p = worker.GetProgress(code);
              return progress::IsFinal(p.status) && !worker.IsRunning(code);
            },
            std::chrono::seconds(300)))
      ADD_FAILURE() << code << ": no final state: " << p.message;
    return p;
  }
  // The log lines without their "[HH:MM:SS] " stamp.
  static std::vector<std::string> Texts(const progress::ProgressState& p) {
    std::vector<std::string> out;
    for (const std::string& l : p.logs) out.push_back(l.size() > 11 && l[0] == '[' ? l.substr(11) : l);
    return out;
  }

  std::unique_ptr<service::AuditService> audit_;
};

}  // namespace rovalt::testing
