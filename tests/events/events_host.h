#pragma once
// The real server on one generated bank, signed in, made once per suite, with what the event
// report cases read beside the replies: the settings database, the document folder, the
// archives' entries.

#include <gtest/gtest.h>
#include <httplib.h>
#include <zip.h>

#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "pkg/database/database.h"
#include "signed_in_host.h"

namespace rovalt::testing {

class EventsHost : public SignedInHost {
 public:
  EventsHost() : SignedInHost("events") {}
  std::string Sys() const { return target_.sys_db; }
  // Where the server keeps its uploads: it runs in a folder of its own without "storage".
  std::filesystem::path UploadBase() const { return proc_->dir().path() / ".rovalt-backend/storage/uploads"; }
};

class EventsServer : public HostSuite<EventsHost> {
 protected:
  static json::Json Call(const std::string& method, const std::string& path, const std::string& body = "") {
    auto r = host_->Send(method, path, body);
    json::Json j = Body(r);
    if (r) j["_status"] = r->status;
    return j;
  }
  static std::string Scalar(const std::string& sql, const std::vector<db::Value>& args = {}) {
    auto rs = host_->pool->Query(sql, args);
    return rs.rows.empty() || !rs.rows[0][0] ? "<null>" : *rs.rows[0][0];
  }
  static std::string Checksum(const std::string& table) {
    return host_->pool->Query("CHECKSUM TABLE " + db::QuoteIdent(table)).rows[0][1].value_or("<null>");
  }
  // Regular files below `folder` of the upload base.
  static size_t FilesIn(const std::string& folder) {
    const auto dir = host_->UploadBase() / folder;
    size_t n = 0;
    std::error_code ec;
    if (!std::filesystem::exists(dir, ec)) return 0;
    for (const auto& e : std::filesystem::recursive_directory_iterator(dir))
      if (e.is_regular_file()) ++n;
    return n;
  }
};

inline std::string Base64(const std::string& in) {
  static constexpr char k[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::string out;
  size_t i = 0;
  for (; i + 2 < in.size(); i += 3) {
    const unsigned v = (unsigned char)in[i] << 16 | (unsigned char)in[i + 1] << 8 | (unsigned char)in[i + 2];
    out += {k[v >> 18], k[(v >> 12) & 63], k[(v >> 6) & 63], k[v & 63]};
  }
  if (i + 1 == in.size()) {
    const unsigned v = (unsigned char)in[i] << 16;
    out += {k[v >> 18], k[(v >> 12) & 63], '=', '='};
  } else if (i + 2 == in.size()) {
    const unsigned v = (unsigned char)in[i] << 16 | (unsigned char)in[i + 1] << 8;
    out += {k[v >> 18], k[(v >> 12) & 63], k[(v >> 6) & 63], '='};
  }
  return out;
}

// The entries of an archive held in memory, in their order: name and bytes.
inline std::vector<std::pair<std::string, std::string>> ZipEntriesOf(const std::string& bytes) {
  std::vector<std::pair<std::string, std::string>> out;
  zip_error_t err;
  zip_error_init(&err);
  zip_source_t* src = zip_source_buffer_create(bytes.data(), bytes.size(), 0, &err);
  zip_t* z = src ? zip_open_from_source(src, ZIP_RDONLY, &err) : nullptr;
  if (!z) {
    if (src) zip_source_free(src);
    ADD_FAILURE() << "not an archive";
    return out;
  }
  for (zip_int64_t i = 0; i < zip_get_num_entries(z, 0); ++i) {
    zip_stat_t st;
    zip_stat_index(z, i, 0, &st);
    std::string data(st.size, '\0');
    zip_file_t* f = zip_fopen_index(z, i, 0);
    if (f) {
      zip_fread(f, data.data(), st.size);
      zip_fclose(f);
    }
    out.emplace_back(st.name, data);
  }
  zip_close(z);
  return out;
}

// A small document the upload check takes as a PDF.
inline std::string SmallPdf(const std::string& tag) {
  return "%PDF-1.4\n% " + tag + "\n1 0 obj<<>>endobj\ntrailer<<>>\n%%EOF\n";
}

}  // namespace rovalt::testing
