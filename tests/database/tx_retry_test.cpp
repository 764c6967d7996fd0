// Pool::WithTx: a transaction that the server ends with a deadlock or a lock-wait time-out runs
// again, at most Pool::kTxRetries times; anything else, or the last failure, rolls back and is
// thrown as it came.

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <thread>

#include "db_fixture.h"
#include "pkg/utils/error.h"

namespace rovalt::db {
namespace {

using rovalt::testing::Scalar;
using rovalt::testing::ScratchDb;

// Lets `parties` threads wait for each other, giving up after a generous deadline so that a
// broken test fails instead of hanging.
class Meeting {
 public:
  explicit Meeting(int parties) : left_(parties) {}
  void ArriveAndWait() {
    std::unique_lock lock(mu_);
    if (--left_ <= 0) cv_.notify_all();
    cv_.wait_for(lock, std::chrono::seconds(60), [&] { return left_ <= 0; });
  }

 private:
  std::mutex mu_;
  std::condition_variable cv_;
  int left_;
};

class TxRetryTest : public ::testing::Test {
 protected:
  void SetUp() override {
    pool_ = Pool::Create(db_.config());
    pool_->Exec("CREATE TABLE rekening (id INT PRIMARY KEY, saldo INT NOT NULL) ENGINE=InnoDB");
    pool_->Exec("INSERT INTO rekening VALUES (1, 0), (2, 0)");
    pool_->Exec(
        "CREATE TABLE catatan (id INT AUTO_INCREMENT PRIMARY KEY, isi VARCHAR(20) NOT NULL "
        "UNIQUE) ENGINE=InnoDB");
  }
  std::string Count(const std::string& table) {
    return Scalar(pool_->Query("SELECT COUNT(*) FROM " + table));
  }

  ScratchDb db_;
  PoolPtr pool_;
};

TEST_F(TxRetryTest, ARealDeadlockIsRunAgainAndBothTransactionsCommit) {
  Meeting both_hold_their_first_row(2);
  std::atomic<int> attempts{0};
  std::mutex failures_mu;
  std::vector<std::string> failures;
  // Two transfers that lock the two rows in opposite order: once each holds its first row, the
  // second statements wait for each other and the server ends one of them.
  auto transfer = [&](int64_t first, int64_t second) {
    try {
      bool first_attempt = true;
      pool_->WithTx([&](Conn& c) {
        ++attempts;
        c.Exec("UPDATE rekening SET saldo = saldo + 1 WHERE id = ?", {first});
        if (std::exchange(first_attempt, false)) both_hold_their_first_row.ArriveAndWait();
        c.Exec("UPDATE rekening SET saldo = saldo + 1 WHERE id = ?", {second});
      });
    } catch (const std::exception& e) {
      std::lock_guard lock(failures_mu);
      failures.push_back(e.what());
    }
  };
  std::thread a(transfer, 1, 2);
  std::thread b(transfer, 2, 1);
  a.join();
  b.join();

  EXPECT_TRUE(failures.empty()) << failures.front();
  EXPECT_EQ(attempts.load(), 3);  // the deadlock's victim ran once more
  // Each transfer counted once on each row: the victim's first attempt left nothing behind.
  EXPECT_EQ(Scalar(pool_->Query("SELECT GROUP_CONCAT(saldo ORDER BY id) FROM rekening")), "2,2");
}

TEST_F(TxRetryTest, ARealLockWaitTimeOutIsRunAgain) {
  Conn holder = pool_->Acquire();
  holder.Begin();
  holder.Exec("UPDATE rekening SET saldo = 9 WHERE id = 1");
  int attempts = 0;
  pool_->WithTx([&](Conn& c) {
    if (++attempts == 2) holder.Rollback();  // the lock goes once the first attempt gave up
    c.Exec("SET SESSION innodb_lock_wait_timeout = 1");
    c.Exec("UPDATE rekening SET saldo = saldo + 1 WHERE id = 1");
  });
  EXPECT_EQ(attempts, 2);
  EXPECT_EQ(Scalar(pool_->Query("SELECT saldo FROM rekening WHERE id = 1")), "1");
}

TEST_F(TxRetryTest, ALastingDeadlockGivesUpAfterTheBoundAndRollsBack) {
  int attempts = 0;
  try {
    pool_->WithTx([&](Conn& c) {
      ++attempts;
      c.Exec("INSERT INTO catatan (isi) VALUES (?)", {"percobaan " + std::to_string(attempts)});
      throw DbError(kErrLockDeadlock,
                    "Deadlock found when trying to get lock; try restarting transaction");
    });
    ADD_FAILURE() << "WithTx succeeded";
  } catch (const DbError& e) {
    EXPECT_EQ(e.code(), kErrLockDeadlock);
    EXPECT_STREQ(e.what(), "Deadlock found when trying to get lock; try restarting transaction");
  }
  EXPECT_EQ(attempts, 1 + Pool::kTxRetries);
  EXPECT_EQ(Count("catatan"), "0");
  // The connection went back clean and serves the next transaction.
  pool_->WithTx([](Conn& c) { c.Exec("INSERT INTO catatan (isi) VALUES ('sesudah')"); });
  EXPECT_EQ(Count("catatan"), "1");
}

TEST_F(TxRetryTest, OnlyLockConflictsByTheirNumberAreRetried) {
  pool_->Exec("INSERT INTO catatan (isi) VALUES ('ada')");
  struct Case {
    std::string name;
    std::function<void(Conn&, int attempt)> fail;  // fails the first attempt or every attempt
    int attempts;  // how many times the work ran
    bool committed;
  };
  const std::vector<Case> cases = {
      {"deadlock once", [](Conn&, int n) { if (n == 1) throw DbError(kErrLockDeadlock, "x"); },
       2, true},
      {"lock-wait time-out once",
       [](Conn&, int n) { if (n == 1) throw DbError(kErrLockWaitTimeout, "x"); }, 2, true},
      {"duplicate key from the server",
       [](Conn& c, int) { c.Exec("INSERT INTO catatan (isi) VALUES ('ada')"); }, 1, false},
      {"syntax error from the server", [](Conn& c, int) { c.Exec("SELEC 1"); }, 1, false},
      // A deadlock's text without its number (wrapped by a caller) is not recognised.
      {"wrapped deadlock",
       [](Conn&, int) {
         throw Wrap("Gagal menyimpan",
                    DbError(kErrLockDeadlock, "Deadlock found when trying to get lock"));
       },
       1, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    pool_->Exec("DELETE FROM catatan WHERE isi <> 'ada'");
    int attempts = 0;
    bool thrown = false;
    try {
      pool_->WithTx([&](Conn& conn) {
        ++attempts;
        conn.Exec("INSERT INTO catatan (isi) VALUES (?)", {"kerja " + std::to_string(attempts)});
        c.fail(conn, attempts);
      });
    } catch (const Error&) {
      thrown = true;
    }
    EXPECT_EQ(attempts, c.attempts);
    EXPECT_EQ(thrown, !c.committed);
    EXPECT_EQ(Count("catatan"), c.committed ? "2" : "1");
  }
}

}  // namespace
}  // namespace rovalt::db
