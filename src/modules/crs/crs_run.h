#pragma once
// What a CRS calculation runs under: a stop that also fires at the request's deadline (so the
// statement in flight on a CancellableConn is cut), and the year's named lock on the
// calculation's connection. Shared by the domestic and the international calculation.

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <stop_token>
#include <string>
#include <thread>
#include <vector>

#include "pkg/database/cancellable_conn.h"
#include "pkg/database/database.h"
#include "pkg/utils/context.h"
#include "pkg/utils/error.h"

namespace rovalt::crs {

// Requests a stop when the context's deadline passes or its own stop comes, so that the
// statement in flight on a CancellableConn is cut at once rather than running on.
class DeadlineStop {
 public:
  explicit DeadlineStop(const Context& ctx)
      : relay_(ctx.stop_token(), [this] { source_.request_stop(); }) {
    if (ctx.deadline() != Context::Clock::time_point::max()) {
      watcher_ = std::thread([this, deadline = ctx.deadline()] {
        std::unique_lock<std::mutex> lock(mu_);
        if (!cv_.wait_until(lock, deadline, [this] { return done_; })) source_.request_stop();
      });
    }
  }
  ~DeadlineStop() {
    {
      std::lock_guard<std::mutex> lock(mu_);
      done_ = true;
    }
    cv_.notify_all();
    if (watcher_.joinable()) watcher_.join();
  }
  std::stop_token token() const { return source_.get_token(); }

 private:
  std::stop_source source_;
  std::stop_callback<std::function<void()>> relay_;
  std::mutex mu_;
  std::condition_variable cv_;
  bool done_ = false;
  std::thread watcher_;
};

// Holds the year's named lock on the calculation's connection and lets it go at scope end.
class YearLock {
 public:
  YearLock(db::Conn& conn, const std::string& name, const std::string& tahun) : conn_(conn) {
    name_ = "rovalt_crs_" + name + "_" + tahun;
    if (name_.size() > 64) name_ = name_.substr(0, 59) + "_" + tahun;
    db::ResultSet rs = conn_.Query("SELECT GET_LOCK(?, 0)", {name_});
    if (rs.rows.empty() || rs.rows[0][0].value_or("0") != "1") {
      throw Error("perhitungan CRS tahun " + tahun + " sedang berjalan");
    }
  }
  ~YearLock() {
    try {
      conn_.Query("SELECT RELEASE_LOCK(?)", {name_});
    } catch (const std::exception&) {
      // A cut connection is closed, which lets the lock go with it.
    }
  }

 private:
  db::Conn& conn_;
  std::string name_;
};

// What a calculation holds while it runs, built in this order and let go in the reverse one: its
// stop, the run's context (the request's deadline and that stop), its own cancellable connection
// and the year's named lock `lock_name` on that connection.
struct CalculationRun {
  CalculationRun(const db::PoolPtr& main, const Context& ctx, const std::string& lock_name,
                 const std::string& tahun)
      : stop(ctx),
        run(ctx.deadline(), stop.token()),
        conn(main, stop.token(), ctx.DeadlineWithin(std::chrono::minutes(1))),
        lock(*conn, lock_name, tahun) {}
  DeadlineStop stop;
  const Context run;
  db::CancellableConn conn;
  YearLock lock;
};

// Marks `accounts` of the year out of the report in `table` (one of the module's own table
// names, never input), `batch` accounts a statement. Checks `run` before each statement.
inline void MarkOutOfReport(db::Conn& conn, const Context& run, const char* table,
                            const std::string& tahun, const std::vector<std::string>& accounts,
                            size_t batch) {
  for (size_t i = 0; i < accounts.size(); i += batch) {
    run.Check();
    const size_t k = std::min(batch, accounts.size() - i);
    std::vector<db::Value> args = {tahun};
    for (size_t j = 0; j < k; ++j) args.emplace_back(accounts[i + j]);
    conn.Exec("UPDATE " + std::string(table) + " SET is_included = 0 WHERE tahun_data = ? AND "
              "nomor_rekening IN (" + db::Placeholders(k) + ")",
              args);
  }
}

// Runs `work` in one transaction on `conn`: committed when it returns (and `run` still holds),
// rolled back when anything throws, the cause passed on.
template <class Work>
void InTransaction(db::Conn& conn, const Context& run, Work&& work) {
  conn.Begin();
  try {
    work();
    run.Check();
    conn.Commit();
  } catch (...) {
    try {
      conn.Rollback();
    } catch (const std::exception&) {
      // A cut connection is closed instead of kept, which rolls the transaction back.
    }
    throw;
  }
}

}  // namespace rovalt::crs
