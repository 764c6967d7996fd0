/*
 * Works out the YYYYMM period a run reports on and words the error for a report that is not there.
 * The tick class only forwards to a hidden struct, which keeps the repository and service types
 * out of the public header.
 */
#include "modules/maintenance/scheduler.h"

#include <strings.h>

#include <cstdio>

#include "modules/maintenance/dynamic_scheduler.h"
#include "modules/maintenance/scheduler_repository.h"
#include "modules/maintenance/scheduler_service.h"

namespace rovalt::scheduler {

std::string ReportPeriod(const TaskRun& run) {
  int year = run.year;
  int month = run.month;
  if (strcasecmp(run.period_mode.c_str(), "PREVIOUS_MONTH") == 0) {
    // January wraps into the year before: 2025 and month 1 become 2024 and 12, giving "202412".
    if (--month == 0) {
      month = 12;
      --year;
    }
  } else if (strcasecmp(run.period_mode.c_str(), "CURRENT_MONTH") != 0) {
    throw Error("period_mode tidak dikenal: " + run.period_mode);
  }
  char buf[16];
  std::snprintf(buf, sizeof buf, "%04d%02d", year, month);
  return buf;
}

Error ReportMissing(const std::string& task_name, const std::string& period) {
  return Error("laporan " + task_name + " periode " + period + " belum dibuat");
}

struct SchedulerTick::Impl {
  Impl(Manager& cfg, db::DBPool& pool) : repo(pool), svc(cfg, repo), tick(svc) {}
  // Declaration order is construction order: svc is built from repo and tick from svc.
  repository::SchedulerRepository repo;
  service::SchedulerService svc;
  DynamicScheduler tick;
};

SchedulerTick::SchedulerTick(Manager& cfg, db::DBPool& pool)
    : impl_(std::make_unique<Impl>(cfg, pool)) {}

SchedulerTick::~SchedulerTick() = default;

void SchedulerTick::Start() { impl_->tick.Start(); }

void SchedulerTick::Stop() { impl_->tick.Stop(); }

}  // namespace rovalt::scheduler
