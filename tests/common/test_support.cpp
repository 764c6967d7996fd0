/*
 * Holds the process-wide and server-side setup that tests lean on. The guards and the temporary
 * folder change state in their constructor and put it back in their destructor, so nested ones
 * must end in reverse order, as scopes do. AdminExec takes its account from TestDatabase and opens
 * a connection of its own for each statement.
 */
#include "test_support.h"

#include <mysql.h>
#include <unistd.h>

#include <random>

namespace rovalt::testing {

namespace fs = std::filesystem;

TempDir::TempDir() {
  std::random_device rd;
  for (;;) {
    auto p = fs::temp_directory_path() / ("rovalt-test-" + std::to_string(getpid()) + "-" +
                                          std::to_string(rd()));
    std::error_code ec;
    if (fs::create_directory(p, ec)) {
      // Symlinks are resolved, so path() equals what current_path() reports after changing into
      // the folder.
      path_ = fs::canonical(p);
      return;
    }
  }
}

TempDir::~TempDir() {
  std::error_code ec;
  fs::remove_all(path_, ec);
}

EnvGuard::EnvGuard(std::string name, std::optional<std::string> value) : name_(std::move(name)) {
  // Copied before setenv, which may invalidate the pointer from getenv. An empty old_ means the
  // variable was unset, which differs from set to "".
  if (const char* v = std::getenv(name_.c_str())) old_ = v;
  if (value) ::setenv(name_.c_str(), value->c_str(), 1);
  else ::unsetenv(name_.c_str());
}

EnvGuard::~EnvGuard() {
  if (old_) ::setenv(name_.c_str(), old_->c_str(), 1);
  else ::unsetenv(name_.c_str());
}

ChdirGuard::ChdirGuard(const fs::path& dir) : old_(fs::current_path()) { fs::current_path(dir); }
ChdirGuard::~ChdirGuard() {
  std::error_code ec;
  fs::current_path(old_, ec);
}

static std::string Env(const char* name) {
  const char* v = std::getenv(name);
  return v ? v : "";
}

DatabaseConfig TestDatabase(const std::string& name) {
  DatabaseConfig c;
  c.host = Env("ROVALT_TEST_DB_HOST");
  c.port = std::atoll(Env("ROVALT_TEST_DB_PORT").c_str());
  c.user = Env("ROVALT_TEST_DB_USER");
  c.password = Env("ROVALT_TEST_DB_PASSWORD");
  c.name = name;
  if (c.host.empty() || c.port == 0 || c.user.empty()) {
    // A non-fatal failure: the incomplete settings are still returned. The password is not
    // checked, so it may be empty.
    ADD_FAILURE() << "ROVALT_TEST_DB_HOST/_PORT/_USER/_PASSWORD are not set: run the tests "
                     "through scripts/test.sh, which starts the private MariaDB";
  }
  return c;
}

void AdminExec(const std::string& sql) {
  DatabaseConfig c = TestDatabase();
  MYSQL* m = mysql_init(nullptr);
  ASSERT_NE(m, nullptr);
  mysql_options(m, MYSQL_SET_CHARSET_NAME, "utf8mb4");
  if (!mysql_real_connect(m, c.host.c_str(), c.user.c_str(), c.password.c_str(), nullptr,
                          static_cast<unsigned>(c.port), nullptr, 0)) {
    ADD_FAILURE() << "connect: " << mysql_error(m);
    mysql_close(m);
    return;
  }
  if (mysql_real_query(m, sql.data(), sql.size()) != 0) {
    ADD_FAILURE() << sql << ": " << mysql_error(m);
  } else if (MYSQL_RES* r = mysql_store_result(m)) {
    mysql_free_result(r);
  }
  mysql_close(m);
}

}  // namespace rovalt::testing
