#pragma once
// The console statements of one sign-in at a time: a handful run at once, a few more wait their
// turn for a while, the rest are refused at once. Without it one session's slow queries hold
// every worker of the server and a connection each; other sessions are never held by it.

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>
#include <unordered_map>

#include "pkg/utils/context.h"

namespace rovalt::console {

inline constexpr const char* kBusyMessage = "Query lain masih berjalan";

struct GateLimits {
  int running = 4;   // statements of one session on the server at once
  int waiting = 12;  // further statements of it that wait for a turn
  std::chrono::milliseconds wait{std::chrono::seconds(10)};  // how long one waits at most
};

class SessionGate {
 public:
  explicit SessionGate(GateLimits limits = {}) : limits_(limits) {}

  // Holds one turn of a session until it goes; moves only.
  class Turn {
   public:
    Turn(SessionGate* gate, std::string session) : gate_(gate), session_(std::move(session)) {}
    Turn(Turn&& o) noexcept : gate_(o.gate_), session_(std::move(o.session_)) { o.gate_ = nullptr; }
    Turn& operator=(Turn&&) = delete;
    ~Turn() {
      if (gate_) gate_->Leave(session_);
    }

   private:
    SessionGate* gate_;
    std::string session_;
  };

  // A turn for `session`, waiting while its running statements are at the bound, at most
  // limits.wait and never past ctx's deadline. Throws rovalt::Error kBusyMessage when the session
  // already has its waiting statements or the wait ends without a turn. Thread-safe.
  Turn Enter(const Context& ctx, const std::string& session);

  // The session's statements on the server and waiting (tests).
  std::pair<int, int> Load(const std::string& session) const;

 private:
  struct Count {
    int running = 0;
    int waiting = 0;
  };
  void Leave(const std::string& session);

  const GateLimits limits_;
  mutable std::mutex mu_;
  std::condition_variable turn_;
  std::unordered_map<std::string, Count> sessions_;
};

}  // namespace rovalt::console
