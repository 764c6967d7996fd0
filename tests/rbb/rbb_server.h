#pragma once
// The real server on one generated bank, signed in as the page signs in; made once per suite by
// the suites that talk to the business-plan routes, with the requests and reads they share.

#include <gtest/gtest.h>
#include <httplib.h>

#include <map>
#include <string>
#include <vector>

#include "fill_lapbul.h"
#include "pkg/database/database.h"
#include "signed_in_host.h"

namespace rovalt::testing {

class RbbHost : public SignedInHost {
 public:
  RbbHost() : SignedInHost("rbb") {}
  // A registered LAPBUL report's tables filled from the bank's core data, as the generator does.
  void FillLapbul(const std::string& prefix) {
    std::ostringstream out;
    demobank::FillLapbul(target_, prefix, 1, out);
  }
  // A multipart form sent signed in.
  httplib::Result Upload(const std::string& path, const httplib::MultipartFormDataItems& items) {
    httplib::Client c("127.0.0.1", port_);
    c.set_read_timeout(120, 0);
    return c.Post(path, {{"Authorization", "Bearer " + token}}, items);
  }
};

class RbbSuite : public HostSuite<RbbHost> {
 protected:
  httplib::Result Send(const std::string& method, const std::string& path,
                       const std::string& body = "", bool signed_in = true) {
    return host_->Send(method, path, body, signed_in);
  }
  std::string Scalar(const std::string& sql, const std::vector<db::Value>& args = {}) {
    auto rs = host_->pool->Query(sql, args);
    return rs.rows.empty() || !rs.rows[0][0] ? "<null>" : *rs.rows[0][0];
  }
  // The reporting database's tables whose names begin with `start`, counted.
  int TableCount(const std::string& start) {
    return std::stoi(
        Scalar("SELECT COUNT(*) FROM information_schema.TABLES WHERE TABLE_SCHEMA = ? AND "
               "LEFT(TABLE_NAME, ?) = ?",
               {host_->Rep(), static_cast<int64_t>(start.size()), start}));
  }
  std::string Rep(const std::string& table) const { return db::QuoteIdent(host_->Rep(), table); }
  // Checksums of the register and of every reporting table whose name begins with `start`.
  std::map<std::string, std::string> Checksums(const std::string& start) {
    std::map<std::string, std::string> out;
    out["status_pelaporan"] =
        host_->pool->Query("CHECKSUM TABLE status_pelaporan").rows[0][1].value_or("<null>");
    auto listed = host_->pool->Query(
        "SELECT TABLE_NAME FROM information_schema.TABLES WHERE TABLE_SCHEMA = ? AND "
        "LEFT(TABLE_NAME, ?) = ?",
        {host_->Rep(), static_cast<int64_t>(start.size()), start});
    for (const auto& row : listed.rows)
      out[*row[0]] = host_->pool->Query("CHECKSUM TABLE " + Rep(*row[0])).rows[0][1].value_or("");
    return out;
  }
};

}  // namespace rovalt::testing
