#pragma once
// The real rovalt process on a bank the generator makes for the test: the databases named at
// random, the server configured for them, started, and everything dropped at the end; with the
// sign-in the page sends. Needs the demo-bank tool (bank.h, sha1.h) on the include path.

#include <gtest/gtest.h>
#include <httplib.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <fstream>
#include <map>
#include <memory>
#include <random>
#include <sstream>
#include <string>
#include <thread>

#include "bank.h"
#include "config/config.h"
#include "pkg/response/json.h"
#include "rovalt_process.h"
#include "sha1.h"
#include "test_support.h"

namespace rovalt::testing {

// One database section of config.json for `name` on `server`.
inline std::string DbJson(const DatabaseConfig& server, const std::string& name) {
  return json::Json{{"host", server.host}, {"port", server.port}, {"name", name},
                    {"user", server.user}, {"password", server.password}}
      .dump();
}

// What the page sends: the SHA-1 of the upper-cased password as lower-case hex.
inline std::string PageDigest(std::string password) {
  std::transform(password.begin(), password.end(), password.begin(),
                 [](unsigned char c) { return std::toupper(c); });
  return demobank::Sha1Hex(password);
}

class DemoServer : public ::testing::Test {
 protected:
  // `tag` goes into the database names, so that a leftover shows which suite left it.
  explicit DemoServer(std::string tag) : tag_(std::move(tag)) {}

  void SetUp() override {
    std::random_device dev;
    std::ostringstream name;
    name << "rovalt_t_" << tag_ << "_" << std::hex << dev() << dev();
    target_.server = TestDatabase();
    target_.main_db = name.str();
    target_.sys_db = name.str() + "_sys";
    target_.snapshot_db = name.str() + "_re";
    ckpn_ = name.str() + "_ckpn";
    AdminExec("CREATE DATABASE `" + ckpn_ + "`");
    {
      ChdirGuard in(work_.path());
      std::ostringstream out;
      demobank::BuildDemoBank(bank_options_, target_, out);
      std::ifstream file(demobank::kPasswordsFile);
      std::string user, pw;
      while (file >> user >> pw) passwords_[user] = pw;
    }
    port_ = FreePort();
    const std::string config = "{\"server\":{\"port\":" + std::to_string(port_) +
                               "},\"database_main\":" + DbJson(target_.server, target_.main_db) +
                               ",\"database_sys\":" + DbJson(target_.server, target_.sys_db) +
                               ",\"database_ckpn\":" + DbJson(target_.server, ckpn_) + "}";
    config_ = config;
    BeforeStart();
    if (HasFatalFailure()) return;
    proc_ = std::make_unique<RovaltProcess>(config);
    if (!await_startup_patch_) return;
    // The start-up patch gives the bootstrap administrators their role; signing in before it
    // ends would see a half-patched user table.
    ASSERT_TRUE(proc_->WaitForOutput("✅ Struktur tabel inti siap", std::chrono::seconds(60)))
        << proc_->Output();
    // The modules' own start-up checks run after the patch, before the server listens.
    httplib::Client c("127.0.0.1", port_);
    c.set_connection_timeout(1, 0);
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (!c.Get("/api/health")) {
      ASSERT_TRUE(std::chrono::steady_clock::now() < until) << proc_->Output();
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
  }

  // Runs once the bank is generated, before the server starts on it.
  virtual void BeforeStart() {}

  void TearDown() override {
    if (proc_) proc_->Terminate();
    // The server makes the reporting database beside the core one at start-up.
    for (const auto& db : {target_.main_db, target_.sys_db, target_.snapshot_db, ckpn_,
                           target_.main_db + "_pelaporan"}) {
      AdminExec("DROP DATABASE IF EXISTS `" + db + "`");
    }
  }

  httplib::Result Login(const std::string& user, const std::string& digest) {
    // Long enough for a sign-in that waits for the start-up patch.
    constexpr int kReadTimeoutSeconds = 60;
    httplib::Client c("127.0.0.1", port_);
    c.set_read_timeout(kReadTimeoutSeconds, 0);
    return c.Post("/api/auth/login", json::Json{{"username", user}, {"password", digest}}.dump(),
                  "application/json");
  }

  // One request as the page sends it: `token` as the bearer when not empty, a JSON body.
  httplib::Result SendRequest(const std::string& method, const std::string& path,
                              const std::string& body, const std::string& token) {
    httplib::Client c("127.0.0.1", port_);
    c.set_read_timeout(60, 0);
    httplib::Headers h;
    if (!token.empty()) h.emplace("Authorization", "Bearer " + token);
    if (method == "GET") return c.Get(path, h);
    if (method == "DELETE") return c.Delete(path, h, body, "application/json");
    if (method == "PUT") return c.Put(path, h, body, "application/json");
    return c.Post(path, h, body, "application/json");
  }

  std::string tag_;
  // What the generator makes (a suite may ask for the other core generation).
  demobank::Options bank_options_;
  // The configuration the server was started with, for a test that starts it again.
  std::string config_;
  TempDir work_;
  demobank::Target target_;
  std::string ckpn_;
  std::map<std::string, std::string> passwords_;
  int port_ = 0;
  bool await_startup_patch_ = true;
  std::unique_ptr<RovaltProcess> proc_;
};

}  // namespace rovalt::testing
