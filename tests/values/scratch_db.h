#pragma once
// A database of the test's own on the real MariaDB, with a pool on it.

#include <unistd.h>

#include <random>
#include <string>

#include "pkg/database/database.h"
#include "test_support.h"

namespace rovalt::testing {

// CREATE DATABASE rovalt_t_<pid>_<random> now, DROP DATABASE at scope end.
class ScratchDb {
 public:
  ScratchDb()
      : name_("rovalt_t_" + std::to_string(getpid()) + "_" +
              std::to_string(std::random_device()())) {
    AdminExec("CREATE DATABASE " + name_);
    pool_ = db::Pool::Create(TestDatabase(name_));
  }
  ~ScratchDb() {
    pool_.reset();
    AdminExec("DROP DATABASE IF EXISTS " + name_);
  }
  ScratchDb(const ScratchDb&) = delete;
  ScratchDb& operator=(const ScratchDb&) = delete;

  const std::string& name() const { return name_; }
  const db::PoolPtr& pool() const { return pool_; }
  void Exec(const std::string& sql) { pool_->Exec(sql); }

 private:
  std::string name_;
  db::PoolPtr pool_;
};

}  // namespace rovalt::testing
