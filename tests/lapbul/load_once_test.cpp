// The lookups a parallel run shares between its pairs: each loaded once however many pairs
// miss it together, a failed load stored for nobody; and the order the pairs start in.
#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <stdexcept>
#include <thread>
#include <vector>

#include "modules/lapbul/calc/load_once.h"
#include "modules/lapbul/worker_service.h"

namespace rovalt::testing {
namespace {

using lapbul::calc::LoadOnce;

// A load that holds until Open, counting its calls.
struct Gate {
  void Wait() {
    std::unique_lock lk(mu);
    ++entered;
    cv.notify_all();
    cv.wait(lk, [&] { return open; });
  }
  void WaitEntered(int n) {
    std::unique_lock lk(mu);
    cv.wait(lk, [&] { return entered >= n; });
  }
  void Open() {
    std::lock_guard lk(mu);
    open = true;
    cv.notify_all();
  }
  std::mutex mu;
  std::condition_variable cv;
  int entered = 0;
  bool open = false;
};

TEST(LoadOnce, PairsMissingTogetherShareOneLoad) {
  LoadOnce<std::vector<int>> maps;
  Gate gate;
  std::atomic<int> loads{0};
  std::vector<LoadOnce<std::vector<int>>::Ptr> got(8);
  std::vector<std::thread> pairs;
  for (int i = 0; i < 8; ++i)
    pairs.emplace_back([&, i] {
      got[i] = maps.Get("001", [&] {
        ++loads;
        gate.Wait();
        return std::vector<int>{1, 2, 3};
      });
    });
  gate.WaitEntered(1);
  // Another key loads on its own meanwhile.
  EXPECT_EQ(*maps.Get("002", [] { return std::vector<int>{9}; }), std::vector<int>{9});
  gate.Open();
  for (std::thread& t : pairs) t.join();
  EXPECT_EQ(loads.load(), 1);
  for (const auto& p : got) {
    ASSERT_TRUE(p);
    EXPECT_EQ(p.get(), got[0].get());
  }
  EXPECT_EQ(*got[0], (std::vector<int>{1, 2, 3}));
  // Stored: later pairs do not load.
  EXPECT_EQ(maps.Get("001", [&] { return ++loads, std::vector<int>{}; }).get(), got[0].get());
  EXPECT_EQ(loads.load(), 1);
}

TEST(LoadOnce, AFailedLoadReachesEveryWaitingPairAndTheNextLoadsAgain) {
  LoadOnce<std::vector<int>> maps;
  Gate gate;
  std::atomic<int> failures{0};
  std::thread first([&] {
    try {
      maps.Get("001", [&]() -> std::vector<int> {
        gate.Wait();
        throw std::runtime_error("koneksi putus");
      });
    } catch (const std::runtime_error& e) {
      if (std::string(e.what()) == "koneksi putus") ++failures;
    }
  });
  gate.WaitEntered(1);
  std::vector<std::thread> waiting;
  std::atomic<int> started{0}, got_map{0};
  for (int i = 0; i < 3; ++i)
    waiting.emplace_back([&] {
      ++started;
      try {
        if (*maps.Get("001", [] { return std::vector<int>{7}; }) == std::vector<int>{7}) ++got_map;
      } catch (const std::runtime_error& e) {
        if (std::string(e.what()) == "koneksi putus") ++failures;
      }
    });
  // A waiter either waited on the failing load and has its error, or came after it and loaded
  // anew: never a stored failure, never a waiter left without an outcome.
  while (started.load() < 3) std::this_thread::yield();
  gate.Open();
  first.join();
  for (std::thread& t : waiting) t.join();
  EXPECT_EQ(failures.load() + got_map.load(), 4);
  EXPECT_GE(failures.load(), 1);
  int loads = 0;
  const auto again = maps.Get("001", [&] { return ++loads, std::vector<int>{7}; });
  EXPECT_EQ(*again, std::vector<int>{7});
  EXPECT_LE(loads, 1);
  EXPECT_EQ(loads == 0, got_map.load() > 0);
}

TEST(LoadOnce, ClearDuringALoadLetsTheNextRunLoadItsOwn) {
  LoadOnce<std::vector<int>> maps;
  Gate gate;
  LoadOnce<std::vector<int>>::Ptr old;
  std::thread stale([&] {
    try {
      maps.Get("001", [&]() -> std::vector<int> {
        gate.Wait();
        throw std::runtime_error("dihentikan");
      });
    } catch (const std::runtime_error&) {
    }
  });
  gate.WaitEntered(1);
  maps.Clear();
  const auto fresh = maps.Get("001", [] { return std::vector<int>{5}; });
  gate.Open();
  stale.join();
  // The stale load's failure does not take the newer map away.
  int loads = 0;
  EXPECT_EQ(maps.Get("001", [&] { return ++loads, std::vector<int>{}; }).get(), fresh.get());
  EXPECT_EQ(loads, 0);
}

TEST(LapbulPairs, StartOfficeAfterOfficeInTurn) {
  using Pairs = std::vector<std::pair<std::string, std::string>>;
  struct Case {
    Pairs in, out;
  };
  const Case cases[] = {
      {{}, {}},
      {{{"001", ""}, {"002", ""}, {"003", ""}}, {{"001", ""}, {"002", ""}, {"003", ""}}},
      {{{"001", "K01"}, {"001", "K02"}, {"001", "K03"}, {"002", "K01"}, {"003", "K02"}, {"003", "K04"}},
       {{"001", "K01"}, {"002", "K01"}, {"003", "K02"}, {"001", "K02"}, {"003", "K04"}, {"001", "K03"}}},
      // Offices in the order they first appear, not sorted.
      {{{"009", "A"}, {"001", "A"}, {"009", "B"}}, {{"009", "A"}, {"001", "A"}, {"009", "B"}}},
  };
  for (const Case& c : cases) EXPECT_EQ(lapbul::InterleaveOffices(c.in), c.out);
}

}  // namespace
}  // namespace rovalt::testing
