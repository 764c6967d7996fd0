// Concurrent grant saves for one role through the whole router: the server ends colliding
// transactions with a deadlock, the save runs them again, and every caller is answered success.

#include <gtest/gtest.h>

#include <algorithm>
#include <condition_variable>
#include <mutex>
#include <thread>

#include "auth_fixture.h"

namespace rovalt::testing {
namespace {

class GrantConcurrencyTest : public AuthBank {};

TEST_F(GrantConcurrencyTest, ThirtyConcurrentSavesForOneRoleAllSucceedAndOneSetWins) {
  const std::string token = Login("ADMIN", kAdminDigest);
  ASSERT_FALSE(token.empty());
  constexpr int kSaves = 30;
  // Distinct sets of one to four ids, some shared between sets.
  std::vector<std::vector<std::string>> sets(kSaves);
  for (int i = 0; i < kSaves; ++i) {
    for (int k = 0; k <= i % 4; ++k) sets[i].push_back(std::to_string(i) + "-" + std::to_string(k));
    if (i % 3 == 0) sets[i].push_back("99-4");
    std::sort(sets[i].begin(), sets[i].end());
  }

  std::mutex mu;
  std::condition_variable cv;
  int ready = 0;
  std::vector<Reply> replies(kSaves);
  std::vector<std::thread> threads;
  for (int i = 0; i < kSaves; ++i) {
    threads.emplace_back([&, i] {
      const std::string body = json::Json{{"menu_ids", sets[i]}}.dump();
      {
        // Every save starts once all threads are up, so that they meet in the database.
        std::unique_lock lock(mu);
        if (++ready == kSaves) cv.notify_all();
        cv.wait_for(lock, std::chrono::seconds(60), [&] { return ready == kSaves; });
      }
      replies[i] = CallWith(router_, "POST", "/api/roles/2/permissions", body, token);
    });
  }
  for (std::thread& t : threads) t.join();

  for (int i = 0; i < kSaves; ++i) {
    EXPECT_EQ(replies[i].status, 200) << i << ": " << replies[i].body.dump();
    EXPECT_EQ(replies[i].code(), "00") << i;
    EXPECT_EQ(replies[i].message(), "Izin menu berhasil disimpan") << i;
  }
  Reply stored = Call("GET", "/api/roles/2/permissions", "", token);
  ASSERT_EQ(stored.status, 200) << stored.body.dump();
  std::vector<std::string> got = stored.data().get<std::vector<std::string>>();
  std::sort(got.begin(), got.end());
  EXPECT_NE(std::find(sets.begin(), sets.end(), got), sets.end())
      << "stored grants mix several saves: " << stored.data().dump();
}

}  // namespace
}  // namespace rovalt::testing
