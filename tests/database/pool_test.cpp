/*
 * Checks a single Pool against a real server: its limits, waiting, expiry, replacement of dropped
 * connections and retirement. A Conn gives its connection back when destroyed, so the inner braces
 * and held.reset() mark the moment of return, and the counts are read right after it. Server
 * connection ids tell reuse from a new connection: the same id means the pool handed out the same
 * one again.
 */
#include <atomic>
#include <thread>

#include "db_fixture.h"
#include "pkg/utils/error.h"

namespace rovalt::db {
namespace {

using namespace std::chrono_literals;
using rovalt::testing::AdminExec;
using rovalt::testing::Scalar;
using rovalt::testing::ScratchDb;
using Clock = std::chrono::steady_clock;

std::string ConnectionId(Conn& c) { return Scalar(c.Query("SELECT CONNECTION_ID()")); }

TEST(PoolTest, NeverOpensMoreThanMaxOpenAndKeepsAtMostMaxIdle) {
  ScratchDb db;
  PoolOptions opts;
  opts.max_open = 3;
  opts.max_idle = 2;
  PoolPtr pool = Pool::Create(db.config(), opts);
  std::atomic<int> most_open{0};
  std::atomic<int> most_on_server{0};
  std::vector<std::thread> threads;
  // Twelve threads compete for three connections, so the limit is under constant pressure.
  for (int t = 0; t < 12; ++t) {
    threads.emplace_back([&] {
      for (int i = 0; i < 4; ++i) {
        Conn c = pool->Acquire();
        const int on_server = std::stoi(Scalar(c.Query(
            "SELECT COUNT(*) FROM information_schema.PROCESSLIST WHERE DB = ?", {db.name()})));
        // Keeps the connection busy for a moment so that three are in use together; the exact peak
        // of 3 checked below depends on that overlap.
        c.Query("SELECT SLEEP(0.01)");
        int open = pool->OpenCount();
        int seen = most_open.load();
        // Raises the shared maximum without a lock. A failed exchange reloads seen, so the loop
        // ends once the stored value is at least as high as this thread's.
        while (open > seen && !most_open.compare_exchange_weak(seen, open)) {
        }
        seen = most_on_server.load();
        while (on_server > seen && !most_on_server.compare_exchange_weak(seen, on_server)) {
        }
      }
    });
  }
  for (auto& t : threads) t.join();
  EXPECT_EQ(most_open.load(), 3);
  EXPECT_LE(most_on_server.load(), 3);
  // When the last three connections come back, two are kept idle and the third is closed.
  EXPECT_EQ(pool->IdleCount(), 2);
  EXPECT_EQ(pool->OpenCount(), 2);
}

TEST(PoolTest, AcquireWaitsForAFreeConnectionUntilItsDeadline) {
  ScratchDb db;
  PoolOptions opts;
  opts.max_open = 1;
  PoolPtr pool = Pool::Create(db.config(), opts);
  // Held through a pointer so that the other thread can give the connection back at a chosen
  // moment.
  auto held = std::make_unique<Conn>(pool->Acquire());
  const std::string held_id = ConnectionId(*held);

  const auto t0 = Clock::now();
  try {
    pool->Acquire(t0 + 300ms);
    FAIL() << "Acquire returned while the only connection was busy";
  } catch (const Error& e) {
    EXPECT_GE(Clock::now() - t0, 300ms);
    EXPECT_NE(std::string(e.what()).find("sedang dipakai"), std::string::npos) << e.what();
  }
  // A wait that times out must not leave a slot counted as open.
  EXPECT_EQ(pool->OpenCount(), 1);

  std::thread releaser([&] {
    std::this_thread::sleep_for(50ms);
    held.reset();
  });
  Conn next = pool->Acquire(Clock::now() + 30s);
  releaser.join();
  // The waiter gets the very connection that was released, not a newly opened one.
  EXPECT_EQ(ConnectionId(next), held_id);
}

TEST(PoolTest, IdleConnectionsAreReusedUntilTheyExpire) {
  ScratchDb db;
  struct Case {
    std::chrono::seconds lifetime, idle_time;
    int idle_after_use;
  };
  // A limit of zero, for lifetime or for idle time, has expired by the time the connection is
  // returned, so it is closed and the second id differs.
  for (const Case& c : {Case{300s, 120s, 1}, Case{0s, 120s, 0}, Case{300s, 0s, 0}}) {
    PoolOptions opts;
    opts.max_lifetime = c.lifetime;
    opts.max_idle_time = c.idle_time;
    PoolPtr pool = Pool::Create(db.config(), opts);
    std::string first, second;
    {
      Conn conn = pool->Acquire();
      first = ConnectionId(conn);
    }
    EXPECT_EQ(pool->IdleCount(), c.idle_after_use);
    EXPECT_EQ(pool->OpenCount(), c.idle_after_use);
    {
      Conn conn = pool->Acquire();
      second = ConnectionId(conn);
    }
    EXPECT_EQ(first == second, c.idle_after_use == 1)
        << c.lifetime.count() << "/" << c.idle_time.count();
  }
}

TEST(PoolTest, ShorthandsReplaceIdleConnectionsTheServerDropped) {
  ScratchDb db;
  PoolPtr pool = Pool::Create(db.config());
  std::vector<std::string> ids;
  {
    Conn a = pool->Acquire();
    Conn b = pool->Acquire();
    ids = {ConnectionId(a), ConnectionId(b)};
  }
  ASSERT_EQ(pool->IdleCount(), 2);
  for (const auto& id : ids) AdminExec("KILL " + id);

  // Both idle connections are dead. The query gets past them and succeeds on a new one, leaving
  // one open.
  EXPECT_EQ(Scalar(pool->Query("SELECT 41 + 1")), "42");
  EXPECT_EQ(pool->OpenCount(), 1);
  AdminExec("KILL " + Scalar(pool->Query("SELECT CONNECTION_ID()")));
  EXPECT_NO_THROW(pool->Ping(2s));
  AdminExec("KILL " + Scalar(pool->Query("SELECT CONNECTION_ID()")));
  EXPECT_EQ(pool->Exec("DO 1").affected_rows, 0u);
}

TEST(PoolTest, ADroppedConnectionIsClosedInsteadOfKeptIdle) {
  ScratchDb db;
  PoolPtr pool = Pool::Create(db.config());
  {
    Conn conn = pool->Acquire();
    AdminExec("KILL " + ConnectionId(conn));
    // A held Conn is not replaced behind its user's back: the error surfaces, unlike with the
    // pool's own Query, Ping and Exec.
    EXPECT_THROW(conn.Query("SELECT 1"), Error);
  }
  EXPECT_EQ(pool->OpenCount(), 0);
  EXPECT_EQ(pool->IdleCount(), 0);
  EXPECT_EQ(Scalar(pool->Query("SELECT 1")), "1");
}

TEST(PoolTest, RetiredPoolServesItsHeldConnectionsAndGoesWithTheLast) {
  ScratchDb db;
  PoolPtr pool = Pool::Create(db.config());
  DBPool set;
  set.SetPools(pool, nullptr, nullptr);
  std::weak_ptr<Pool> weak = pool;
  auto held = std::make_unique<Conn>(pool->Acquire());
  { Conn idle = pool->Acquire(); }
  ASSERT_EQ(pool->IdleCount(), 1);

  // Retiring closes the idle connection at once and leaves the held one open. The pool can still
  // lend out a connection afterwards, but closes it on return, so the count goes back to 1.
  pool->Retire();
  EXPECT_EQ(pool->IdleCount(), 0);
  EXPECT_EQ(pool->OpenCount(), 1);
  { Conn extra = pool->Acquire(); }  // a running job may still need one more statement
  EXPECT_EQ(pool->OpenCount(), 1);

  set.SetPools(nullptr, nullptr, nullptr);
  pool.reset();
  EXPECT_EQ(Scalar(held->Query("SELECT ?", {V("masih jalan")})), "masih jalan");
  EXPECT_FALSE(weak.expired());
  held.reset();
  EXPECT_TRUE(weak.expired());
}

TEST(PoolTest, RefusesPortsOutsideTheTcpRange) {
  DatabaseConfig cfg = rovalt::testing::TestDatabase("x");
  // Just outside both ends of the range. Cut down to 16 bits, -1 would become the valid port
  // 65535, so the check has to see the full value.
  for (int64_t port : {int64_t{0}, int64_t{-1}, int64_t{65536}}) {
    cfg.port = port;
    EXPECT_THROW(Pool::Create(cfg), Error) << port;
  }
}

}  // namespace
}  // namespace rovalt::db
