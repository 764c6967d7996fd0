// PDF upload and printing: stored names, the two upload shapes, the 50 MiB bound, exclusive
// owner-only files, and the hand-over to the desktop's opener (recorded here).

#include <gtest/gtest.h>
#include <httplib.h>
#include <sys/stat.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <regex>
#include <thread>

#include "bank_fixture.h"
#include "http/file_server.h"
#include "loopback_server.h"
#include "modules/common/pdf_upload_handler.h"
#include "modules/common/printer_handler.h"

namespace rovalt::testing {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

std::string Base64(std::string_view in) {
  static const char* k = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::string out;
  size_t i = 0;
  for (; i + 2 < in.size(); i += 3) {
    const uint32_t v = (uint8_t(in[i]) << 16) | (uint8_t(in[i + 1]) << 8) | uint8_t(in[i + 2]);
    out += {k[v >> 18], k[(v >> 12) & 63], k[(v >> 6) & 63], k[v & 63]};
  }
  if (i + 1 == in.size()) {
    const uint32_t v = uint8_t(in[i]) << 16;
    out += {k[v >> 18], k[(v >> 12) & 63], '=', '='};
  } else if (i + 2 == in.size()) {
    const uint32_t v = (uint8_t(in[i]) << 16) | (uint8_t(in[i + 1]) << 8);
    out += {k[v >> 18], k[(v >> 12) & 63], k[(v >> 6) & 63], '='};
  }
  return out;
}

std::string Slurp(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

std::vector<fs::path> Files(const fs::path& dir) {
  std::vector<fs::path> out;
  std::error_code ec;
  for (const auto& e : fs::directory_iterator(dir, ec)) out.push_back(e.path());
  return out;
}

unsigned Mode(const fs::path& p) {
  struct stat st {};
  ::stat(p.c_str(), &st);
  return st.st_mode & 0777;
}

const std::string kPdf = std::string("%PDF-1.4\n\0\xff binary\r\n%%EOF", 24);

TEST(PdfNames, ExtensionAndStoredName) {
  struct Ext {
    const char* name;
    const char* ext;
  };
  for (const Ext& c : std::vector<Ext>{{"Laporan Akhir.PDF", ".PDF"},
                                       {"x.pdf.exe", ".exe"},
                                       {"noext", ""},
                                       {"dir.pdf/file", ""},
                                       {"dir.v1\\file", ""},
                                       {"a.b/c.pdf", ".pdf"}}) {
    EXPECT_EQ(http::UploadExtension(c.name), c.ext) << c.name;
  }
  EXPECT_EQ(http::CleanUploadName("Laporan Akhir.PDF", 0), "Laporan_Akhir.PDF");
  EXPECT_EQ(http::CleanUploadName("a/b\\c:d*e?f\"g<h>i|j\x01k\x7f.pdf", 0),
            "a_b_c_d_e_f_g_h_i_j_k_.pdf");
  EXPECT_EQ(http::CleanUploadName("..", 0), "..") << "never alone: the stored name has a prefix";
  // Long names keep their extension and stay within 255 bytes, never splitting a character.
  const std::string prefix(30, 'p');
  std::string longname;
  for (int i = 0; i < 200; ++i) longname += "\xC3\xA9";  // é
  longname += ".Pdf";
  const std::string cut = http::CleanUploadName(longname, prefix.size());
  EXPECT_LE(prefix.size() + cut.size(), 255u);
  EXPECT_GE(prefix.size() + cut.size(), 253u);
  EXPECT_TRUE(cut.ends_with(".Pdf"));
  EXPECT_EQ((cut.size() - 4) % 2, 0u) << "whole characters only";
}

// The upload handler and the upload folder's file server over the wire, as the router mounts them.
struct UploadServer {
  UploadServer() {
    router.Group("/api", [this](http::Router& a) { http::RegisterPdfUploadRoutes(a, handler); });
    router.Mount("/api/uploads/pdf", http::ServeUploadFolder("/api/uploads/pdf", dir.str()));
    client.set_read_timeout(120, 0);
    client.set_write_timeout(120, 0);
  }
  TempDir dir;
  http::PdfUploadHandler handler{[this] { return dir.str(); }};
  http::Router router;
  LoopbackServer server{[this](http::Request& q, http::Response& s) { router.Serve(q, s); }};
  httplib::Client client{"127.0.0.1", server.Port()};
};

TEST(PdfUpload, MultipartAndBase64StoreTheSameBytes) {
  UploadServer s;
  const std::regex stored(R"(^/uploads/pdf/(\d{13})-([0-9a-f]{8})-Laporan_Akhir\.PDF$)");

  httplib::MultipartFormDataItems items = {{"note", "x", "", ""},
                                           {"file", kPdf, "Laporan Akhir.PDF", "application/pdf"}};
  auto multi = s.client.Post("/api/upload-pdf", items);
  ASSERT_TRUE(multi);
  EXPECT_EQ(multi->status, 200) << multi->body;
  const json::Json a = json::Json::parse(multi->body);
  EXPECT_EQ(multi->body.rfind("{\"fullPath\":", 0), 0u) << "keys sorted: " << multi->body;
  EXPECT_EQ(a["success"], true);
  const std::string path_a = a["path"];
  EXPECT_TRUE(std::regex_match(path_a, stored)) << path_a;

  const json::Json form = {{"filename", "Laporan Akhir.PDF"}, {"file_base64", Base64(kPdf)}};
  auto b64 = s.client.Post("/api/upload-pdf", form.dump(), "application/json");
  ASSERT_TRUE(b64);
  EXPECT_EQ(b64->status, 200) << b64->body;
  const json::Json b = json::Json::parse(b64->body);
  const std::string path_b = b["path"];
  EXPECT_TRUE(std::regex_match(path_b, stored)) << path_b;
  EXPECT_NE(path_a, path_b);

  for (const json::Json& r : {a, b}) {
    const fs::path full = r["fullPath"].get<std::string>();
    EXPECT_EQ(full.parent_path(), s.dir.path());
    EXPECT_EQ("/uploads/pdf/" + full.filename().string(), r["path"]);
    EXPECT_EQ(Slurp(full), kPdf);
    EXPECT_EQ(Mode(full), 0600u);
    auto served = s.client.Get("/api" + r["path"].get<std::string>());
    ASSERT_TRUE(served);
    EXPECT_EQ(served->status, 200);
    EXPECT_EQ(served->body, kPdf);
  }
  EXPECT_EQ(Files(s.dir.path()).size(), 2u);
}

TEST(PdfUpload, RefusalsWriteNothing) {
  UploadServer s;
  struct Case {
    std::string name;
    int status;
    std::string error;
  };
  const std::vector<Case> cases = {
      {"x.pdf.exe", 400, "Hanya file PDF yang diperbolehkan"},
      {"Laporan", 400, "Hanya file PDF yang diperbolehkan"},
      {"berkas.pdf/", 400, "Hanya file PDF yang diperbolehkan"},
  };
  for (const Case& c : cases) {
    httplib::MultipartFormDataItems items = {{"file", kPdf, c.name, "application/pdf"}};
    auto r = s.client.Post("/api/upload-pdf", items);
    ASSERT_TRUE(r);
    EXPECT_EQ(r->status, c.status) << c.name;
    EXPECT_EQ(r->body, json::Json({{"error", c.error}, {"success", false}}).dump() + "\n");
  }
  auto none = s.client.Post("/api/upload-pdf", "{}", "application/json");
  ASSERT_TRUE(none);
  EXPECT_EQ(none->status, 400);
  EXPECT_EQ(json::Json::parse(none->body)["error"],
            "Gagal membaca berkas: payload JSON tidak memiliki field file_base64 / content / file");

  // One byte over the bound, in both shapes: refused before anything is written.
  const std::string big(50u * 1024 * 1024 + 1, 'x');
  httplib::MultipartFormDataItems items = {{"file", big, "besar.pdf", "application/pdf"}};
  auto over = s.client.Post("/api/upload-pdf", items);
  ASSERT_TRUE(over);
  EXPECT_EQ(over->status, 413);
  EXPECT_EQ(over->body, "{\"error\":\"Ukuran file PDF melebihi batas 50 MB\",\"success\":false}\n");
  const json::Json form = {{"filename", "besar.pdf"}, {"file_base64", Base64(big)}};
  auto over64 = s.client.Post("/api/upload-pdf", form.dump(), "application/json");
  ASSERT_TRUE(over64);
  EXPECT_EQ(over64->status, 413);
  EXPECT_TRUE(Files(s.dir.path()).empty());

  // Exactly the bound is accepted.
  httplib::MultipartFormDataItems fits = {
      {"file", big.substr(1), "pas.pdf", "application/pdf"}};
  auto ok = s.client.Post("/api/upload-pdf", fits);
  ASSERT_TRUE(ok);
  EXPECT_EQ(ok->status, 200);
  EXPECT_EQ(Files(s.dir.path()).size(), 1u);
}

// A printer whose opener records instead of starting a program. The record is shared with the
// opener's thread, which may still be finishing when the test ends.
struct Printer {
  struct Record {
    std::mutex mu;
    std::vector<std::string> opened;
  };
  explicit Printer(bool desktop) {
    http::DocumentOpener o;
    o.available = [desktop] { return desktop; };
    o.open = [rec = record](const std::string& p) {
      std::lock_guard lock(rec->mu);
      rec->opened.push_back(p);
    };
    o.folder = [this] { return dir.str(); };
    handler = std::make_unique<http::PrinterHandler>(o);
    router.Group("/api", [this](http::Router& a) { http::RegisterPrinterRoutes(a, *handler); });
  }
  Reply Call(const std::string& body) {
    return Bank::CallHandler([this](http::Request& q, http::Response& s) { router.Serve(q, s); },
                             "POST", "/api/printer/open-pdf", body);
  }
  // Waits for `n` background hand-overs (the opener runs on a thread of its own).
  std::vector<std::string> Opened(size_t n) {
    const auto end = std::chrono::steady_clock::now() + 30s;
    while (std::chrono::steady_clock::now() < end) {
      {
        std::lock_guard lock(record->mu);
        if (record->opened.size() >= n) return record->opened;
      }
      std::this_thread::sleep_for(10ms);
    }
    return {};
  }
  TempDir dir;
  std::shared_ptr<Record> record = std::make_shared<Record>();
  std::unique_ptr<http::PrinterHandler> handler;
  http::Router router;
};

TEST(Printer, WritesOwnerOnlyFileAndHandsThePathToTheOpener) {
  Printer p(true);
  Reply r = p.Call(json::Json{{"title", "A&B|C"}, {"base64", Base64(kPdf)}}.dump());
  ASSERT_EQ(r.status, 200) << r.raw;
  EXPECT_EQ(r.raw.rfind("{\"message\":\"Dokumen berhasil dibuka di aplikasi pembaca PDF "
                        "sistem.\",\"path\":",
                        0),
            0u)
      << r.raw;
  const fs::path path = r.body["path"].get<std::string>();
  EXPECT_EQ(path.parent_path(), p.dir.path());
  EXPECT_TRUE(std::regex_match(path.filename().string(), std::regex(R"(ROVALT_A_B_C_\d{13}\.pdf)")))
      << path;
  EXPECT_EQ(Slurp(path), kPdf);
  EXPECT_EQ(Mode(path), 0600u);
  EXPECT_EQ(p.Opened(1), std::vector<std::string>{path.string()});

  Reply empty_title = p.Call(json::Json{{"title", ""}, {"base64", Base64("x")}}.dump());
  ASSERT_EQ(empty_title.status, 200);
  EXPECT_TRUE(std::regex_match(fs::path(empty_title.body["path"].get<std::string>()).filename().string(),
                               std::regex(R"(ROVALT__\d{13}\.pdf)")));
  EXPECT_EQ(p.Opened(2).size(), 2u);
}

TEST(Printer, RefusalsArePlainTextAndWriteNothing) {
  Printer p(true);
  struct Case {
    std::string body;
    int status;
    std::string text;  // the whole body, or its beginning when it ends in "*"
  };
  const std::string big(50u * 1024 * 1024 + 1, 'x');
  const std::vector<Case> cases = {
      {R"({"title":"a","base64":""})", 400, "Base64 payload required"},
      {R"({"title":"a"})", 400, "Base64 payload required"},
      {R"({"title":"a","base64":"@@@"})", 400, "Gagal membaca format base64: *"},
      {"{nope", 400, "*"},
      {json::Json{{"title", "besar"}, {"base64", Base64(big)}}.dump(), 413,
       "Ukuran PDF melebihi batas 50 MB"},
  };
  for (const Case& c : cases) {
    Reply r = p.Call(c.body);
    EXPECT_EQ(r.status, c.status) << c.body.substr(0, 60);
    EXPECT_EQ(r.content_type, "text/plain; charset=utf-8");
    if (c.text.ends_with("*")) {
      EXPECT_EQ(r.raw.rfind(c.text.substr(0, c.text.size() - 1), 0), 0u) << r.raw;
      EXPECT_GT(r.raw.size(), c.text.size() - 1) << "carries the decoder's text";
    } else {
      EXPECT_EQ(r.raw, c.text);
    }
  }
  EXPECT_TRUE(Files(p.dir.path()).empty());

  Printer headless(false);
  Reply r = headless.Call(json::Json{{"title", "t"}, {"base64", Base64(kPdf)}}.dump());
  EXPECT_EQ(r.status, 500);
  EXPECT_EQ(r.raw, "Gagal membuka PDF: tidak ada sesi desktop di mesin ini");
  EXPECT_TRUE(Files(headless.dir.path()).empty());
  std::lock_guard lock(headless.record->mu);
  EXPECT_TRUE(headless.record->opened.empty());
}

TEST(PdfRoutes, MountedBehindTheSessionCheck) {
  TempDir tmp;
  EnvGuard tmpdir("TMPDIR", tmp.str());
  EnvGuard display("DISPLAY", std::nullopt);
  EnvGuard wayland("WAYLAND_DISPLAY", std::nullopt);
  Bank bank;
  bank.StartRouter();
  const std::string body = json::Json{{"filename", "a.pdf"}, {"file_base64", Base64(kPdf)},
                                      {"title", "t"}, {"base64", Base64(kPdf)}}
                               .dump();
  EXPECT_EQ(bank.Call("POST", "/api/upload-pdf", body).status, 401);
  EXPECT_EQ(bank.Call("POST", "/api/printer/open-pdf", body).status, 401);
  const std::string token = bank.Login();

  Reply up = bank.Call("POST", "/api/upload-pdf", body, token);
  ASSERT_EQ(up.status, 200) << up.raw;
  EXPECT_EQ(Slurp(up.body["fullPath"].get<std::string>()), kPdf);

  // No desktop on this machine: the product's opener refuses before writing.
  Reply print = bank.Call("POST", "/api/printer/open-pdf", body, token);
  EXPECT_EQ(print.status, 500);
  EXPECT_EQ(print.raw, "Gagal membuka PDF: tidak ada sesi desktop di mesin ini");
  for (const fs::path& f : Files(tmp.path())) {
    EXPECT_FALSE(f.filename().string().starts_with("ROVALT_")) << f;
  }
}

// The folder is decided when the routes are built; a ./storage made after that changes nothing:
// an upload still lands in the folder served, and is served back.
TEST(PdfRoutes, UploadIsServedWhenStorageAppearsAfterTheStart) {
  TempDir work;
  EnvGuard tmpdir("TMPDIR", work.str());
  Bank bank;
  {
    ChdirGuard in(work.path());
    ASSERT_FALSE(fs::exists("storage"));
    bank.StartRouter();
    fs::create_directories(work.path() / "storage");
  }
  ChdirGuard in(work.path());
  const std::string token = bank.Login();
  Reply up = bank.Call("POST", "/api/upload-pdf",
                       json::Json{{"filename", "lampiran.pdf"}, {"file_base64", Base64(kPdf)}}.dump(),
                       token);
  ASSERT_EQ(up.status, 200) << up.raw;
  const fs::path stored = up.body["fullPath"].get<std::string>();
  EXPECT_EQ(stored.parent_path().filename(), "pdf");
  EXPECT_NE(stored.parent_path().parent_path(), fs::absolute(work.path() / "storage" / "uploads"));
  EXPECT_TRUE(Files(work.path() / "storage").empty());
  const std::string path = "/api" + up.body["path"].get<std::string>();
  const http::Response served = bank.Get(path, "", token);
  EXPECT_EQ(served.status(), 200) << path;
  ASSERT_TRUE(served.file().has_value()) << path;
  EXPECT_EQ(Slurp(served.file()->path), kPdf);
}

}  // namespace
}  // namespace rovalt::testing
