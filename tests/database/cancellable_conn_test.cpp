// A stop cuts the statement a CancellableConn is running, and never reaches the connection once
// the handle has given it back to the pool.

#include "pkg/database/cancellable_conn.h"

#include <thread>

#include "db_fixture.h"
#include "pkg/utils/error.h"

namespace rovalt::db {
namespace {

using namespace std::chrono_literals;
using rovalt::testing::PooledScratchDb;
using rovalt::testing::Scalar;

constexpr unsigned kErrQueryInterrupted = 1317;  // ER_QUERY_INTERRUPTED


template <class Pred>
bool WaitFor(Pred pred) {
  const auto end = std::chrono::steady_clock::now() + 60s;
  while (std::chrono::steady_clock::now() < end) {
    if (pred()) return true;
    std::this_thread::sleep_for(5ms);
  }
  return pred();
}

std::chrono::steady_clock::time_point Soon() { return std::chrono::steady_clock::now() + 30s; }

TEST(CancellableConnTest, StopCutsAStatementWaitingForALock) {
  PooledScratchDb db;
  db.Exec("CREATE TABLE t (id INT PRIMARY KEY, v INT) ENGINE=InnoDB");
  db.Exec("INSERT INTO t VALUES (1, 0)");
  Conn holder = db.pool()->Acquire();
  holder.Begin();
  holder.Query("SELECT v FROM t WHERE id = 1 FOR UPDATE");

  std::stop_source stop;
  unsigned code = 0;
  std::string what;
  std::thread job([&] {
    CancellableConn c(db.pool(), stop.get_token(), Soon());
    // Far longer than the test waits: only the stop can end this statement early.
    c->Exec("SET SESSION innodb_lock_wait_timeout = 600");
    try {
      c->Exec("UPDATE t SET v = 1 WHERE id = 1");
    } catch (const DbError& e) {
      code = e.code();
      what = e.what();
    }
  });
  Conn watcher = db.pool()->Acquire();
  ASSERT_TRUE(WaitFor([&] {
    return Scalar(watcher.Query("SELECT COUNT(*) FROM information_schema.PROCESSLIST WHERE DB = ? "
                                "AND INFO LIKE 'UPDATE t SET v = 1%'",
                                {db.name()})) == "1";
  }));
  stop.request_stop();
  job.join();
  EXPECT_EQ(code, kErrQueryInterrupted) << what;
  holder.Rollback();
  EXPECT_EQ(Scalar(watcher.Query("SELECT v FROM t WHERE id = 1")), "0");
}

TEST(CancellableConnTest, AlreadyStoppedRefusesAndAGivenBackConnectionIsNotKilled) {
  PooledScratchDb db;
  std::stop_source stopped;
  stopped.request_stop();
  try {
    CancellableConn c(db.pool(), stopped.get_token(), Soon());
    FAIL() << "a stopped token must refuse the connection";
  } catch (const Error& e) {
    EXPECT_STREQ(e.what(), "proses dibatalkan");
  }

  // A stop that comes while the handle is idle, and one that comes after it has let go, leave
  // the pooled connection fit for its next user.
  std::stop_source idle_stop, late_stop;
  uint64_t first = 0, second = 0;
  {
    CancellableConn c(db.pool(), idle_stop.get_token(), Soon());
    first = c.id();
    idle_stop.request_stop();
  }
  {
    CancellableConn c(db.pool(), late_stop.get_token(), Soon());
    second = c.id();
  }
  late_stop.request_stop();
  Conn next = db.pool()->Acquire();
  EXPECT_EQ(Scalar(next.Query("SELECT CONNECTION_ID()")), std::to_string(second));
  EXPECT_EQ(first, second) << "the pool hands the idle connection out again";
  EXPECT_EQ(Scalar(next.Query("SELECT 42")), "42");
}

}  // namespace
}  // namespace rovalt::db
