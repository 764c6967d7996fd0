#pragma once
// The PKAP/EKAP and LSF cases on the event-report host: multipart uploads as the page sends them,
// a stored document's file on disk, and the bank code as the settings table holds it.

#include <filesystem>
#include <fstream>
#include <string>

#include "events_host.h"

namespace rovalt::testing {

class ReportHost : public EventsHost {
 public:
  httplib::Result Upload(const std::string& route, const httplib::MultipartFormDataItems& items) {
    httplib::Client c("127.0.0.1", port_);
    c.set_read_timeout(60, 0);
    return c.Post(route, {{"Authorization", "Bearer " + token}}, items);
  }

  // Where a stored relative path lies on disk, "" when it is not there.
  std::string StoredFile(const std::string& rel) const {
    const auto p = UploadBase() / rel;
    return std::filesystem::exists(p) ? p.string() : "";
  }

  std::string SettingBankCode() {
    auto rs = pool->Query("SELECT keyvalue FROM " + db::QuoteIdent(Sys(), "sys_mysysid") +
                          " WHERE KEYNAME = 'LBI_SANDI_BANK'");
    return rs.rows.empty() ? "" : rs.rows[0][0].value_or("");
  }
};

inline std::string ReadAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

inline const std::string kPdf = SmallPdf("laporan");

}  // namespace rovalt::testing
