#pragma once
// Where a long background job stands, for the handlers that poll it or stream it to the page.
//
// A Store maps a job key (a form or step code, "patch" for the schema patch) to the job's latest
// ProgressState. Keys are trimmed and lower-cased on every call, so "PATCH", "patch" and
// " patch " name one job. Entries are created on first write and never removed: the last state
// of every job stays readable until the next Init of the same key.
//
// Thread-safety: every Store guards its map with a read-write lock (writers exclusive, Get and
// WaitFinal shared). Get hands out copies, so a state handed out never changes afterwards.

#include <chrono>
#include <condition_variable>
#include <memory>
#include <shared_mutex>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "pkg/response/json.h"

namespace rovalt::progress {

// At most this many log lines are kept per job; older ones are dropped first.
inline constexpr size_t kMaxLogLines = 300;

struct ProgressState {
  std::string status;   // "idle", "processing", "done", "error" or "stopped"
  int progress = 0;     // 0..100
  std::string message;  // the job's latest message
  std::string phase;    // no store operation fills it; left out of the JSON when empty
  std::string table;    // likewise
  std::vector<std::string> logs;  // "[HH:MM:SS] text", oldest first

  // The reply body of every progress endpoint: status, progress, message, then phase, table and
  // logs in that order when they are not empty.
  json::OrderedJson ToJson() const;
};

// True for "done", "error" and "stopped": the job will not write again until a new Init.
bool IsFinal(std::string_view status);

class Store {
 public:
  Store() = default;
  Store(const Store&) = delete;
  Store& operator=(const Store&) = delete;

  // A fresh "processing" state at 0 % whose log holds only the start message (an empty message
  // becomes "🚀 Memulai proses..."); the key's old state and log are dropped.
  void Init(std::string_view key, std::string_view message);

  // Replaces status, percentage (clamped to 0..100) and message, extends the log with the
  // message (an immediate repeat is logged once) and writes one process-log line: an ERROR line
  // when the status is "error" or the message holds "error"/"gagal", a SELESAI line for "done",
  // a DIHENTIKAN line for "stopped", else a ⏳ line only when message or percentage changed.
  void Update(std::string_view key, std::string_view status, int percent,
              std::string_view message);

  // Update, unless the key's state is already final (IsFinal): a stop that arrives after the job
  // ended must not relabel a finished job. Returns whether it wrote.
  bool UpdateUnlessFinal(std::string_view key, std::string_view status, int percent,
                         std::string_view message);

  // Adds a log line without touching percentage or message; a key that never ran becomes a
  // "processing" entry. A text of blanks does nothing (and takes no lock).
  void AppendLog(std::string_view key, std::string_view text);

  // A copy of the key's state; a key that never ran reads status "idle", 0, message "Idle".
  ProgressState Get(std::string_view key) const;

  // The key's state as soon as it is final (IsFinal), or as it stands once `timeout` has passed:
  // a reader that would otherwise poll for a job's end learns of a quick end at once. A final
  // state, or a timeout of zero or less, answers at once. The caller's thread waits meanwhile.
  ProgressState WaitFinal(std::string_view key, std::chrono::milliseconds timeout) const;

 private:
  // REQUIRES: mu_ held (shared is enough); `k` normalised.
  ProgressState CopyOf(const std::string& k) const;

  // REQUIRES: mu_ held exclusively; `state` is states_[k].
  void Write(const std::string& k, ProgressState& state, std::string_view status, int percent,
             std::string_view message);

  mutable std::shared_mutex mu_;
  // Signalled on every change of state (not on a bare log line), for WaitFinal.
  mutable std::condition_variable_any changed_;
  std::unordered_map<std::string, ProgressState> states_;
};

// A store of its own for a service that keeps it for the life of the process (LAPBUL, SLIK).
std::unique_ptr<Store> NewStore();

// The process-wide stores, created empty on first use.
Store& OboxProgress();  // every OBOX calculation job
Store& ScvProgress();   // every SCV calculation job
Store& PatchProgress(); // the schema patch, key "patch"

}  // namespace rovalt::progress
