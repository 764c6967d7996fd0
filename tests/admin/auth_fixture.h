#pragma once
// A bank of the test's own: a core-banking and a system database (rovalt_t_<unique>) with the
// user, office, role, menu and grant tables, a config.json naming them, the pool set over them,
// and the whole router (page files, host check, chain, rights, routes) built by NewRouter.
// The bank is an installed one (its reporting database has a register), so the start-up patch
// that NewRouter starts leaves its tables as the test made them.

#include <gtest/gtest.h>
#include <unistd.h>

#include <fstream>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "config/config.h"
#include "http/new_router.h"
#include "pkg/database/database.h"
#include "pkg/response/json.h"
#include "test_support.h"

namespace rovalt::testing {

// The menus of the modules whose routes the suites call as OPERATOR.
inline const std::vector<std::string> kLapbulMenus = {"2", "2-2", "2-3", "2-4"};
inline const std::vector<std::string> kOboxMenus = {"6", "6-1", "6-2", "6-3"};
inline const std::vector<std::string> kTksMenus = {"7", "7-1", "7-2", "7-3", "7-4", "7-5", "7-6"};

// SHA-1 hex digests of upper-cased passwords, as the page sends them (lower case).
inline constexpr const char* kAdminDigest = "c98c0c73c49cdba3fd833cb18a4d7f7cfa9fc3cf";  // RAHASIA123
inline constexpr const char* kOperatorDigest = "cb578e1846abe2f5a0d9c3af59e1e24e8bc7c281";  // OPERATOR1
inline constexpr const char* kWrongDigest = "126ee37e5708f03ca2374aad6fb67b3b755a365f";  // SALAH

struct Reply {
  int status = 0;
  json::OrderedJson body;
  std::string code() const { return body.is_object() ? body.value("responseCode", "") : ""; }
  std::string message() const { return body.is_object() ? body.value("responseMessage", "") : ""; }
  const json::OrderedJson& data() const { return body.at("responseData"); }
};

class AuthBank : public ::testing::Test {
 protected:
  void SetUp() override {
    const std::string base =
        "rovalt_t_" + std::to_string(getpid()) + "_" + std::to_string(std::random_device()() % 100000);
    main_db_ = base + "_m";
    sys_db_ = base + "_s";
    AdminExec("CREATE DATABASE " + main_db_);
    AdminExec("CREATE DATABASE " + sys_db_);
    const std::string s = sys_db_ + ".";
    for (const std::string& sql : {
             "CREATE TABLE " + main_db_ + ".app_kode_kantor (kode_kantor VARCHAR(5) PRIMARY KEY, "
             "nama_kantor VARCHAR(100), alamat_kantor VARCHAR(200))",
             "CREATE TABLE " + s + "sys_daftar_user (user_id INT PRIMARY KEY, user_name VARCHAR(50) "
             "NOT NULL, nama_lengkap VARCHAR(100), unit_kerja VARCHAR(10), user_web_password "
             "CHAR(40), role_kuvo_id INT DEFAULT NULL)",
             "CREATE TABLE " + s + "sys_role (role_id INT NOT NULL AUTO_INCREMENT PRIMARY KEY, "
             "role_name VARCHAR(100) NOT NULL, keterangan VARCHAR(255), UNIQUE KEY role_name "
             "(role_name)) DEFAULT CHARSET=utf8mb4",
             "CREATE TABLE " + s + "sys_kuvo_menu (menu_id VARCHAR(50) NOT NULL PRIMARY KEY, "
             "menu_name VARCHAR(150) NOT NULL, path VARCHAR(150), icon VARCHAR(50), parent_id "
             "VARCHAR(50) DEFAULT NULL, order_num INT DEFAULT 0, aktif TINYINT(1) NOT NULL DEFAULT "
             "1) DEFAULT CHARSET=utf8mb4",
             "CREATE TABLE " + s + "sys_kuvo_role_menu (role_id INT NOT NULL, menu_id VARCHAR(50) "
             "NOT NULL, can_view TINYINT(1) NOT NULL DEFAULT 1, can_add TINYINT(1) NOT NULL "
             "DEFAULT 0, can_edit TINYINT(1) NOT NULL DEFAULT 0, can_delete TINYINT(1) NOT NULL "
             "DEFAULT 0, PRIMARY KEY (role_id, menu_id)) DEFAULT CHARSET=utf8mb4",
             "INSERT INTO " + main_db_ + ".app_kode_kantor VALUES ('001', 'Kantor Pusat', "
             "'Jl. Merdeka 1')",
             "INSERT INTO " + s + "sys_role VALUES (1, 'admin', 'Administrator Sistem'), "
             "(2, 'OPERATOR', NULL)",
             // The core writes digests in either letter case.
             "INSERT INTO " + s + "sys_daftar_user VALUES (1, 'ADMIN', 'Administrator', '001', "
             "UPPER('" + std::string(kAdminDigest) + "'), 1), (2, 'OPERATOR', 'Operator Satu', "
             "'009', '" + kOperatorDigest + "', 2)",
             "INSERT INTO " + s + "sys_kuvo_menu (menu_id, menu_name, parent_id, order_num, aktif) "
             "VALUES ('1', 'Home', NULL, 1, 1), ('99', 'Pengaturan Aplikasi', NULL, 99, 1), "
             "('99-4', 'Manajemen User', '99', 4, 1), ('99-5', 'Manajemen Menu', '99', 5, 1), "
             "('99-6', 'Hak Akses Role', '99', 6, 1), ('3', 'SLIK OJK', NULL, 3, 0)",
             "INSERT INTO " + s + "sys_kuvo_role_menu (role_id, menu_id) VALUES (2, '1'), (2, '3')",
         }) {
      AdminExec(sql);
    }
    AdminExec("CREATE DATABASE " + main_db_ + "_pelaporan");
    AdminExec("CREATE TABLE " + main_db_ + "_pelaporan.status_pelaporan (id INT PRIMARY KEY)");

    json::Json cfg = {
        {"server", {{"port", 44593}, {"bpr_name", "BPR Uji"}}},
        {"database_main", DbJson(main_db_)},
        {"database_sys", DbJson(sys_db_)},
    };
    const std::string path = (dir_.path() / "config.json").string();
    std::ofstream(path) << cfg.dump();
    cfg_ = std::make_unique<Manager>(path);
    pools_.SetPools(db::Pool::Create(TestDatabase(main_db_)), db::Pool::Create(TestDatabase(sys_db_)),
                    nullptr);
    BeforeRouter();
    Grant(2, OperatorMenus());
    router_ = http::NewRouter(*cfg_, pools_, router_opts_, body_bound_, share_key_);
  }

  void TearDown() override {
    // The router first: its start-up patch task, joined there, would otherwise create the
    // reporting database again after it was dropped.
    router_ = nullptr;
    pools_.Close();
    AdminExec("DROP DATABASE IF EXISTS " + main_db_);
    AdminExec("DROP DATABASE IF EXISTS " + main_db_ + "_pelaporan");
    AdminExec("DROP DATABASE IF EXISTS " + sys_db_);
  }

  // Runs once the bank is made, before NewRouter starts the start-up patch on it.
  virtual void BeforeRouter() {}
  // The menus granted to OPERATOR's role 2 after BeforeRouter, besides "1" (a module's routes
  // serve only the roles holding one of its menus).
  virtual std::vector<std::string> OperatorMenus() const { return {}; }

  // One request through the whole router, as the page on 127.0.0.1 sends it.
  Reply Call(const std::string& method, const std::string& target, const std::string& body = "",
             const std::string& token = "") {
    return CallWith(router_, method, target, body, token);
  }
  static Reply CallWith(const http::Handler& router, const std::string& method,
                        const std::string& target, const std::string& body,
                        const std::string& token) {
    http::Request req;
    req.method = method;
    const size_t q = target.find('?');
    req.path = req.raw_path = target.substr(0, q);
    if (q != std::string::npos) {
      req.query = target.substr(q + 1);
      const size_t eq = req.query.find('=');
      req.query_params.emplace(req.query.substr(0, eq),
                               eq == std::string::npos ? "" : req.query.substr(eq + 1));
    }
    req.headers.Set("Host", "127.0.0.1:44593");
    req.headers.Set("Content-Type", "application/json");
    req.headers.Set("X-Silent", "true");  // keeps failing replies out of the console
    if (!token.empty()) req.headers.Set("Authorization", "Bearer " + token);
    req.body = body;
    req.remote_addr = "127.0.0.1";
    http::Response res;
    router(req, res);
    Reply r;
    r.status = res.status();
    r.body = json::OrderedJson::parse(res.body(), nullptr, false);
    return r;
  }

  // The token of a successful login.
  std::string Login(const std::string& user, const std::string& digest) {
    Reply r = Call("POST", "/api/auth/login",
                   json::Json{{"username", user}, {"password", digest}}.dump());
    EXPECT_EQ(r.status, 200) << r.body.dump();
    if (r.status != 200) return "";
    return r.data()[0]["token"].get<std::string>();
  }

  // The single text value of a query on the system database (NULL as "NULL").
  std::string SysScalar(const std::string& sql) {
    db::ResultSet rs = pools_.GetSys()->Query(sql);
    if (rs.rows.size() != 1) return "<" + std::to_string(rs.rows.size()) + " rows>";
    return rs.rows[0][0].value_or("NULL");
  }
  void SysExec(const std::string& sql) { pools_.GetSys()->Exec(sql); }

  // Gives `role_id` view grants on `menus`, each added to the menu table (active) when missing;
  // a role's grants count from its sessions' next request.
  void Grant(int role_id, const std::vector<std::string>& menus) {
    for (const std::string& id : menus) {
      pools_.GetSys()->Exec("INSERT IGNORE INTO " + sys_db_ + ".sys_kuvo_menu (menu_id, menu_name) "
                            "VALUES (?, ?)", {id, "Menu " + id});
      pools_.GetSys()->Exec("INSERT IGNORE INTO " + sys_db_ + ".sys_kuvo_role_menu (role_id, "
                            "menu_id) VALUES (?, ?)", {static_cast<int64_t>(role_id), id});
    }
  }

  std::string main_db_, sys_db_;
  TempDir dir_;
  EnvGuard home_{"HOME", dir_.str()};
  std::unique_ptr<Manager> cfg_;
  db::DBPool pools_;
  http::RouterOptions router_opts_;
  http::Handler router_;
  // The route table's body bounds, for a server over the router (ServerOptions::body_bound).
  http::BodyBoundFn body_bound_;
  http::ShareKeyFn share_key_;

 private:
  static json::Json DbJson(const std::string& name) {
    DatabaseConfig d = TestDatabase(name);
    return {{"host", d.host}, {"port", d.port}, {"name", d.name}, {"user", d.user},
            {"password", d.password}};
  }
};

}  // namespace rovalt::testing
