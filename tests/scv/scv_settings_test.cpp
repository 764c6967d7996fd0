// The SCV settings routes: only keys beginning "SCV" are listed, read, created, renamed or
// deleted, on the real server; and a saved value reaches the settings lookup at once, checked on
// an in-process module over the same bank.

#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "config/config.h"
#include "http/router.h"
#include "modules/common/sysparam_service.h"
#include "modules/scv/scv_module.h"
#include "scv_api_fixture.h"

namespace rovalt::testing {
namespace {

// Sends requests to the SCV settings routes and checks the answers, then the stored keys or the
// lookup. The first test plays an ordered list on the server, where later rows rely on what
// earlier ones created, renamed or deleted. The second builds the module in this process, so that
// the test holds the same SysParamService as the routes and can see whether a write reaches its
// cache.
constexpr const char* kCode = "SCV_KODE_KEPESERTAAN_LPS";

// code is the expected responseCode; an empty message means the text is not compared.
struct SettingCase {
  std::string method, path, body;
  std::string code, message;
};

TEST_F(ScvApi, SettingsServeOnlyScvKeys) {
  const std::string sys = db::QuoteIdent(host_->Sys(), "sys_mysysid");
  // Counts keys, not values: a setting renamed out of the SCV range, such as to OBX_PREFIX, would
  // raise it by one and fail the last check.
  auto others = [&] {
    return Scalar("SELECT COUNT(*) FROM " + sys + " WHERE keyname NOT LIKE 'SCV%'");
  };
  const std::string before = others();
  const std::string base = "/api/setting-parameter-scv";
  // The order matters. The lower-case scv_prefix_rekening_tab is created, renamed to upper case
  // with value TB and deleted, so the second delete finds nothing. The LBI_VARIAN_QXB row offers a
  // valid new name, so it must be the key in the path that gets it refused.
  const std::vector<SettingCase> cases = {
      {"POST", base, R"({"keyname":"SYS_INDEX_MY_ID","keyvalue":"1"})", "99",
       "keyname harus diawali dengan 'SCV'"},
      {"POST", base, R"({"keyname":"  "})", "99", "keyname wajib diisi"},
      {"POST", base, R"({"keyname":"SCV_KODE_KEPESERTAAN_LPS","keyvalue":"60012345"})", "00",
       "Berhasil simpan setting parameter"},
      {"POST", base, R"({"keyname":"scv_prefix_rekening_tab","keyvalue":"T"})", "00",
       "Berhasil simpan setting parameter"},
      {"POST", base, R"({"keyname":"SCV_KODE_KEPESERTAAN_LPS","keyvalue":"1"})", "99",
       "Gagal simpan: keyname SCV_KODE_KEPESERTAAN_LPS sudah ada"},
      {"GET", base + "/SCV_KODE_KEPESERTAAN_LPS", "", "00", "Data ditemukan"},
      {"GET", base + "/SYS_INDEX_MY_ID", "", "99", "Data tidak ditemukan"},
      {"PUT", base + "/scv_prefix_rekening_tab", R"({"keyname":"OBX_PREFIX","keyvalue":"T"})",
       "99", "keyname harus diawali dengan 'SCV'"},
      {"PUT", base + "/SCV_TIDAK_ADA", R"({"keyname":"SCV_TIDAK_ADA","keyvalue":"1"})", "99",
       "Data tidak ditemukan"},
      {"PUT", base + "/LBI_VARIAN_QXB", R"({"keyname":"SCV_X","keyvalue":"1"})", "99",
       "Data tidak ditemukan"},
      {"PUT", base + "/scv_prefix_rekening_tab",
       R"({"keyname":"SCV_PREFIX_REKENING_TAB","keyvalue":"TB"})", "00",
       "Berhasil update setting parameter"},
      {"PUT", base + "/SCV_PREFIX_REKENING_TAB", "x", "99", ""},
      {"DELETE", base + "/SYS_INDEX_MY_ID", "", "99", "Data tidak ditemukan"},
      {"DELETE", base + "/SCV_PREFIX_REKENING_TAB", "", "00", "Berhasil hapus"},
      {"DELETE", base + "/SCV_PREFIX_REKENING_TAB", "", "99", "Data tidak ditemukan"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.method + " " + c.path + " " + c.body);
    auto r = Send(c.method, c.path, c.body);
    ASSERT_TRUE(r);
    EXPECT_EQ(r->status, 200);
    EXPECT_EQ(Body(r)["responseCode"], c.code) << r->body;
    if (!c.message.empty()) {
      EXPECT_EQ(Body(r)["responseMessage"], c.message);
    }
  }
  auto list = Body(Send("GET", base));
  ASSERT_EQ(list["responseCode"], "00");
  for (const auto& item : list["responseData"])
    EXPECT_TRUE(item["KEYNAME"].get<std::string>().starts_with("SCV")) << item.dump();
  // The refused second POST carried the value 1, so 60012345 shows that it did not overwrite the
  // first.
  EXPECT_EQ(Body(Send("GET", base + "/" + kCode))["responseData"]["KEYVALUE"], "60012345");
  EXPECT_EQ(others(), before);
}

TEST_F(ScvApi, ASavedSettingReachesTheLookupWithoutARestart) {
  TempDir home;
  const std::string path = (home.path() / "config.json").string();
  // The stream is a temporary that closes at the end of this statement, so the file is complete
  // when Manager opens it.
  std::ofstream(path) << host_->Config();
  Manager cfg(path);
  db::DBPool pools;
  pools.Reconnect(*cfg.GetConfig());
  service::SysParamService sysparam(cfg, pools);
  scv::ScvModule module(cfg, pools, sysparam, [](const http::Request&) { return "uji"; });
  http::Router root;
  root.Group("/api", [&](http::Router& api) { module.RegisterRoutes(api); });
  auto serve = [&](const std::string& method, const std::string& target, const std::string& body) {
    return Serve(root, method, target, body);
  };
  const std::string key = "SCV_USE_REK_CHANNELING";
  EXPECT_EQ(serve("POST", "/api/setting-parameter-scv",
                  R"({"keyname":"SCV_USE_REK_CHANNELING","keyvalue":"YA"})")["responseCode"],
            "00");
  // Without this read the cache would hold nothing old, and the check after the PUT could pass
  // even if the route left the lookup alone.
  ASSERT_EQ(sysparam.Get(key), "YA");  // now cached
  EXPECT_EQ(serve("PUT", "/api/setting-parameter-scv/" + key,
                  R"({"keyname":"SCV_USE_REK_CHANNELING","keyvalue":"TIDAK"})")["responseCode"],
            "00");
  EXPECT_EQ(sysparam.Get(key), "TIDAK");
  EXPECT_EQ(serve("DELETE", "/api/setting-parameter-scv/" + key, "")["responseCode"], "00");
  EXPECT_EQ(sysparam.Get(key), "");
}

}  // namespace
}  // namespace rovalt::testing
