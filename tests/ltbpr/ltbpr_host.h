#pragma once
// The real server on one generated bank that carries the patcher's LTBPR templates and seeds,
// signed in as the page signs in, with December's LAPBUL report registered and filled by the
// generator; made once per suite.

#include <gtest/gtest.h>
#include <httplib.h>

#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "fill_lapbul.h"
#include "patch_templates.h"
#include "pkg/database/database.h"
#include "signed_in_host.h"
#include "pkg/utils/cat.h"

namespace rovalt::testing {

class LtbprHost : public SignedInHost {
 public:
  LtbprHost() : SignedInHost("ltbpr") {}
  void FillLapbul(const std::string& prefix) {
    std::ostringstream out;
    demobank::FillLapbul(target_, prefix, 1, out);
  }

 protected:
  void BeforeStart() override {
    auto p = db::Pool::Create(TestDatabase(target_.main_db));
    PatchTemplatesMarked(*p, target_.main_db, "LTBPR_");
  }
};

class LtbprServer : public HostSuite<LtbprHost> {
 protected:
  static void SetUpTestSuite() {
    HostSuite<LtbprHost>::SetUpTestSuite();
    if (!host_->ready) return;
    auto r = host_->Send("POST", "/api/lapbul/create-laporan", R"({"tahun":2025,"bulan":12})");
    ASSERT_TRUE(r && r->status == 200) << (r ? r->body : "no reply");
    host_->FillLapbul("202512_0");
  }

  httplib::Result Post(const std::string& path, const std::string& body, bool signed_in = true) {
    return host_->Send("POST", path, body, signed_in);
  }
  std::string Scalar(const std::string& sql, const std::vector<db::Value>& args = {}) {
    auto rs = host_->pool->Query(sql, args);
    return rs.rows.empty() || !rs.rows[0][0] ? "<null>" : *rs.rows[0][0];
  }
  // Every row of a query, fields joined by "|", rows by "\n".
  std::string Rows(const std::string& sql, const std::vector<db::Value>& args = {}) {
    std::string out;
    for (const auto& row : host_->pool->Query(sql, args).rows) {
      std::string line;
      for (size_t i = 0; i < row.size(); ++i) line += utils::Cat({i ? "|" : "", row[i].value_or("<null>")});
      out += line + "\n";
    }
    return out;
  }
  std::string Table(const std::string& prefix, const std::string& tmpl) {
    return db::QuoteIdent(host_->Rep(), prefix + "_" + tmpl);
  }
  // The reporting database's tables whose names begin with `start`.
  int64_t TablesOf(const std::string& start) {
    return std::stoll(Scalar("SELECT COUNT(*) FROM information_schema.TABLES WHERE TABLE_SCHEMA = ? "
                             "AND LEFT(TABLE_NAME, ?) = ?",
                             {host_->Rep(), static_cast<int64_t>(start.size()), start}));
  }
  std::map<std::string, std::string> Checksums() { return host_->Checksums(); }
  // "status|kode|dibuat_oleh|prefix|jenis|no_surat" of register row `id` in `schema`.
  std::string Row(const std::string& schema, const std::string& id) {
    return Scalar("SELECT CONCAT_WS('|', status_lapor, kode_laporan, dibuat_oleh, prefix_table, "
                  "jenis_pelaporan, IFNULL(no_surat, '')) FROM " +
                      db::QuoteIdent(schema, "status_pelaporan") + " WHERE id = ?",
                  {id});
  }
  std::string CreateOk(const std::string& body) {
    auto r = Post("/api/ltbpr/create-laporan", body);
    EXPECT_EQ(Body(r)["responseCode"], "00") << (r ? r->body : "no reply");
    return std::to_string(Body(r)["responseData"].value("id", int64_t{0}));
  }
};

}  // namespace rovalt::testing
