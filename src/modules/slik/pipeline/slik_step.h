#pragma once
// What every SLIK step meets: made once per run from StepArgs, told the paid-off range (when the
// step takes one) and then run once. A step reports through `store` under its own step code and
// ends by returning (done) or by throwing rovalt::Error (its text becomes the "error" message).
// A step checks the run's Context between its statements and phases and throws once it is done,
// so a stop never reads as a finished step.

#include <memory>
#include <string>

#include "pkg/database/database.h"
#include "pkg/progress/progress.h"
#include "pkg/utils/context.h"

namespace rovalt::service {
class SysParamGetter;
class AuditService;
}  // namespace rovalt::service

namespace rovalt::slik::pipeline {

// What the runner holds when a run starts; a reconnect afterwards affects only later runs.
struct StepArgs {
  db::PoolPtr pool;              // the core-banking pool
  std::string db_pelaporan;      // `<core>_pelaporan`
  std::string periode;           // YYYYMM, checked by the start request
  std::string prefix_table;      // letters, digits, "_", checked by the start request
  std::string hitung_debius;     // "YA" or "TIDAK" (empty became "YA")
  service::SysParamGetter* sys_param = nullptr;  // outlives every run
  service::AuditService* audit = nullptr;        // may be null (no audit log configured)
  progress::Store* store = nullptr;              // the runner's own store
};

class SlikStep {
 public:
  virtual ~SlikStep() = default;
  // Called before Run, and only when both dates are non-empty (YYYY-MM-DD).
  virtual void SetLunasDates(const std::string& mulai, const std::string& selesai) {
    (void)mulai;
    (void)selesai;
  }
  // Throws rovalt::Error on failure; ctx.Check() once the run is stopped.
  virtual void Run(const Context& ctx) = 0;
};

using StepFactory = std::function<std::unique_ptr<SlikStep>(const StepArgs&)>;

// The core-banking name a step derives from the reporting name: "_pelaporan" removed.
inline std::string CoreNameOf(const std::string& db_pelaporan) {
  static const std::string kSuffix = "_pelaporan";
  if (db_pelaporan.size() >= kSuffix.size() &&
      db_pelaporan.compare(db_pelaporan.size() - kSuffix.size(), kSuffix.size(), kSuffix) == 0)
    return db_pelaporan.substr(0, db_pelaporan.size() - kSuffix.size());
  return db_pelaporan;
}

}  // namespace rovalt::slik::pipeline
