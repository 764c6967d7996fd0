// A route's body bound reaches the server from the request head: a body that cannot fit is refused
// before a byte of it is read, with the route's own reply; a body sent without a length is read
// only up to the bound.
#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <vector>

#include "http/response_helper.h"
#include "http/router.h"
#include "http/upload_reader.h"
#include "loopback_server.h"
#include "raw_client.h"

namespace rovalt::http {
namespace {

using namespace std::chrono_literals;
constexpr uint64_t kMiB = uint64_t{1} << 20;
constexpr uint64_t kFallback = 2 * kMiB;  // the bound of a route that names none

// A router with a bounded upload route, an unbounded JSON route and a mounted handler, served
// with the router's bounds; every handler counts its runs and answers the bytes it got.
class BodyBoundServer {
 public:
  BodyBoundServer() {
    auto answer = [this](Request& req, Response& res) {
      ++ran;
      std::string size;
      try {
        size = std::to_string(ReadUploadedFile(req).Bytes.size());
      } catch (const std::exception& e) {
        return JSON(res, 400, "99", e.what());
      }
      res.Send(200, "text/plain", "size:" + size);
    };
    router_.Post("/upload", UploadBound(1 * kMiB, [](Request&, Response& res) {
                   JSON(res, 413, "99", "berkas uji melebihi batas 1 MiB");
                 }),
                 answer);
    router_.Post("/plain", [this](Request& req, Response& res) {
      ++ran;
      res.Send(200, "text/plain", "size:" + std::to_string(req.body.size()));
    });
    router_.Mount("/mounted", answer);
    ServerOptions opts;
    opts.body_bound = [this](const Request& head) {
      return router_.BodyBoundOf(head.method, head.path, head.Header("Content-Type"))
          .value_or(kFallback);
    };
    server_ = std::make_unique<testing::LoopbackServer>(
        [this](Request& q, Response& s) { router_.Serve(q, s); }, opts);
  }
  int Port() const { return server_->Port(); }

  std::atomic<int> ran = 0;

 private:
  Router router_;
  std::unique_ptr<testing::LoopbackServer> server_;
};

std::string Head(const std::string& path, const std::string& type, const std::string& framing) {
  return "POST " + path + " HTTP/1.1\r\nHost: localhost\r\nContent-Type: " + type + "\r\n" +
         framing + "\r\n";
}

std::string Chunked(const std::string& body) {
  std::string out;
  for (size_t at = 0; at < body.size(); at += 64 * 1024) {
    const std::string piece = body.substr(at, 64 * 1024);
    char size[32];
    std::snprintf(size, sizeof size, "%zx\r\n", piece.size());
    out += size + piece + "\r\n";
  }
  return out + "0\r\n\r\n";
}

std::string Form(size_t file_bytes) {
  return "--b\r\nContent-Disposition: form-data; name=\"file\"; filename=\"a.bin\"\r\n\r\n" +
         std::string(file_bytes, 'f') + "\r\n--b--\r\n";
}

TEST(BodyBound, ABodyBeyondItsRouteIsRefusedFromTheHeadAlone) {
  BodyBoundServer server;
  struct Case {
    std::string path;
    std::string type;
    uint64_t length;
    std::string message;  // in the refusal
  };
  const std::string route = "berkas uji melebihi batas 1 MiB";
  const std::string fallback = "Ukuran permintaan melebihi batas 2 MiB";
  const std::vector<Case> cases = {
      // Each upload shape has its own room around the 1 MiB file.
      {"/upload", "application/json", UploadBodyBound("application/json", kMiB) + 1, route},
      {"/upload", "multipart/form-data; boundary=b", UploadBodyBound("multipart/x", kMiB) + 1, route},
      {"/upload", "application/octet-stream", kMiB + 1, route},
      // A route without a bound of its own, and a mounted handler, have the server's.
      {"/plain", "application/json", kFallback + 1, fallback},
      {"/mounted/x", "application/json", kFallback + 1, fallback},
      // Far beyond: the same answer, just as fast.
      {"/upload", "application/json", 900 * kMiB, route},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path + " " + c.type + " " + std::to_string(c.length));
    testing::RawClient client(server.Port());
    ASSERT_TRUE(client.connected());
    // Only the head: the answer must come without a byte of the body.
    ASSERT_TRUE(client.Send(Head(c.path, c.type, "Content-Length: " + std::to_string(c.length) + "\r\n")));
    const std::string reply = client.ReadReply(10s);
    EXPECT_EQ(reply.rfind("HTTP/1.1 413", 0), 0u) << reply.substr(0, 300);
    EXPECT_NE(reply.find(c.message), std::string::npos) << reply;
    EXPECT_NE(reply.find("Connection: close"), std::string::npos) << reply;
    EXPECT_TRUE(client.Closed());
  }
  EXPECT_EQ(server.ran.load(), 0);

  // Within the bounds the routes run.
  struct Fit {
    std::string path;
    std::string type;
    std::string body;
    std::string answer;
  };
  const std::string b64 = std::string(kMiB / 3 * 4, 'Q');  // just under 1 MiB once decoded
  const std::vector<Fit> fits = {
      {"/upload", "multipart/form-data; boundary=b", Form(kMiB), "size:" + std::to_string(kMiB)},
      {"/upload", "application/octet-stream", std::string(kMiB, 'r'), "size:" + std::to_string(kMiB)},
      {"/upload", "application/json", "{\"file_base64\":\"" + b64 + "\"}",
       "size:" + std::to_string(b64.size() / 4 * 3)},
      {"/plain", "application/json", std::string(kFallback, ' '), "size:" + std::to_string(kFallback)},
  };
  for (const Fit& f : fits) {
    SCOPED_TRACE(f.path + " " + f.type);
    testing::RawClient client(server.Port());
    ASSERT_TRUE(client.Send(Head(f.path, f.type, "Content-Length: " + std::to_string(f.body.size()) +
                                                     "\r\n") + f.body));
    const std::string reply = client.ReadReply();
    EXPECT_EQ(reply.rfind("HTTP/1.1 200", 0), 0u) << reply.substr(0, 300);
    EXPECT_NE(reply.find(f.answer), std::string::npos) << reply.substr(0, 300);
  }
  EXPECT_EQ(server.ran.load(), static_cast<int>(fits.size()));
}

TEST(BodyBound, ABodyWithoutALengthIsReadOnlyUpToTheBound) {
  BodyBoundServer server;
  struct Case {
    std::string path;
    std::string type;
    std::string body;
    int status;
    std::string answer;
    bool runs;  // the handler runs (a multipart body is read by it)
  };
  const std::string route = "berkas uji melebihi batas 1 MiB";
  const std::vector<Case> cases = {
      {"/upload", "application/octet-stream", std::string(kMiB + 1, 'r'), 413, route, false},
      {"/upload", "application/octet-stream", std::string(kMiB, 'r'), 200,
       "size:" + std::to_string(kMiB), true},
      // A form past its bound fails its reader; the route's refusal answers, not its handler.
      {"/upload", "multipart/form-data; boundary=b", Form(13 * kMiB), 413, route, true},
      {"/upload", "multipart/form-data; boundary=b", Form(kMiB), 200,
       "size:" + std::to_string(kMiB), true},
      {"/plain", "application/json", std::string(4 * kMiB, ' '), 413,
       "Ukuran permintaan melebihi batas 2 MiB", false},
      {"/plain", "application/json", std::string(kFallback, ' '), 200,
       "size:" + std::to_string(kFallback), true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path + " " + c.type + " " + std::to_string(c.body.size()));
    const int before = server.ran.load();
    testing::RawClient client(server.Port());
    ASSERT_TRUE(client.connected());
    ASSERT_TRUE(client.Send(Head(c.path, c.type, "Transfer-Encoding: chunked\r\n")));
    // The client sends it all: a refused body is taken and dropped, never reset.
    EXPECT_TRUE(client.Send(Chunked(c.body)));
    const std::string reply = client.ReadReply();
    EXPECT_EQ(reply.rfind("HTTP/1.1 " + std::to_string(c.status), 0), 0u) << reply.substr(0, 300);
    EXPECT_NE(reply.find(c.answer), std::string::npos) << reply.substr(0, 300);
    EXPECT_EQ(server.ran.load() - before, c.runs ? 1 : 0);
    if (c.status == 413) {
      EXPECT_NE(reply.find("Connection: close"), std::string::npos) << reply.substr(0, 300);
      EXPECT_TRUE(client.Closed());
    }
  }
}

TEST(BodyBound, TheLookupFollowsTheRouteTable) {
  Router root;
  root.Group("/api", [](Router& api) {
    api.Post("/a/{id}", UploadBound(kMiB), [](Request&, Response&) {});
    api.Post("/a/fixed", [](Request&, Response&) {});
    api.Put("/a/{id}", BodyBound{[](std::string_view) { return uint64_t{7}; }, {}},
            [](Request&, Response&) {});
    api.Mount("/m", [](Request&, Response&) {});
  });
  struct Case {
    std::string method, path, type;
    std::optional<uint64_t> bound;
  };
  const std::vector<Case> cases = {
      {"POST", "/api/a/5", "application/octet-stream", kMiB},
      {"POST", "/api/a/5", "application/json", UploadBodyBound("application/json", kMiB)},
      {"POST", "/api/a/fixed", "application/json", std::nullopt},  // the static route, no bound
      {"PUT", "/api/a/fixed", "", 7},  // the parameter route takes the method static lacks
      {"GET", "/api/a/5", "", std::nullopt},
      {"POST", "/api/m/x", "", std::nullopt},
      {"POST", "/api/none", "", std::nullopt},
      {"POST", "/elsewhere", "", std::nullopt},
  };
  for (const Case& c : cases)
    EXPECT_EQ(root.BodyBoundOf(c.method, c.path, c.type), c.bound) << c.method << " " << c.path;
}

}  // namespace
}  // namespace rovalt::http
