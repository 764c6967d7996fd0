#pragma once
// A generated demo bank with the four SCV forms of December, its register holding the routine
// report 202512_0, and the dialog's job service over the real steps: for the scheduled run and
// for stops through the service.

#include <memory>
#include <stop_token>
#include <string>

#include "modules/maintenance/patch_master_queries.h"
#include "modules/scv/scv_worker_service.h"
#include "pkg/progress/progress.h"
#include "scv_run_bank.h"

namespace rovalt::scv {

inline constexpr const char* kWorkerForms[] = {"scv_nasabah", "scv_kewajiban", "scv_simpanan",
                                               "scv_simpanan_joint"};

struct WorkerBank : RunBank {
  explicit WorkerBank(const std::string& scale = "small")
      : RunBank(2, {kWorkerForms[0], kWorkerForms[1], kWorkerForms[2], kWorkerForms[3]}, scale) {
    if (!main) return;
    FindJointColumn();
    MakeServices();
    deposits = std::make_unique<DepositoHelper>(main, sysparam.get(), bank.main());
    audit = std::make_unique<service::AuditService>(main, Reporting());
    audit->EnsureTable(Context(std::stop_token{}));
    for (const auto& sql : service::patch::CoreQueries(Reporting()))
      if (sql.find("status_pelaporan") != std::string::npos) main->Exec(sql);
    main->Exec("INSERT INTO status_pelaporan (kode_laporan, nama_laporan, periode, "
               "jenis_pelaporan, prefix_table, status_lapor) VALUES ('SCV', 'uji', '202512', "
               "'0', '202512_0', 'Draft')");
    holder = std::make_shared<service::ReportTargetHolder>(main, bank.main());
    store = progress::NewStore();
    worker = std::make_unique<ScvWorkerService>(
        holder,
        ScvHandles{sysparam.get(), refmap.get(), columns.get(), queries.get(), deposits.get()},
        ProductionSteps(), *store);
    worker->SetAuditService(audit.get());
  }

  std::string Audit() const { return bank.R("sys_audit_adjustment"); }

  // The four tables and the log, by checksum.
  std::string Checksums() {
    std::string out;
    for (const char* form : kWorkerForms) out += Checksum(Form(form)) + "/";
    return out + Checksum(Audit());
  }

  // The work tables of the reporting database.
  int64_t WorkTables() {
    return bank.Count("SELECT COUNT(*) FROM information_schema.TABLES WHERE TABLE_SCHEMA = ? "
                      "AND TABLE_NAME LIKE '%\\_work'",
                      {Reporting()});
  }

  std::shared_ptr<service::ReportTargetHolder> holder;
  std::unique_ptr<progress::Store> store;
  std::unique_ptr<ScvWorkerService> worker;  // goes before the base's services its jobs use
};

}  // namespace rovalt::scv
