// The shared batch writer, inserting into a real table: the batches of one key reach the table
// in the order handed however many threads write, the first failure is the caller's (as thrown
// and by its message) and nothing after it is written, a stop drops what is queued, and the
// reader never runs more than the bound ahead of the writing.

#include "pkg/database/batch_writer.h"

#include <atomic>
#include <latch>
#include <map>
#include <stop_token>
#include <thread>
#include <vector>

#include "db_fixture.h"

namespace rovalt::db {
namespace {

using rovalt::testing::Scalar;
using rovalt::testing::ScratchDb;

struct Numbered {
  int key = 0;
  std::vector<int> values;
};

// A place the writer waits at until the test lets it on.
struct Gate {
  std::latch reached{1}, open{1};
  void Wait() {
    reached.count_down();
    open.wait();
  }
};

class BatchWriterTest : public ::testing::Test {
 protected:
  void SetUp() override {
    pool_ = Pool::Create(db_.config());
    pool_->Exec(
        "CREATE TABLE baris (id INT AUTO_INCREMENT PRIMARY KEY, kunci INT NOT NULL, nilai INT NOT "
        "NULL, UNIQUE KEY (kunci, nilai)) ENGINE=InnoDB");
  }
  // One many-row INSERT of the batch, on a connection of the writing thread's own.
  void Insert(const Numbered& b) {
    std::string sql = "INSERT INTO baris (kunci, nilai) VALUES ";
    std::vector<Value> args;
    for (size_t i = 0; i < b.values.size(); ++i) {
      sql += i ? ",(?,?)" : "(?,?)";
      args.emplace_back(static_cast<int64_t>(b.key));
      args.emplace_back(static_cast<int64_t>(b.values[i]));
    }
    pool_->Exec(sql, args);
  }
  // The values of `key` in the order the table received them.
  std::vector<int> Stored(int key) {
    std::vector<int> out;
    for (const auto& r :
         pool_->Query("SELECT nilai FROM baris WHERE kunci = ? ORDER BY id", {int64_t{key}}).rows)
      out.push_back(std::stoi(*r[0]));
    return out;
  }
  std::string Count() { return Scalar(pool_->Query("SELECT COUNT(*) FROM baris")); }

  ScratchDb db_;
  PoolPtr pool_;
};

TEST_F(BatchWriterTest, EachKeysBatchesReachTheTableInTheOrderHanded) {
  BatchWriter<Numbered> writer(3, 2, {},
                               [&](Numbered& b) { Insert(b); });
  std::map<int, std::vector<int>> want;
  for (int round = 0; round < 12; ++round)
    for (int key = 0; key < 7; ++key) {
      Numbered b{key, {round * 10, round * 10 + 1, round * 10 + 2}};
      want[key].insert(want[key].end(), b.values.begin(), b.values.end());
      ASSERT_TRUE(writer.Push(std::move(b), static_cast<size_t>(key)));
    }
  EXPECT_EQ(writer.Finish(), std::nullopt);
  for (const auto& [key, values] : want) EXPECT_EQ(Stored(key), values) << "key " << key;
}

TEST_F(BatchWriterTest, TheFirstFailureIsTheCallersAndNothingAfterItIsWritten) {
  BatchWriter<Numbered> writer(1, 10, {}, [&](Numbered& b) { Insert(b); });
  // The third batch repeats a row of the first: the server refuses it on the unique key.
  for (const std::vector<int>& values :
       std::vector<std::vector<int>>{{1, 2}, {3, 4}, {5, 1}, {6}, {7}, {8}})
    writer.Push(Numbered{0, values});
  while (!writer.Failed()) std::this_thread::yield();
  EXPECT_FALSE(writer.Push(Numbered{0, {9}}));
  EXPECT_THROW(writer.ThrowIfFailed(), DbError);
  const std::optional<std::string> cause = writer.Finish();
  ASSERT_TRUE(cause.has_value());
  EXPECT_NE(cause->find("Duplicate entry"), std::string::npos) << *cause;
  try {
    writer.FinishOrThrow();
    ADD_FAILURE() << "the failure was not thrown again";
  } catch (const DbError& e) {
    EXPECT_EQ(e.code(), 1062u);
  }
  EXPECT_EQ(Stored(0), (std::vector<int>{1, 2, 3, 4}));
}

TEST_F(BatchWriterTest, AFailureOnOneThreadDropsWhatTheOthersHaveQueued) {
  Gate gate;
  BatchWriter<Numbered> writer(2, 10, {}, [&](Numbered& b) {
    if (b.key == 1 && b.values.front() == 100) gate.Wait();
    Insert(b);
  });
  ASSERT_TRUE(writer.Push(Numbered{1, {100}}, 1));
  gate.reached.wait();
  for (int v = 101; v <= 104; ++v) ASSERT_TRUE(writer.Push(Numbered{1, {v}}, 1));
  ASSERT_TRUE(writer.Push(Numbered{0, {1}}, 0));
  ASSERT_TRUE(writer.Push(Numbered{0, {1}}, 0));  // the same row again
  while (!writer.Failed()) std::this_thread::yield();
  gate.open.count_down();
  EXPECT_TRUE(writer.Finish().has_value());
  EXPECT_EQ(Stored(0), (std::vector<int>{1}));
  EXPECT_EQ(Stored(1), (std::vector<int>{100}));  // the batch being written when it failed
}

TEST_F(BatchWriterTest, AStopDropsWhatIsQueuedAndIsNoFailure) {
  std::stop_source stop;
  Gate gate;
  BatchWriter<Numbered> writer(2, 10, stop.get_token(),
                               [&](Numbered& b) {
                                 Insert(b);
                                 if (b.values.front() == 1) gate.Wait();
                               });
  ASSERT_TRUE(writer.Push(Numbered{0, {1}}, 0));
  gate.reached.wait();
  for (int v = 2; v <= 5; ++v) ASSERT_TRUE(writer.Push(Numbered{0, {v}}, 0));
  stop.request_stop();
  gate.open.count_down();
  EXPECT_FALSE(writer.Push(Numbered{1, {6}}, 1));
  EXPECT_EQ(writer.Finish(), std::nullopt);
  EXPECT_EQ(Count(), "1");
}

TEST_F(BatchWriterTest, TheReaderNeverRunsMoreThanTheBoundAhead) {
  constexpr size_t kBound = 2;
  std::atomic<int> pushed{0};
  int written = 0;  // the writer's
  int most_ahead = 0;
  BatchWriter<Numbered> writer(1, kBound, {}, [&](Numbered& b) {
    Insert(b);
    ++written;
    // Handed but not yet written, beside the one just written: at most the queue's bound.
    most_ahead = std::max(most_ahead, pushed.load() - written);
  });
  for (int v = 0; v < 60; ++v) {
    ASSERT_TRUE(writer.Push(Numbered{0, {v}}));
    pushed.fetch_add(1);
  }
  EXPECT_EQ(writer.Finish(), std::nullopt);
  EXPECT_LE(most_ahead, static_cast<int>(kBound));
  EXPECT_EQ(Count(), "60");
}

}  // namespace
}  // namespace rovalt::db
