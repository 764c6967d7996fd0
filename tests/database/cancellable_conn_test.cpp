// A stop cuts the statement a CancellableConn is running, and never reaches the connection once
// the handle has given it back to the pool.

#include "pkg/database/cancellable_conn.h"

#include <future>
#include <thread>
#include <vector>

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

// Table t with row 1 locked by the returned connection's open transaction.
Conn HoldRowOne(PooledScratchDb& db) {
  db.Exec("CREATE TABLE t (id INT PRIMARY KEY, v INT) ENGINE=InnoDB");
  db.Exec("INSERT INTO t VALUES (1, 0)");
  Conn holder = db.pool()->Acquire();
  holder.Begin();
  holder.Query("SELECT v FROM t WHERE id = 1 FOR UPDATE");
  return holder;
}

std::chrono::steady_clock::time_point Soon() { return std::chrono::steady_clock::now() + 30s; }

TEST(CancellableConnTest, StopCutsAStatementWaitingForALock) {
  PooledScratchDb db;
  Conn holder = HoldRowOne(db);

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

// A stop that comes while every connection of the job's pool is busy in a held statement answers
// within a bound and still cuts each of them: the kill must not wait for the pool it serves.
TEST(CancellableConnTest, StopWithThePoolFullAnswersPromptlyAndCutsEveryStatement) {
  PooledScratchDb db;
  Conn holder = HoldRowOne(db);

  constexpr int kConns = 4;
  PoolOptions opts;
  opts.max_open = kConns;
  PoolPtr job_pool = Pool::Create(db.config(), opts);
  std::stop_source stop;
  std::vector<unsigned> codes(kConns, 0);
  std::vector<std::thread> jobs;
  for (int i = 0; i < kConns; ++i)
    jobs.emplace_back([&, i] {
      CancellableConn c(job_pool, stop.get_token(), Soon());
      c->Exec("SET SESSION innodb_lock_wait_timeout = 600");
      try {
        c->Exec("UPDATE t SET v = 1 WHERE id = 1");
      } catch (const DbError& e) {
        codes[i] = e.code();
      }
    });
  Conn watcher = db.pool()->Acquire();
  ASSERT_TRUE(WaitFor([&] {
    return Scalar(watcher.Query("SELECT COUNT(*) FROM information_schema.PROCESSLIST WHERE DB = ? "
                                "AND INFO LIKE 'UPDATE t SET v = 1%'",
                                {db.name()})) == std::to_string(kConns);
  }));
  ASSERT_EQ(job_pool->OpenCount(), kConns);
  ASSERT_EQ(job_pool->IdleCount(), 0);

  auto answered = std::async(std::launch::async, [&] { stop.request_stop(); });
  const bool prompt = answered.wait_for(15s) == std::future_status::ready;
  EXPECT_TRUE(prompt) << "the stop did not answer within 15 s";
  // Every statement is cut by the stop, not by the holder letting go.
  const bool all_cut = WaitFor([&] {
    return Scalar(watcher.Query("SELECT COUNT(*) FROM information_schema.PROCESSLIST WHERE DB = ? "
                                "AND INFO LIKE 'UPDATE t SET v = 1%'",
                                {db.name()})) == "0";
  });
  holder.Rollback();
  answered.wait();
  for (auto& j : jobs) j.join();
  EXPECT_TRUE(all_cut);
  for (int i = 0; i < kConns; ++i) EXPECT_EQ(codes[i], kErrQueryInterrupted) << i;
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
