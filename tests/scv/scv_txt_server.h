#pragma once
// The upload-package suites: the participant code set as the settings screen sets it, and the
// archive read back entry by entry, line by line, field by field.

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "pkg/utils/file_util.h"
#include "scv_server.h"

namespace rovalt::testing {

class ScvTxtServer : public ScvTempServer {
 protected:
  void SetParticipant(const std::string& code) {
    auto r = Post("/api/setting-parameter",
                  json::Json{{"keyname", "SCV_KODE_KEPESERTAAN_LPS"}, {"keyvalue", code},
                             {"keterangan", "uji"}}
                      .dump());
    ASSERT_TRUE(r && r->status == 200) << (r ? r->body : "no reply");
    r = Post("/api/admin/refresh-sysparam", "");
    ASSERT_TRUE(r && r->status == 200);
  }

  std::string Table(const std::string& prefix, const std::string& tmpl) {
    return db::QuoteIdent(host_->Rep(), prefix + "_" + tmpl);
  }

  // Entry name → content of an archive, in archive order.
  static std::vector<std::pair<std::string, std::string>> Entries(const std::string& zip) {
    auto reader = utils::ZipReader::FromBytes(zip);
    std::vector<std::pair<std::string, std::string>> out;
    for (size_t i = 0; i < reader.entries().size(); ++i)
      out.emplace_back(reader.entries()[i].name, reader.Read(i));
    return out;
  }

  // A file's data lines split at CR LF; the header first.
  static std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> out;
    size_t at = 0;
    for (;;) {
      const size_t end = text.find("\r\n", at);
      out.push_back(text.substr(at, end == std::string::npos ? std::string::npos : end - at));
      if (end == std::string::npos) return out;
      at = end + 2;
    }
  }

  static std::vector<std::string> Fields(const std::string& line) {
    std::vector<std::string> out;
    size_t at = 0;
    for (;;) {
      const size_t end = line.find('|', at);
      out.push_back(line.substr(at, end == std::string::npos ? std::string::npos : end - at));
      if (end == std::string::npos) return out;
      at = end + 1;
    }
  }
};

}  // namespace rovalt::testing
