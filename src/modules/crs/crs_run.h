#pragma once
// What a CRS calculation runs under: a stop that also fires at the request's deadline (so the
// statement in flight on a CancellableConn is cut), and the year's named lock on the
// calculation's connection. Shared by the domestic and the international calculation.

#include <condition_variable>
#include <functional>
#include <mutex>
#include <stop_token>
#include <string>
#include <thread>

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

}  // namespace rovalt::crs
