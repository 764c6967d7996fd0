#pragma once
// What every report module the composition root builds starts from: the one pool-and-names
// record its services and handlers share, and the reconnect step's swap of it. A module derives
// from it and builds its members on target_ (constructed first, before any member).

#include <memory>
#include <string>

#include "config/config.h"
#include "modules/common/report_target.h"
#include "pkg/database/database.h"

namespace rovalt::service {

class ReportModule {
 public:
  ReportModule(const ReportModule&) = delete;
  ReportModule& operator=(const ReportModule&) = delete;

  const std::shared_ptr<ReportTargetHolder>& target() const { return target_; }

 protected:
  // The pool set's main pool and the configured core name (trimmed; "bpr_db" when empty).
  ReportModule(Manager& cfg, db::DBPool& pool);
  ~ReportModule() = default;

  // The reconnect listener's first step: the new pool, and the name (trimmed) when it is not
  // empty, in one swap so that no request pairs the new pool with the old names.
  void Retarget(const db::PoolPtr& main, const std::string& main_name);

  std::shared_ptr<ReportTargetHolder> target_;
};

}  // namespace rovalt::service
