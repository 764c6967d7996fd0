// Range requests for a page file answer alike whether the file comes from a folder on disk or
// from the copy inside the executable: the disk answer is the reference.

#include <gtest/gtest.h>
#include <httplib.h>

#include <filesystem>
#include <fstream>
#include <regex>
#include <thread>

#include "http/server.h"
#include "http/spa_handler.h"
#include "test_support.h"

namespace rovalt::http {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using rovalt::testing::ChdirGuard;
using rovalt::testing::TempDir;

// Larger than one read of the server, so that parts are written in several pieces.
constexpr size_t kSize = 200000;
const std::string kScript = [] {
  std::string s;
  for (size_t i = 0; i < kSize; ++i) s += static_cast<char>('a' + i % 26);
  return s;
}();

const embedded::File kTree[] = {
    {"assets/app.js", kScript},
    {"index.html", "<index>"},
};

struct RangeCase {
  std::string range;          // "" sends no Range header
  int status;
  std::string content_range;  // of the reply, "" when it has none (whole file, several parts)
};

void PrintTo(const RangeCase& c, std::ostream* os) { *os << "Range: " << c.range; }

// One server; the header X-Source picks the page from disk or the embedded one.
class PageServer : public ::testing::Test {
 protected:
  void SetUp() override {
    for (const auto& f : kTree) {
      fs::path file = dir_.path() / "dist" / f.path;
      fs::create_directories(file.parent_path());
      std::ofstream(file, std::ios::binary) << f.data;
    }
    Handler disk = RegisterSpaRoutes(NotFoundRouter(), {(dir_.path() / "dist").string()}, kTree);
    Handler embedded;
    {
      ChdirGuard cd(empty_.path());  // no page folder around: the embedded copy answers
      embedded = RegisterSpaRoutes(NotFoundRouter(), {}, kTree);
    }
    server_ = std::make_unique<HttpServer>([disk, embedded](Request& q, Response& r) {
      (q.Header("X-Source") == "disk" ? disk : embedded)(q, r);
    });
    std::string error;
    ASSERT_TRUE(server_->Bind("127.0.0.1", 0, error)) << error;
    listener_ = std::thread([this] { server_->Listen(); });
    client_ = std::make_unique<httplib::Client>("127.0.0.1", server_->Port());
  }
  void TearDown() override {
    client_.reset();
    if (server_) server_->Shutdown(5s);
    if (listener_.joinable()) listener_.join();
  }

  static Handler NotFoundRouter() {
    return [](Request&, Response& res) { res.Send(404, "text/plain", "router"); };
  }

  httplib::Result Get(const std::string& source, const std::string& range) {
    httplib::Headers headers = {{"X-Source", source}};
    if (!range.empty()) headers.emplace("Range", range);
    return client_->Get("/assets/app.js", headers);
  }

  TempDir dir_;
  TempDir empty_;
  std::unique_ptr<HttpServer> server_;
  std::thread listener_;
  std::unique_ptr<httplib::Client> client_;
};

class PageRanges : public PageServer, public ::testing::WithParamInterface<RangeCase> {};

// A reply of several parts has a fresh boundary each time; the rest must be the same bytes.
std::string WithoutBoundary(const httplib::Response& res, std::string text) {
  std::smatch m;
  const std::string type = res.get_header_value("Content-Type");
  if (!std::regex_search(type, m, std::regex("boundary=(.+)$"))) return text;
  const std::string boundary = m[1];
  for (size_t at; (at = text.find(boundary)) != std::string::npos;)
    text.replace(at, boundary.size(), "BOUNDARY");
  return text;
}

TEST_P(PageRanges, EmbeddedAnswersAsTheDiskFile) {
  const RangeCase& c = GetParam();
  auto disk = Get("disk", c.range);
  auto embedded = Get("embedded", c.range);
  ASSERT_TRUE(disk);
  ASSERT_TRUE(embedded);

  EXPECT_EQ(disk->status, c.status);
  EXPECT_EQ(disk->get_header_value("Content-Range"), c.content_range);
  EXPECT_EQ(embedded->status, disk->status);
  EXPECT_EQ(embedded->get_header_value("Content-Range"), disk->get_header_value("Content-Range"));
  EXPECT_EQ(WithoutBoundary(*embedded, embedded->get_header_value("Content-Type")),
            WithoutBoundary(*disk, disk->get_header_value("Content-Type")));
  EXPECT_EQ(embedded->get_header_value("Accept-Ranges"), disk->get_header_value("Accept-Ranges"));
  EXPECT_EQ(WithoutBoundary(*embedded, embedded->body), WithoutBoundary(*disk, disk->body));

  // The bytes are the ones the reply names.
  std::smatch m;
  if (c.status == 200) {
    EXPECT_EQ(disk->body, kScript);
  }
  if (std::regex_match(c.content_range, m, std::regex(R"(bytes (\d+)-(\d+)/200000)"))) {
    size_t first = std::stoul(m[1]), last = std::stoul(m[2]);
    EXPECT_EQ(disk->body, kScript.substr(first, last - first + 1));
  }
  if (c.status == 416) {
    EXPECT_EQ(disk->body, "");
  }
}

INSTANTIATE_TEST_SUITE_P(
    Table, PageRanges,
    ::testing::Values(RangeCase{"", 200, ""},
                      RangeCase{"bytes=0-9", 206, "bytes 0-9/200000"},
                      RangeCase{"bytes=0-0", 206, "bytes 0-0/200000"},
                      RangeCase{"bytes=199990-", 206, "bytes 199990-199999/200000"},
                      RangeCase{"bytes=-5", 206, "bytes 199995-199999/200000"},
                      RangeCase{"bytes=-300000", 206, "bytes 0-199999/200000"},
                      RangeCase{"bytes=100000-500000", 206, "bytes 100000-199999/200000"},
                      RangeCase{"bytes=200000-", 416, "bytes */200000"},
                      RangeCase{"bytes=300000-400000", 416, "bytes */200000"},
                      RangeCase{"bytes=-0", 416, "bytes */200000"},
                      RangeCase{"bytes=0-1,300000-400000", 206, "bytes 0-1/200000"},
                      RangeCase{"bytes=0-1,10-12,-3", 206, ""},
                      RangeCase{"bytes=5-99999,150000-", 206, ""},
                      RangeCase{"bytes=0-,0-", 200, ""},
                      RangeCase{"bytes=5-2", 416, ""},
                      RangeCase{"items=0-1", 416, ""}));

// Several parts: each carries the file's type and its own range of the whole size.
TEST_F(PageServer, SeveralRangesComeAsParts) {
  const std::string part = "Content-Type: application/javascript; charset=utf-8\r\nContent-Range: ";
  const std::string want = "--BOUNDARY\r\n" + part + "bytes 0-1/200000\r\n\r\nab\r\n" +
                           "--BOUNDARY\r\n" + part + "bytes 199997-199999/200000\r\n\r\n" +
                           kScript.substr(199997) + "\r\n--BOUNDARY--\r\n";
  for (const char* source : {"disk", "embedded"}) {
    auto res = Get(source, "bytes=0-1,-3");
    ASSERT_TRUE(res);
    EXPECT_EQ(res->status, 206);
    EXPECT_TRUE(res->get_header_value("Content-Type").starts_with("multipart/byteranges; boundary="));
    EXPECT_EQ(WithoutBoundary(*res, res->body), want) << source;
  }
}

}  // namespace
}  // namespace rovalt::http
