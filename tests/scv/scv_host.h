#pragma once
// The real server on one generated bank that carries the patcher's SCV templates, signed in as
// the page signs in; made once per suite by the suites that talk to the SCV routes.

#include <gtest/gtest.h>
#include <httplib.h>

#include <string>

#include "demo_server.h"
#include "pkg/database/database.h"
#include "scv_bank.h"

namespace rovalt::testing {

class ScvHost : public DemoServer {
 public:
  explicit ScvHost(int generation = 2) : DemoServer("scv"), gen(generation) {
    bank_options_.generation = generation;
  }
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
  // What the server printed, for a failure's message.
  std::string Out() const { return proc_->Output(); }
  int port() const { return port_; }
  std::string Rep() const { return target_.main_db + "_pelaporan"; }
  std::string Sys() const { return target_.sys_db; }
  // The configuration the server runs with, for an in-process module on the same bank.
  const std::string& Config() const { return config_; }

  int gen;
  std::string token, writer;
  db::PoolPtr pool;
  bool ready = false;

 protected:
  void BeforeStart() override {
    auto p = db::Pool::Create(TestDatabase(target_.main_db));
    PatchScvTemplates(*p, target_.main_db);
  }
};

// A suite on one ScvHost, made before its first case and dropped after its last.
class ScvSuite : public ::testing::Test {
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

  inline static ScvHost* host_ = nullptr;
};

}  // namespace rovalt::testing
