#pragma once
// The small demo bank with two routine reports filled by `demo-bank --fill-lapbul`: 202511_0 and
// 202512_0 (loans downgraded between them), the report's checks, resume and data service over
// it, and the ledger-balance cache and settings of the bank's own system database.

#include <cmath>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "lapbul_demo_fixture.h"
#include "modules/lapbul/lapbul_check_handler.h"
#include "modules/lapbul/lapbul_checks.h"
#include "modules/lapbul/lapbul_data_service.h"
#include "modules/lapbul/lapbul_resume.h"
#include "modules/lapbul/lapbul_sync_handler.h"

namespace rovalt::testing {

class LapbulFilledMonths : public LapbulDemoBank {
 protected:
  // `demo_args` are the generator's options beyond the scale; `fill` says whether the two
  // months are created and filled.
  void Start(const std::string& demo_args = "", bool fill = true) {
    OpenBank("--scale small --rebuild " + demo_args);
    if (HasFatalFailure()) return;

    // The settings and the ledger cache read the bank's own system database.
    OpenLedger(pool_);

    checks_ = std::make_unique<lapbul::ValidasiKomparasiService>(target_);
    resume_ = std::make_unique<lapbul::LapbulResumeService>(
        target_, [this] { return std::make_pair(acc_.get(), sysparam_.get()); });
    check_handler_ = std::make_unique<lapbul::LapbulCheckHandler>(*checks_, *resume_);
    sync_ = std::make_unique<lapbulsync::Service>(
        &pools_, nullptr, [this](const std::string& k) { return sysparam_->Get(k); }, main_);
    sync_handler_ = std::make_unique<lapbulsync::Handler>(sync_.get());
    router_ = std::make_unique<http::Router>();
    router_->Group("/api", [&](http::Router& api) {
      handler_->RegisterRoutes(api, [&](http::Router& r) { check_handler_->RegisterRoutes(r); });
      api.Group("/v1/lapbul-sync", [&](http::Router& r) { sync_handler_->RegisterRoutes(r); });
      api.Group("/lapbul-sync", [&](http::Router& r) { sync_handler_->RegisterRoutes(r); });
    });
    if (!fill) return;
    for (const char* month : {"11", "12"}) {
      ASSERT_GT(CreateReport("2025", month, "0"), 0);
      ASSERT_EQ(DemoBank(std::string("--fill-lapbul 2025") + month + "_0"), 0) << month;
    }
  }
  void SetUp() override { Start(); }
  void TearDown() override {
    sync_handler_.reset();
    sync_.reset();
    check_handler_.reset();
    resume_.reset();
    checks_.reset();
    LapbulDemoBank::TearDown();
  }

  std::unique_ptr<lapbul::ValidasiKomparasiService> checks_;
  std::unique_ptr<lapbul::LapbulResumeService> resume_;
  std::unique_ptr<lapbul::LapbulCheckHandler> check_handler_;
  std::unique_ptr<lapbulsync::Service> sync_;
  std::unique_ptr<lapbulsync::Handler> sync_handler_;
};

}  // namespace rovalt::testing
