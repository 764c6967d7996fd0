// The module as the composition root builds it: started without a pool (the first connection
// failed), its routes refuse clearly, and after the reconnect step they work on the new pool
// and names.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <fstream>
#include <string>
#include <thread>

#include "config/config.h"
#include "modules/common/sysparam_service.h"
#include "modules/scv/scv_module.h"
#include "pkg/database/database.h"
#include "pkg/response/json.h"
#include "scv_bank.h"

namespace rovalt::scv {
namespace {

using testing::Serve;

TEST(ScvModule, StartsWithoutAPoolAndFollowsTheReconnect) {
  testing::ScvRegisterDb db;
  testing::PatchScvTemplates(*db.pool(), db.Core());
  testing::TempDir home;
  const std::string cfg_path = (home.path() / "config.json").string();
  std::ofstream(cfg_path) << json::Json{{"database_main", {{"name", "bank_lain"}}}}.dump();
  Manager cfg(cfg_path);
  db::DBPool pools;
  service::SysParamService sysparam(cfg, pools);
  ScvModule module(cfg, pools, sysparam, [](const http::Request&) { return "ani"; });
  http::Router root;
  root.Group("/api", [&](http::Router& api) { module.RegisterRoutes(api); });

  const std::string create = R"({"tahun":"2025","bulan":"12"})";
  int status = 0;
  auto j = Serve(root, "POST", "/api/scv/create-laporan", create, &status);
  EXPECT_EQ(status, 500);
  EXPECT_EQ(j["responseMessage"], "koneksi database utama belum tersedia");
  j = Serve(root, "POST", "/api/scv/hitung/DN/hitung", "");
  EXPECT_FALSE(j["success"].get<bool>());

  module.OnReconnect(db.pool(), "  " + db.Core() + " ");
  j = Serve(root, "POST", "/api/scv/create-laporan", create, &status);
  EXPECT_EQ(status, 200) << j.dump();
  EXPECT_EQ(j["responseData"]["periode"], "202512");
  EXPECT_EQ(module.target()->Get()->reporting_name, db.Reporting());
  auto rs = db.pool()->Query("SELECT dibuat_oleh FROM status_pelaporan WHERE kode_laporan = 'SCV'");
  ASSERT_EQ(rs.rows.size(), 1u);
  EXPECT_EQ(rs.rows[0][0].value_or(""), "ani");
  j = Serve(root, "GET", "/api/scv/hitung/XYZ/progress", "");
  EXPECT_EQ(j, (json::Json{{"status", "idle"}, {"progress", 0}, {"message", "Idle"}}));

  // DS reaches the module's deposit helper on the new pool: this core has rates but no deposit
  // postings, so the run ends on the helper's load, before writing.
  j = Serve(root, "POST", "/api/scv/hitung/DS/hitung?periode=202512&prefixTable=202512_0", "");
  EXPECT_TRUE(j["success"].get<bool>()) << j.dump();
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  do {
    j = Serve(root, "GET", "/api/scv/hitung/DS/progress", "");
    if (j["status"] == "error" || j["status"] == "done") break;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  } while (std::chrono::steady_clock::now() < deadline);
  EXPECT_EQ(j["status"], "error");
  EXPECT_EQ(j["message"].get<std::string>().rfind("Gagal memuat data pendukung simpanan (accrual): ", 0),
            0u)
      << j.dump();
  pools.Close();
}

}  // namespace
}  // namespace rovalt::scv
