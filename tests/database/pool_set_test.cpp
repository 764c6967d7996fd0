/*
 * Runs ConnectMySQL, the DBPool set of MAIN, SYS and CKPN pools and its heartbeat against a real
 * server. Failures are provoked with a port that refuses, a SilentServer that accepts but never
 * greets, and settings the server or the code rejects. Expected messages are spelled out in
 * Indonesian and matched against thrown errors or captured log lines, so rewording one in the pool
 * code breaks tests here. The reconnect tests share a fixture that loads two live pools into a set
 * and records what its listeners receive. Pool pointers and the idle and open counts then tell a
 * swapped pool from a kept or retired one.
 */
#include <atomic>
#include <random>
#include <thread>

#include "db_fixture.h"
#include "pkg/utils/error.h"

namespace rovalt::db {
namespace {

using namespace std::chrono_literals;
using rovalt::testing::LogCapture;
using rovalt::testing::Scalar;
using rovalt::testing::ScratchDb;
using rovalt::testing::SecondsSince;
using rovalt::testing::SilentServer;
using Clock = std::chrono::steady_clock;

// Both labels are spelled out again inside the expected messages below, so a change here has to be
// repeated there.
const std::string kMain = "MAIN (Core Banking)";
const std::string kSys = "SYS (Sistem Pelaporan)";

// Port 1 passes the port range check, so the failure comes from the connect itself. It relies on
// nothing listening there: the refusal is immediate, where a SilentServer would use up the whole
// time-out.
DatabaseConfig Unreachable(const std::string& name) {
  DatabaseConfig c = rovalt::testing::TestDatabase(name);
  c.port = 1;
  return c;
}

// Gives back the message of the rovalt Error that f throws. If f returns normally the test is
// marked failed and the empty result lets the caller go on to its own comparison; an exception of
// another type is not caught here.
std::string ErrorOf(const std::function<void()>& f) {
  try {
    f();
  } catch (const Error& e) {
    return e.what();
  }
  ADD_FAILURE() << "no rovalt::Error thrown";
  return {};
}

// rfind with position 0 can match at the very start and nowhere else, so the rest of a long
// message is not searched. An empty prefix matches every string.
bool StartsWith(const std::string& s, const std::string& prefix) { return s.rfind(prefix, 0) == 0; }

TEST(ConnectMySQLTest, RefusesIncompleteOrInvalidSettings) {
  DatabaseConfig good = rovalt::testing::TestDatabase("rovalt_t_none");
  struct Case {
    std::function<void(DatabaseConfig&)> change;
    std::string label, message;
  };
  // Each case spoils one field of a valid configuration, so the message can be traced to that
  // field. An empty host or name counts as incomplete, a name with a semicolon and a space as
  // invalid, and port 70000 lies above the TCP limit of 65535.
  const std::vector<Case> cases = {
      {[](DatabaseConfig& c) { c.host.clear(); }, kMain,
       "konfigurasi database MAIN (Core Banking) belum lengkap"},
      {[](DatabaseConfig& c) { c.name.clear(); }, kSys,
       "konfigurasi database SYS (Sistem Pelaporan) belum lengkap"},
      {[](DatabaseConfig& c) { c.name = "bank-x; DROP"; }, "CKPN",
       "nama database CKPN tidak valid: bank-x; DROP"},
      {[](DatabaseConfig& c) { c.port = 70000; }, "CKPN",
       "gagal inisialisasi koneksi CKPN: port tidak valid: 70000"},
  };
  for (const auto& c : cases) {
    // A fresh copy per case keeps one case's damage out of the next.
    DatabaseConfig cfg = good;
    c.change(cfg);
    EXPECT_EQ(ErrorOf([&] { ConnectMySQL(cfg, c.label); }), c.message);
  }
}

// The server allows '-' in a database name; the configuration does too, so the connect and
// every back-quoted statement on such a database must work against the real server.
TEST(ConnectMySQLTest, HyphenatedDatabaseNameConnectsAndIsQuoted) {
  // The process id and a random number keep simultaneous runs on one server from sharing a
  // database, and they are joined by the hyphens this test is about.
  const std::string name =
      "rovalt_t-" + std::to_string(getpid()) + "-" + std::to_string(std::random_device()());
  ASSERT_TRUE(IsValidDatabaseName(name)) << name;
  // Drops the database on every way out of the test, including a failed ASSERT or an exception. It
  // is declared before the CREATE, hence IF EXISTS, and before the pool, so the pool is destroyed
  // first.
  struct Dropper {
    std::string sql;
    ~Dropper() { rovalt::testing::AdminExec(sql); }
  } dropper{"DROP DATABASE IF EXISTS " + QuoteDatabase(name)};
  rovalt::testing::AdminExec("CREATE DATABASE " + QuoteDatabase(name));

  PoolPtr pool = ConnectMySQL(rovalt::testing::TestDatabase(name), "CKPN");
  // Database and table are quoted separately by QuoteIdent; unquoted, the hyphens in the name
  // would be read as minus signs and the statement would not parse.
  pool->Exec("CREATE TABLE " + QuoteIdent(name, "t_neraca") + " (a INT)");
  pool->Exec("INSERT INTO " + QuoteIdent(name, "t_neraca") + " VALUES (?)", {int64_t{7}});
  EXPECT_EQ(Scalar(pool->Query("SELECT a FROM " + QuoteIdent(name, "t_neraca"))), "7");
  EXPECT_EQ(Scalar(pool->Query("SELECT DATABASE()")), name);
}

TEST(ConnectMySQLTest, FailedConnectionNamesTheDatabaseAndTheCause) {
  DatabaseConfig cfg = Unreachable("rovalt_t_none");
  std::string msg = ErrorOf([&] { ConnectMySQL(cfg, "CKPN"); });
  // The host is a literal here, so this check needs a test configuration that points at 127.0.0.1.
  // The next case builds its prefix from cfg instead.
  EXPECT_TRUE(StartsWith(msg, "gagal terhubung ke database CKPN (127.0.0.1:1/rovalt_t_none): "))
      << msg;

  cfg = rovalt::testing::TestDatabase("rovalt_t_does_not_exist");
  msg = ErrorOf([&] { ConnectMySQL(cfg, kMain); });
  EXPECT_TRUE(StartsWith(msg, "gagal terhubung ke database MAIN (Core Banking) (" + cfg.host + ":" +
                                  std::to_string(cfg.port) + "/rovalt_t_does_not_exist): "))
      << msg;
  EXPECT_NE(msg.find("Unknown database"), std::string::npos) << msg;

  // An existing database is used so that the password is the one thing wrong and the server
  // answers with an access error, not an unknown database.
  ScratchDb db;
  cfg = db.config();
  cfg.password = "salah-Rahasia-123";
  msg = ErrorOf([&] { ConnectMySQL(cfg, kMain); });
  EXPECT_NE(msg.find("Access denied"), std::string::npos) << msg;
  // The message ends up in front of users and in logs, so the password that was tried must not
  // appear in it.
  EXPECT_EQ(msg.find(cfg.password), std::string::npos) << msg;
}

TEST(ConnectMySQLTest, SilentServerFailsWithinTheConnectTimeout) {
  SilentServer silent;
  const auto t0 = Clock::now();
  const std::string msg = ErrorOf([&] { ConnectMySQL(silent.config(), kMain); });
  EXPECT_TRUE(StartsWith(msg, "gagal terhubung ke database MAIN (Core Banking)")) << msg;
  // The lower bound shows that the attempt really waited for the time-out and was not refused at
  // once. The upper bound rules out a second full wait: two waits of at least 2.5 s would already
  // reach 5 s.
  EXPECT_GE(SecondsSince(t0), 2.5);
  EXPECT_LT(SecondsSince(t0), 5.0);
}

TEST(ConnectMySQLTest, ConnectedPoolKeepsItsFirstConnectionAndLogs) {
  LogCapture log;
  ScratchDb db;
  const DatabaseConfig cfg = db.config();
  PoolPtr pool = ConnectMySQL(cfg, kSys);
  // ConnectMySQL opens a connection to prove the settings work and leaves it idle in the pool, so
  // the queries below can reuse it.
  EXPECT_EQ(pool->OpenCount(), 1);
  EXPECT_EQ(pool->IdleCount(), 1);
  EXPECT_EQ(Scalar(pool->Query("SELECT DATABASE()")), db.name());
  EXPECT_EQ(Scalar(pool->Query("SELECT @@character_set_connection")), "utf8mb4");
  EXPECT_EQ(log.Starting("✅ Terhubung ke database").size(), 1u);
  EXPECT_EQ(log.Starting("✅ Terhubung ke database")[0],
            "✅ Terhubung ke database SYS (Sistem Pelaporan): " + cfg.host + ":" +
                std::to_string(cfg.port) + "/" + db.name());
}

TEST(InitDatabasesTest, UnreachableDatabasesLeaveEmptySlotsInParallel) {
  LogCapture log;
  SilentServer silent;
  Config cfg;
  // All three point at the same silent port. Its listen backlog of 16 lets the kernel complete
  // every handshake, so each attempt runs into the time-out instead of being refused.
  cfg.database_main = silent.config("rovalt_t_a");
  cfg.database_sys = silent.config("rovalt_t_b");
  cfg.database_ckpn = silent.config("rovalt_t_c");
  const auto t0 = Clock::now();
  std::unique_ptr<DBPool> pools = InitDatabases(cfg);
  EXPECT_LT(SecondsSince(t0), 4.5);  // one connect time-out, not three in a row
  ASSERT_NE(pools, nullptr);
  EXPECT_EQ(pools->GetMain(), nullptr);
  EXPECT_EQ(pools->GetSys(), nullptr);
  EXPECT_EQ(pools->GetCKPN(), nullptr);

  const auto warnings = log.Starting("⚠️ Catatan Startup: ");
  // Stops the test before the indexing below if a warning is missing. The warnings are expected in
  // the order MAIN, SYS, CKPN although the attempts run in parallel.
  ASSERT_EQ(warnings.size(), 3u);
  EXPECT_TRUE(StartsWith(warnings[0],
                         "⚠️ Catatan Startup: Database MAIN belum dapat dihubungi "
                         "(gagal terhubung ke database MAIN (Core Banking) ("))
      << warnings[0];
  EXPECT_NE(warnings[0].find("). Menunggu konfigurasi user."), std::string::npos);
  EXPECT_TRUE(StartsWith(warnings[1],
                         "⚠️ Catatan Startup: Database SYS belum dapat dihubungi "
                         "(gagal terhubung ke database SYS (Sistem Pelaporan) ("))
      << warnings[1];
  EXPECT_TRUE(StartsWith(warnings[2],
                         "⚠️ Catatan Startup: Database CKPN belum dapat dihubungi "
                         "(gagal terhubung ke database CKPN ("))
      << warnings[2];
  // The CKPN note ends after the cause, without the sentence about waiting for the user's
  // configuration that the MAIN note carries.
  EXPECT_EQ(warnings[2].substr(warnings[2].size() - 2), ").");
}

TEST(InitDatabasesTest, ConnectsWhatItCanAndSkipsAnUnnamedCkpn) {
  LogCapture log;
  ScratchDb db;
  Config cfg;
  cfg.database_main = db.config();
  cfg.database_sys = Unreachable(db.name());
  // An empty name means CKPN is not configured: its slot stays empty and no warning is logged, so
  // the one warning expected below belongs to SYS.
  cfg.database_ckpn = rovalt::testing::TestDatabase("");
  std::unique_ptr<DBPool> pools = InitDatabases(cfg);
  ASSERT_NE(pools->GetMain(), nullptr);
  EXPECT_EQ(Scalar(pools->GetMain()->Query("SELECT 1")), "1");
  EXPECT_EQ(pools->GetSys(), nullptr);
  EXPECT_EQ(pools->GetCKPN(), nullptr);
  const auto warnings = log.Starting("⚠️ Catatan Startup: ");
  ASSERT_EQ(warnings.size(), 1u);
  EXPECT_TRUE(StartsWith(warnings[0], "⚠️ Catatan Startup: Database SYS")) << warnings[0];
  pools.reset();  // the 45-second heartbeat stops at once
}

// Starts each test with live MAIN and SYS pools in the set and no CKPN pool. The fixture keeps its
// own references to the old pools, so a test that wants to see one destroyed must drop that
// reference first.
class ReconnectTest : public ::testing::Test {
 protected:
  void SetUp() override {
    old_main_ = ConnectMySQL(db_.config(), kMain);
    old_sys_ = ConnectMySQL(db_.config(), kSys);
    set_.SetPools(old_main_, old_sys_, nullptr);
    // Calls GetMain from inside the listener, which shows that the swap is already visible by then
    // and that a listener can use the getter without deadlock.
    set_.OnReconnect([this](PoolPtr m, PoolPtr s, PoolPtr c) {
      calls_.push_back({m, s, c, set_.GetMain()});
    });
    // Records how many calls the first listener has stored so far. After one reconnect the value 1
    // means the listeners ran in the order they were registered; 0 would mean the reverse.
    set_.OnReconnect([this](PoolPtr, PoolPtr, PoolPtr) { order_.push_back(calls_.size()); });
  }

  // Leaves database_ckpn at its default, which the tests below count on being treated as unnamed.
  Config WithMain(DatabaseConfig main, DatabaseConfig sys) {
    Config cfg;
    cfg.database_main = std::move(main);
    cfg.database_sys = std::move(sys);
    return cfg;
  }

  struct Call {
    PoolPtr main, sys, ckpn, seen_by_getter;
  };
  // Members are destroyed from the bottom up, so the recorded calls, the set and the old pools let
  // go of their pools before db_ is destroyed.
  LogCapture log_;
  ScratchDb db_;
  PoolPtr old_main_, old_sys_;
  DBPool set_;
  std::vector<Call> calls_;
  std::vector<size_t> order_;
};

TEST_F(ReconnectTest, UnreachableMainKeepsEveryPoolAndCallsNoListener) {
  // SYS is reachable here, yet it must not be swapped either: a MAIN failure cancels the whole
  // reconnect.
  const std::string msg =
      ErrorOf([&] { set_.Reconnect(WithMain(Unreachable(db_.name()), db_.config())); });
  EXPECT_TRUE(StartsWith(msg,
                         "database utama gagal terhubung: gagal terhubung ke database MAIN "
                         "(Core Banking) (127.0.0.1:1/"))
      << msg;
  EXPECT_EQ(set_.GetMain(), old_main_);
  EXPECT_EQ(set_.GetSys(), old_sys_);
  EXPECT_TRUE(calls_.empty());
  // An idle count of 1 shows the old pools were not retired, since retiring closes idle
  // connections.
  EXPECT_EQ(old_main_->IdleCount(), 1);
  EXPECT_EQ(old_sys_->IdleCount(), 1);
  EXPECT_EQ(log_.Starting("🔄 Memulai hot-reconnect database pool...").size(), 1u);
  const auto cancelled =
      log_.Starting("❌ Hot-reconnect dibatalkan: Database MAIN gagal terhubung (");
  ASSERT_EQ(cancelled.size(), 1u);
  EXPECT_NE(cancelled[0].find("). Mempertahankan koneksi aktif sebelumnya."), std::string::npos);
}

TEST_F(ReconnectTest, SysFailureSwapsMainOnlyAndRetiresTheOldMain) {
  Conn running = old_main_->Acquire();  // a job that copied the old pool before the swap
  // Watches the old pool without keeping it alive. With the fixture's reference dropped, the set
  // and the running connection are what still hold it.
  std::weak_ptr<Pool> old_main = old_main_;
  old_main_.reset();

  set_.Reconnect(WithMain(db_.config(), Unreachable(db_.name())));

  ASSERT_EQ(calls_.size(), 1u);
  EXPECT_EQ(order_, (std::vector<size_t>{1}));
  const PoolPtr new_main = set_.GetMain();
  EXPECT_NE(new_main, old_main.lock());
  EXPECT_EQ(calls_[0].main, new_main);
  EXPECT_EQ(calls_[0].seen_by_getter, new_main);
  // Listeners get the set as it stands after the swap, so for the failed SYS they receive the pool
  // that stays in use.
  EXPECT_EQ(calls_[0].sys, old_sys_);
  EXPECT_EQ(calls_[0].ckpn, nullptr);
  EXPECT_EQ(set_.GetSys(), old_sys_);
  EXPECT_EQ(old_sys_->IdleCount(), 1);

  // The old MAIN pool has left the set but lives on through this connection, which still answers.
  // Once the moved Conn is destroyed the last reference goes, and the pool with it.
  EXPECT_EQ(Scalar(running.Query("SELECT 7")), "7");
  EXPECT_FALSE(old_main.expired());
  EXPECT_EQ(old_main.lock()->IdleCount(), 0);
  { Conn moved = std::move(running); }
  EXPECT_TRUE(old_main.expired());

  const auto trouble =
      log_.Starting("⚠️ Hot-reconnect MAIN berhasil, tetapi SYS ada kendala: ");
  ASSERT_EQ(trouble.size(), 1u);
  EXPECT_NE(trouble[0].find("gagal terhubung ke database SYS (Sistem Pelaporan)"),
            std::string::npos);
  EXPECT_TRUE(log_.Starting("✅ Hot-reconnect").empty());
}

TEST_F(ReconnectTest, FullReconnectSwapsAllThreeAndRetiresTheReplaced) {
  const PoolPtr old_ckpn = ConnectMySQL(db_.config(), "CKPN");
  set_.SetPools(old_main_, old_sys_, old_ckpn);
  Config cfg = WithMain(db_.config(), db_.config());
  cfg.database_ckpn = db_.config();
  set_.Reconnect(cfg);
  ASSERT_EQ(calls_.size(), 1u);
  for (const auto& [old_pool, now] :
       {std::pair{old_main_, set_.GetMain()}, std::pair{old_sys_, set_.GetSys()},
        std::pair{old_ckpn, set_.GetCKPN()}}) {
    ASSERT_NE(now, nullptr);
    EXPECT_NE(now, old_pool);
    // The old pools had nothing but idle connections, so retiring them brings the open count to 0.
    // Each new pool holds the one connection made while connecting.
    EXPECT_EQ(old_pool->OpenCount(), 0);
    EXPECT_EQ(now->IdleCount(), 1);
  }
  EXPECT_EQ(calls_[0].ckpn, set_.GetCKPN());
  EXPECT_EQ(log_.Starting("✅ Hot-reconnect database pool berhasil terhubung penuh!").size(), 1u);
}

TEST_F(ReconnectTest, UnnamedCkpnIsNotAttemptedAndKeepsItsPool) {
  const PoolPtr old_ckpn = ConnectMySQL(db_.config(), "CKPN");
  set_.SetPools(old_main_, old_sys_, old_ckpn);
  set_.Reconnect(WithMain(db_.config(), db_.config()));
  EXPECT_EQ(set_.GetCKPN(), old_ckpn);
  EXPECT_EQ(old_ckpn->IdleCount(), 1);
  // A skipped CKPN does not count as trouble: the reconnect is still reported as complete.
  EXPECT_EQ(log_.Starting("✅ Hot-reconnect database pool berhasil terhubung penuh!").size(), 1u);
}

TEST_F(ReconnectTest, ConcurrentReconnectsDoNotInterleave) {
  // inside counts the listeners running at this moment and most keeps the peak. The 20 ms sleep
  // leaves time for a second reconnect to overlap, which would lift the peak to 2. calls_ has no
  // lock of its own and relies on the serialised listeners this test checks.
  std::atomic<int> inside{0};
  std::atomic<int> most{0};
  set_.OnReconnect([&](PoolPtr, PoolPtr, PoolPtr) {
    most = std::max(most.load(), ++inside);
    std::this_thread::sleep_for(20ms);
    --inside;
  });
  const Config cfg = WithMain(db_.config(), db_.config());
  std::thread other([&] { set_.Reconnect(cfg); });
  set_.Reconnect(cfg);
  other.join();
  EXPECT_EQ(calls_.size(), 2u);
  EXPECT_EQ(most.load(), 1);
}

TEST(TestConnectionTest, ReportsSuccessOrTheStageThatFailed) {
  ScratchDb db;
  struct Case {
    DatabaseConfig cfg;
    bool success;
    std::string message_start;
  };
  DatabaseConfig wrong_password = db.config();
  wrong_password.password = "salah";
  DatabaseConfig no_port = db.config();
  no_port.port = 0;
  // A bad port fails before any connection is tried and is reported as a driver error, while an
  // unreachable server or a wrong password fails at the ping. An empty database name succeeds
  // here, although ConnectMySQL refuses it as incomplete.
  const std::vector<Case> cases = {
      {db.config(), true, "Koneksi berhasil terhubung"},
      {rovalt::testing::TestDatabase(""), true, "Koneksi berhasil terhubung"},
      {Unreachable(db.name()), false, "Gagal ping database: "},
      {wrong_password, false, "Gagal ping database: Access denied"},
      {no_port, false, "Gagal membuka driver: port tidak valid: 0"},
  };
  for (const auto& c : cases) {
    const TestConnectionResult r = DBPool::TestConnection(c.cfg);
    EXPECT_EQ(r.success, c.success) << r.message;
    EXPECT_TRUE(StartsWith(r.message, c.message_start)) << r.message;
    // A success message is fixed and compared in full; a failure message goes on with the cause,
    // so its start is enough.
    if (c.success) {
      EXPECT_EQ(r.message, c.message_start);
    }
  }
}

TEST(TestConnectionTest, ClosesItsConnection) {
  ScratchDb db;
  ASSERT_TRUE(DBPool::TestConnection(db.config()).success);
  // The observer connects without a database, so its own row in PROCESSLIST does not match the
  // filter on the scratch name.
  PoolPtr observer = Pool::Create(rovalt::testing::TestDatabase(""));
  const auto count = [&] {
    return Scalar(observer->Query(
        "SELECT COUNT(*) FROM information_schema.PROCESSLIST WHERE DB = ?", {db.name()}));
  };
  // The server notices the goodbye on its own thread, a moment after the client sent it.
  const auto deadline = Clock::now() + 5s;
  while (count() != "0" && Clock::now() < deadline) std::this_thread::sleep_for(10ms);
  EXPECT_EQ(count(), "0");
}

TEST(HeartbeatTest, LogsFailedPingsWithoutSwappingAndStopsOnClose) {
  LogCapture log;
  ScratchDb db;
  // Pool::Create does not connect, so a pool for an unreachable server can be built and fails
  // later, when the heartbeat pings it.
  PoolPtr dead = Pool::Create(Unreachable(db.name()));
  PoolPtr sys = ConnectMySQL(db.config(), kSys);
  DBPool set;
  set.SetPools(dead, sys, nullptr);
  set.StartHeartbeat(10ms);
  const std::string prefix = "⚠️ [DBPool Heartbeat] Ping Main DB gagal: ";
  const auto deadline = Clock::now() + 10s;
  while (log.Starting(prefix).empty() && Clock::now() < deadline) std::this_thread::sleep_for(5ms);
  set.Close();
  // Counted after Close, so a ping that failed while Close was under way is included and any later
  // growth means the heartbeat still runs.
  const size_t failures = log.Starting(prefix).size();
  ASSERT_GT(failures, 0u);
  std::this_thread::sleep_for(60ms);  // several intervals: a running heartbeat would log again
  EXPECT_EQ(log.Starting(prefix).size(), failures);
  EXPECT_TRUE(log.Starting("⚠️ [DBPool Heartbeat] Ping Sys DB gagal").empty());
  EXPECT_EQ(set.GetMain(), dead);
  EXPECT_EQ(set.GetSys(), sys);
  EXPECT_EQ(sys->IdleCount(), 0);  // Close retired it
}

}  // namespace
}  // namespace rovalt::db
