#pragma once
// The OBOX templates and register as the schema patcher makes them, in databases of the test's
// own: a scratch core database, its reporting database (dropped at scope end), the register in
// both, and the register service and handler on top.

#include <gtest/gtest.h>

#include <set>
#include <string>

#include "modules/common/report_target.h"
#include "modules/maintenance/patch_master_queries.h"
#include "modules/obox/obox_handler.h"
#include "modules/obox/obox_service.h"
#include "patch_templates.h"
#include "pkg/response/json.h"
#include "scratch_db.h"
#include "test_support.h"
#include "pkg/utils/cat.h"

namespace rovalt::testing {

// Runs the patcher's statements of the OBOX templates and shared tables on `pool` (whose
// default database is the core one), each once.
inline void PatchObxTemplates(db::Pool& pool, const std::string& main) {
  PatchTemplatesMarked(pool, main, "OBX_");
}

class ObxBank {
 public:
  ObxBank() : pool_(db::Pool::Create(core_.config())) {
    for (const auto& sql : service::patch::CoreQueries(Reporting()))
      if (sql.find("status_pelaporan") != std::string::npos || sql.starts_with("CREATE DATABASE"))
        pool_->Exec(sql);
    PatchObxTemplates(*pool_, core_.name());
    target_ = std::make_shared<service::ReportTargetHolder>(pool_, core_.name());
    service_ = std::make_unique<obox::OboxService>(target_);
    handler_ = std::make_unique<obox::OboxHandler>(
        *service_, [this](const http::Request&) { return writer; });
  }
  ~ObxBank() {
    handler_.reset();
    service_.reset();
    target_.reset();
    pool_.reset();
    AdminExec("DROP DATABASE IF EXISTS `" + Reporting() + "`");
    AdminExec("DROP DATABASE IF EXISTS `" + core_.name() + "_obx`");
  }
  ObxBank(const ObxBank&) = delete;
  ObxBank& operator=(const ObxBank&) = delete;

  const std::string& Core() const { return core_.name(); }
  std::string Reporting() const { return core_.name() + "_pelaporan"; }
  std::string Q(const std::string& table) const { return utils::Cat({"`", Reporting(), "`.`", table, "`"}); }
  const db::PoolPtr& pool() const { return pool_; }
  obox::OboxService& service() { return *service_; }
  // What the reconnect listener swaps.
  service::ReportTargetHolder& target() { return *target_; }
  void Exec(const std::string& sql) { pool_->Exec(sql); }
  std::string Scalar(const std::string& sql) {
    auto rs = pool_->Query(sql);
    return rs.rows.empty() || !rs.rows[0][0] ? "<null>" : *rs.rows[0][0];
  }
  // The reporting database's tables whose names begin with `start`, in name order, joined by ",".
  std::string TablesOf(const std::string& start) {
    return Scalar("SELECT IFNULL(GROUP_CONCAT(TABLE_NAME ORDER BY BINARY TABLE_NAME), '') FROM "
                  "information_schema.TABLES WHERE TABLE_SCHEMA = '" + Reporting() +
                  "' AND LEFT(TABLE_NAME, " + std::to_string(start.size()) + ") = '" + start +
                  "'");
  }
  int64_t Count(const std::string& sql) { return std::stoll(Scalar(sql)); }

  struct Reply {
    int status = 0;
    std::string content_type;
    json::Json json;
    std::string code() const { return json.is_object() ? json.value("responseCode", "") : ""; }
    std::string message() const {
      return json.is_object() ? json.value("responseMessage", "") : "";
    }
  };
  Reply Call(void (obox::OboxHandler::*fn)(http::Request&, http::Response&),
             const std::string& body) {
    http::Request q;
    q.method = "POST";
    q.body = body;
    http::Response s;
    (handler_.get()->*fn)(q, s);
    Reply r;
    r.status = s.status();
    r.content_type = s.headers().Get("Content-Type");
    r.json = json::Json::parse(s.body(), nullptr, false);
    return r;
  }

  std::string writer = "Budi Santoso";

 private:
  ScratchDb core_;
  db::PoolPtr pool_;
  std::shared_ptr<service::ReportTargetHolder> target_;
  std::unique_ptr<obox::OboxService> service_;
  std::unique_ptr<obox::OboxHandler> handler_;
};

}  // namespace rovalt::testing
