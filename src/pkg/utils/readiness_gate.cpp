#include "pkg/utils/readiness_gate.h"

namespace rovalt::utils {

void ReadinessGate::Open() noexcept {
  {
    // The flag changes under the lock, so a waiter between its check and its sleep cannot miss
    // the wake-up.
    std::lock_guard lock(mu_);
    open_.store(true, std::memory_order_release);
  }
  cv_.notify_all();
}

bool ReadinessGate::Wait(Clock::time_point deadline) const {
  if (IsOpen()) return true;
  std::unique_lock lock(mu_);
  return cv_.wait_until(lock, deadline, [this] { return IsOpen(); });
}

}  // namespace rovalt::utils
