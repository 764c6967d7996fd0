#pragma once
// The SCV templates and reference lists as the schema patcher makes them, and a small register
// of the test's own: a scratch core database with its reporting database (dropped at scope
// end) and the register in both.

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>

#include "http/router.h"
#include "modules/common/report_target.h"
#include "modules/maintenance/patch_master_queries.h"
#include "modules/maintenance/scheduler.h"
#include "patch_templates.h"
#include "scratch_db.h"
#include "test_support.h"

namespace rovalt::testing {

// Runs the patcher's statements of the SCV templates and reference lists on `pool` (whose
// default database is the core one), each once.
inline void PatchScvTemplates(db::Pool& pool, const std::string& main) {
  PatchTemplatesMarked(pool, main, "SCV_");
}

// One request through an in-process router (its query after "?"), its reply's JSON (and status
// when asked).
inline json::Json Serve(http::Router& root, const std::string& method, const std::string& path,
                        const std::string& body, int* status = nullptr) {
  http::Request q;
  q.method = method;
  q.path = path.substr(0, path.find('?'));
  if (const size_t at = path.find('?'); at != std::string::npos) {
    q.query = path.substr(at + 1);
    for (size_t from = 0; from <= q.query.size();) {
      const size_t amp = std::min(q.query.find('&', from), q.query.size());
      const std::string pair = q.query.substr(from, amp - from);
      const size_t eq = pair.find('=');
      q.query_params.emplace(pair.substr(0, eq), eq == std::string::npos ? "" : pair.substr(eq + 1));
      from = amp + 1;
    }
  }
  q.body = body;
  http::Response s;
  root.Serve(q, s);
  if (status) *status = s.status();
  return json::Json::parse(s.body(), nullptr, false);
}

// What the router hands the scheduled run in January 2026 (the month before: 202512).
inline scheduler::TaskRun JanuaryRun() {
  scheduler::TaskRun run;
  run.task_name = "SCV";
  run.period_mode = "PREVIOUS_MONTH";
  run.year = 2026;
  run.month = 1;
  run.day = 1;
  return run;
}

class ScvRegisterDb {
 public:
  ScvRegisterDb() : pool_(db::Pool::Create(core_.config())) {
    for (const auto& sql : service::patch::CoreQueries(Reporting()))
      if (sql.find("status_pelaporan") != std::string::npos || sql.starts_with("CREATE DATABASE"))
        pool_->Exec(sql);
    target_ = std::make_shared<service::ReportTargetHolder>(pool_, core_.name());
  }
  ~ScvRegisterDb() {
    target_.reset();
    pool_.reset();
    AdminExec("DROP DATABASE IF EXISTS `" + Reporting() + "`");
  }
  ScvRegisterDb(const ScvRegisterDb&) = delete;
  ScvRegisterDb& operator=(const ScvRegisterDb&) = delete;

  const std::string& Core() const { return core_.name(); }
  std::string Reporting() const { return core_.name() + "_pelaporan"; }
  const db::PoolPtr& pool() const { return pool_; }
  const std::shared_ptr<service::ReportTargetHolder>& target() const { return target_; }
  // A register row of `code` and `prefix` in the core register.
  void AddReport(const std::string& code, const std::string& prefix) {
    pool_->Exec("INSERT INTO status_pelaporan (kode_laporan, nama_laporan, periode, jenis_pelaporan, "
                "prefix_table, status_lapor) VALUES (?, 'uji', LEFT(?, 6), RIGHT(?, 1), ?, 'Draft')",
                {code, prefix, prefix, prefix});
  }

 private:
  ScratchDb core_;
  db::PoolPtr pool_;
  std::shared_ptr<service::ReportTargetHolder> target_;
};

}  // namespace rovalt::testing
