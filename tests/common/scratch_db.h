#pragma once
// Databases of the test's own on the real MariaDB, dropped at scope end.

#include <unistd.h>

#include <random>
#include <string>

#include "pkg/database/database.h"
#include "test_support.h"

namespace rovalt::testing {

// rovalt_t_<pid>_<random>: unique across the processes ctest runs side by side.
inline std::string ScratchName() {
  return "rovalt_t_" + std::to_string(getpid()) + "_" + std::to_string(std::random_device()());
}

// CREATE DATABASE <ScratchName()> now, DROP DATABASE at scope end. Opens no connection itself,
// so a test that counts or breaks connections sees only its own.
class ScratchDb {
 public:
  ScratchDb() : name_(ScratchName()) { AdminExec("CREATE DATABASE " + name_); }
  ~ScratchDb() { AdminExec("DROP DATABASE IF EXISTS " + name_); }
  ScratchDb(const ScratchDb&) = delete;
  ScratchDb& operator=(const ScratchDb&) = delete;

  const std::string& name() const { return name_; }
  DatabaseConfig config() const { return TestDatabase(name_); }

 private:
  std::string name_;
};

// A ScratchDb with a pool on it; the pool closes before the database is dropped.
class PooledScratchDb : public ScratchDb {
 public:
  PooledScratchDb() : pool_(db::Pool::Create(config())) {}

  const db::PoolPtr& pool() const { return pool_; }
  void Exec(const std::string& sql) { pool_->Exec(sql); }

 private:
  db::PoolPtr pool_;
};

// A core database and its reporting twin "<name>_pelaporan", as the report modules expect them,
// with a pool on the core one; the pool closes before both are dropped at scope end.
class ScratchCoreAndReporting {
 public:
  ScratchCoreAndReporting() : main_(ScratchName()), rep_(main_ + "_pelaporan") {
    AdminExec("CREATE DATABASE " + main_);
    AdminExec("CREATE DATABASE " + rep_);
    pool_ = db::Pool::Create(TestDatabase(main_));
  }
  ~ScratchCoreAndReporting() {
    pool_.reset();
    AdminExec("DROP DATABASE IF EXISTS " + rep_);
    AdminExec("DROP DATABASE IF EXISTS " + main_);
  }
  ScratchCoreAndReporting(const ScratchCoreAndReporting&) = delete;
  ScratchCoreAndReporting& operator=(const ScratchCoreAndReporting&) = delete;

  const std::string& main() const { return main_; }
  const std::string& reporting() const { return rep_; }
  const db::PoolPtr& pool() const { return pool_; }

 private:
  std::string main_, rep_;
  db::PoolPtr pool_;
};

}  // namespace rovalt::testing
