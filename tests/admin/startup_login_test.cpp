// Signing in while the start-up patch still prepares a fresh installation, through the whole
// router against the real MariaDB; and the readiness gate that the sign-in waits on.

#include <gtest/gtest.h>

#include <future>
#include <optional>
#include <thread>

#include "auth_fixture.h"
#include "log_capture.h"
#include "pkg/utils/readiness_gate.h"

namespace rovalt::testing {
namespace {

using namespace std::chrono_literals;

constexpr const char* kPreparing = "Sistem sedang menyiapkan database. Silakan coba lagi sebentar.";
constexpr const char* kWaitLine = "⏳ Login user ADMIN menunggu persiapan database";

std::string LoginBody(const std::string& user, const std::string& password) {
  return json::Json{{"username", user}, {"password", password}}.dump();
}

// Polls `cond` until it holds; false after a deadline generous enough for a loaded machine.
template <class Cond>
bool Eventually(Cond cond) {
  const auto deadline = std::chrono::steady_clock::now() + 60s;
  while (!cond()) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::sleep_for(5ms);
  }
  return true;
}

// A fresh installation: no reporting database and no role column yet, so the start-up patch
// adds the column and gives the bootstrap administrator ADMIN role 1 (OPERATOR gets none). A
// read lock on the user table, taken before the patch starts, holds the patch at its ALTER TABLE
// until Release, so the test decides when the patch may end.
class StartupSignIn : public AuthBank {
 protected:
  StartupSignIn() { router_opts_.login_ready_wait = 100s; }

  void BeforeRouter() override {
    AdminExec("DROP DATABASE " + main_db_ + "_pelaporan");
    SysExec("ALTER TABLE sys_daftar_user DROP COLUMN role_kuvo_id");
    blocker_pool_ = db::Pool::Create(TestDatabase(sys_db_));
    blocker_.emplace(blocker_pool_->Acquire());
    blocker_->Exec("LOCK TABLES sys_daftar_user READ");
  }

  void TearDown() override {
    Release();
    AuthBank::TearDown();
    // Ends the start-up task before the log capture goes.
    router_ = nullptr;
  }

  void Release() {
    if (!blocker_) return;
    blocker_->Exec("UNLOCK TABLES");
    blocker_.reset();
  }

  // Whether the start-up patch is held at adding the role column.
  bool PatchHeldAtAlter() {
    db::ResultSet rs = blocker_pool_->Query(
        "SELECT COUNT(*) FROM information_schema.PROCESSLIST WHERE INFO LIKE ?",
        {"ALTER TABLE `" + sys_db_ + "`.sys_daftar_user ADD COLUMN role_kuvo_id%"});
    return rs.rows.size() == 1 && rs.rows[0][0].value_or("0") != "0";
  }

  size_t WaitLines() const { return log_.Starting(kWaitLine).size(); }

  LogCapture log_;
  db::PoolPtr blocker_pool_;
  std::optional<db::Conn> blocker_;
};

TEST_F(StartupSignIn, ASignInDuringThePatchWaitsForItAndGetsTheRoleItGives) {
  std::future<Reply> pending = std::async(std::launch::async, [this] {
    return Call("POST", "/api/auth/login", LoginBody("ADMIN", kAdminDigest));
  });
  ASSERT_TRUE(Eventually([&] { return WaitLines() == 1; })) << "the sign-in did not wait";
  ASSERT_TRUE(Eventually([&] { return PatchHeldAtAlter(); })) << "the patch is not held";
  // The patch cannot end while it is held, so the sign-in has nothing to answer yet.
  EXPECT_EQ(pending.wait_for(0s), std::future_status::timeout);

  Release();
  ASSERT_EQ(pending.wait_for(90s), std::future_status::ready);
  Reply r = pending.get();
  ASSERT_EQ(r.status, 200) << r.body.dump();
  EXPECT_EQ(r.data()[0]["role_id"], 1);
  EXPECT_EQ(SysScalar("SELECT role_kuvo_id FROM sys_daftar_user WHERE user_name = 'ADMIN'"), "1");
  Reply menus = Call("GET", "/api/auth/my-menus", "", r.data()[0]["token"].get<std::string>());
  ASSERT_EQ(menus.status, 200) << menus.body.dump();
  EXPECT_FALSE(menus.data().empty());

  // Once the patch has ended a sign-in no longer waits, and one without a role keeps none.
  Reply op = Call("POST", "/api/auth/login", LoginBody("OPERATOR", kOperatorDigest));
  ASSERT_EQ(op.status, 200) << op.body.dump();
  EXPECT_EQ(op.data()[0]["role_id"], 0);
  EXPECT_EQ(log_.Starting("⏳ Login user").size(), 1u);
}

class StartupSignInShortWait : public StartupSignIn {
 protected:
  StartupSignInShortWait() { router_opts_.login_ready_wait = 50ms; }
};

TEST_F(StartupSignInShortWait, PastTheWaitTheSignInIsRefusedForNowAndALaterOneGetsItsRole) {
  Reply r = Call("POST", "/api/auth/login", LoginBody("ADMIN", kAdminDigest));
  EXPECT_EQ(r.status, 503) << r.body.dump();
  EXPECT_EQ(r.code(), "99");
  EXPECT_EQ(r.message(), kPreparing);
  EXPECT_TRUE(r.data().is_null());
  // Input that needs no database is refused at once, the gate or not.
  Reply empty = Call("POST", "/api/auth/login", LoginBody("ADMIN", " "));
  EXPECT_EQ(empty.status, 400);
  EXPECT_EQ(empty.message(), "Username dan password wajib diisi");

  Release();
  Reply later;
  ASSERT_TRUE(Eventually([&] {
    later = Call("POST", "/api/auth/login", LoginBody("ADMIN", kAdminDigest));
    return later.status != 503;
  }));
  ASSERT_EQ(later.status, 200) << later.body.dump();
  EXPECT_EQ(later.data()[0]["role_id"], 1);
}

TEST(ReadinessGateTest, ClosedUntilOpenedThenOpenForEveryDeadline) {
  utils::ReadinessGate gate;
  const auto past = utils::ReadinessGate::Clock::now() - 1s;
  EXPECT_FALSE(gate.IsOpen());
  EXPECT_FALSE(gate.Wait(past));
  gate.Open();
  gate.Open();
  EXPECT_TRUE(gate.IsOpen());
  EXPECT_TRUE(gate.Wait(past));
}

TEST(ReadinessGateTest, OpeningWakesEveryWaiter) {
  utils::ReadinessGate gate;
  std::vector<std::future<bool>> waiters;
  for (int i = 0; i < 3; ++i) {
    waiters.push_back(std::async(std::launch::async, [&gate] {
      return gate.Wait(utils::ReadinessGate::Clock::now() + 60s);
    }));
  }
  gate.Open();
  for (auto& w : waiters) EXPECT_TRUE(w.get());
}

}  // namespace
}  // namespace rovalt::testing
