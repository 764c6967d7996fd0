#pragma once
// A connection whose running statement a stop cuts. A job that must stop at once, also in the
// middle of a long UPDATE on a live table, takes its connections through CancellableConn: when
// the job's stop is requested, KILL QUERY for this connection is sent on a connection of its own
// to the same server, so the statement in flight ends with the server's "Query execution was
// interrupted" (its work rolled back by the server) instead of running on to its end. Starting
// the next statement is the caller's to refuse (its own check of the stop).
//
// Not thread-safe as a handle (one task uses it), but the stop may come from any thread.

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <stop_token>

#include "pkg/database/database.h"

namespace rovalt::db {

class CancellableConn {
 public:
  // Takes a connection of `pool` (waiting at most until `deadline`) and binds it to `stop`.
  // Throws rovalt::Error "proses dibatalkan" when the stop is already requested (before and
  // after the binding, so a stop in between is never missed), "database belum terhubung"
  // without a pool, and what Pool::Acquire throws.
  CancellableConn(const PoolPtr& pool, std::stop_token stop,
                  std::chrono::steady_clock::time_point deadline);
  // Unbinds first (waiting for a KILL that is being sent), so the connection goes back to the
  // pool with no KILL that could still reach its next user.
  ~CancellableConn();
  CancellableConn(const CancellableConn&) = delete;
  CancellableConn& operator=(const CancellableConn&) = delete;

  Conn& operator*() { return conn_; }
  Conn* operator->() { return &conn_; }
  // The server's id of this connection (what KILL QUERY names).
  uint64_t id() const { return id_; }

 private:
  Conn conn_;
  uint64_t id_ = 0;
  // Declared after conn_, so it is destroyed (unbound) before the connection is given back.
  std::unique_ptr<std::stop_callback<std::function<void()>>> on_stop_;
};

// Sends KILL QUERY <id> through Pool::ExecOutside (never waiting for one of the pool's own
// connections), answered within five seconds. Never throws: a failure is logged (the
// statement then runs to its end).
void KillQuery(Pool& pool, uint64_t id);

}  // namespace rovalt::db
