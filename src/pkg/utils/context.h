#pragma once
// The context a job runner or a request hands down to the services it calls: a deadline and a
// stop token. A default-constructed context is the background one (no deadline, never stopped).
// Services check it between statements; a statement already running is not interrupted.

#include <chrono>
#include <stop_token>

#include "pkg/utils/error.h"

namespace rovalt {

class Context {
 public:
  using Clock = std::chrono::steady_clock;

  Context() = default;
  explicit Context(Clock::time_point deadline, std::stop_token stop = {})
      : deadline_(deadline), stop_(std::move(stop)) {}
  explicit Context(std::stop_token stop) : stop_(std::move(stop)) {}

  static Context Background() { return Context(); }

  Clock::time_point deadline() const { return deadline_; }
  const std::stop_token& stop_token() const { return stop_; }

  bool Stopped() const { return stop_.stop_requested(); }
  bool Expired() const {
    return deadline_ != Clock::time_point::max() && Clock::now() >= deadline_;
  }
  bool Done() const { return Stopped() || Expired(); }

  // Throws rovalt::Error "proses dibatalkan" once stopped, "batas waktu proses habis" once past
  // the deadline.
  void Check() const {
    if (Stopped()) throw Error("proses dibatalkan");
    if (Expired()) throw Error("batas waktu proses habis");
  }

  // The earlier of the deadline and now + `bound`: how long a pool may wait for a connection.
  Clock::time_point DeadlineWithin(Clock::duration bound) const {
    const Clock::time_point cap = Clock::now() + bound;
    return deadline_ < cap ? deadline_ : cap;
  }

 private:
  Clock::time_point deadline_ = Clock::time_point::max();
  std::stop_token stop_;
};

}  // namespace rovalt
