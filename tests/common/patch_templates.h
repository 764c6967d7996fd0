#pragma once
// The schema patcher's own statements of one module's templates and reference tables, run on a
// test's core database as a fresh installation runs them.

#include <set>
#include <string>

#include "modules/maintenance/patch_master_queries.h"
#include "pkg/database/database.h"

namespace rovalt::testing {

// Runs, on `pool` (whose default database is the core one), each distinct statement of the
// patcher's list whose normalised text holds `marker` ("OBX_", "SCV_").
inline void PatchTemplatesMarked(db::Pool& pool, const std::string& main,
                                 const std::string& marker) {
  std::set<std::string> done;
  for (const auto& listed : service::patch::BuildMasterQueries(main, false, false)) {
    if (service::patch::NormalizeQuery(listed).find(marker) == std::string::npos) continue;
    auto sql = service::patch::PrepareMasterQuery(listed);
    if (sql && done.insert(*sql).second) pool.Exec(*sql);
  }
}

}  // namespace rovalt::testing
