// The log endpoints: the tail of rovalt.log, emptying it, and its download with ranges and
// Last-Modified, under both prefixes.

#include <gtest/gtest.h>
#include <httplib.h>

#include <filesystem>
#include <fstream>

#include "bank_fixture.h"
#include "loopback_server.h"
#include "modules/maintenance/system_log_handler.h"
#include "pkg/logger/logger.h"

namespace rovalt::testing {
namespace {

namespace fs = std::filesystem;

// The handler on a bare /api group, as the router mounts it.
struct Logs {
  Logs() {
    router.Group("/api", [this](http::Router& a) { http::RegisterSystemLogRoutes(a, handler); });
  }
  Reply Call(const std::string& method, const std::string& target) {
    return Bank::CallHandler([this](http::Request& q, http::Response& s) { router.Serve(q, s); },
                             method, target);
  }
  http::SystemLogHandler handler;
  http::Router router;
};

// Opens the rotating log in a folder of the test's own and closes it at scope end.
struct OpenLog {
  OpenLog() { logger::InitRotatingLoggerIn(dir.str(), 5, 5); }
  ~OpenLog() { logger::CloseRotatingLogger(); }
  fs::path file() const { return dir.path() / "rovalt.log"; }
  TempDir dir;
};

std::vector<std::string> Lines(const Reply& r) {
  std::vector<std::string> out;
  for (const auto& l : r.body["logs"]) out.push_back(l.get<std::string>());
  return out;
}

TEST(LogEndpoints, TailLimitAndEmptying) {
  TempDir home;
  EnvGuard h("HOME", home.str());
  Logs logs;

  // Never opened, no file yet: one explanatory line, and no download.
  for (const char* prefix : {"/api/system/logs", "/api/logs"}) {
    Reply r = logs.Call("GET", prefix);
    ASSERT_EQ(r.status, 200);
    const std::string expected_dir = (home.path() / "AppData" / "Local" / "ROVALT" / "logs").string();
    EXPECT_EQ(r.body["log_dir"], expected_dir);
    EXPECT_EQ(Lines(r), std::vector<std::string>{"Belum ada catatan log di: " + expected_dir +
                                                 "/rovalt.log"});
    EXPECT_EQ(r.body["count"], 1);
    Reply dl = logs.Call("GET", std::string(prefix) + "/download");
    EXPECT_EQ(dl.status, 404);
    EXPECT_EQ(dl.raw, "File log belum tersedia");
  }

  OpenLog log;
  for (int i = 0; i < 450; ++i) ROVALT_LOG("baris-uji {}", i);
  struct Case {
    const char* query;
    size_t lines;
  };
  for (const Case& c : std::vector<Case>{{"", 400}, {"?limit=abc", 400}, {"?limit=0", 400},
                                         {"?limit=-5", 400}, {"?limit=3", 3},
                                         {"?limit=1000", 450}, {"?limit=99999999999", 450}}) {
    for (const char* prefix : {"/api/system/logs", "/api/logs"}) {
      Reply r = logs.Call("GET", std::string(prefix) + c.query);
      ASSERT_EQ(r.status, 200);
      EXPECT_EQ(r.content_type, "application/json");
      const auto lines = Lines(r);
      EXPECT_EQ(lines.size(), c.lines) << prefix << c.query;
      EXPECT_EQ(r.body["count"], c.lines);
      ASSERT_FALSE(lines.empty());
      EXPECT_TRUE(lines.back().ends_with("baris-uji 449")) << lines.back();
      EXPECT_EQ(r.body["log_dir"], log.dir.str());
      EXPECT_EQ(r.raw.rfind("{\"count\":", 0), 0u) << "keys sorted";
    }
  }

  Reply cleared = logs.Call("DELETE", "/api/logs");
  EXPECT_EQ(cleared.status, 200);
  EXPECT_EQ(cleared.raw,
            "{\"message\":\"File log sistem berhasil dikosongkan.\",\"success\":true}\n");
  EXPECT_EQ(fs::file_size(log.file()), 0u);
  // An empty file is an empty list.
  EXPECT_EQ(logs.Call("GET", "/api/system/logs").raw,
            "{\"count\":0,\"log_dir\":" + json::Json(log.dir.str()).dump() +
                ",\"logs\":[],\"success\":true}\n");

  ROVALT_LOG("sesudah-kosong");
  const auto after = Lines(logs.Call("GET", "/api/logs?limit=abc"));
  ASSERT_EQ(after.size(), 1u);
  EXPECT_TRUE(after[0].ends_with("sesudah-kosong"));
  EXPECT_EQ(logs.Call("DELETE", "/api/system/logs").status, 200);
  EXPECT_EQ(fs::file_size(log.file()), 0u);
}

TEST(LogEndpoints, CarriageReturnsAreDropped) {
  TempDir home;
  EnvGuard h("HOME", home.str());
  OpenLog log;
  logger::CloseRotatingLogger();
  std::ofstream(log.file(), std::ios::binary) << "satu\r\ndua\r\ntiga";
  logger::InitRotatingLoggerIn(log.dir.str(), 5, 5);
  Logs logs;
  EXPECT_EQ(Lines(logs.Call("GET", "/api/logs")),
            (std::vector<std::string>{"satu", "dua", "tiga"}));
}

TEST(LogEndpoints, DownloadWithRangesAndLastModified) {
  TempDir home;
  EnvGuard h("HOME", home.str());
  OpenLog log;
  ROVALT_LOG("unduhan-log");
  Logs logs;
  LoopbackServer server([&logs](http::Request& q, http::Response& s) { logs.router.Serve(q, s); });
  httplib::Client client("127.0.0.1", server.Port());

  const std::string content = [&] {
    std::ifstream in(log.file(), std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }();
  ASSERT_NE(content.find("unduhan-log"), std::string::npos);
  for (const char* path : {"/api/logs/download", "/api/system/logs/download"}) {
    auto whole = client.Get(path);
    ASSERT_TRUE(whole);
    EXPECT_EQ(whole->status, 200);
    EXPECT_EQ(whole->body, content);
    EXPECT_EQ(whole->get_header_value("Content-Type"), "text/plain; charset=utf-8");
    EXPECT_EQ(whole->get_header_value("Content-Disposition"),
              "attachment; filename=\"rovalt.log\"");
    const std::string modified = whole->get_header_value("Last-Modified");
    EXPECT_FALSE(modified.empty());

    auto part = client.Get(path, {{"Range", "bytes=0-9"}});
    ASSERT_TRUE(part);
    EXPECT_EQ(part->status, 206);
    EXPECT_EQ(part->body, content.substr(0, 10));

    auto same = client.Get(path, {{"If-Modified-Since", modified}});
    ASSERT_TRUE(same);
    EXPECT_EQ(same->status, 304);
    EXPECT_TRUE(same->body.empty());
  }

  // After emptying, the download is the file as it is now.
  ASSERT_EQ(logs.Call("DELETE", "/api/logs").status, 200);
  auto empty = client.Get("/api/logs/download");
  ASSERT_TRUE(empty);
  EXPECT_EQ(empty->status, 200);
  EXPECT_EQ(empty->body, "");
}

TEST(LogEndpoints, MountedBehindTheSessionCheck) {
  Bank bank;
  bank.StartRouter();
  for (const char* path : {"/api/logs", "/api/system/logs", "/api/logs/download"}) {
    EXPECT_EQ(bank.Call("GET", path).status, 401) << path;
  }
  EXPECT_EQ(bank.Call("DELETE", "/api/logs").status, 401);
  const std::string token = bank.Login();
  Reply r = bank.Call("GET", "/api/logs?limit=2", "", token);
  EXPECT_EQ(r.status, 200) << r.raw;
  EXPECT_EQ(r.body.value("success", false), true);
  EXPECT_LE(r.body["logs"].size(), 2u);
  EXPECT_EQ(bank.Call("GET", "/api/system/logs/", "", token).status, 200);
}

}  // namespace
}  // namespace rovalt::testing
