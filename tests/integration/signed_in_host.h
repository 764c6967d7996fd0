#pragma once
// The real server on one generated bank, signed in as the page signs in, with a pool on its core
// database: what the module suites that talk to their routes start once per suite.

#include <gtest/gtest.h>
#include <httplib.h>

#include <map>
#include <string>

#include "demo_server.h"
#include "pkg/database/database.h"

namespace rovalt::testing {

class SignedInHost : public DemoServer {
 public:
  explicit SignedInHost(std::string tag) : DemoServer(std::move(tag)) {}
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
  httplib::Result Send(const std::string& method, const std::string& path, const std::string& body,
                       bool signed_in = true) {
    return SendRequest(method, path, body, signed_in ? token : "");
  }
  std::string Main() const { return target_.main_db; }
  std::string Rep() const { return target_.main_db + "_pelaporan"; }
  // Every table of the reporting database and both registers, by checksum: what a refused
  // request must leave as it was.
  std::map<std::string, std::string> Checksums() {
    std::map<std::string, std::string> out;
    auto listed = pool->Query(
        "SELECT TABLE_SCHEMA, TABLE_NAME FROM information_schema.TABLES WHERE TABLE_SCHEMA = ? "
        "OR (TABLE_SCHEMA = ? AND TABLE_NAME = 'status_pelaporan')",
        {Rep(), Main()});
    for (const auto& row : listed.rows) {
      const std::string q = db::QuoteIdent(*row[0], *row[1]);
      out[q] = pool->Query("CHECKSUM TABLE " + q).rows[0][1].value_or("<null>");
    }
    return out;
  }
  // What the server printed, for a failure's message.
  std::string Out() const { return proc_->Output(); }

  std::string token, writer;
  db::PoolPtr pool;
  bool ready = false;
};

// A suite on one host, made before its first case and dropped after its last.
template <class Host>
class HostSuite : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    host_ = new Host();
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

  inline static Host* host_ = nullptr;
};

}  // namespace rovalt::testing
