#pragma once
// Slows down password guessing: after 5 failed logins of one user name within 15 minutes, that
// name is refused for 5 minutes. Names count trimmed and without regard to letter case. In memory
// only; a restart forgets everything. Thread-safe (one mutex, never held during a query).

#include <chrono>
#include <deque>
#include <functional>
#include <mutex>
#include <string>
#include <string_view>
#include <unordered_map>

namespace rovalt::service {

class LoginThrottle {
 public:
  using Clock = std::function<std::chrono::steady_clock::time_point()>;

  static constexpr int kMaxFailures = 5;
  static constexpr std::chrono::minutes kWindow{15};
  static constexpr std::chrono::minutes kLockout{5};

  // `clock` replaces the steady clock (tests).
  explicit LoginThrottle(Clock clock = std::chrono::steady_clock::now) : clock_(std::move(clock)) {}

  // Whether `user_name` is refused right now.
  bool Blocked(std::string_view user_name);
  // Counts a wrong name or password; the fifth within the window starts the lockout.
  void RecordFailure(std::string_view user_name);
  // A successful login forgets the name's failures.
  void RecordSuccess(std::string_view user_name);

 private:
  struct Entry {
    std::deque<std::chrono::steady_clock::time_point> failures;
    std::chrono::steady_clock::time_point blocked_until{};
  };
  // Drops entries with nothing left to remember, so guessed names cannot fill the memory.
  void Prune(std::chrono::steady_clock::time_point now);

  Clock clock_;
  std::mutex mu_;
  std::unordered_map<std::string, Entry> entries_;
};

}  // namespace rovalt::service
