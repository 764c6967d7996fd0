// The writer the streaming SCV forms hand their batches to: the batches written in the order
// handed, the first failure ending the writing (nothing after it is written, and the reader is
// told at once), a stop dropping what is still queued, and a full queue holding the reader back.

#include <gtest/gtest.h>

#include <condition_variable>
#include <mutex>
#include <stdexcept>
#include <stop_token>
#include <string>
#include <thread>
#include <vector>

#include "modules/scv/scv_batch.h"

namespace rovalt::scv {
namespace {

RowBatch Numbered(int n) {
  RowBatch b;
  b.kind = n;
  b.rows = 1;
  return b;
}

// A gate the writer's callback waits at until the test opens it.
struct Gate {
  std::mutex mu;
  std::condition_variable cv;
  bool open = false, reached = false;
  void Wait() {
    std::unique_lock lk(mu);
    reached = true;
    cv.notify_all();
    cv.wait(lk, [&] { return open; });
  }
  void AwaitReached() {
    std::unique_lock lk(mu);
    cv.wait(lk, [&] { return reached; });
  }
  void Open() {
    std::lock_guard lk(mu);
    open = true;
    cv.notify_all();
  }
};

TEST(ScvBatchWriter, WritesEveryBatchInTheOrderHanded) {
  std::vector<int> written;  // the writer's until Finish
  BatchWriter writer({}, 2, [&](RowBatch& b) { written.push_back(b.kind); });
  std::vector<int> want;
  for (int i = 1; i <= 25; ++i) {
    ASSERT_TRUE(writer.Push(Numbered(i)));
    want.push_back(i);
  }
  EXPECT_EQ(writer.Finish(), std::nullopt);
  EXPECT_EQ(written, want);
  EXPECT_FALSE(writer.Failed());
}

TEST(ScvBatchWriter, TheFirstFailureEndsTheWritingAndIsNamed) {
  std::vector<int> written;
  BatchWriter writer({}, 10, [&](RowBatch& b) {
    if (b.kind == 3) throw std::runtime_error("Duplicate entry '3'");
    if (b.kind == 4) throw std::runtime_error("a second failure is not kept");
    written.push_back(b.kind);
  });
  for (int i = 1; i <= 6; ++i) writer.Push(Numbered(i));
  // Once the third batch failed, the reader is refused before it is done reading.
  while (!writer.Failed()) std::this_thread::yield();
  EXPECT_FALSE(writer.Push(Numbered(7)));
  EXPECT_EQ(writer.Finish(), std::optional<std::string>("Duplicate entry '3'"));
  EXPECT_EQ(written, (std::vector<int>{1, 2}));
}

TEST(ScvBatchWriter, AStopDropsWhatIsQueued) {
  std::stop_source stop;
  std::vector<int> written;
  Gate gate;
  BatchWriter writer(stop.get_token(), 10, [&](RowBatch& b) {
    written.push_back(b.kind);
    if (b.kind == 1) gate.Wait();
  });
  ASSERT_TRUE(writer.Push(Numbered(1)));
  gate.AwaitReached();
  for (int i = 2; i <= 5; ++i) ASSERT_TRUE(writer.Push(Numbered(i)));
  stop.request_stop();
  gate.Open();
  EXPECT_FALSE(writer.Push(Numbered(6)));
  EXPECT_EQ(writer.Finish(), std::nullopt);
  EXPECT_EQ(written, (std::vector<int>{1}));
}

TEST(ScvBatchWriter, AFullQueueHoldsTheReaderBackUntilAStop) {
  std::stop_source stop;
  Gate gate;
  BatchWriter writer(stop.get_token(), 2, [&](RowBatch& b) {
    if (b.kind == 1) gate.Wait();
  });
  ASSERT_TRUE(writer.Push(Numbered(1)));
  gate.AwaitReached();
  ASSERT_TRUE(writer.Push(Numbered(2)));
  ASSERT_TRUE(writer.Push(Numbered(3)));
  // The queue holds two: the next hand-over waits, and a stop releases it unwritten.
  std::jthread stopper([&] {
    stop.request_stop();
    gate.Open();
  });
  EXPECT_FALSE(writer.Push(Numbered(4)));
  EXPECT_EQ(writer.Finish(), std::nullopt);
}

}  // namespace
}  // namespace rovalt::scv
