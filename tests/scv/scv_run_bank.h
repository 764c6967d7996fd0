#pragma once
// A generated demo bank set up for running the SCV steps as the job frame runs them: the
// templates patched, the reporting database with the month's form tables, the services a job
// carries, and the progress lines a run records. One bank per core generation per suite.

#include <gtest/gtest.h>

#include <initializer_list>
#include <memory>
#include <mutex>
#include <stop_token>
#include <string>
#include <vector>

#include "../common_services/bank_fixture.h"
#include "modules/common/audit_service.h"
#include "modules/common/sysparam_service.h"
#include "modules/scv/scv_deposito_helper.h"
#include "modules/scv/scv_job.h"
#include "modules/scv/scv_query_generator.h"
#include "modules/scv/scv_steps.h"
#include "patch_templates.h"
#include "pkg/utils/db_column_helper.h"
#include "pkg/utils/ref_mapping_manager.h"

namespace rovalt::scv {

struct RunBank {
  // Loads the bank of `generation` (at `scale`) and makes the month's `forms` as empty copies of
  // their templates; the services come after, by MakeServices, once the core is shaped.
  RunBank(int generation, std::initializer_list<const char*> forms,
          const std::string& scale = "small")
      : gen(generation) {
    bank.LoadDemo(generation, {}, scale);
    if (::testing::Test::HasFatalFailure()) return;
    main = bank.pools().GetMain();
    testing::PatchTemplatesMarked(*main, bank.main(), " SCV_");
    bank.Exec("CREATE DATABASE IF NOT EXISTS " + db::QuoteDatabase(Reporting()));
    for (const char* t : forms) bank.Exec("CREATE TABLE " + Form(t) + " LIKE " + bank.M(t));
  }

  std::string Reporting() const { return bank.main() + "_pelaporan"; }
  // A form table of the month, quoted.
  std::string Form(const std::string& name) const { return bank.R("202512_0_" + name); }

  void MakeServices() {
    target = std::make_shared<service::ReportTarget>(
        service::ReportTarget{main, bank.main(), Reporting()});
    columns = std::make_unique<utils::DbColumnHelper>(main);
    refmap = std::make_unique<utils::RefMappingManager>(main);
    sysparam = std::make_unique<service::SysParamService>(bank.cfg(), bank.pools());
    queries = std::make_unique<QueryGenerator>(*columns, sysparam.get());
  }

  // The core's joint-holder column, as this shape of the bank names it.
  void FindJointColumn() {
    joint = bank.One("SELECT column_name FROM information_schema.columns WHERE table_schema = ? "
                     "AND table_name = 'tabung' AND column_name IN ('joint_account', "
                     "'join_account')",
                     {bank.main()});
  }

  ScvJob Job(const std::string& code, std::stop_token stop = {}) {
    ScvJob job;
    job.code = code;
    job.periode = "202512";
    job.prefix = "202512_0";
    job.target = target;
    job.ctx = Context(stop);
    job.sysparam = sysparam.get();
    job.refmap = refmap.get();
    job.columns = columns.get();
    job.queries = queries.get();
    job.deposits = deposits.get();
    job.audit = audit.get();
    job.record = [this](std::string_view status, int pct, const std::string& msg) {
      std::lock_guard lk(mu);
      lines.push_back(std::string(status) + "|" + std::to_string(pct) + "|" + msg);
    };
    return job;
  }

  // The run's summary, or "!" and the error it threw.
  std::string Run(const ScvJob& job) {
    {
      std::lock_guard lk(mu);
      lines.clear();
    }
    try {
      if (job.code == "DN") return RunDn(job);
      if (job.code == "DK") return RunDk(job);
      if (job.code == "DS") return RunDs(job);
      return RunUpdateData(job);
    } catch (const std::exception& e) {
      return std::string("!") + e.what();
    }
  }

  // Whether the last run recorded a line starting with `line` ("status|percent|message").
  bool Logged(const std::string& line) {
    std::lock_guard lk(mu);
    for (const auto& l : lines)
      if (l.rfind(line, 0) == 0) return true;
    return false;
  }

  void Setting(const std::string& key, const std::string& value) {
    bank.Exec("REPLACE INTO " + bank.S("sys_mysysid") + " (KEYNAME, KEYVALUE) VALUES (?, ?)",
              {key, value});
    sysparam->Refresh(key);
  }

  std::string Checksum(const std::string& table) {
    return bank.Query("CHECKSUM TABLE " + table).rows[0][1].value_or("");
  }

  int gen;
  testing::Bank bank;
  db::PoolPtr main;
  std::string joint;  // the core's joint-holder column, once FindJointColumn ran
  std::shared_ptr<service::ReportTarget> target;
  std::unique_ptr<utils::DbColumnHelper> columns;
  std::unique_ptr<utils::RefMappingManager> refmap;
  std::unique_ptr<service::SysParamService> sysparam;
  std::unique_ptr<QueryGenerator> queries;
  std::unique_ptr<DepositoHelper> deposits;      // only where DS runs
  std::unique_ptr<service::AuditService> audit;  // only where the update step runs
  std::mutex mu;
  std::vector<std::string> lines;
};

// One Fixture bank per generation (the test's parameter, 1 or 2) for the whole suite.
template <class Fixture>
class PerGeneration : public ::testing::TestWithParam<int> {
 protected:
  static void TearDownTestSuite() {
    banks_[0].reset();
    banks_[1].reset();
  }
  Fixture& B() {
    auto& slot = banks_[GetParam() - 1];
    if (!slot) slot = std::make_unique<Fixture>(GetParam());
    return *slot;
  }
  static inline std::unique_ptr<Fixture> banks_[2];
};

}  // namespace rovalt::scv
