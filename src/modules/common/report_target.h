#pragma once
// The pool and database names a report module's service and handlers work on, swapped as one
// record by the reconnect listener so that a request never pairs a new pool with old names.

#include <memory>
#include <mutex>
#include <string>

#include "pkg/database/database.h"
#include "pkg/utils/error.h"

namespace rovalt::service {

struct ReportTarget {
  db::PoolPtr pool;           // main (core-banking) pool; may be empty when it failed to connect
  std::string main_name;      // core-banking database, "bpr_db" when none is configured
  std::string reporting_name; // main_name + "_pelaporan"
};

// Thread-safe: each reader takes a copy of the current record under the lock.
class ReportTargetHolder {
 public:
  ReportTargetHolder(db::PoolPtr pool, const std::string& main_name) {
    auto t = std::make_shared<ReportTarget>();
    t->pool = std::move(pool);
    t->main_name = main_name.empty() ? "bpr_db" : main_name;
    t->reporting_name = t->main_name + "_pelaporan";
    cur_ = std::move(t);
  }

  std::shared_ptr<const ReportTarget> Get() const {
    std::lock_guard lk(mu_);
    return cur_;
  }
  // Get(), for work that needs the database: throws rovalt::Error "koneksi database utama belum
  // tersedia" while there is no pool.
  std::shared_ptr<const ReportTarget> Connected() const {
    auto t = Get();
    if (!t->pool) throw Error("koneksi database utama belum tersedia");
    return t;
  }
  void SetPool(db::PoolPtr pool) {
    std::lock_guard lk(mu_);
    auto t = std::make_shared<ReportTarget>(*cur_);
    t->pool = std::move(pool);
    cur_ = std::move(t);
  }
  // Pool and name in one swap; an empty name keeps the current names.
  void Set(db::PoolPtr pool, const std::string& name) {
    std::lock_guard lk(mu_);
    auto t = std::make_shared<ReportTarget>(*cur_);
    if (pool) t->pool = std::move(pool);
    if (!name.empty()) {
      t->main_name = name;
      t->reporting_name = name + "_pelaporan";
    }
    cur_ = std::move(t);
  }
  // An empty name changes nothing.
  void SetName(const std::string& name) {
    if (name.empty()) return;
    std::lock_guard lk(mu_);
    auto t = std::make_shared<ReportTarget>(*cur_);
    t->main_name = name;
    t->reporting_name = name + "_pelaporan";
    cur_ = std::move(t);
  }

 private:
  mutable std::mutex mu_;
  std::shared_ptr<const ReportTarget> cur_;
};

}  // namespace rovalt::service
