#include "modules/common/console/session_gate.h"

#include "pkg/utils/error.h"

namespace rovalt::console {

SessionGate::Turn SessionGate::Enter(const Context& ctx, const std::string& session) {
  std::unique_lock lock(mu_);
  Count& c = sessions_[session];
  if (c.running < limits_.running) {
    ++c.running;
    return Turn(this, session);
  }
  if (c.waiting >= limits_.waiting) throw Error(kBusyMessage);
  ++c.waiting;
  const auto until = ctx.DeadlineWithin(limits_.wait);
  // The map's entry stays while this one waits (its count is not zero), so `c` stays valid.
  const bool got = turn_.wait_until(lock, until, [&] { return c.running < limits_.running; });
  --c.waiting;
  if (!got) throw Error(kBusyMessage);
  ++c.running;
  return Turn(this, session);
}

void SessionGate::Leave(const std::string& session) {
  {
    std::lock_guard lock(mu_);
    auto it = sessions_.find(session);
    if (it == sessions_.end()) return;
    --it->second.running;
    if (it->second.running == 0 && it->second.waiting == 0) sessions_.erase(it);
  }
  turn_.notify_all();
}

std::pair<int, int> SessionGate::Load(const std::string& session) const {
  std::lock_guard lock(mu_);
  auto it = sessions_.find(session);
  return it == sessions_.end() ? std::pair{0, 0} : std::pair{it->second.running, it->second.waiting};
}

}  // namespace rovalt::console
