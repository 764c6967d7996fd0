#pragma once
// The real server on a generated bank for the PKAP/EKAP and LSF routes: JSON and multipart
// requests as the page sends them, the stored document files, and archive entries read back.

#include <filesystem>
#include <fstream>
#include <map>
#include <string>

#include "app/base64.h"
#include "pkg/utils/file_util.h"
#include "signed_in_host.h"

namespace rovalt::testing {

class ReportHost : public SignedInHost {
 public:
  ReportHost() : SignedInHost("evb") {}

  httplib::Result Upload(const std::string& route, const httplib::MultipartFormDataItems& items) {
    httplib::Client c("127.0.0.1", port_);
    c.set_read_timeout(60, 0);
    return c.Post(route, {{"Authorization", "Bearer " + token}}, items);
  }

  // Where a stored relative path lies on disk, "" when no upload folder holds it.
  std::string StoredFile(const std::string& rel) const {
    const std::filesystem::path dir = proc_->dir().path();
    for (const auto& base : {dir / "storage" / "uploads", dir / ".rovalt-backend" / "storage" / "uploads"})
      if (std::filesystem::exists(base / rel)) return (base / rel).string();
    return "";
  }

  // The bank code as the settings table holds it.
  std::string SettingBankCode() {
    auto rs = pool->Query("SELECT keyvalue FROM " + db::QuoteIdent(target_.sys_db, "sys_mysysid") +
                          " WHERE KEYNAME = 'LBI_SANDI_BANK'");
    return rs.rows.empty() ? "" : rs.rows[0][0].value_or("");
  }
};

inline std::string ReadAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// Entry names and contents of an archive, in archive order.
inline std::vector<std::pair<std::string, std::string>> ZipContents(const std::string& bytes) {
  auto zip = utils::ZipReader::FromBytes(bytes);
  std::vector<std::pair<std::string, std::string>> out;
  for (size_t i = 0; i < zip.entries().size(); ++i) out.emplace_back(zip.entries()[i].name, zip.Read(i));
  return out;
}

// A small document that passes the PDF check.
inline const std::string kPdf = "%PDF-1.4\n1 0 obj<<>>endobj\ntrailer<<>>\n%%EOF\n";

inline std::string Base64(const std::string& in) { return app::Base64Encode(in); }

}  // namespace rovalt::testing
