/*
 * Sends real HTTP requests to HttpServer over the loopback and checks what reaches the handlers,
 * what goes back on the wire and how the server stops. The fixture's tests add their routes first
 * and then call Start(), which binds, listens on a second thread and opens one client. Handlers
 * run off the test's thread, so they hand results over through captured variables read after the
 * reply, or through promises where the order of events matters. TearDown closes the client before
 * it stops the server and joins the listener.
 */
#include "http/server.h"

#include <gtest/gtest.h>
#include <httplib.h>

#include <filesystem>
#include <fstream>
#include <future>
#include <thread>

#include "http/router.h"
#include "test_support.h"

namespace rovalt::http {
namespace {

using namespace std::chrono_literals;

// A real server on a free port of the loopback, serving `router`.
class ServerTest : public ::testing::Test {
 protected:
  // Returns void because the ASSERT macros need that. Binding comes before the thread starts, so
  // the port is known and the socket exists by the time the client is given its address.
  void Start() {
    // The handler looks at router_ through `this` on each request, so the router has to outlive
    // the server.
    server_ = std::make_unique<HttpServer>([this](Request& q, Response& r) { router_.Serve(q, r); });
    std::string error;
    ASSERT_TRUE(server_->Bind("127.0.0.1", 0, error)) << error;
    listener_ = std::thread([this] { server_->Listen(); });
    client_ = std::make_unique<httplib::Client>("127.0.0.1", server_->Port());
    client_->set_keep_alive(true);  // later requests reuse the connection of earlier ones
  }
  void TearDown() override {
    client_.reset();
    // server_ is null in a test that never called Start().
    if (server_) server_->Shutdown(5s);
    // Two tests join the listener themselves, which makes it unjoinable here. Destroying a thread
    // that is still joinable would end the whole program.
    if (listener_.joinable()) listener_.join();
  }

  // Members are destroyed in reverse order, so the router goes last, after the server whose
  // handler uses it.
  Router router_;
  std::unique_ptr<HttpServer> server_;
  std::thread listener_;
  std::unique_ptr<httplib::Client> client_;
};

TEST_F(ServerTest, RequestPartsAndBodiesArrive) {
  // Joins nine values with bars, so one string comparison checks them all. The last one reads
  // "lib" if a REMOTE_ADDR header gets through to the handler.
  auto echo = [](Request& q, Response& r) {
    r.Send(200, "text/plain",
           q.method + "|" + q.path + "|" + q.raw_path + "|" + q.query + "|" + q.Query("a") + "|" +
               q.Header("X-Test") + "|" + q.remote_addr + "|" + q.body + "|" +
               (q.headers.Has("REMOTE_ADDR") ? "lib" : ""));
  };
  for (const char* m : {"GET", "POST", "PUT", "PATCH", "DELETE"}) router_.Handle(m, "/echo/{x}", echo);
  Start();
  httplib::Headers h = {{"X-Test", "ya"}};
  auto get = client_->Get("/echo/a%20b?a=1%202&b=%26", h);
  ASSERT_TRUE(get);
  // The path is decoded ("a%20b" becomes "a b") while raw_path and query stay as sent; Query("a")
  // decodes its value, so "1%202" becomes "1 2".
  EXPECT_EQ(get->body, "GET|/echo/a b|/echo/a%20b|a=1%202&b=%26|1 2|ya|127.0.0.1||");
  auto post = client_->Post("/echo/p", h, "isi body", "text/plain");
  ASSERT_TRUE(post);
  EXPECT_EQ(post->body, "POST|/echo/p|/echo/p|||ya|127.0.0.1|isi body|");
  // Sent without `h`, so the query, Query("a") and X-Test are all empty: four bars in a row before
  // the address.
  EXPECT_EQ(client_->Put("/echo/p", "u", "text/plain")->body, "PUT|/echo/p|/echo/p||||127.0.0.1|u|");
  EXPECT_EQ(client_->Patch("/echo/p", "q", "text/plain")->body,
            "PATCH|/echo/p|/echo/p||||127.0.0.1|q|");
  EXPECT_EQ(client_->Delete("/echo/p", "d", "text/plain")->body,
            "DELETE|/echo/p|/echo/p||||127.0.0.1|d|");
}

TEST_F(ServerTest, BodyIsReadIntoOneBufferOfItsSize) {
  size_t capacity = 0;
  router_.Post("/big", [&capacity](Request& q, Response& r) {
    // Written before the reply is sent and read by the test only after Post() has returned.
    capacity = q.body.capacity();
    r.Send(200, "text/plain", std::to_string(q.body.size()));
  });
  Start();
  const std::string body(8 << 20, 'x');
  auto res = client_->Post("/big", body, "application/octet-stream");
  ASSERT_TRUE(res);
  EXPECT_EQ(res->body, std::to_string(body.size()));
  // The body has 8 << 20 = 8388608 bytes. Up to 63 spare bytes pass, which leaves room for
  // rounding but not for the large slack a buffer grown in steps can have.
  EXPECT_LT(capacity, body.size() + 64);
}

TEST_F(ServerTest, MultipartIsReadThroughTheReaderAndTheConnectionStaysUsable) {
  std::string seen;
  router_.Post("/upload", [&seen](Request& q, Response& r) {
    // The empty body shows that nothing was buffered before the handler ran; it has to pull the
    // parts itself.
    seen = q.multipart && q.body.empty() ? "multipart" : "buffered";
    bool ok = q.read_multipart(
        [&seen](const MultipartPart& p) {
          seen += "|" + p.name + ":" + p.filename + ":" + p.content_type + "=";
          return true;
        },
        [&seen](const char* d, size_t n) {
          // Appends, because one part's data may come in several calls.
          seen.append(d, n);
          return true;
        });
    // The body can be read only once. This second call has to return false, or the reply would be
    // "ok+again".
    bool again = q.read_multipart([](const MultipartPart&) { return true; },
                                  [](const char*, size_t) { return true; });
    r.Send(200, "text/plain", std::string(ok ? "ok" : "fail") + (again ? "+again" : ""));
  });
  // Never reads the body: the server must drain it before the next request.
  router_.Post("/ignore", [](Request&, Response& r) { r.WriteHeader(204); });
  // Stops in the middle: the rest of the body cannot be found again, the connection is closed.
  router_.Post("/partial", [](Request& q, Response& r) {
    // Returning false from the data callback ends the read, and read_multipart reports that as
    // false, hence 204. A 500 would mean the broken-off read counted as complete.
    bool ok = q.read_multipart([](const MultipartPart&) { return true; },
                               [](const char*, size_t) { return false; });
    r.WriteHeader(ok ? 500 : 204);
  });
  router_.Get("/after", [](Request&, Response& r) { r.Send(200, "text/plain", "after"); });
  Start();
  // Each item gives name, content, filename and content type, in that order.
  httplib::MultipartFormDataItems items = {{"prefix", "202401_0", "", ""},
                                           {"file", std::string(300000, 'z'), "a.xlsx", "app/x"}};
  auto res = client_->Post("/upload", items);
  ASSERT_TRUE(res);
  EXPECT_EQ(res->body, "ok");
  EXPECT_EQ(seen, "multipart|prefix::=202401_0|file:a.xlsx:app/x=" + std::string(300000, 'z'));
  // Both routes leave body bytes unread. If those stayed on a reused connection they would be
  // parsed as the start of the next request, so /after has to come back intact each time.
  for (const char* path : {"/ignore", "/partial"}) {
    auto done = client_->Post(path, items);
    ASSERT_TRUE(done) << path;
    EXPECT_EQ(done->status, 204) << path;
    auto after = client_->Get("/after");
    ASSERT_TRUE(after) << path;
    EXPECT_EQ(after->body, "after") << path;
  }
}

TEST_F(ServerTest, MultipartRawBodyIsReadable) {
  std::string raw;
  router_.Post("/raw", [&raw](Request& q, Response& r) {
    bool ok = q.read_body([&raw](const char* d, size_t n) {
      raw.append(d, n);
      return true;
    });
    r.WriteHeader(ok ? 200 : 500);
  });
  Start();
  // Written by hand so that the exact bytes are known, boundaries included: read_body must deliver
  // them unparsed. The content type below is in mixed case, since media types ignore case.
  const std::string body = "--XB\r\nContent-Disposition: form-data; name=\"a\"\r\n\r\n1\r\n--XB--\r\n";
  auto res = client_->Post("/raw", body, "Multipart/Form-Data; boundary=XB");
  ASSERT_TRUE(res);
  EXPECT_EQ(res->status, 200);
  EXPECT_EQ(raw, body);
}

TEST_F(ServerTest, StreamChunksLeaveAsTheyAreWritten) {
  std::promise<void> first_seen;
  // A shared future can be copied into both nested lambdas; a plain std::future can only be moved.
  auto first_seen_future = first_seen.get_future().share();
  router_.Get("/events", [first_seen_future](Request&, Response& r) {
    // A type the server library would compress when asked, holding chunks in its compressor.
    r.Stream(200, "text/plain; charset=utf-8", [first_seen_future](StreamSink& sink) {
      // If this chunk were held back, the wait below would run out after ten seconds, the second
      // chunk would never be written and the comparison of `got` would fail.
      sink.Write("data: 1\n\n");
      // The client answers only once the first chunk has reached it.
      if (first_seen_future.wait_for(10s) != std::future_status::ready) return;
      sink.Write("data: 2\n\n");
    });
  });
  Start();
  std::string got;
  bool signalled = false;
  auto res = client_->Get("/events", {{"Accept-Encoding", "gzip, deflate, br"}},
                          [&](const char* d, size_t n) {
                            got.append(d, n);
                            // Searches all that has come so far, since a chunk may arrive split.
                            // The flag keeps set_value() to one call; a second would throw.
                            if (!signalled && got.find("data: 1\n\n") != std::string::npos) {
                              signalled = true;
                              first_seen.set_value();
                            }
                            return true;
                          });
  ASSERT_TRUE(res);
  EXPECT_TRUE(signalled);
  EXPECT_EQ(got, "data: 1\n\ndata: 2\n\n");
  // No length was given to Stream(), so the reply has to be chunked.
  EXPECT_EQ(res->get_header_value("Transfer-Encoding"), "chunked");
  EXPECT_FALSE(res->has_header("Content-Encoding"));
}

TEST_F(ServerTest, StreamWriteFailsOnceTheClientIsGone) {
  std::promise<bool> ended;
  router_.Get("/events", [&ended](Request&, Response& r) {
    r.Stream(200, "text/event-stream", [&ended](StreamSink& sink) {
      const std::string chunk(16 * 1024, 'e');
      // Up to 100000 chunks of 16 KiB, about 1.6 GB, far more than socket buffers take in. The
      // loop therefore can't finish just because the system stored the data for a client that has
      // gone.
      for (int i = 0; i < 100000; ++i) {
        if (!sink.Write(chunk)) return ended.set_value(true);
      }
      ended.set_value(false);
    });
  });
  Start();
  // The receiver refuses the first data, which cancels the request and leaves no result; stop()
  // then closes the connection.
  auto res = client_->Get("/events", [](const char*, size_t) { return false; });
  EXPECT_FALSE(res);
  client_->stop();
  auto done = ended.get_future();
  // The handler may have ended before the future is fetched; the promise keeps the value. The time
  // limit turns a write that never fails into a test failure instead of a hang.
  ASSERT_EQ(done.wait_for(30s), std::future_status::ready);
  EXPECT_TRUE(done.get());
}

// A stream that knows its length says it instead of coming in chunks; one that ends short of it
// is cut off, so the client never takes a part for the whole.
TEST_F(ServerTest, SizedStreamsNameTheirLengthAndAShortOneIsCut) {
  const std::string piece(100 * 1024, 's');
  struct Case {
    std::string path;
    // Both routes write three pieces of 102400 bytes, 307200 in all. /whole announces just that,
    // /short announces 409600 and so ends one piece early.
    uint64_t length;
  } cases[] = {{"/whole", 3 * piece.size()}, {"/short", 4 * piece.size()}};
  for (const Case& c : cases)
    router_.Get(c.path, [&piece, length = c.length](Request&, Response& r) {
      r.Stream(200, "application/xml; charset=utf-8", length, [&piece](StreamSink& sink) {
        for (int i = 0; i < 3; ++i)
          if (!sink.Write(piece)) return;
      });
    });
  Start();
  auto whole = client_->Get("/whole");
  ASSERT_TRUE(whole);
  EXPECT_EQ(whole->status, 200);
  EXPECT_EQ(whole->get_header_value("Content-Length"), std::to_string(3 * piece.size()));
  EXPECT_FALSE(whole->has_header("Transfer-Encoding"));
  EXPECT_EQ(whole->get_header_value("Content-Type"), "application/xml; charset=utf-8");
  EXPECT_EQ(whole->body.size(), 3 * piece.size());
  auto cut = client_->Get("/short");
  // Accepts a failed request as well as a shorter body; only a full 409600 bytes would be wrong.
  EXPECT_FALSE(cut && cut->body.size() == 4 * piece.size());
}

TEST_F(ServerTest, FileRepliesAnswerRanges) {
  rovalt::testing::TempDir dir;
  std::string content;
  // The letters repeat every 26 bytes, so a range read from a slightly wrong offset gives
  // different text. Byte 10 is 'k'.
  for (int i = 0; i < 1000; ++i) content += static_cast<char>('a' + i % 26);
  auto path = dir.path() / "f.bin";
  std::ofstream(path, std::ios::binary) << content;
  router_.Get("/file", [&](Request&, Response& r) {
    r.SendFile(200, "application/octet-stream", path.string(), content.size());
  });
  router_.Get("/empty-body", [](Request&, Response& r) { r.Send(200, "text/plain", "0123456789"); });
  Start();

  auto whole = client_->Get("/file");
  ASSERT_TRUE(whole);
  EXPECT_EQ(whole->status, 200);
  EXPECT_EQ(whole->body, content);

  // Both ends of a range count, so 10-19 is ten bytes.
  auto part = client_->Get("/file", {{"Range", "bytes=10-19"}});
  ASSERT_TRUE(part);
  EXPECT_EQ(part->status, 206);
  EXPECT_EQ(part->body, content.substr(10, 10));
  EXPECT_EQ(part->get_header_value("Content-Range"), "bytes 10-19/1000");

  // The end lies past the file and is cut to its last byte, 999, which leaves ten bytes.
  auto tail = client_->Get("/file", {{"Range", "bytes=990-5000"}});
  ASSERT_TRUE(tail);
  EXPECT_EQ(tail->status, 206);
  EXPECT_EQ(tail->body, content.substr(990));

  // A start past the end can't be met; the 416 reply names the real size, so the client can ask
  // again.
  auto beyond = client_->Get("/file", {{"Range", "bytes=2000-"}});
  ASSERT_TRUE(beyond);
  EXPECT_EQ(beyond->status, 416);
  EXPECT_EQ(beyond->get_header_value("Content-Range"), "bytes */1000");

  // Only files answer ranges; other replies are sent whole.
  auto body = client_->Get("/empty-body", {{"Range", "bytes=2-3"}});
  ASSERT_TRUE(body);
  EXPECT_EQ(body->status, 200);
  EXPECT_EQ(body->body, "0123456789");
}

TEST_F(ServerTest, HeadIsNotAnsweredByGetRoutes) {
  router_.Get("/x", [](Request&, Response& r) { r.Send(200, "text/plain", "x"); });
  Start();
  auto res = client_->Head("/x");
  ASSERT_TRUE(res);
  // The path is known but not for this method, so the answer is 405 with the allowed method and
  // not 404.
  EXPECT_EQ(res->status, 405);
  EXPECT_EQ(res->get_header_value("Allow"), "GET");
}

TEST_F(ServerTest, ExceptionAnswers500AndServerGoesOn) {
  router_.Get("/boom", [](Request&, Response&) { throw std::runtime_error("meledak"); });
  router_.Get("/ok", [](Request&, Response& r) { r.Send(200, "text/plain", "ok"); });
  Start();
  auto boom = client_->Get("/boom");
  ASSERT_TRUE(boom);
  EXPECT_EQ(boom->status, 500);
  // A second request shows that the exception ended neither the listener nor the server's ability
  // to answer.
  auto ok = client_->Get("/ok");
  ASSERT_TRUE(ok);
  EXPECT_EQ(ok->body, "ok");
}

TEST_F(ServerTest, ShutdownGivesUpAfterTheGrace) {
  std::promise<void> entered, release;
  auto release_future = release.get_future().share();
  router_.Get("/slow", [&entered, release_future](Request&, Response& r) {
    entered.set_value();
    release_future.wait();
    r.WriteHeader(204);
  });
  Start();
  // Get() blocks until the handler is released, so it needs a thread of its own.
  std::thread caller([this] { client_->Get("/slow"); });
  // Without this wait Shutdown() could run before the request arrived, find nothing to wait for
  // and return true.
  entered.get_future().wait();
  EXPECT_FALSE(server_->Shutdown(50ms));  // the handler is still running
  // The handler must be released before the joins, as the caller is still waiting for its reply.
  release.set_value();
  caller.join();
  listener_.join();
}

TEST_F(ServerTest, ShutdownOfAnIdleServerFinishes) {
  Start();
  EXPECT_TRUE(server_->Shutdown(5s));
  // Returns only if Shutdown() made Listen() return.
  listener_.join();
}

TEST(HttpServer, BindReportsABusyPort) {
  // Binding alone holds the port; `first` never listens. Its port is chosen by the system, so the
  // expected message is built from Port().
  HttpServer first([](Request&, Response&) {});
  std::string error;
  ASSERT_TRUE(first.Bind("127.0.0.1", 0, error)) << error;
  HttpServer second([](Request&, Response&) {});
  EXPECT_FALSE(second.Bind("127.0.0.1", first.Port(), error));
  EXPECT_EQ(error, "listen tcp 127.0.0.1:" + std::to_string(first.Port()) +
                       ": bind: address already in use");
}

}  // namespace
}  // namespace rovalt::http
