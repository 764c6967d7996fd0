/*
 * Creates and seeds the master tables at start-up, logging a failure instead of passing it on, and
 * re-points the service after a reconnect.
 */
#include "modules/rbb/rbb_module.h"

#include "pkg/logger/logger.h"

namespace rovalt::rbb {

void RbbModule::Start() {
  try {
    if (const auto err = service_.EnsureMasterTables(Context()))
      ROVALT_LOG("⚠️ Catatan master RBB: {}", *err);
  } catch (const std::exception& e) {
    ROVALT_LOG("⚠️ Catatan master RBB: {}", e.what());
  }
}

void RbbModule::OnReconnect(const db::PoolPtr& main, const std::string& main_name) {
  service_.Repoint(main, main_name);
}

}  // namespace rovalt::rbb
