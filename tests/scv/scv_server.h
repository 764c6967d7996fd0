#pragma once
// The real server on one generated bank that carries the patcher's SCV templates, signed in as
// the page signs in, made once per suite; and the fixture that talks to it and reads its
// databases.

#include <gtest/gtest.h>
#include <httplib.h>

#include <stdlib.h>

#include <chrono>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "demo_server.h"
#include "pkg/database/database.h"
#include "scv_bank.h"

namespace rovalt::testing {

// The server and its bank, made once for the suite.
class ScvHost : public DemoServer {
 public:
  ScvHost() : DemoServer("scv") {}
  void TestBody() override {}
  void Up() {
    SetUp();
    if (::testing::Test::HasFatalFailure()) return;
    auto login = Login("ADMIN", PageDigest(passwords_["ADMIN"]));
    ASSERT_TRUE(login && login->status == 200) << (login ? login->body : "no reply");
    const auto user = json::Json::parse(login->body)["responseData"].at(0);
    token = user["token"].get<std::string>();
    writer = user.value("nama_lengkap", "");
    if (writer.empty()) writer = user["username"].get<std::string>();
    pool = db::Pool::Create(TestDatabase(target_.main_db));
    ready = true;
  }
  void Down() {
    pool.reset();
    TearDown();
  }
  httplib::Result Send(const std::string& method, const std::string& path,
                       const std::string& body, bool signed_in = true) {
    return SendRequest(method, path, body, signed_in ? token : "");
  }
  std::string Main() const { return target_.main_db; }
  int port() const { return port_; }
  std::string Rep() const { return target_.main_db + "_pelaporan"; }

  std::string token, writer;
  db::PoolPtr pool;
  bool ready = false;

 protected:
  void BeforeStart() override {
    auto p = db::Pool::Create(TestDatabase(target_.main_db));
    PatchScvTemplates(*p, target_.main_db);
  }
};

class ScvServer : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    host_ = new ScvHost();
    host_->Up();
  }
  static void TearDownTestSuite() {
    host_->Down();
    delete host_;
    host_ = nullptr;
  }
  void SetUp() override { ASSERT_TRUE(host_ && host_->ready) << "server did not start"; }

  static json::Json Body(const httplib::Result& r) {
    return r ? json::Json::parse(r->body, nullptr, false) : json::Json();
  }
  httplib::Result Post(const std::string& path, const std::string& body, bool signed_in = true) {
    return host_->Send("POST", path, body, signed_in);
  }
  httplib::Result Get(const std::string& path) { return host_->Send("GET", path, ""); }
  std::string Scalar(const std::string& sql, const std::vector<db::Value>& args = {}) {
    auto rs = host_->pool->Query(sql, args);
    return rs.rows.empty() || !rs.rows[0][0] ? "<null>" : *rs.rows[0][0];
  }
  // The reporting database's tables whose names begin with `start`, in name order.
  std::string TablesOf(const std::string& start) {
    return Scalar("SELECT IFNULL(GROUP_CONCAT(TABLE_NAME ORDER BY BINARY TABLE_NAME), '') FROM "
                  "information_schema.TABLES WHERE TABLE_SCHEMA = ? AND LEFT(TABLE_NAME, ?) = ?",
                  {host_->Rep(), static_cast<int64_t>(start.size()), start});
  }
  // Every table of the reporting database and both registers, by checksum.
  std::map<std::string, std::string> Checksums() {
    std::map<std::string, std::string> out;
    auto listed = host_->pool->Query(
        "SELECT TABLE_SCHEMA, TABLE_NAME FROM information_schema.TABLES WHERE TABLE_SCHEMA = ? "
        "OR (TABLE_SCHEMA = ? AND TABLE_NAME = 'status_pelaporan')",
        {host_->Rep(), host_->Main()});
    for (const auto& row : listed.rows) {
      const std::string q = db::QuoteIdent(*row[0], *row[1]);
      out[q] = host_->pool->Query("CHECKSUM TABLE " + q).rows[0][1].value_or("<null>");
    }
    return out;
  }
  // A table's columns with their types, in order.
  std::string Shape(const std::string& schema, const std::string& table) {
    return Scalar("SELECT GROUP_CONCAT(CONCAT(COLUMN_NAME, ' ', COLUMN_TYPE) ORDER BY "
                  "ORDINAL_POSITION) FROM information_schema.COLUMNS WHERE TABLE_SCHEMA = ? AND "
                  "TABLE_NAME = ?",
                  {schema, table});
  }
  // "status|kode|dibuat_oleh|prefix" of register row `id` in `schema`.
  std::string Row(const std::string& schema, const std::string& id) {
    return Scalar("SELECT CONCAT_WS('|', status_lapor, kode_laporan, dibuat_oleh, prefix_table) "
                  "FROM " + db::QuoteIdent(schema, "status_pelaporan") + " WHERE id = ?",
                  {id});
  }
  std::string Create(const std::string& body) {
    auto r = Post("/api/scv/create-laporan", body);
    EXPECT_EQ(Body(r)["responseCode"], "00") << (r ? r->body : "no reply");
    return std::to_string(Body(r)["responseData"].value("id", int64_t{0}));
  }

  static inline ScvHost* host_ = nullptr;
};


// The server's temporary folder: the test's own, so that what an export leaves is seen.
inline std::string& TempRoot() {
  static std::string root;
  return root;
}

class ScvTempServer : public ScvServer {
 protected:
  static void SetUpTestSuite() {
    char dir[] = "/tmp/scv_server_test_XXXXXX";
    ASSERT_NE(mkdtemp(dir), nullptr);
    TempRoot() = dir;
    setenv("TMPDIR", dir, 1);  // the server inherits it
    ScvServer::SetUpTestSuite();
  }
  static void TearDownTestSuite() {
    ScvServer::TearDownTestSuite();
    std::error_code ec;
    std::filesystem::remove_all(TempRoot(), ec);
  }

  // What exports left in the temporary folder: "" once their work folders are gone (waited for
  // with a bound: a work folder goes when the reply's stream is released, just after its last
  // byte). Only the exports' own folders count; the server keeps other files there.
  static std::string Leftovers() {
    auto list = [] {
      std::string out;
      for (const auto& e : std::filesystem::directory_iterator(TempRoot()))
        if (e.path().filename().string().starts_with("scv_")) out += e.path().filename().string() + " ";
      return out;
    };
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!list().empty() && std::chrono::steady_clock::now() < until)
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    return list();
  }
};

}  // namespace rovalt::testing
