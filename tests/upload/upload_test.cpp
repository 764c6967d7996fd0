#include <gtest/gtest.h>
#include <httplib.h>

#include <filesystem>

#include "http/upload_reader.h"
#include "loopback_server.h"
#include "pkg/response/json.h"
#include "pkg/utils/error.h"
#include "pkg/utils/upload_util.h"
#include "test_support.h"

namespace rovalt::http {
namespace {

namespace fs = std::filesystem;
using utils::UploadedFile;

Request JsonRequest(std::string body, std::string query_name = "", std::string query_value = "") {
  Request req;
  req.method = "POST";
  req.headers.Set("Content-Type", "Application/JSON; charset=utf-8");
  req.body = std::move(body);
  if (!query_name.empty()) req.query_params.emplace(query_name, query_value);
  return req;
}

std::string ErrorOf(const Request& req) {
  try {
    ReadUploadedFile(req);
  } catch (const Error& e) {
    return e.what();
  }
  return "<no error>";
}

TEST(Base64, StandardUrlSafeAndInvalid) {
  const std::vector<std::tuple<std::string, bool, std::optional<std::string>>> cases = {
      {"aGVsbG8=", false, "hello"},       {"aGVsbG8h", false, "hello!"},
      {"aGk=\r\naGk=", false, std::nullopt},  // padding inside the text
      {"aGVs\nbG8h", false, "hello!"},    {"", false, ""},
      {"+/8=", false, "\xfb\xff"},        {"-_8=", false, std::nullopt},
      {"-_8=", true, "\xfb\xff"},         {"+/8=", true, std::nullopt},
      {"aGVsbG8", false, std::nullopt},   {"aGVsbG8==", false, std::nullopt},
      {"a,b", false, std::nullopt},       {"=AAA", false, std::nullopt},
  };
  for (const auto& [text, url_safe, want] : cases) {
    EXPECT_EQ(utils::DecodeBase64(text, url_safe), want) << text << " url_safe=" << url_safe;
  }
}

TEST(DataUrl, OnlyABase64HeaderIsDropped) {
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"data:application/pdf;base64,QUJD", "QUJD"},
      {"DATA:text/plain;BASE64,QUJD", "QUJD"},
      {"data:text/plain,halo", "data:text/plain,halo"},   // not Base64: kept as sent
      {"satu,dua,tiga", "satu,dua,tiga"},                 // plain text with commas stays whole
      {"QUJD", "QUJD"},
  };
  for (const auto& [text, want] : cases) EXPECT_EQ(utils::StripDataUrlPrefix(text), want) << text;
}

TEST(ReadUploadedFile, JsonDataUrlWithParameters) {
  const std::string workbook("PK\x03\x04\x00\xff binary", 13);
  const std::string b64 = "UEsDBAD/IGJpbmFyeQ==";
  ASSERT_EQ(utils::DecodeBase64(b64, false), workbook);
  Request req = JsonRequest(
      R"({"filename":"a.xlsx","file_base64":"data:application/vnd.openxmlformats-officedocument.spreadsheetml.sheet;base64,)" +
          b64 + R"(","prefixTable":"202401_0","count":3,"nested":{"prefixTable":"x"}})",
      "prefixTable", "dari_query");
  req.query_params.emplace("periode", "202401");
  UploadedFile f = ReadUploadedFile(req);
  EXPECT_EQ(f.Filename, "a.xlsx");
  EXPECT_EQ(f.Bytes, workbook);
  EXPECT_EQ(f.GetParam("prefixTable"), "202401_0");  // the body wins over the query
  EXPECT_EQ(f.GetParam("periode"), "202401");
  EXPECT_EQ(f.GetParam("count"), "");                 // only text members are parameters
  EXPECT_EQ(f.GetParam("absent"), "");
}

TEST(ReadUploadedFile, JsonContentVariants) {
  struct Case {
    std::string body;
    std::string filename;
    std::string bytes;
  };
  const std::vector<Case> cases = {
      {R"({"file_base64":"","content":"teks biasa, bukan base64","name":"n.txt"})", "n.txt",
       "teks biasa, bukan base64"},
      {R"({"data":"-_8=","filename":"","name":"u.bin"})", "u.bin", "\xfb\xff"},
      {R"({"file":{"x":1},"data":"QUJD"})", "upload.bin", "ABC"},
      {R"({"content":"data:text/plain;base64,QUJD","content":"QQ=="})", "upload.bin", "A"},
  };
  for (const Case& c : cases) {
    UploadedFile f = ReadUploadedFile(JsonRequest(c.body));
    EXPECT_EQ(f.Filename, c.filename) << c.body;
    EXPECT_EQ(f.Bytes, c.bytes) << c.body;
  }
}

TEST(ReadUploadedFile, JsonFailures) {
  const std::string missing = "payload JSON tidak memiliki field file_base64 / content / file";
  EXPECT_EQ(ErrorOf(JsonRequest(R"({"filename":"a"})")), missing);
  // A query parameter named like a content key is not content.
  EXPECT_EQ(ErrorOf(JsonRequest(R"({"filename":"a"})", "file", "QUJD")), missing);
  EXPECT_EQ(ErrorOf(JsonRequest("[1,2]")), "format JSON tidak valid: isi JSON bukan sebuah objek");
  EXPECT_EQ(ErrorOf(JsonRequest("{\"file\":")).rfind("format JSON tidak valid: ", 0), 0u);
  EXPECT_EQ(ErrorOf(JsonRequest("")).rfind("format JSON tidak valid: ", 0), 0u);
}

TEST(ReadUploadedFile, RawBodies) {
  Request req;
  req.headers.Set("Content-Type", "application/octet-stream");
  req.query_params.emplace("filename", "x.txt");
  req.body = std::string("isi\0mentah", 10);
  UploadedFile f = ReadUploadedFile(req);
  EXPECT_EQ(f.Filename, "x.txt");
  EXPECT_EQ(f.Bytes, req.body);

  req.body = "  [\"bukan objek\"]";  // not the JSON form: the bytes as they are
  EXPECT_EQ(ReadUploadedFile(req).Bytes, req.body);

  req.query_params.clear();
  req.body = " {\"content\":\"QUJD\",\"name\":\"j.bin\"}";  // the JSON form without its type
  f = ReadUploadedFile(req);
  EXPECT_EQ(f.Filename, "j.bin");
  EXPECT_EQ(f.Bytes, "ABC");

  req.body = "plain";
  EXPECT_EQ(ReadUploadedFile(req).Filename, "upload.bin");

  Request empty;
  empty.headers.Set("Content-Type", "text/plain");
  EXPECT_EQ(ErrorOf(empty), "berkas upload tidak ditemukan pada request");
}

// Multipart bodies are read through the real server, which is where their readers come from.
class MultipartUpload : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    server_ = new testing::LoopbackServer([](Request& req, Response& res) {
      json::OrderedJson out;
      try {
        std::vector<std::string> fields;
        if (!req.Query("fields").empty()) fields = {req.Query("fields")};
        UploadedFile f = ReadUploadedFile(req, fields);
        out["filename"] = f.Filename;
        out["size"] = f.Bytes.size();
        out["head"] = f.Bytes.substr(0, 16);
        out["params"] = f.Params;
        // Spilled parts must be gone by the time the reader returned.
        size_t spill = 0;
        for (const auto& e : fs::directory_iterator(fs::temp_directory_path())) {
          spill += e.path().filename().string().rfind("rovalt-upload-", 0) == 0;
        }
        out["spill_dirs"] = spill;
      } catch (const Error& e) {
        out["error"] = e.what();
      }
      res.Send(200, "application/json", json::Encode(out));
    });
  }
  static void TearDownTestSuite() {
    delete server_;
  }

  static json::Json Post(const httplib::MultipartFormDataItems& items, const std::string& path) {
    httplib::Client client("127.0.0.1", server_->Port());
    auto res = client.Post(path, items);
    EXPECT_TRUE(res);
    return res ? json::Json::parse(res->body) : json::Json();
  }

  static testing::LoopbackServer* server_;
};
testing::LoopbackServer* MultipartUpload::server_ = nullptr;

TEST_F(MultipartUpload, EmptyFilePartFallsBackToAnotherPart) {
  auto got = Post({{"file", "", "kosong.xlsx", "application/octet-stream"},
                   {"prefixTable", "202401_0", "", ""},
                   {"prefixTable", "kedua", "", ""},
                   {"lampiran", "isi lampiran", "lampiran.pdf", "application/pdf"}},
                  "/up?prefixTable=query&periode=202401");
  EXPECT_EQ(got["filename"], "lampiran.pdf") << got.dump();
  EXPECT_EQ(got["head"], "isi lampiran");
  EXPECT_EQ(got["params"]["prefixTable"], "202401_0");  // first form value beats the query
  EXPECT_EQ(got["params"]["periode"], "202401");
}

TEST_F(MultipartUpload, TheFirstNonEmptyFilePartIsTheFile) {
  const std::string big(11u << 20, 'x');  // beyond the 10 MiB that value fields may hold
  struct Case {
    std::string name;
    httplib::MultipartFormDataItems items;
    std::string filename;  // "" when the reading fails with `error`
    std::string error = "";
  };
  const std::vector<Case> cases = {
      {"empty file then a real one", {{"file", "", "a.txt", ""}, {"file", "isi", "b.txt", ""}}, "b.txt"},
      {"two empty then a real one",
       {{"file", "", "a.txt", ""}, {"file", "", "b.txt", ""}, {"file", "isi", "c.txt", ""}}, "c.txt"},
      {"real then a large second", {{"file", "isi", "a.txt", ""}, {"file", big, "b.txt", ""}}, "a.txt"},
      {"large second then a value",
       {{"file", "isi", "a.txt", ""}, {"file", big, "b.txt", ""}, {"periode", "202401", "", ""}},
       "a.txt"},
      {"real then empty", {{"file", "isi", "a.txt", ""}, {"file", "", "b.txt", ""}}, "a.txt"},
      {"named field before others",
       {{"file", "", "a.txt", ""}, {"req_file", "r", "r.txt", ""}, {"file", "isi", "b.txt", ""}},
       "b.txt"},
      {"only empty files",
       {{"file", "", "a.txt", ""}, {"file", "", "b.txt", ""}},
       "",
       "berkas upload tidak ditemukan pada request"},
      {"a value beyond its bound",
       {{"file", "isi", "a.txt", ""}, {"catatan", big, "", ""}},
       "",
       "gagal membaca upload berkas (multipart error: isian form melebihi 10 MiB)"},
  };
  for (const Case& c : cases) {
    auto got = Post(c.items, "/up");
    if (c.filename.empty()) {
      EXPECT_EQ(got["error"], c.error) << c.name << ": " << got.dump().substr(0, 300);
      continue;
    }
    EXPECT_EQ(got["filename"], c.filename) << c.name << ": " << got.dump().substr(0, 300);
    EXPECT_EQ(got["head"], "isi") << c.name;
    if (c.name == "large second then a value") EXPECT_EQ(got["params"]["periode"], "202401");
  }
}

TEST_F(MultipartUpload, NamedFieldsComeFirstInTheirOrder) {
  const httplib::MultipartFormDataItems items = {
      {"other", "o", "o.bin", ""}, {"document", "d", "d.bin", ""}, {"req_file", "r", "r.bin", ""}};
  EXPECT_EQ(Post(items, "/up")["filename"], "r.bin");  // defaults: file, req_file, ...
  EXPECT_EQ(Post(items, "/up?fields=document")["filename"], "d.bin");
  EXPECT_EQ(Post(items, "/up?fields=none")["filename"], "o.bin");
}

TEST_F(MultipartUpload, FormWithoutANonEmptyFile) {
  auto got = Post({{"file", "", "a.xlsx", ""}, {"prefixTable", "x", "", ""}}, "/up");
  EXPECT_EQ(got["error"], "berkas upload tidak ditemukan pada request") << got.dump();
}

TEST_F(MultipartUpload, BrokenBodyIsAMultipartError) {
  httplib::Client client("127.0.0.1", server_->Port());
  auto res = client.Post("/up", "--b\r\nno headers end", "multipart/form-data; boundary=b");
  ASSERT_TRUE(res);
  auto got = json::Json::parse(res->body);
  EXPECT_EQ(got["error"].get<std::string>().rfind("gagal membaca upload berkas (multipart error: ", 0),
            0u)
      << res->body;
}

TEST_F(MultipartUpload, PartsBeyondTheMemoryLimitGoThroughATemporaryFile) {
  // Two parts of 60 MiB: the second no longer fits in the 100 MiB held in memory.
  const std::string a(60u << 20, 'a');
  std::string b(60u << 20, 'b');
  b.replace(0, 5, "awal!");
  auto got = Post({{"first", a, "a.bin", ""}, {"file", b, "b.bin", ""}}, "/up");
  EXPECT_EQ(got["filename"], "b.bin") << got.dump().substr(0, 300);
  EXPECT_EQ(got["size"], b.size());
  EXPECT_EQ(got["head"], b.substr(0, 16));
  EXPECT_EQ(got["spill_dirs"], 0);
}

}  // namespace
}  // namespace rovalt::http
