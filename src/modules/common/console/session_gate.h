#pragma once
// The console statements of one sign-in, and of one user however many times it signed in, at a
// time: a handful run at once, a few more wait their turn for a while, the rest are refused at
// once. Without it one user's slow queries hold every worker of the server and a connection
// each; other users are never held by it.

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
  int user_running = 4;   // statements of all sessions of one user at once
  int user_waiting = 12;  // further statements of them that wait for a turn
  std::chrono::milliseconds wait{std::chrono::seconds(10)};  // how long one waits at most
};

class SessionGate {
 public:
  explicit SessionGate(GateLimits limits = {}) : limits_(limits) {}

  // Holds one turn of a session until it goes; moves only.
  class Turn {
   public:
    Turn(SessionGate* gate, std::string session, std::string user)
        : gate_(gate), session_(std::move(session)), user_(std::move(user)) {}
    Turn(Turn&& o) noexcept
        : gate_(o.gate_), session_(std::move(o.session_)), user_(std::move(o.user_)) {
      o.gate_ = nullptr;
    }
    Turn& operator=(Turn&&) = delete;
    ~Turn() {
      if (gate_) gate_->Leave(session_, user_);
    }

   private:
    SessionGate* gate_;
    std::string session_;
    std::string user_;
  };

  // A turn for `session` of `user` (empty: the session is a user of its own), waiting while
  // the session's or the user's running statements are at their bound, at most limits.wait and
  // never past ctx's deadline. Throws rovalt::Error kBusyMessage when the session or the user
  // already has its waiting statements or the wait ends without a turn. Thread-safe.
  Turn Enter(const Context& ctx, const std::string& session, const std::string& user = "");

  // The session's statements on the server and waiting (tests).
  std::pair<int, int> Load(const std::string& session) const;
  // The same for all sessions of a user.
  std::pair<int, int> UserLoad(const std::string& user) const;

 private:
  struct Count {
    int running = 0;
    int waiting = 0;
  };
  using Counts = std::unordered_map<std::string, Count>;
  void Leave(const std::string& session, const std::string& user);
  // `key`'s counts (zero when it has none); one statement fewer in `field`, the entry going with
  // its last statement.
  static Count Of(const Counts& map, const std::string& key);
  static void Drop(Counts& map, const std::string& key, int Count::*field);

  const GateLimits limits_;
  mutable std::mutex mu_;
  std::condition_variable turn_;
  Counts sessions_;
  Counts users_;
};

}  // namespace rovalt::console
