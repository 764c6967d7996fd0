#pragma once
// The schema patcher: creates and upgrades the tables the system owns in the core-banking
// database `<main>`, the reporting database `<main>_pelaporan` and the system database.
//
// Database names come from the configuration on every call (trimmed; the reporting database is
// the main name followed by "_pelaporan"), pools from the pool set on every call. A name that
// fails IsValidDatabaseName never reaches a statement: the run refuses it like a missing name.
// Every statement runs alone, with a short pause before it, so the core-banking database stays
// usable while a patch runs; a failed statement is recorded and the run goes on.

#include <atomic>
#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "config/config.h"
#include "pkg/database/database.h"
#include "pkg/response/json.h"
#include "pkg/utils/readiness_gate.h"

namespace rovalt::service {

// One executed, skipped or failed statement.
struct PatchResult {
  std::string query;
  bool success = false;
  std::string error;  // left out of the JSON when empty
  std::string info;   // likewise

  // {query, success[, error][, info]}.
  json::OrderedJson ToJson() const;
};

struct PatchOptions {
  // The pauses between statements; tests switch them off.
  bool pauses = true;
};

class PatchService {
 public:
  PatchService(db::DBPool& pools, Manager& cfg, PatchOptions opts = {})
      : pools_(pools), cfg_(cfg), opts_(opts) {}

  // Start-up: acts only when the reporting database has no register yet (then core tables,
  // register amendments on both copies, system patch), and patches the system database
  // whenever `sys_daftar_user` lacks `role_kuvo_id` or the menu table is empty, so an
  // installation that already has a register still gets its administrator. Failures of single
  // statements are dropped. Throws rovalt::Error "koneksi database utama belum aktif" only.
  void EnsureCoreTables();

  // A full run with progress in PatchProgress() key "patch"; nullopt when another run is still
  // in progress (that run's progress entry is left as it is). Statements issued after
  // `deadline` fail at once with the time-out error; the phases still run to their end. Never
  // throws for a database failure: it shows in the results.
  std::optional<std::vector<PatchResult>> RunPatch(
      std::chrono::steady_clock::time_point deadline = std::chrono::steady_clock::time_point::max());

 private:
  struct Names {
    std::string main, reporting, sys;
  };
  Names ReadNames() const;

  db::DBPool& pools_;
  Manager& cfg_;
  PatchOptions opts_;
  std::atomic<bool> running_{false};
};

// The start-up patch task: runs EnsureCoreTables on a thread of its own with its log lines and
// opens `done` when it ends, however it ends (also when the thread cannot be started, before
// the error is thrown on).
// REQUIRES: the caller joins the returned thread before `svc` (and the pools it uses) and
// `done` go.
// `then` runs once the core tables are there, before the ready line: start-up checks of other
// parts that need the reporting database the patch makes.
std::thread StartStartupPatchTask(PatchService& svc, utils::ReadinessGate& done,
                                  std::function<void()> then = {});

}  // namespace rovalt::service
