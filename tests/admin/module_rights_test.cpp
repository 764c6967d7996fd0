// Every route of the whole route table, asked by a role holding one module's menus: refused
// exactly where another module owns the route, before the route or its body is touched.
#include <algorithm>
#include <map>
#include <optional>
#include <set>

#include "auth_fixture.h"
#include "http/router.h"
#include "pkg/utils/strings.h"

namespace rovalt::testing {
namespace {

using Modules = std::set<std::string>;

// The menus each module's role holds (the module's drawer family, "13" and "14" for the ribbon's
// two modules).
const std::map<std::string, std::vector<std::string>> kModuleMenus = {
    {"LAPBUL", kLapbulMenus},
    {"SLIK", {"3", "3-1", "3-2", "3-3", "3-4", "3-5", "3-6", "3-7", "3-8", "3-9"}},
    {"SCV", {"4", "4-1", "4-2", "4-3"}},
    {"LTBPR", {"5"}},
    {"OBOX", kOboxMenus},
    {"TKS", kTksMenus},
    {"RBB", {"8"}},
    {"SIPESAT", {"13"}},
    {"CRS", {"14"}},
};

// Who may make a request besides role 1: nullopt when every session may; else the modules
// whose role may (empty: none of them, an administration screen's right is needed).
std::optional<Modules> Expected(const std::string& method, const std::string& path) {
  auto under = [&](std::string_view p) {
    return path == p || (path.starts_with(p) && path[p.size()] == '/');
  };
  const bool write = method != "GET";
  const Modules settings = {"LAPBUL", "SLIK", "SCV", "OBOX"};
  if (path.starts_with("/api/setting-parameter/") && write) {
    const std::string key = path.substr(sizeof("/api/setting-parameter/") - 1);
    if (key.starts_with("LBI_")) return Modules{"LAPBUL"};
    if (key.starts_with("SLIK")) return Modules{"SLIK"};
    if (key.starts_with("SCV")) return Modules{"SCV"};
    if (key.starts_with("OBX_")) return Modules{"OBOX"};
    return settings;
  }
  if (path == "/api/setting-parameter" || path == "/api/setting-parameter/")
    return write ? std::optional(settings) : std::nullopt;
  if (path.starts_with("/api/lapbul/form") && path.find('/', 12) == std::string::npos &&
      (method == "GET" || method == "POST"))
    return Modules{"LAPBUL", "LTBPR"};
  // Every module's role holds its settings menu, so its settings writes are its own as well.
  struct Owner {
    std::string_view prefix;
    const char* module;
  };
  for (const Owner& o : std::initializer_list<Owner>{
           {"/api/lapbul", "LAPBUL"},     {"/api/slik", "SLIK"},
           {"/api/setting-parameter-slik", "SLIK"}, {"/api/scv", "SCV"},
           {"/api/setting-parameter-scv", "SCV"}, {"/api/ltbpr", "LTBPR"},
           {"/api/obox", "OBOX"},         {"/api/uploads/unstructured", "OBOX"},
           {"/api/tks", "TKS"},           {"/api/v1/tks", "TKS"},
           {"/api/rbb", "RBB"},           {"/api/sipesat", "SIPESAT"},
           {"/api/crs", "CRS"},
       }) {
    if (under(o.prefix)) return Modules{o.module};
  }
  // A module's backup and restore of its report tables, the type in any letter case.
  const std::map<std::string, std::string> backups = {
      {"full", "LAPBUL"}, {"slik", "SLIK"}, {"scv", "SCV"}, {"ltbpr", "LTBPR"}, {"obox", "OBOX"}};
  for (const auto& [type, module] : backups) {
    for (const char* what : {"-backup-file", "-restore-file"}) {
      const std::string want = "/api/backup/" + type + what;
      if (path.size() == want.size() && utils::EqualFold(path, want)) return Modules{module};
    }
  }
  for (std::string_view admin : {"/api/users", "/api/roles", "/api/menus", "/api/patch-aplikasi"})
    if (under(admin)) return Modules{};
  if (path.starts_with("/api/backup/dbpelaporan-full-")) return Modules{};
  if (under("/api/scheduler/config") && write) return Modules{};
  return std::nullopt;
}

// The concrete paths a pattern stands for: a backup type for each module (and one of none), a
// settings key of each module's prefix, a plain value for every other parameter.
std::vector<std::string> Concrete(const std::string& pattern) {
  std::vector<std::string> out = {""};
  size_t pos = 0;
  while (pos < pattern.size()) {
    const size_t open = pattern.find('{', pos);
    const std::string text = pattern.substr(pos, open == std::string::npos ? open : open - pos);
    for (auto& p : out) p += text;
    if (open == std::string::npos) break;
    const size_t close = pattern.find('}', open);
    const std::string name = pattern.substr(open + 1, close - open - 1);
    std::vector<std::string> values = {"A01"};
    if (name == "type") values = {"full", "slik", "SLIK", "scv", "ltbpr", "Obox", "obox", "x", "dbpelaporan"};
    if (pattern.starts_with("/api/setting-parameter/")) values = {"LBI_A", "SLIK_A", "SCV_A", "OBX_A", "APP_A"};
    std::vector<std::string> next;
    for (const auto& p : out)
      for (const auto& v : values) next.push_back(p + v);
    out = std::move(next);
    pos = close + 1;
  }
  return out;
}

class ModuleRights : public AuthBank {
 protected:
  void BeforeRouter() override {
    router_opts_.on_routes = [this](const http::Router& root) { routes_ = root.Routes(); };
  }

  // A user holding a role of its own with `menus`, signed in.
  std::string SignInWith(int role_id, const std::string& user, const std::vector<std::string>& menus) {
    SysExec("INSERT INTO " + sys_db_ + ".sys_role (role_id, role_name) VALUES (" +
            std::to_string(role_id) + ", '" + user + "')");
    SysExec("INSERT INTO " + sys_db_ + ".sys_daftar_user VALUES (" + std::to_string(role_id) +
            ", '" + user + "', 'Uji', '001', '" + kOperatorDigest + "', " + std::to_string(role_id) + ")");
    Grant(role_id, menus);
    return Login(user, kOperatorDigest);
  }

  // The request as the server hands it over with a body beyond its bound: a route that lets it
  // through answers its bound's refusal and never runs, so no route does anything here. 403 is
  // the rights check's answer alone.
  int Status(const std::string& method, const std::string& path, const std::string& token) {
    http::Request req;
    req.method = method;
    req.path = req.raw_path = path;
    req.headers.Set("Host", "127.0.0.1:44593");
    req.headers.Set("X-Silent", "true");
    req.headers.Set("Authorization", "Bearer " + token);
    req.remote_addr = "127.0.0.1";
    req.body_over_bound = [] { return true; };
    http::Response res;
    router_(req, res);
    return res.status();
  }
  // What the server would take of the body, asked from the head alone.
  uint64_t HeadBound(const std::string& method, const std::string& path, const std::string& token) {
    http::Request head;
    head.method = method;
    head.path = path;
    head.headers.Set("Authorization", "Bearer " + token);
    head.headers.Set("Content-Type", "application/json");
    return body_bound_(head);
  }

  std::vector<std::pair<std::string, std::string>> routes_;
};

TEST_F(ModuleRights, EachModulesRoleReachesItsRoutesAndTheOpenOnesOnly) {
  std::map<std::string, std::string> tokens;
  int role = 10;
  for (const auto& [module, menus] : kModuleMenus) tokens[module] = SignInWith(role++, module, menus);
  // No role at all, and a role with only the start screen's menu.
  SysExec("INSERT INTO " + sys_db_ + ".sys_daftar_user VALUES (40, 'TELLER', 'Uji', '001', '" +
          kOperatorDigest + "', NULL)");
  tokens["NONE"] = Login("TELLER", kOperatorDigest);
  tokens["HOME"] = SignInWith(30, "HOME", {"1"});
  const std::string admin = Login("ADMIN", kAdminDigest);

  ASSERT_GT(routes_.size(), 300u);
  size_t owned = 0, open = 0;
  for (const auto& [registered, pattern] : routes_) {
    if (!pattern.starts_with("/api")) continue;
    const std::string method = registered == "*" ? "GET" : registered;
    for (const std::string& path : Concrete(pattern)) {
      const std::optional<Modules> who = Expected(method, path);
      (who ? owned : open)++;
      for (const auto& [name, token] : tokens) {
        const bool may = !who || who->count(name) > 0;
        EXPECT_EQ(Status(method, path, token) == 403, !may) << name << " " << method << " " << path;
        EXPECT_EQ(HeadBound(method, path, token) == 0, !may) << name << " " << method << " " << path;
      }
      EXPECT_NE(Status(method, path, admin), 403) << "ADMIN " << method << " " << path;
    }
  }
  // The module tables of the route table and the ones every session shares.
  EXPECT_GT(owned, 250u);
  EXPECT_GT(open, 60u);
}

// The path repair's spelling reaches the same route, and the same refusal.
TEST_F(ModuleRights, ARepairedPathIsRefusedAsTheRouteItReaches) {
  const std::string scv = SignInWith(10, "SCVUSER", kModuleMenus.at("SCV"));
  for (const char* path : {"/api/api/crs/domestik", "/api/crs/domestik/", "/api/api/sipesat/data"})
    EXPECT_EQ(Status("GET", path, scv), 403) << path;
  EXPECT_NE(Status("GET", "/api/api/scv/nasabah", scv), 403);
}

// A grant counts as GET /api/auth/my-menus lists it: only for an active menu, and from the
// session's next request on, both ways.
TEST_F(ModuleRights, AGrantCountsAsTheDrawerListsItFromTheNextRequest) {
  // The operator's role holds SLIK's "3", whose menu is switched off.
  const std::string op = Login("OPERATOR", kOperatorDigest);
  EXPECT_EQ(Status("GET", "/api/slik/resume", op), 403);
  SysExec("UPDATE " + sys_db_ + ".sys_kuvo_menu SET aktif = 1 WHERE menu_id = '3'");
  EXPECT_NE(Status("GET", "/api/slik/resume", op), 403);
  EXPECT_EQ(Status("GET", "/api/crs/summary", op), 403);
  Grant(2, {"14"});
  EXPECT_NE(Status("GET", "/api/crs/summary", op), 403);
  SysExec("DELETE FROM " + sys_db_ + ".sys_kuvo_role_menu WHERE role_id = 2 AND menu_id = '14'");
  EXPECT_EQ(Status("GET", "/api/crs/summary", op), 403);
}

}  // namespace
}  // namespace rovalt::testing
