// The whole router over the wire: every upload route refuses a body that cannot fit from the
// request head, before a byte of it is read, with its own reply and the chain's headers; every
// other route has the default bound.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "auth_fixture.h"
#include "http/upload_reader.h"
#include "loopback_server.h"
#include "raw_client.h"

namespace rovalt::testing {
namespace {

using namespace std::chrono_literals;
constexpr uint64_t kMiB = uint64_t{1} << 20;

class RouteBodyBound : public AuthBank {};

TEST_F(RouteBodyBound, UploadRoutesRefuseFromTheHeadWithTheirOwnReply) {
  http::ServerOptions opts;
  opts.body_bound = body_bound_;
  // Far beyond the wait for each reply: a refusal that came only once the body's wait ran out
  // fails instead of passing late.
  opts.body_timeout = 5min;
  LoopbackServer server(router_, opts);
  const std::string token = Login("ADMIN", kAdminDigest);
  ASSERT_FALSE(token.empty());

  const std::string json = "application/json";
  const std::string form = "multipart/form-data; boundary=b";
  struct Case {
    std::string path;
    std::string type;
    uint64_t length;
    int status;
    std::string reply;  // a piece of the refusal's body
    bool signed_in = true;
  };
  const std::vector<Case> cases = {
      {"/api/slik/import-excel-folder", json, http::UploadBodyBound(json, 256 * kMiB) + 1, 413,
       R"({"responseCode":"99","responseMessage":"berkas excel melebihi batas 256 MiB"})"},
      {"/api/slik/upload-etlerr", form, http::UploadBodyBound(form, 128 * kMiB) + 1, 413,
       R"({"responseCode":"99","responseMessage":"berkas error melebihi batas 128 MiB"})"},
      {"/api/lapbul/import-txt-folder", form, http::UploadBodyBound(form, 256 * kMiB) + 1, 413,
       R"("responseCode":"02","responseMessage":"berkas unggahan melebihi batas 256 MiB")"},
      {"/api/lapbul/import-excel-folder", "application/octet-stream", 256 * kMiB + 1, 413,
       R"("responseCode":"02","responseMessage":"berkas unggahan melebihi batas 256 MiB")"},
      {"/api/ltbpr/import-excel-folder", json, http::UploadBodyBound(json, 32 * kMiB) + 1, 413,
       R"("responseCode":"99","responseMessage":"berkas excel melebihi batas 32 MiB")"},
      // A form only a little beyond its file bound cannot carry a file within it.
      {"/api/ltbpr/import-excel-folder", form, 40 * kMiB, 413,
       R"("responseCode":"99","responseMessage":"berkas excel melebihi batas 32 MiB")"},
      {"/api/rbb/upload-pdf", form, 21 * kMiB, 400,
       R"({"success":false,"error":"Ukuran file PDF maksimal 20 MB sesuai ketentuan VOZAV OJK"})"},
      {"/api/obox/uns/upload", form, 40 * kMiB, 400, "Berkas lampiran melebihi batas 32 MiB"},
      {"/api/rbb/import-lapbul-txt", form, http::UploadBodyBound(form, 256 * kMiB) + 1, 413,
       R"({"success":false,"error":"berkas unggahan melebihi batas 256 MiB"})"},
      {"/api/upload-pdf", json, http::UploadBodyBound(json, 50 * kMiB) + 1, 413,
       R"({"error":"Ukuran file PDF melebihi batas 50 MB","success":false})"},
      {"/api/printer/open-pdf", json, http::UploadBodyBound(json, 50 * kMiB) + 1, 413,
       "Ukuran PDF melebihi batas 50 MB"},
      // Routes without an upload: the default of 16 MiB, open ones and signed-in ones alike.
      {"/api/config/test", json, 16 * kMiB + 1, 413,
       R"("responseCode":"01","responseMessage":"Ukuran permintaan melebihi batas 16 MiB")", false},
      {"/api/api/config/test", json, 16 * kMiB + 1, 413, "melebihi batas 16 MiB", false},
      {"/api/slik/raw-bulk-insert", json, 512 * kMiB + 1, 413,
       R"({"responseCode":"99","responseMessage":"data impor melebihi batas 512 MiB"})"},
      {"/api/lapbul/01/bulk", json, 16 * kMiB + 1, 413, "melebihi batas 16 MiB"},
      {"/api/roles/", json, 16 * kMiB + 1, 413, "melebihi batas 16 MiB"},
      // Without a session the sign-in check answers first; the body is not read either.
      {"/api/slik/import-excel-folder", json, http::UploadBodyBound(json, 256 * kMiB) + 1, 401,
       "\"responseCode\":\"01\"", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path + " " + std::to_string(c.length));
    RawClient client(server.Port());
    ASSERT_TRUE(client.connected());
    // Only the head is sent: the reply must come without the body.
    ASSERT_TRUE(client.Send(
        "POST " + c.path + " HTTP/1.1\r\nHost: 127.0.0.1:44593\r\nX-Silent: true\r\n"
        "Origin: http://127.0.0.1:44593\r\n" +
        (c.signed_in ? "Authorization: Bearer " + token + "\r\n" : "") + "Content-Type: " +
        c.type + "\r\nContent-Length: " + std::to_string(c.length) + "\r\n\r\n"));
    const std::string reply = client.ReadReply(10s);
    EXPECT_EQ(reply.rfind("HTTP/1.1 " + std::to_string(c.status), 0), 0u) << reply;
    EXPECT_NE(reply.find(c.reply), std::string::npos) << reply;
    // Through the chain: the page's origin may read the refusal.
    EXPECT_NE(reply.find("Access-Control-Allow-Origin: http://127.0.0.1:44593"), std::string::npos)
        << reply;
    EXPECT_NE(reply.find("Connection: close"), std::string::npos) << reply;
    EXPECT_TRUE(client.Closed());
  }

  // LAPBUL's text files reach the plan's import beyond the default bound: refused for what they
  // hold, never for their size.
  {
    const std::string boundary = "rovaltbatas";
    const std::string body = "--" + boundary +
                             "\r\nContent-Disposition: form-data; name=\"file\"; filename=\"besar.txt\""
                             "\r\nContent-Type: text/plain\r\n\r\n" +
                             std::string(17 * kMiB, 'x') + "\r\n--" + boundary + "--\r\n";
    RawClient client(server.Port());
    ASSERT_TRUE(client.Send("POST /api/rbb/import-lapbul-txt HTTP/1.1\r\nHost: 127.0.0.1:44593\r\n"
                            "X-Silent: true\r\nAuthorization: Bearer " + token +
                            "\r\nContent-Type: multipart/form-data; boundary=" + boundary +
                            "\r\nContent-Length: " + std::to_string(body.size()) + "\r\n\r\n" +
                            body));
    const std::string reply = client.ReadReply(60s);
    EXPECT_EQ(reply.rfind("HTTP/1.1 200", 0), 0u) << reply.substr(0, 400);
    EXPECT_NE(reply.find(R"("success":false)"), std::string::npos) << reply.substr(0, 400);
    EXPECT_EQ(reply.find("melebihi batas"), std::string::npos) << reply.substr(0, 400);
  }

  // Within the default bound a route is served as before, on the same kept-alive connection.
  RawClient client(server.Port());
  const std::string body = R"({"database":{"host":"127.0.0.1","port":1,"name":"x","user":"x"}})";
  for (int i = 0; i < 2; ++i) {
    ASSERT_TRUE(client.Send("POST /api/config/test HTTP/1.1\r\nHost: 127.0.0.1\r\nX-Silent: true\r\n"
                            "Content-Type: application/json\r\nContent-Length: " +
                            std::to_string(body.size()) + "\r\n\r\n" + body));
    const std::string reply = client.ReadReply();
    EXPECT_EQ(reply.rfind("HTTP/1.1 200", 0), 0u) << reply;
  }
}

}  // namespace
}  // namespace rovalt::testing
