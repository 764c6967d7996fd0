#include "modules/maintenance/backup_progress_tracker.h"

#include <mutex>

#include "pkg/logger/logger.h"

namespace rovalt::service {

json::OrderedJson BackupProgressState::ToJson() const {
  return json::OrderedJson{{"phase", phase}, {"table", table}, {"percent", percent},
                           {"message", message}};
}

void BackupProgressTracker::Set(std::string phase, std::string table, std::string message,
                                int percent) {
  if (table.empty()) {
    ROVALT_LOG("💾 [BACKUP/RESTORE] {} {}% - {}", phase, percent, message);
  } else {
    ROVALT_LOG("💾 [BACKUP/RESTORE] {} [{}] {}% - {}", phase, table, percent, message);
  }
  std::unique_lock lock(mu_);
  state_ = BackupProgressState{std::move(phase), std::move(table), percent, std::move(message)};
}

BackupProgressState BackupProgressTracker::Get() const {
  std::shared_lock lock(mu_);
  return state_;
}

}  // namespace rovalt::service
