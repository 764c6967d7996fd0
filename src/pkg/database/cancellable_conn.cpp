#include "pkg/database/cancellable_conn.h"

#include <mysql.h>

#include <string>

#include "pkg/logger/logger.h"
#include "pkg/utils/error.h"

namespace rovalt::db {
namespace {

void RefuseIfStopped(const std::stop_token& stop) {
  if (stop.stop_requested()) throw Error("proses dibatalkan");
}

Conn AcquireUnlessStopped(const PoolPtr& pool, const std::stop_token& stop,
                          std::chrono::steady_clock::time_point deadline) {
  RefuseIfStopped(stop);
  if (!pool) throw Error("database belum terhubung");
  return pool->Acquire(deadline);
}

}  // namespace

void KillQuery(Pool& pool, uint64_t id) {
  try {
    // A connection of its own, never one of the pool: the pool may be full of the very
    // statements the stop is cutting, and the stop's caller (a request) must answer promptly,
    // so opening and the statement are both bounded.
    pool.ExecOutside("KILL QUERY " + std::to_string(id), std::chrono::seconds(5));
  } catch (const std::exception& e) {
    // 1094 (unknown thread) means the connection is already gone, which is just as good.
    ROVALT_LOG("⚠️ [DB] KILL QUERY {} gagal: {}", id, e.what());
  }
}

CancellableConn::CancellableConn(const PoolPtr& pool, std::stop_token stop,
                                 std::chrono::steady_clock::time_point deadline)
    : conn_(AcquireUnlessStopped(pool, stop, deadline)) {
  id_ = mysql_thread_id(conn_.raw());
  // The pool is held by the callback itself: the handle's own pool may be retired by a
  // reconnect meanwhile, and the KILL is sent to the server the connection came from.
  on_stop_ = std::make_unique<std::stop_callback<std::function<void()>>>(
      stop, std::function<void()>([p = pool, id = id_] { KillQuery(*p, id); }));
  RefuseIfStopped(stop);
}

CancellableConn::~CancellableConn() { on_stop_.reset(); }

}  // namespace rovalt::db
