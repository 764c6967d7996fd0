#pragma once
// Shared test fixtures: temporary folders, environment and working-directory guards, and the
// connection settings of the real MariaDB that the test command started.

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>

#include "config/config.h"

namespace rovalt::testing {

// A fresh folder under the temp dir, removed with everything in it at scope end.
class TempDir {
 public:
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  const std::filesystem::path& path() const { return path_; }
  std::string str() const { return path_.string(); }

 private:
  std::filesystem::path path_;
};

// Sets (or, with nullopt, unsets) an environment variable and restores it at scope end.
class EnvGuard {
 public:
  EnvGuard(std::string name, std::optional<std::string> value);
  ~EnvGuard();

 private:
  std::string name_;
  std::optional<std::string> old_;
};

// Changes the working directory and restores it at scope end.
class ChdirGuard {
 public:
  explicit ChdirGuard(const std::filesystem::path& dir);
  ~ChdirGuard();

 private:
  std::filesystem::path old_;
};

// The test server's account from ROVALT_TEST_DB_HOST, _PORT, _USER, _PASSWORD (set by the test
// command). Fails the calling test when they are missing: database code is never mocked.
DatabaseConfig TestDatabase(const std::string& name = "");

// Runs one statement as the test account on no particular database (CREATE/DROP DATABASE...).
void AdminExec(const std::string& sql);

}  // namespace rovalt::testing
