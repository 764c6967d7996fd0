#include <random>
#include <thread>
#include <utility>

#include "pkg/database/connection.h"
#include "pkg/utils/error.h"

namespace rovalt::db {

namespace {

using Clock = std::chrono::steady_clock;

// The shorthands wait for a free connection as long as Acquire does by default.
constexpr auto kShorthandWait = std::chrono::minutes(30);

bool EndedByLockConflict(const DbError& e) {
  return e.code() == kErrLockDeadlock || e.code() == kErrLockWaitTimeout;
}

// After attempt n failed: 5n to 25n ms (5-25 before the second attempt, 15-75 before the
// fourth), random so that the transactions that collided do not meet again in step.
std::chrono::milliseconds RetryPause(int failed_attempt) {
  thread_local std::minstd_rand rng(std::random_device{}());
  std::uniform_int_distribution<int> ms(5 * failed_attempt, 25 * failed_attempt);
  return std::chrono::milliseconds(ms(rng));
}

}  // namespace

std::shared_ptr<Pool> Pool::Create(const DatabaseConfig& cfg, PoolOptions opts) {
  if (cfg.port < 1 || cfg.port > 65535)
    throw Error("port tidak valid: " + std::to_string(cfg.port));
  return std::shared_ptr<Pool>(new Pool(cfg, opts));
}

Pool::Pool(const DatabaseConfig& cfg, PoolOptions opts) : cfg_(cfg), opts_(opts) {}

Pool::~Pool() = default;

Conn Pool::Acquire(Clock::time_point deadline) {
  std::deque<std::unique_ptr<Conn::Slot>> expired;  // declared first: closed after unlocking
  std::unique_lock lock(mu_);
  for (;;) {
    const auto now = Clock::now();
    while (!idle_.empty()) {
      auto slot = std::move(idle_.back());  // the most recently used one is the likeliest alive
      idle_.pop_back();
      if (slot->Expired(opts_, now)) {
        --open_;
        expired.push_back(std::move(slot));
        continue;
      }
      slot->reused = true;
      return Conn(shared_from_this(), std::move(slot));
    }
    if (open_ < opts_.max_open) break;
    if (cv_.wait_until(lock, deadline) == std::cv_status::timeout && idle_.empty() &&
        open_ >= opts_.max_open) {
      throw Error("semua " + std::to_string(opts_.max_open) +
                  " koneksi database sedang dipakai hingga batas waktu menunggu");
    }
  }
  // The slot is counted before connecting so that concurrent callers never open more than
  // max_open; the connect itself runs without the lock.
  ++open_;
  lock.unlock();
  try {
    return Conn(shared_from_this(), Conn::Slot::Open(cfg_, opts_.connect_timeout));
  } catch (...) {
    lock.lock();
    --open_;
    lock.unlock();
    cv_.notify_all();
    throw;
  }
}

void Pool::Release(std::unique_ptr<Conn::Slot> slot) {
  std::deque<std::unique_ptr<Conn::Slot>> closing;  // declared first: closed after unlocking
  {
    std::lock_guard lock(mu_);
    const auto now = Clock::now();
    for (auto it = idle_.begin(); it != idle_.end();) {
      if ((*it)->Expired(opts_, now)) {
        closing.push_back(std::move(*it));
        it = idle_.erase(it);
        --open_;
      } else {
        ++it;
      }
    }
    slot->idle_since = now;
    // A connection left inside a transaction would hand its open work to the next user;
    // closing it makes the server roll that back.
    const bool keep = !retired_ && !slot->broken && !slot->Expired(opts_, now) &&
                      !slot->InTransaction() && static_cast<int>(idle_.size()) < opts_.max_idle;
    if (keep) {
      slot->reused = false;
      idle_.push_back(std::move(slot));
    } else {
      --open_;
      closing.push_back(std::move(slot));
    }
  }
  cv_.notify_all();
}

std::deque<std::unique_ptr<Conn::Slot>> Pool::TakeIdle() {
  std::lock_guard lock(mu_);
  open_ -= static_cast<int>(idle_.size());
  return std::exchange(idle_, {});
}

void Pool::WithConn(Clock::time_point deadline, const std::function<void(Conn&)>& use) {
  {
    Conn conn = Acquire(deadline);
    const bool reused = conn.slot_->reused;
    try {
      use(conn);
      return;
    } catch (const Error&) {
      if (!reused || !conn.slot_->broken) throw;
    }
  }
  // The server dropped a connection while it sat idle (a restart, its idle time-out); the
  // others opened before it have most likely gone the same way.
  TakeIdle();
  Conn conn = Acquire(deadline);
  use(conn);
}

ExecResult Pool::Exec(std::string_view sql, const std::vector<Value>& args) {
  ExecResult result;
  WithConn(Clock::now() + kShorthandWait, [&](Conn& c) { result = c.Exec(sql, args); });
  return result;
}

ResultSet Pool::Query(std::string_view sql, const std::vector<Value>& args) {
  ResultSet result;
  WithConn(Clock::now() + kShorthandWait, [&](Conn& c) { result = c.Query(sql, args); });
  return result;
}

void Pool::WithTx(const std::function<void(Conn&)>& work) {
  WithConn(Clock::now() + kShorthandWait, [&](Conn& conn) {
    for (int attempt = 1;; ++attempt) {
      try {
        Tx tx(conn);  // rolls back while the failure unwinds, before the next attempt begins
        work(conn);
        tx.Commit();
        return;
      } catch (const DbError& e) {
        if (attempt > kTxRetries || !EndedByLockConflict(e)) throw;
      }
      std::this_thread::sleep_for(RetryPause(attempt));
    }
  });
}

void Pool::Ping(std::chrono::milliseconds limit) {
  WithConn(Clock::now() + limit, [](Conn& c) {
    if (mysql_ping(c.raw()) != 0) c.slot_->Fail();
  });
}

void Pool::ExecOutside(std::string_view sql, std::chrono::seconds io_timeout) {
  const auto slot = Conn::Slot::Open(cfg_, opts_.connect_timeout, io_timeout);
  slot->Run(sql);
}

void Pool::Retire() {
  {
    std::lock_guard lock(mu_);
    retired_ = true;
  }
  TakeIdle();
}

int Pool::OpenCount() const {
  std::lock_guard lock(mu_);
  return open_;
}

int Pool::IdleCount() const {
  std::lock_guard lock(mu_);
  return static_cast<int>(idle_.size());
}

}  // namespace rovalt::db
