/*
 * Keeps the latest state of each job in a map behind one lock, and turns state writes into kept
 * log lines and process-log lines. The public calls normalise the key and take the lock, then rely
 * on Write and CopyOf, which take no lock themselves. IsFinal ties the calls together: it decides
 * when UpdateUnlessFinal refuses and when WaitFinal may return early. Writers signal changed_ and
 * a waiter then looks at the map again.
 */
#include "pkg/progress/progress.h"

#include <algorithm>
#include <cctype>
#include <ctime>
#include <mutex>

#include "pkg/logger/logger.h"
#include "pkg/utils/strings.h"

namespace rovalt::progress {
namespace {

std::string NormalizeKey(std::string_view key) {
  std::string out(utils::TrimSpace(key));
  // The cast matters: tolower is undefined for a negative char, which a UTF-8 byte can be.
  for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return out;
}

using utils::Upper;

bool ContainsErrorWord(std::string_view message) {
  std::string lower(message);
  for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return lower.find("error") != std::string::npos || lower.find("gagal") != std::string::npos;
}

std::string TimeOfDay() {
  const std::time_t now = std::time(nullptr);
  std::tm tm{};
  // localtime_r fills our own tm, where localtime would share one buffer between threads.
  localtime_r(&now, &tm);
  char buf[16];
  std::strftime(buf, sizeof buf, "%H:%M:%S", &tm);
  return buf;
}

// Only the last line is compared, so a message that comes back after another one is logged
// again: the log reads as the job's history, not as a set.
void AppendLine(std::vector<std::string>& lines, std::string_view text) {
  text = utils::TrimSpace(text);
  if (text.empty()) return;
  if (!lines.empty()) {
    const std::string& last = lines.back();
    // The first "] " closes the time stamp, so brackets in the text do no harm: in "[08:15:02] a]
    // b" it is found at 9 and the compared text starts at 11.
    const size_t sep = last.find("] ");
    if (sep != std::string::npos && std::string_view(last).substr(sep + 2) == text) return;
  }
  lines.push_back("[" + TimeOfDay() + "] " + std::string(text));
  // With 301 lines, erasing up to end - 300 drops just the oldest one.
  if (lines.size() > kMaxLogLines) {
    lines.erase(lines.begin(), lines.end() - static_cast<std::ptrdiff_t>(kMaxLogLines));
  }
}

}  // namespace

json::OrderedJson ProgressState::ToJson() const {
  json::OrderedJson j = json::OrderedJson::object();
  j["status"] = status;
  j["progress"] = progress;
  j["message"] = message;
  if (!phase.empty()) j["phase"] = phase;
  if (!table.empty()) j["table"] = table;
  if (!logs.empty()) j["logs"] = logs;
  return j;
}

bool IsFinal(std::string_view status) {
  return status == "done" || status == "error" || status == "stopped";
}

void Store::Init(std::string_view key, std::string_view message) {
  const std::string k = NormalizeKey(key);
  std::unique_lock lock(mu_);
  const std::string msg = message.empty() ? "🚀 Memulai proses..." : std::string(message);
  ProgressState state{"processing", 0, msg, {}, {}, {}};
  AppendLine(state.logs, msg);
  states_[k] = std::move(state);
  changed_.notify_all();
  // Logged with mu_ still held, so the process log shows one store's changes in the order they
  // happened.
  ROVALT_LOG("🚀 [PROSES {}] DIMULAI: {}", Upper(k), msg);
}

void Store::Update(std::string_view key, std::string_view status, int percent,
                   std::string_view message) {
  const std::string k = NormalizeKey(key);
  std::unique_lock lock(mu_);
  // states_[k] makes an empty state for a new key, so Update works without an earlier Init.
  Write(k, states_[k], status, percent, message);
}

bool Store::UpdateUnlessFinal(std::string_view key, std::string_view status, int percent,
                              std::string_view message) {
  const std::string k = NormalizeKey(key);
  std::unique_lock lock(mu_);
  ProgressState& state = states_[k];
  // Test and write share one exclusive lock, so no other writer can end the job in between. A new
  // entry has an empty status, which is not final, and is written.
  if (IsFinal(state.status)) return false;
  Write(k, state, status, percent, message);
  return true;
}

void Store::Write(const std::string& k, ProgressState& state, std::string_view status,
                  int percent, std::string_view message) {
  percent = std::clamp(percent, 0, 100);
  // Must be worked out before the fields below are overwritten, or nothing would ever look
  // changed.
  const bool changed = state.message != message || state.progress != percent;
  AppendLine(state.logs, message);
  state.status = status;
  state.progress = percent;
  state.message = message;
  state.phase.clear();
  state.table.clear();
  changed_.notify_all();

  const std::string up = Upper(k);
  // Tested first, so a "done" whose message holds "gagal" is logged as ERROR while the stored
  // status stays "done".
  if (status == "error" || ContainsErrorWord(message)) {
    ROVALT_LOG("❌ [PROSES {}] ERROR ({}%): {}", up, percent, message);
  } else if (status == "done") {
    ROVALT_LOG("✅ [PROSES {}] SELESAI ({}%): {}", up, percent, message);
  } else if (status == "stopped") {
    ROVALT_LOG("🛑 [PROSES {}] DIHENTIKAN: {}", up, message);
  } else if (changed) {
    ROVALT_LOG("⏳ [PROSES {}] {}% - {}", up, percent, message);
  }
}

void Store::AppendLog(std::string_view key, std::string_view text) {
  text = utils::TrimSpace(text);
  if (text.empty()) return;
  const std::string k = NormalizeKey(key);
  std::unique_lock lock(mu_);
  ProgressState& state = states_[k];
  // Only an empty status is filled in; a finished job that gets a late line stays final.
  if (state.status.empty()) state.status = "processing";
  AppendLine(state.logs, text);
  ROVALT_LOG("📋 [PROSES {}] {}", Upper(k), text);
}

ProgressState Store::Get(std::string_view key) const {
  const std::string k = NormalizeKey(key);
  std::shared_lock lock(mu_);
  return CopyOf(k);
}

ProgressState Store::WaitFinal(std::string_view key, std::chrono::milliseconds timeout) const {
  const std::string k = NormalizeKey(key);
  const auto until = std::chrono::steady_clock::now() + timeout;
  std::shared_lock lock(mu_);
  const auto final_now = [&] {
    const auto it = states_.find(k);
    return it != states_.end() && IsFinal(it->second.status);
  };
  // The wait gives up the shared lock while asleep, which lets writers in. Its result is not
  // needed because CopyOf serves both outcomes. A key without an entry is not final, so it waits
  // out the timeout and then reads "idle".
  changed_.wait_until(lock, until, final_now);
  return CopyOf(k);
}

ProgressState Store::CopyOf(const std::string& k) const {
  const auto it = states_.find(k);
  // find is used because operator[] would insert, which a shared lock does not allow.
  if (it == states_.end()) return ProgressState{"idle", 0, "Idle", {}, {}, {}};
  return it->second;
}

std::unique_ptr<Store> NewStore() { return std::make_unique<Store>(); }

// The static is built once, even when threads race for the first call. Each of these stores has
// its own map, so the same key in two stores names two jobs.
Store& OboxProgress() {
  static Store store;
  return store;
}

Store& ScvProgress() {
  static Store store;
  return store;
}

Store& PatchProgress() {
  static Store store;
  return store;
}

}  // namespace rovalt::progress
