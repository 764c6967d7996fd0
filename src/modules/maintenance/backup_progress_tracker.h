#pragma once
// The progress of the one backup or restore that runs at a time, as the backup screen's event
// stream shows it. The last state stays until the next operation replaces it.

#include <shared_mutex>
#include <string>

#include "pkg/response/json.h"

namespace rovalt::service {

struct BackupProgressState {
  std::string phase;    // "Backup", "Restore", or "" before the first operation
  std::string table;    // the table or entry being worked on; "" at the start and the end
  int percent = 0;      // 0 to 100
  std::string message;

  // {phase, table, percent, message}, in that order.
  json::OrderedJson ToJson() const;
};

// Thread-safe: readers share the lock, Set takes it alone.
class BackupProgressTracker {
 public:
  // Replaces the whole state and logs "💾 [BACKUP/RESTORE] <phase> [<table>] <percent>% -
  // <message>" (without the bracketed table when it is empty).
  void Set(std::string phase, std::string table, std::string message, int percent);
  BackupProgressState Get() const;

 private:
  mutable std::shared_mutex mu_;
  BackupProgressState state_;
};

}  // namespace rovalt::service
