#pragma once
// A filled demo month (report 202512_0 through the register, then `demo-bank --fill-lapbul`)
// with the file exchange routes mounted: the exports, and the text and workbook imports; plus
// multipart uploads and small stored ZIP archives made by hand, so that an archive may hold
// names no archiver would write.

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "lapbul_demo_fixture.h"
#include "modules/lapbul/lapbul_exchange_handler.h"
#include "modules/lapbul/lapbul_import_handler.h"
#include "modules/lapbul/lapbul_txt_export.h"
#include "pkg/utils/file_util.h"

namespace rovalt::testing {

struct UploadPart {
  std::string field, filename, bytes;  // filename "" for a value field
};

inline uint32_t Crc32(const std::string& data) {
  uint32_t crc = 0xffffffffu;
  for (unsigned char c : data) {
    crc ^= c;
    for (int k = 0; k < 8; ++k) crc = (crc >> 1) ^ (0xedb88320u & (0u - (crc & 1u)));
  }
  return ~crc;
}

// Stored (uncompressed) entries, in order, with the names exactly as given.
inline std::string StoredZip(const std::vector<std::pair<std::string, std::string>>& entries) {
  auto u16 = [](std::string& s, uint32_t v) { s.push_back(char(v & 0xff)), s.push_back(char((v >> 8) & 0xff)); };
  auto u32 = [&](std::string& s, uint32_t v) { u16(s, v & 0xffff), u16(s, v >> 16); };
  std::string out, central;
  for (const auto& [name, data] : entries) {
    const uint32_t crc = Crc32(data);
    const uint32_t offset = static_cast<uint32_t>(out.size());
    u32(out, 0x04034b50), u16(out, 20), u16(out, 0), u16(out, 0), u16(out, 0), u16(out, 0x21);
    u32(out, crc), u32(out, data.size()), u32(out, data.size()), u16(out, name.size()), u16(out, 0);
    out += name + data;
    u32(central, 0x02014b50), u16(central, 20), u16(central, 20), u16(central, 0), u16(central, 0);
    u16(central, 0), u16(central, 0x21), u32(central, crc), u32(central, data.size());
    u32(central, data.size()), u16(central, name.size()), u16(central, 0), u16(central, 0);
    u16(central, 0), u16(central, 0), u32(central, 0), u32(central, offset);
    central += name;
  }
  const uint32_t at = static_cast<uint32_t>(out.size());
  out += central;
  u32(out, 0x06054b50), u16(out, 0), u16(out, 0), u16(out, entries.size()), u16(out, entries.size());
  u32(out, central.size()), u32(out, at), u16(out, 0);
  return out;
}

inline std::map<std::string, std::string> Unzip(const std::string& bytes) {
  auto zr = utils::ZipReader::FromBytes(bytes);
  std::map<std::string, std::string> out;
  for (size_t i = 0; i < zr.entries().size(); ++i) out[zr.entries()[i].name] = zr.Read(i);
  return out;
}

class LapbulImportDemo : public LapbulDemoBank {
 protected:
  void SetUp() override {
    OpenBank("--scale small");
    if (HasFatalFailure()) return;
    auto bank = [](const std::string& key) {
      return key == "LBI_SANDI_BANK" ? std::string(" 600123 ") : std::string();
    };
    service_->SetSettings(bank);
    export_ = std::make_unique<lapbul::LapbulTxtExport>(target_);
    export_->SetSettings(bank);
    exchange_ = std::make_unique<lapbul::LapbulExchangeHandler>(target_, *export_);
    import_ = std::make_unique<lapbul::LapbulImportHandler>(target_, *service_);
    router_ = std::make_unique<http::Router>();
    router_->Group("/api", [&](http::Router& api) {
      handler_->RegisterRoutes(api, [&](http::Router& r) {
        exchange_->RegisterRoutes(r);
        import_->RegisterRoutes(r);
      });
    });
    report_id_ = CreateReport("2025", "12", "0");
    ASSERT_GT(report_id_, 0);
    ASSERT_EQ(DemoBank("--fill-lapbul 202512_0"), 0);
  }
  void TearDown() override {
    import_.reset();
    exchange_.reset();
    export_.reset();
    LapbulDemoBank::TearDown();
  }
  // A table of a report, qualified (the demo fixture's F names forms).
  std::string F(const std::string& table, const std::string& prefix = "202512_0") {
    return rep_ + ".`" + prefix + "_" + table + "`";
  }
  // The package of the month as the export route gives it: file name → content.
  std::map<std::string, std::string> ExportPackage() {
    auto r = Call("POST", "/api/lapbul/generate-txt-folder",
                  R"({"periode":"202512","prefixTable":"202512_0","jenisLaporan":"0","kodeSurat":"S-01"})");
    EXPECT_EQ(r.status, 200) << r.raw;
    last_zip_ = r.raw;
    return Unzip(r.raw);
  }
  // A multipart POST of `parts` to `target` (path and optional plain query).
  LReply Upload(const std::string& target, const std::vector<UploadPart>& parts) {
    http::Request q = NewRequest("POST", target);
    q.headers.Set("Content-Type", "multipart/form-data; boundary=xyz");
    q.multipart = true;
    q.read_multipart = [parts](std::function<bool(const http::MultipartPart&)> on_part,
                               std::function<bool(const char*, size_t)> on_data) {
      for (const auto& p : parts) {
        if (!on_part(http::MultipartPart{p.field, p.filename, "application/octet-stream"})) return false;
        for (size_t at = 0; at < p.bytes.size(); at += 65536)
          if (!on_data(p.bytes.data() + at, std::min<size_t>(65536, p.bytes.size() - at))) return false;
      }
      return true;
    };
    q.read_body = [](std::function<bool(const char*, size_t)>) { return false; };
    return Send(q);
  }
  // The JSON upload form the desktop window sends: one file, its content in Base64.
  LReply UploadJson(const std::string& target, const std::string& name, const std::string& bytes) {
    static const char* kAlphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string b64;
    for (size_t i = 0; i < bytes.size(); i += 3) {
      uint32_t v = static_cast<unsigned char>(bytes[i]) << 16;
      if (i + 1 < bytes.size()) v |= static_cast<unsigned char>(bytes[i + 1]) << 8;
      if (i + 2 < bytes.size()) v |= static_cast<unsigned char>(bytes[i + 2]);
      b64 += kAlphabet[(v >> 18) & 63];
      b64 += kAlphabet[(v >> 12) & 63];
      b64 += i + 1 < bytes.size() ? kAlphabet[(v >> 6) & 63] : '=';
      b64 += i + 2 < bytes.size() ? kAlphabet[v & 63] : '=';
    }
    http::Request q = NewRequest("POST", target);
    q.headers.Set("Content-Type", "application/json");
    q.body = json::Json({{"filename", name}, {"file_base64", b64}}).dump();
    return Send(q);
  }
  // An upload's reply, its body read as JSON whatever its type says.
  LReply Send(http::Request& q) {
    http::Response r;
    router_->Serve(q, r);
    LReply out;
    out.status = r.status();
    out.content_type = r.headers().Get("Content-Type");
    out.raw = r.body();
    out.body = json::Json::parse(out.raw, nullptr, false);
    return out;
  }
  // Rows of every form table of a report, by table.
  std::map<std::string, int64_t> RowCounts(const std::string& prefix) {
    std::map<std::string, int64_t> out;
    for (const std::string& t : lapbul::ExportList()) out[t] = Count("SELECT COUNT(*) FROM " + F(t, prefix));
    return out;
  }
  // A table's rows without their running numbers.
  std::string Content(const std::string& table, const std::string& prefix = "202512_0") {
    const std::string cols = Scalar(
        "SELECT GROUP_CONCAT(CONCAT('`', COLUMN_NAME, '`') ORDER BY ORDINAL_POSITION) FROM "
        "information_schema.COLUMNS WHERE TABLE_SCHEMA = '" + rep_ + "' AND TABLE_NAME = '" + prefix +
        "_" + table + "' AND COLUMN_NAME <> 'id'");
    return Scalar("SELECT CONCAT(COUNT(*), '/', IFNULL(SUM(CRC32(CONCAT_WS('|', " + cols +
                  "))), 0)) FROM " + F(table, prefix));
  }
  std::string Status(const std::string& prefix) {
    return Scalar("SELECT CONCAT(status_lapor, '/', IFNULL(dibuat_oleh, '')) FROM " + main_ +
                  ".status_pelaporan WHERE prefix_table = '" + prefix + "'");
  }

  std::string last_zip_;
  int64_t report_id_ = 0;
  std::unique_ptr<lapbul::LapbulTxtExport> export_;
  std::unique_ptr<lapbul::LapbulExchangeHandler> exchange_;
  std::unique_ptr<lapbul::LapbulImportHandler> import_;
};

}  // namespace rovalt::testing
