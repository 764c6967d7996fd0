#pragma once
// The resume of a LAPBUL report: its headline totals read from its own form tables (GetResume)
// beside the same totals computed from the core-banking books of the period (GetResumeCore):
// ledger balances through the shared balance cache, loans, savings and time deposits from the
// month-end snapshot or the history table the settings choose.
//
// Safety: a report prefix must be empty or `YYYYMM_k` (rovalt::InvalidInput "prefix tabel tidak
// valid: <prefix>"); only the period's digits reach a table name; office codes and dates are bound.
// Apart from that refusal and a missing pool, a figure that cannot be read is 0.
//
// Thread-safe: requests share the target record and the two shared services, which guard
// themselves.

#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "modules/lapbul/lapbul_target.h"
#include "pkg/response/json.h"
#include "pkg/utils/context.h"

namespace rovalt::service {
class AccService;
class SysParamService;
}  // namespace rovalt::service

namespace rovalt::lapbul {

// Named figures in their reply order.
using ResumeFigures = std::vector<std::pair<std::string, double>>;
json::OrderedJson ToJson(const ResumeFigures& f);

class LapbulResumeService {
 public:
  // The shared services of the process, asked for on every call (either may be null: no
  // ledger figures, the settings' defaults).
  using ServicesFn = std::function<std::pair<service::AccService*, service::SysParamService*>()>;

  LapbulResumeService(std::shared_ptr<TargetHolder> target, ServicesFn services)
      : target_(std::move(target)), services_(std::move(services)) {}

  // total_aset, total_liabilitas, total_ekuitas, laba_rugi, total_pendapatan, kredit, ckpn, pyad,
  // tabungan, deposito. Office "", "000" or "all" (any case): the whole bank.
  ResumeFigures GetResume(const Context& ctx, const std::string& prefix, const std::string& office);

  // total_aset, total_aka, total_pend_aka, total_biaya_aka, total_akp, total_liabilitas,
  // total_ekuitas, laba_rugi, kredit, ckpn, pyad, tabungan, deposito, each to two decimals.
  // `periode` is YYYYMM (its last day) or a date whose digits give YYYYMMDD.
  ResumeFigures GetResumeCore(const Context& ctx, const std::string& periode,
                              const std::string& office);

  // The sum of a snapshot column: kind "kre" (loans), "tab" (savings) or "dep" (time deposits)
  // for the office ("000": all) on the period's day; 0 when the period has fewer than eight
  // digits or nothing can be read. Loans' "saldo_bank"/"baki_debet" read saldo_bank when above
  // 0, else baki_debet, and fall back to baki_debet alone when that statement fails.
  double getSumFromRE(const Context& ctx, const std::string& kind, const std::string& column,
                      const std::string& office, const std::string& periode);

 private:
  std::string Setting(const Context& ctx, const std::string& key);

  std::shared_ptr<TargetHolder> target_;
  ServicesFn services_;
};

}  // namespace rovalt::lapbul
