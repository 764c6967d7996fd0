/*
 * Builds the MAIN, SYS and CKPN pools, hands them out as shared pointers, swaps them while the
 * program runs and pings MAIN and SYS from a background thread. A caller's copy keeps a replaced
 * pool alive until it is dropped. mu_ guards the pool pointers and the listeners, reconnect_mu_
 * admits one Reconnect at a time, and hb_mu_ guards the heartbeat's stop flag. InitDatabases
 * accepts a failed connect and leaves that pool null, while Reconnect gives up when MAIN fails.
 */
#include <future>
#include <optional>

#include "pkg/database/database.h"
#include "pkg/logger/logger.h"
#include "pkg/utils/error.h"

namespace rovalt::db {

namespace {

const std::string kMainLabel = "MAIN (Core Banking)";
const std::string kSysLabel = "SYS (Sistem Pelaporan)";
const std::string kCkpnLabel = "CKPN";

constexpr auto kStartupHeartbeat = std::chrono::seconds(45);
constexpr auto kHeartbeatPingLimit = std::chrono::seconds(2);
constexpr auto kTestConnectTimeout = std::chrono::seconds(4);

// One connect attempt whose failure is kept as text for the caller's own log line.
struct Attempt {
  PoolPtr pool;
  std::string error;
};

// Catches here so that one failed database neither throws out of the futures in InitDatabases nor
// stops a Reconnect that already has MAIN.
Attempt TryConnect(const DatabaseConfig& cfg, const std::string& label) {
  try {
    return {ConnectMySQL(cfg, label), {}};
  } catch (const std::exception& e) {
    return {nullptr, e.what()};
  }
}

}  // namespace

PoolPtr ConnectMySQL(const DatabaseConfig& cfg, const std::string& label) {
  if (cfg.host.empty() || cfg.name.empty()) {
    throw Error("konfigurasi database " + label + " belum lengkap");
  }
  if (!IsValidDatabaseName(cfg.name)) {
    throw Error("nama database " + label + " tidak valid: " + cfg.name);
  }
  PoolPtr pool;
  try {
    pool = Pool::Create(cfg);
  } catch (const std::exception& e) {
    throw Wrap("gagal inisialisasi koneksi " + label, e);
  }
  const PoolOptions defaults;
  try {
    // Pool::Create does not connect; this first Ping opens a connection, so a wrong host or
    // password shows up here.
    pool->Ping(defaults.connect_timeout);
  } catch (const std::exception& e) {
    throw Wrap(fmt::format("gagal terhubung ke database {} ({}:{}/{})", label, cfg.host, cfg.port,
                           cfg.name),
               e);
  }
  ROVALT_LOG("✅ Terhubung ke database {}: {}:{}/{}", label, cfg.host, cfg.port, cfg.name);
  return pool;
}

DBPool::~DBPool() { StopHeartbeat(); }

PoolPtr DBPool::GetMain() const {
  std::shared_lock lock(mu_);
  return main_;
}

PoolPtr DBPool::GetSys() const {
  std::shared_lock lock(mu_);
  return sys_;
}

PoolPtr DBPool::GetCKPN() const {
  std::shared_lock lock(mu_);
  return ckpn_;
}

void DBPool::OnReconnect(Listener l) {
  std::unique_lock lock(mu_);
  listeners_.push_back(std::move(l));
}

// Only stores the pointers: it neither calls the listeners nor retires the pools it replaces.
void DBPool::SetPools(PoolPtr main, PoolPtr sys, PoolPtr ckpn) {
  std::unique_lock lock(mu_);
  main_ = std::move(main);
  sys_ = std::move(sys);
  ckpn_ = std::move(ckpn);
}

void DBPool::Reconnect(const Config& cfg) {
  std::lock_guard whole(reconnect_mu_);
  std::unique_lock lock(mu_);
  ROVALT_LOG("🔄 Memulai hot-reconnect database pool...");

  PoolPtr main;
  try {
    main = ConnectMySQL(cfg.database_main, kMainLabel);
  } catch (const std::exception& e) {
    ROVALT_LOG(
        "❌ Hot-reconnect dibatalkan: Database MAIN gagal terhubung ({}). Mempertahankan "
        "koneksi aktif sebelumnya.",
        e.what());
    // No pool pointer has been assigned yet, so the old pools stay in use.
    throw Wrap("database utama gagal terhubung", e);
  }
  const Attempt sys = TryConnect(cfg.database_sys, kSysLabel);
  // The CKPN database is optional: an empty name means there is none, and a failure keeps the
  // pool it had without holding up the others.
  const Attempt ckpn =
      cfg.database_ckpn.name.empty() ? Attempt{} : TryConnect(cfg.database_ckpn, kCkpnLabel);

  std::vector<PoolPtr> replaced;
  if (main_) replaced.push_back(main_);
  main_ = main;
  if (sys.pool) {
    if (sys_) replaced.push_back(sys_);
    sys_ = sys.pool;
  }
  if (ckpn.pool) {
    if (ckpn_) replaced.push_back(ckpn_);
    ckpn_ = ckpn.pool;
  }
  // Copied so that the listeners run without mu_ and may call the getters. After a failed SYS
  // connect they get its earlier pool, which can be null.
  const std::vector<Listener> listeners = listeners_;
  const PoolPtr cur_main = main_, cur_sys = sys_, cur_ckpn = ckpn_;
  lock.unlock();

  {
    // Retired even when a listener throws, so the replaced pools never stay open for good.
    struct RetireAtEnd {
      std::vector<PoolPtr>& pools;
      // Runs after the listeners, so they can move to the new pools first. Connections still in
      // use are closed when released, because a retired pool keeps none.
      ~RetireAtEnd() {
        for (auto& p : pools) p->Retire();
      }
    } retire{replaced};
    for (const auto& listener : listeners) listener(cur_main, cur_sys, cur_ckpn);
  }

  if (!sys.pool) {
    ROVALT_LOG("⚠️ Hot-reconnect MAIN berhasil, tetapi SYS ada kendala: {}", sys.error);
  } else {
    ROVALT_LOG("✅ Hot-reconnect database pool berhasil terhubung penuh!");
  }
}

TestConnectionResult DBPool::TestConnection(const DatabaseConfig& cfg) {
  PoolOptions opts;
  // Bounds the connect itself; the limit given to Ping only covers the wait for a free connection.
  opts.connect_timeout = kTestConnectTimeout;
  PoolPtr pool;
  try {
    pool = Pool::Create(cfg, opts);
  } catch (const std::exception& e) {
    return {false, fmt::format("Gagal membuka driver: {}", e.what())};
  }
  // The pool and its one connection close when `pool` goes out of scope, on every path.
  try {
    pool->Ping(opts.connect_timeout);
  } catch (const std::exception& e) {
    return {false, fmt::format("Gagal ping database: {}", e.what())};
  }
  return {true, "Koneksi berhasil terhubung"};
}

// Call once: assigning over a joinable std::thread ends the process. The first ping comes after
// one full interval.
void DBPool::StartHeartbeat(std::chrono::milliseconds interval) {
  heartbeat_ = std::thread([this, interval] {
    std::unique_lock lock(hb_mu_);
    while (!hb_cv_.wait_for(lock, interval, [this] { return hb_stop_; })) {
      // Unlocked while pinging, so StopHeartbeat can set the flag meanwhile; it is seen at the
      // next wait_for.
      lock.unlock();
      const PoolPtr main = GetMain();
      const PoolPtr sys = GetSys();
      if (main) {
        try {
          main->Ping(kHeartbeatPingLimit);
        } catch (const std::exception& e) {
          ROVALT_LOG("⚠️ [DBPool Heartbeat] Ping Main DB gagal: {}", e.what());
        }
      }
      if (sys) {
        try {
          sys->Ping(kHeartbeatPingLimit);
        } catch (const std::exception& e) {
          ROVALT_LOG("⚠️ [DBPool Heartbeat] Ping Sys DB gagal: {}", e.what());
        }
      }
      lock.lock();
    }
  });
}

void DBPool::StopHeartbeat() {
  {
    std::lock_guard lock(hb_mu_);
    // Set under hb_mu_, otherwise the notify could fall between the thread's check and its sleep
    // and cost a whole interval.
    hb_stop_ = true;
  }
  hb_cv_.notify_all();
  // Close and the destructor both come here; the second call finds nothing to join.
  if (heartbeat_.joinable()) heartbeat_.join();
}

void DBPool::Close() {
  // Must come before mu_ is taken: the heartbeat reads the pools through mu_, so joining it with
  // the lock held could deadlock.
  StopHeartbeat();
  std::unique_lock lock(mu_);
  for (const PoolPtr& p : {main_, sys_, ckpn_}) {
    if (p) p->Retire();
  }
}

std::unique_ptr<DBPool> InitDatabases(const Config& cfg) {
  // The connects run side by side, so startup waits for the slowest one and not for the sum.
  auto main = std::async(std::launch::async, TryConnect, std::cref(cfg.database_main), kMainLabel);
  auto sys = std::async(std::launch::async, TryConnect, std::cref(cfg.database_sys), kSysLabel);
  std::optional<std::future<Attempt>> ckpn;
  if (!cfg.database_ckpn.name.empty()) {
    ckpn = std::async(std::launch::async, TryConnect, std::cref(cfg.database_ckpn), kCkpnLabel);
  }
  const Attempt m = main.get();
  const Attempt s = sys.get();
  const Attempt c = ckpn ? ckpn->get() : Attempt{};
  if (!m.pool) {
    ROVALT_LOG(
        "⚠️ Catatan Startup: Database MAIN belum dapat dihubungi ({}). Menunggu konfigurasi "
        "user.",
        m.error);
  }
  if (!s.pool) {
    ROVALT_LOG(
        "⚠️ Catatan Startup: Database SYS belum dapat dihubungi ({}). Menunggu konfigurasi "
        "user.",
        s.error);
  }
  if (ckpn && !c.pool) {
    ROVALT_LOG("⚠️ Catatan Startup: Database CKPN belum dapat dihubungi ({}).", c.error);
  }
  auto pools = std::make_unique<DBPool>();
  pools->SetPools(m.pool, s.pool, c.pool);
  // The heartbeat skips a null pool until a Reconnect fills it.
  pools->StartHeartbeat(kStartupHeartbeat);
  return pools;
}

}  // namespace rovalt::db
