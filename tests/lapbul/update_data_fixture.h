#pragma once
// The small demo bank with its month 202512_0 created and filled by `demo-bank --fill-lapbul`,
// and the report's audit log, for the update-data steps and the pipeline.

#include <memory>

#include "lapbul_demo_fixture.h"
#include "modules/common/audit_service.h"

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

  std::unique_ptr<service::AuditService> audit_;
};

}  // namespace rovalt::testing
