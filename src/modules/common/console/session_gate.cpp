/*
 * Admits a statement when its session and its user are both below their running limits, else makes
 * it wait or throws. Enter counts it in both maps and returns a Turn, whose destructor calls Leave
 * to uncount it and wake waiters. One mutex guards both maps.
 */
#include "modules/common/console/session_gate.h"

#include "pkg/utils/error.h"

namespace rovalt::console {

SessionGate::Count SessionGate::Of(const Counts& map, const std::string& key) {
  auto it = map.find(key);
  return it == map.end() ? Count{} : it->second;
}

// Needs mu_ held; erasing idle entries keeps the maps from growing with every sign-in.
void SessionGate::Drop(Counts& map, const std::string& key, int Count::*field) {
  auto it = map.find(key);
  if (it == map.end()) return;
  --(it->second.*field);
  if (it->second.running == 0 && it->second.waiting == 0) map.erase(it);
}

SessionGate::Turn SessionGate::Enter(const Context& ctx, const std::string& session,
                                     const std::string& user_name) {
  // A session named without its user counts as a user of its own, under a key no user has.
  const std::string user = user_name.empty() ? "\x01" + session : user_name;
  std::unique_lock lock(mu_);
  const auto free = [&] {
    return Of(sessions_, session).running < limits_.running &&
           Of(users_, user).running < limits_.user_running;
  };
  if (!free()) {
    // By default, with 4 running and 12 waiting, a session's 17th statement throws at once.
    if (Of(sessions_, session).waiting >= limits_.waiting ||
        Of(users_, user).waiting >= limits_.user_waiting)
      throw Error(kBusyMessage);
    ++sessions_[session].waiting;
    ++users_[user].waiting;
    const bool got = turn_.wait_until(lock, ctx.DeadlineWithin(limits_.wait), free);
    // Runs before the throw below, so a timed-out wait leaves no count behind.
    Drop(sessions_, session, &Count::waiting);
    Drop(users_, user, &Count::waiting);
    if (!got) throw Error(kBusyMessage);
  }
  ++sessions_[session].running;
  ++users_[user].running;
  return Turn(this, session, user);
}

void SessionGate::Leave(const std::string& session, const std::string& user) {
  {
    std::lock_guard lock(mu_);
    Drop(sessions_, session, &Count::running);
    Drop(users_, user, &Count::running);
  }
  // All sessions share turn_; waking one waiter could pick one still at its bound and leave a
  // runnable one asleep.
  turn_.notify_all();
}

std::pair<int, int> SessionGate::Load(const std::string& session) const {
  std::lock_guard lock(mu_);
  const Count c = Of(sessions_, session);
  return {c.running, c.waiting};
}

std::pair<int, int> SessionGate::UserLoad(const std::string& user) const {
  std::lock_guard lock(mu_);
  const Count c = Of(users_, user);
  return {c.running, c.waiting};
}

}  // namespace rovalt::console
