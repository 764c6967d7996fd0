/*
 * Builds a throwaway bank on the test database server and drives the router in process, with no
 * socket between. SetUp creates the databases, writes and loads the config, opens the pools and
 * then builds the router; TearDown starts with the router and ends with the databases. Call passes
 * one hand-made request through the router and wraps the answer in a SchedReply, and Login uses
 * Call to get the token that later calls carry. Tests read and change rows behind the router's
 * back through a separate handle on the system pool.
 */
#pragma once
// A bank of the test's own for the scheduler: core and system databases (rovalt_s_<unique>)
// with the sign-in tables (ADMIN holds role 1; OPERATOR role 2, without "Scheduler Config"),
// a config.json naming them, the pool set, and the whole router built by NewRouter, which
// creates sys_scheduler_config. The bank is an installed one (its reporting database has a
// register), so the start-up patch leaves the system tables as the test made them.

#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <functional>
#include <memory>
#include <random>
#include <string>
#include <thread>

#include "config/config.h"
#include "http/new_router.h"
#include "pkg/database/database.h"
#include "pkg/response/json.h"
#include "test_support.h"

namespace rovalt::testing {

// SHA-1 hex digests of upper-cased passwords, as the page sends them.
inline constexpr const char* kSchedAdminDigest = "c98c0c73c49cdba3fd833cb18a4d7f7cfa9fc3cf";  // RAHASIA123
// SetUp stores both digests in user_web_password as they stand, so a test signs in by passing the
// same constant to Login.
inline constexpr const char* kSchedOperatorDigest = "cb578e1846abe2f5a0d9c3af59e1e24e8bc7c281";  // OPERATOR1

// The system patch's own definition of the table (NOT NULL columns, TINYINT enabled).
inline std::string PatchSchedulerTable(const std::string& sys) {
  // The database name is spliced in as an unquoted identifier. There is no IF NOT EXISTS, so the
  // statement fails where the table already exists.
  return "CREATE TABLE " + sys + ".sys_scheduler_config (id int NOT NULL AUTO_INCREMENT, "
         "task_name varchar(50) NOT NULL UNIQUE, description varchar(255) NOT NULL, enabled "
         "tinyint(1) NOT NULL DEFAULT 0, schedule_type varchar(20) NOT NULL DEFAULT 'monthly', "
         "day_of_month int NOT NULL DEFAULT 1, hour int NOT NULL DEFAULT 0, minute int NOT NULL "
         "DEFAULT 0, period_mode varchar(20) NOT NULL DEFAULT 'PREVIOUS_MONTH', last_run datetime "
         "DEFAULT NULL, last_status varchar(50) DEFAULT NULL, last_error text DEFAULT NULL, "
         "PRIMARY KEY (id)) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4";
}

// The four rows the system patch seeds.
inline std::string SeedSchedulerRows(const std::string& sys) {
  // The UNIQUE task_name gives IGNORE its effect: a second run skips rows already there and keeps
  // their settings. The tasks start disabled, set for day 1 at 01:00 to 04:00, with last_run and
  // last_status NULL.
  return "INSERT IGNORE INTO " + sys +
         ".sys_scheduler_config (task_name, description, enabled, schedule_type, day_of_month, "
         "hour, minute, period_mode) VALUES "
         "('LAPBUL', 'Laporan Bulanan BPR', 0, 'monthly', 1, 1, 0, 'PREVIOUS_MONTH'), "
         "('SLIK', 'SLIK OJK', 0, 'monthly', 1, 2, 0, 'PREVIOUS_MONTH'), "
         "('SLIK_LUNAS', 'SLIK Lunas', 0, 'monthly', 1, 3, 0, 'PREVIOUS_MONTH'), "
         "('SCV', 'SCV LPS', 0, 'monthly', 1, 4, 0, 'PREVIOUS_MONTH')";
}

// The answer to one Call. A body that was not JSON leaves `body` a non-object, for which code()
// and message() give an empty string instead of throwing.
struct SchedReply {
  int status = 0;
  json::OrderedJson body;
  std::string code() const { return body.is_object() ? body.value("responseCode", "") : ""; }
  std::string message() const { return body.is_object() ? body.value("responseMessage", "") : ""; }
  // Throws when responseData is absent. The reference points into `body`, so the reply must
  // outlive it.
  const json::OrderedJson& data() const { return body.at("responseData"); }
};

// Polls `cond` until it holds or `limit` has passed; never a fixed sleep.
inline bool WaitUntil(const std::function<bool()>& cond,
                      std::chrono::seconds limit = std::chrono::seconds(60)) {
  const auto end = std::chrono::steady_clock::now() + limit;
  while (!cond()) {
    // The deadline is looked at only after `cond` came out false, so `cond` runs at least once,
    // even with a limit of zero.
    if (std::chrono::steady_clock::now() > end) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  return true;
}

// SetUp calls the hooks BeforeRouter and WithSysPool after construction, so overrides in a derived
// fixture take effect.
class SchedulerBank : public ::testing::Test {
 public:
  // Public and static because TickBank, which does not derive from this class, builds its config
  // with it too.
  static json::Json DbJson(const std::string& name) {
    const DatabaseConfig d = TestDatabase(name);
    return {{"host", d.host}, {"port", d.port}, {"name", d.name}, {"user", d.user},
            {"password", d.password}};
  }

 protected:
  void SetUp() override {
    // Process id plus a random number keeps test processes running side by side on one server out
    // of each other's databases.
    const std::string base = "rovalt_s_" + std::to_string(getpid()) + "_" +
                             std::to_string(std::random_device()() % 100000);
    main_db_ = base + "_m";
    sys_db_ = base + "_s";
    AdminExec("CREATE DATABASE " + main_db_);
    AdminExec("CREATE DATABASE " + sys_db_);
    AdminExec("CREATE DATABASE " + main_db_ + "_pelaporan");
    const std::string s = sys_db_ + ".";
    // The statements run in list order, tables before their rows, and name the database of each
    // table. Role 2 gets one menu row, '1', viewable through the can_view default, so it has no
    // row for '99-7'; role 1 has no menu rows at all.
    for (const std::string& sql : {
             "CREATE TABLE " + main_db_ + ".app_kode_kantor (kode_kantor VARCHAR(5) PRIMARY KEY, "
             "nama_kantor VARCHAR(100), alamat_kantor VARCHAR(200))",
             "CREATE TABLE " + s + "sys_daftar_user (user_id INT PRIMARY KEY, user_name VARCHAR(50) "
             "NOT NULL, nama_lengkap VARCHAR(100), unit_kerja VARCHAR(10), user_web_password "
             "CHAR(40), role_kuvo_id INT DEFAULT NULL)",
             "CREATE TABLE " + s + "sys_role (role_id INT NOT NULL AUTO_INCREMENT PRIMARY KEY, "
             "role_name VARCHAR(100) NOT NULL, keterangan VARCHAR(255), UNIQUE KEY role_name "
             "(role_name))",
             "CREATE TABLE " + s + "sys_kuvo_menu (menu_id VARCHAR(50) NOT NULL PRIMARY KEY, "
             "menu_name VARCHAR(150) NOT NULL, path VARCHAR(150), icon VARCHAR(50), parent_id "
             "VARCHAR(50) DEFAULT NULL, order_num INT DEFAULT 0, aktif TINYINT(1) NOT NULL DEFAULT 1)",
             "CREATE TABLE " + s + "sys_kuvo_role_menu (role_id INT NOT NULL, menu_id VARCHAR(50) "
             "NOT NULL, can_view TINYINT(1) NOT NULL DEFAULT 1, can_add TINYINT(1) NOT NULL "
             "DEFAULT 0, can_edit TINYINT(1) NOT NULL DEFAULT 0, can_delete TINYINT(1) NOT NULL "
             "DEFAULT 0, PRIMARY KEY (role_id, menu_id))",
             "INSERT INTO " + main_db_ + ".app_kode_kantor VALUES ('001', 'Kantor Pusat', 'Jl. 1')",
             "INSERT INTO " + s + "sys_role VALUES (1, 'admin', 'Administrator Sistem'), "
             "(2, 'OPERATOR', NULL)",
             "INSERT INTO " + s + "sys_daftar_user VALUES (1, 'ADMIN', 'Administrator', '001', '" +
                 std::string(kSchedAdminDigest) + "', 1), (2, 'OPERATOR', 'Operator Satu', '001', '" +
                 kSchedOperatorDigest + "', 2)",
             "INSERT INTO " + s + "sys_kuvo_menu (menu_id, menu_name, parent_id, order_num) VALUES "
             "('1', 'Home', NULL, 1), ('99', 'Pengaturan Aplikasi', NULL, 99), "
             "('99-7', 'Scheduler Config', '99', 7)",
             "INSERT INTO " + s + "sys_kuvo_role_menu (role_id, menu_id) VALUES (2, '1')",
             "CREATE TABLE " + main_db_ + "_pelaporan.status_pelaporan (id INT PRIMARY KEY)",
         }) {
      AdminExec(sql);
    }
    const json::Json cfg = {{"server", {{"port", 44593}, {"bpr_name", "BPR Uji"}}},
                            {"database_main", DbJson(main_db_)},
                            {"database_sys", DbJson(sys_db_)}};
    const std::string path = (dir_.path() / "config.json").string();
    // The temporary stream closes at the end of this statement, so the file is complete before
    // Manager reads it.
    std::ofstream(path) << cfg.dump();
    cfg_ = std::make_unique<Manager>(path);
    // Kept apart from pools_ so that Sys and SysExec still work when WithSysPool() is false and
    // the router gets no system pool.
    sys_pool_ = db::Pool::Create(TestDatabase(sys_db_));
    pools_.SetPools(db::Pool::Create(TestDatabase(main_db_)), WithSysPool() ? sys_pool_ : nullptr,
                    nullptr);
    BeforeRouter();
    router_ = http::NewRouter(*cfg_, pools_, {});
  }

  void TearDown() override {
    // The router goes while the config and pools it was built from still exist, and the pools
    // close before their databases are dropped. IF EXISTS lets this also clean up after a SetUp
    // that failed halfway, since gtest runs TearDown then too.
    router_ = nullptr;
    pools_.Close();
    sys_pool_.reset();
    for (const auto& d : {main_db_, main_db_ + "_pelaporan", sys_db_}) {
      AdminExec("DROP DATABASE IF EXISTS " + d);
    }
  }

  // Runs once the bank is made, before NewRouter creates the scheduler's table.
  virtual void BeforeRouter() {}
  // False: the pool set gets no system pool.
  virtual bool WithSysPool() { return true; }

  SchedReply Call(const std::string& method, const std::string& path, const std::string& body = "",
                  const std::string& token = "") {
    http::Request req;
    req.method = method;
    // Both fields get the same text; a query string in `path` is not split off.
    req.path = req.raw_path = path;
    req.headers.Set("Host", "127.0.0.1:44593");
    req.headers.Set("Content-Type", "application/json");
    req.headers.Set("X-Silent", "true");
    // With no token the header is left out altogether, which is how a test plays a caller who has
    // not signed in.
    if (!token.empty()) req.headers.Set("Authorization", "Bearer " + token);
    req.body = body;
    req.remote_addr = "127.0.0.1";
    http::Response res;
    router_(req, res);
    SchedReply r;
    r.status = res.status();
    // The false turns parse exceptions off: an empty or malformed body becomes a discarded value,
    // which is not an object.
    r.body = json::OrderedJson::parse(res.body(), nullptr, false);
    return r;
  }

  std::string Login(const std::string& user, const std::string& digest) {
    const SchedReply r =
        Call("POST", "/api/auth/login", json::Json{{"username", user}, {"password", digest}}.dump());
    // A failed sign-in is recorded without ending the test, and the empty token returned makes
    // later calls go out without Authorization.
    EXPECT_EQ(r.status, 200) << r.body.dump();
    if (r.status != 200) return "";
    return r.data()[0]["token"].get<std::string>();
  }

  // One value of the system database ("NULL" for SQL NULL).
  std::string Sys(const std::string& sql) {
    const db::ResultSet rs = sys_pool_->Query(sql);
    // A wrong row count comes back as text such as "<0 rows>", so the caller's comparison fails
    // with a readable message rather than an index out of range.
    if (rs.rows.size() != 1) return "<" + std::to_string(rs.rows.size()) + " rows>";
    return rs.rows[0][0].value_or("NULL");
  }
  void SysExec(const std::string& sql) { sys_pool_->Exec(sql); }
  // Both arguments are spliced into the SQL: `column` may be an expression such as
  // IFNULL(last_error, '-'), and `task` must contain no quote.
  std::string Field(const std::string& task, const std::string& column) {
    return Sys("SELECT " + column + " FROM " + sys_db_ + ".sys_scheduler_config WHERE task_name = '" +
               task + "'");
  }

  std::string main_db_, sys_db_;
  TempDir dir_;
  // Must stay declared after dir_, because its initialiser reads dir_.
  EnvGuard home_{"HOME", dir_.str()};
  std::unique_ptr<Manager> cfg_;
  db::PoolPtr sys_pool_;
  db::DBPool pools_;
  http::Handler router_;
};

}  // namespace rovalt::testing
