// The waiting room's own bounds: the bodies it awaits share one budget.

#include <gtest/gtest.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>
#include <functional>
#include <vector>

#include "http/waiting_room.h"

namespace rovalt::http {
namespace {

using namespace std::chrono_literals;

class Room : public ::testing::Test {
 protected:
  Room() {
    WaitingRoomOptions opts;
    opts.max_body = 1000;
    opts.body_budget = 2500;
    room_ = std::make_unique<WaitingRoom>(opts, [this](int fd, std::string) {
      ::close(fd);
      std::lock_guard lock(mu_);
      ++ready_;
      cv_.notify_all();
    });
  }
  ~Room() override {
    room_.reset();
    for (int fd : peers_) ::close(fd);
  }
  // A connection whose head (with a 1000-byte body to come) is already read; returns the
  // client's end.
  int AdmitHead() {
    int sv[2];
    EXPECT_EQ(::socketpair(AF_UNIX, SOCK_STREAM, 0, sv), 0);
    peers_.push_back(sv[1]);
    room_->Admit(sv[0], "POST /x HTTP/1.1\r\nHost: a\r\nContent-Length: 1000\r\n\r\n", true);
    return sv[1];
  }
  int Ready() {
    std::lock_guard lock(mu_);
    return ready_;
  }
  // Until `done` holds (looked at under mu_: on each ready call, and every few milliseconds for
  // what the room does without calling back).
  bool WaitFor(const std::function<bool()>& done) {
    const auto end = std::chrono::steady_clock::now() + 20s;
    std::unique_lock lock(mu_);
    while (!done()) {
      if (std::chrono::steady_clock::now() > end) return false;
      cv_.wait_for(lock, 10ms);
    }
    return true;
  }

  std::unique_ptr<WaitingRoom> room_;
  std::vector<int> peers_;
  std::mutex mu_;
  std::condition_variable cv_;
  int ready_ = 0;
};

TEST_F(Room, AwaitedBodiesShareOneBudget) {
  int a = AdmitHead();
  int b = AdmitHead();
  EXPECT_EQ(room_->Waiting(), 2u);
  EXPECT_EQ(Ready(), 0);
  // A third body would pass the budget: the connection goes on at once, to be read by a worker.
  AdmitHead();
  EXPECT_EQ(Ready(), 1);
  EXPECT_EQ(room_->Waiting(), 2u);
  // A connection that leaves gives its share back.
  ::shutdown(b, SHUT_RDWR);
  ASSERT_TRUE(WaitFor([&] { return room_->Waiting() == 1u; }));
  AdmitHead();
  EXPECT_EQ(room_->Waiting(), 2u);
  EXPECT_EQ(Ready(), 1);
  // A body that arrives whole sends its connection on.
  const std::string body(1000, 'x');
  ASSERT_EQ(::send(a, body.data(), body.size(), 0), 1000);
  EXPECT_TRUE(WaitFor([&] { return ready_ == 2; }));
  EXPECT_EQ(room_->Waiting(), 1u);
}

}  // namespace
}  // namespace rovalt::http
