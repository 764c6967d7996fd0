// A bounded upload route refuses a body that cannot fit from its Content-Length, before reading
// it, and the client that is still sending reads the refusal.
#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <vector>

#include "http/upload_reader.h"
#include "loopback_server.h"
#include "pkg/response/json.h"
#include "raw_client.h"

namespace rovalt::http {
namespace {

using namespace std::chrono_literals;
constexpr uint64_t kMiB = uint64_t{1} << 20;

TEST(LimitUpload, TheBoundFollowsTheShapeOfTheUpload) {
  struct Case {
    std::string type;
    uint64_t length;
    bool refused;
  };
  const uint64_t max = 4 * kMiB;
  const std::vector<Case> cases = {
      {"application/octet-stream", max, false},
      {"application/octet-stream", max + 1, true},
      {"", max + 1, true},
      // A form carries its values and part heads beside the file.
      {"multipart/form-data; boundary=b", max + kFormFraming, false},
      {"Multipart/Form-Data; boundary=b", max + kFormFraming + 1, true},
      // A form only a little beyond its file bound cannot carry a file within it.
      {"multipart/form-data; boundary=b", max + kMiB, true},
      // Base64 takes four bytes for three.
      {"application/json", (max + 2) / 3 * 4 + kMiB, false},
      {"application/json; charset=utf-8", (max + 2) / 3 * 4 + kMiB + 1, true},
  };
  for (const Case& c : cases) {
    bool ran = false;
    Handler h = LimitUpload(max, [&ran](Request&, Response& r) {
      ran = true;
      r.Send(200, "text/plain", "ok");
    });
    Request req;
    req.method = "POST";
    if (!c.type.empty()) req.headers.Set("Content-Type", c.type);
    req.headers.Set("Content-Length", std::to_string(c.length));
    Response res;
    h(req, res);
    EXPECT_EQ(ran, !c.refused) << c.type << " " << c.length;
    if (!c.refused) continue;
    EXPECT_EQ(res.status(), 413) << c.type;
    auto body = json::Json::parse(res.body());
    EXPECT_EQ(body["responseCode"], "02");
    EXPECT_EQ(body["responseMessage"], "berkas unggahan melebihi batas 4 MiB");
  }
}

TEST(LimitUpload, ARefusedFormIsNeverReadAndItsClientReadsTheReply) {
  std::atomic<int> ran = 0;
  testing::LoopbackServer server(
      LimitUpload(1 * kMiB, [&ran](Request& req, Response& r) {
        ++ran;
        const auto files = ReadUploadedFiles(req, 1 * kMiB);
        r.Send(200, "text/plain", "files:" + std::to_string(files.size()));
      }));
  // 64 MiB of form: far beyond the bound; the client goes on sending while the server answers.
  const std::string part_head =
      "--b\r\nContent-Disposition: form-data; name=\"file\"; filename=\"a.txt\"\r\n\r\n";
  const size_t size = 64 << 20;
  testing::RawClient c(server.Port());
  ASSERT_TRUE(c.connected());
  ASSERT_TRUE(c.Send("POST /up HTTP/1.1\r\nHost: localhost\r\nContent-Type: multipart/form-data; "
                     "boundary=b\r\nContent-Length: " + std::to_string(size) + "\r\n\r\n" + part_head));
  const std::string chunk(256 * 1024, 'z');
  bool sent_all = true;
  for (size_t sent = part_head.size(); sent < size; sent += chunk.size())
    if (!c.Send(chunk)) {
      sent_all = false;
      break;
    }
  std::string reply = c.ReadReply();
  EXPECT_EQ(reply.rfind("HTTP/1.1 413", 0), 0u) << reply.substr(0, 300);
  EXPECT_NE(reply.find("berkas unggahan melebihi batas 1 MiB"), std::string::npos) << reply;
  EXPECT_NE(reply.find("Connection: close"), std::string::npos) << reply;
  EXPECT_TRUE(c.Closed());
  EXPECT_TRUE(sent_all);  // the server took the rest of the body instead of resetting
  EXPECT_EQ(ran.load(), 0);

  // A form within the bound reaches the route.
  const std::string form = part_head + "isi\r\n--b--\r\n";
  testing::RawClient ok(server.Port());
  ok.Send("POST /up HTTP/1.1\r\nHost: localhost\r\nContent-Type: multipart/form-data; boundary=b\r\n"
          "Content-Length: " + std::to_string(form.size()) + "\r\n\r\n" + form);
  EXPECT_NE(ok.ReadReply().find("files:1"), std::string::npos);
}

}  // namespace
}  // namespace rovalt::http
