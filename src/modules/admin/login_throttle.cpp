/*
 * Keeps recent failure times and the end of a lockout for each user name, in one map that the
 * public methods share under the mutex. RecordFailure prunes the whole map before it counts, so
 * only failures still inside the window lead to a lockout.
 */
#include "modules/admin/login_throttle.h"

#include <cctype>

#include "pkg/utils/strings.h"

namespace rovalt::service {
namespace {

std::string Key(std::string_view user_name) {
  std::string key(utils::TrimSpace(user_name));
  for (char& c : key) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return key;
}

}  // namespace

bool LoginThrottle::Blocked(std::string_view user_name) {
  const auto now = clock_();
  std::lock_guard lock(mu_);
  auto it = entries_.find(Key(user_name));
  return it != entries_.end() && now < it->second.blocked_until;
}

void LoginThrottle::RecordFailure(std::string_view user_name) {
  const auto now = clock_();
  std::lock_guard lock(mu_);
  Prune(now);
  Entry& e = entries_[Key(user_name)];
  e.failures.push_back(now);
  if (static_cast<int>(e.failures.size()) >= kMaxFailures) {
    e.blocked_until = now + kLockout;
    // The count restarts at zero: after the lockout it takes five new failures to block the name
    // again.
    e.failures.clear();
  }
}

void LoginThrottle::RecordSuccess(std::string_view user_name) {
  std::lock_guard lock(mu_);
  entries_.erase(Key(user_name));
}

void LoginThrottle::Prune(std::chrono::steady_clock::time_point now) {
  for (auto it = entries_.begin(); it != entries_.end();) {
    auto& f = it->second.failures;
    while (!f.empty() && now - f.front() >= kWindow) f.pop_front();
    // A locked name has an empty failure list, so the lockout's end must be tested too, or pruning
    // would lift the block early.
    if (f.empty() && now >= it->second.blocked_until) {
      it = entries_.erase(it);
    } else {
      ++it;
    }
  }
}

}  // namespace rovalt::service
