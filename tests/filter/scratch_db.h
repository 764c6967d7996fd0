#pragma once
// A database of the test's own on the test server, dropped at scope end, with a pool on it.

#include <unistd.h>

#include <random>
#include <string>

#include "pkg/database/database.h"
#include "test_support.h"

namespace rovalt::testing {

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
  db::Pool& pool() { return *pool_; }

 private:
  std::string name_;
  db::PoolPtr pool_;
};

}  // namespace rovalt::testing
