#pragma once
// The suites that talk to the SCV routes of one real server (scv_host.h) and read its databases.

#include <gtest/gtest.h>
#include <httplib.h>

#include <stdlib.h>

#include <chrono>
#include <filesystem>
#include <map>
#include <memory>
#include <set>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "pkg/database/database.h"
#include "scv_dn_expect.h"
#include "scv_host.h"

namespace rovalt::testing {

// The register and route suites: a ScvSuite with the requests and database reads they share.
class ScvServer : public ScvSuite {
 protected:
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
  std::map<std::string, std::string> Checksums() { return host_->Checksums(); }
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

  // December's routine report, made unless an earlier case made it.
  void EnsureDecember() {
    if (Scalar("SELECT COUNT(*) FROM status_pelaporan WHERE kode_laporan = 'SCV' AND "
               "prefix_table = '202512_0'") == "0")
      Create(R"({"tahun":"2025","bulan":"12"})");
  }
  std::string Dn() const { return db::QuoteIdent(host_->Rep(), "202512_0_scv_nasabah"); }
  std::string DnChecksum() { return host_->pool->Query("CHECKSUM TABLE " + Dn()).rows[0][1].value_or(""); }
  json::Json DnProgress() { return Body(Get("/api/scv/hitung/DN/progress")); }
  json::Json StartDn(const std::string& query = "periode=202512&prefixTable=202512_0") {
    return Body(Post("/api/scv/hitung/DN/hitung?" + query, ""));
  }
  // Polls DN's progress until it leaves "processing" (bounded), and answers the last state.
  json::Json AwaitDnEnd() {
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(120);
    json::Json p = DnProgress();
    while (p.value("status", "") == "processing" && std::chrono::steady_clock::now() < until) {
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
      p = DnProgress();
    }
    return p;
  }
  // Waits (bounded) for `met`, and answers whether it came.
  static bool Await(const std::function<bool()>& met) {
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (!met() && std::chrono::steady_clock::now() < until)
      std::this_thread::sleep_for(std::chrono::milliseconds(25));
    return met();
  }
  // The customers of the month by the test's own reading of the core, and as DN wrote them.
  std::set<std::string> ExpectedKeys() {
    std::set<std::string> out;
    for (const auto& r : host_->pool->Query(DnExpectedKeysSql(host_->gen, host_->Main(), false)).rows)
      if (r[0] && !r[0]->empty()) out.insert(*r[0]);
    return out;
  }
  std::set<std::string> WrittenKeys() {
    std::set<std::string> out;
    for (const auto& r : host_->pool->Query("SELECT cif FROM " + Dn()).rows)
      out.insert(r[0].value_or(""));
    return out;
  }


  // DN over the routes on the suite's bank (the register suites, both generations).
  void DnOverTheRoutes();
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
