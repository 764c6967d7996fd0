#pragma once
// A one-way latch: closed when made, opened once, never closed again. One component opens it
// when something the others depend on has finished (however it finished); the others wait for
// it with a bound of their own.

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>

namespace rovalt::utils {

// Thread-safe. Once open, Wait and IsOpen take no lock.
class ReadinessGate {
 public:
  using Clock = std::chrono::steady_clock;

  ReadinessGate() = default;
  ReadinessGate(const ReadinessGate&) = delete;
  ReadinessGate& operator=(const ReadinessGate&) = delete;

  // Opens the gate and wakes every waiter. Idempotent; never throws.
  void Open() noexcept;

  bool IsOpen() const noexcept { return open_.load(std::memory_order_acquire); }

  // Blocks until the gate is open or `deadline` has passed. True when it is open (also when it
  // already was, whatever the deadline); false when the deadline came first.
  bool Wait(Clock::time_point deadline) const;

 private:
  std::atomic<bool> open_{false};
  mutable std::mutex mu_;
  mutable std::condition_variable cv_;
};

}  // namespace rovalt::utils
