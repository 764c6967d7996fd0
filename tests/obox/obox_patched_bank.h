#pragma once
// A core database of the test's own holding what the schema patcher makes for OBOX (the form
// templates, obx_mapping with its seed rows, obx_entry_buku), its empty reporting database, the
// module's record of pool and names on them, and the /api/obox routes of the module's mapping
// on a router the test calls directly.

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "http/router.h"
#include "modules/common/report_target.h"
#include "modules/maintenance/patch_master_queries.h"
#include "modules/obox/obox_mapping.h"
#include "pkg/database/database.h"
#include "pkg/response/json.h"
#include "scratch_db.h"
#include "test_support.h"

namespace rovalt::testing {

struct OboxReply {
  int status = 0;
  std::string raw;
  json::Json body;
};

class OboxPatchedBank : public ::testing::Test {
 protected:
  void SetUp() override {
    main_ = ScratchName();
    rep_ = main_ + "_pelaporan";
    AdminExec("CREATE DATABASE " + main_);
    AdminExec("CREATE DATABASE " + rep_);
    pool_ = db::Pool::Create(TestDatabase(main_));
    // The patcher's own statements of the OBOX tables, as a fresh installation runs them.
    for (const auto& q : service::patch::BuildMasterQueries(main_, false, false)) {
      if (service::patch::NormalizeQuery(q).find(" OBX_") == std::string::npos) continue;
      if (const auto sql = service::patch::PrepareMasterQuery(q)) pool_->Exec(*sql);
    }
    target_ = std::make_shared<service::ReportTargetHolder>(pool_, main_);
    router_.Group("/api", [&](http::Router& api) {
      api.Group("/obox", [&](http::Router& r) {
        r.Get("/mapping", [this](http::Request&, http::Response& s) {
          obox::HandleGetMapping(*target_, s);
        });
        r.Post("/mapping", [this](http::Request& q, http::Response& s) {
          obox::HandleUpdateMapping(*target_, q, s);
        });
      });
    });
  }

  void TearDown() override {
    target_.reset();
    pool_.reset();
    AdminExec("DROP DATABASE IF EXISTS " + rep_);
    AdminExec("DROP DATABASE IF EXISTS " + main_);
  }

  OboxReply Call(const std::string& method, const std::string& path, const std::string& body = "") {
    http::Request q;
    q.method = method;
    q.path = path;
    q.raw_path = path;
    q.body = body;
    q.session_user = "ADMIN";
    http::Response r;
    router_.Serve(q, r);
    OboxReply out;
    out.status = r.status();
    out.raw = r.body();
    out.body = json::Json::parse(out.raw, nullptr, false);
    return out;
  }

  void Exec(const std::string& sql) { pool_->Exec(sql); }
  std::string One(const std::string& sql) {
    const auto rs = pool_->Query(sql);
    if (rs.rows.empty() || !rs.rows[0][0]) return "<null>";
    return *rs.rows[0][0];
  }
  // CHECKSUM TABLE of a qualified table.
  std::string Checksum(const std::string& table) {
    const auto rs = pool_->Query("CHECKSUM TABLE " + table);
    return rs.rows.at(0).at(1).value_or("<null>");
  }

  std::string main_, rep_;
  db::PoolPtr pool_;
  std::shared_ptr<service::ReportTargetHolder> target_;
  http::Router router_;
};

}  // namespace rovalt::testing
