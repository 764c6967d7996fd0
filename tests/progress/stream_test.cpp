/*
 * Checks how a job's progress reaches an HTTP client, as a stream of events or as a single read
 * that may wait. StreamSSE puts a writer on the response, and the tests run it against a recording
 * sink or through a real server on the loopback address. WriteProgress answers with one JSON
 * document. Both read a local store that a test may change during the request, and a server is
 * bound, listened to on its own thread, shut down and then joined.
 */
#include <gtest/gtest.h>
#include <httplib.h>

#include <atomic>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "http/progress_stream.h"
#include "http/server.h"

namespace rovalt::http {
namespace {

using namespace std::chrono_literals;

// Records every event; `on_write` may change the store between events or refuse a write.
class FakeSink : public StreamSink {
 public:
  explicit FakeSink(std::function<bool(size_t)> on_write) : on_write_(std::move(on_write)) {}
  // The event is copied and recorded before the callback is asked, so a refused write still counts
  // as an event.
  bool Write(std::string_view data) override {
    events.emplace_back(data);
    return on_write_(events.size());
  }
  std::vector<std::string> events;

 private:
  std::function<bool(size_t)> on_write_;
};

// Builds the expected event from a state: a data line with the JSON, closed by an empty line.
std::string Event(const progress::ProgressState& st) {
  return "data: " + json::Encode(st.ToJson()) + "\n\n";
}

TEST(ProgressStream, EndsRightAfterTheFirstFinalState) {
  progress::Store store;
  store.Init("patch", "mulai");
  Response res;
  StreamSSE(res, store, "PATCH");
  ASSERT_TRUE(res.stream());
  // Ends the job right after the first event is recorded. The sink would accept more, so a count
  // of two shows that the stream stopped by itself.
  FakeSink sink([&store](size_t n) {
    if (n == 1) store.Update("patch", "done", 100, "selesai");
    return true;
  });
  (*res.stream())(sink);
  ASSERT_EQ(sink.events.size(), 2u);
  EXPECT_EQ(sink.events[0].rfind(R"(data: {"status":"processing","progress":0,)", 0), 0u)
      << sink.events[0];
  EXPECT_EQ(sink.events[1], Event(store.Get("patch")));
}

TEST(ProgressStream, IdleKeyStreamsUntilTheClientIsGone) {
  progress::Store store;
  Response res;
  StreamSSE(res, store, "belum");
  // Writes one and two are accepted and the third is refused, which gives three recorded events.
  // Idle is not a final state, so only the refusal ends the stream.
  FakeSink sink([](size_t n) { return n < 3; });
  (*res.stream())(sink);
  ASSERT_EQ(sink.events.size(), 3u);
  for (const auto& e : sink.events) {
    EXPECT_EQ(e, R"(data: {"status":"idle","progress":0,"message":"Idle"})"
                 "\n\n");
  }
}

TEST(ProgressStream, FinishedJobThroughTheServerGivesOneEventAndItsHeaders) {
  progress::Store store;
  store.Update("obox", "error", 70, "gagal");
  HttpServer server([&store](Request&, Response& res) { StreamSSE(res, store, "obox"); });
  std::string error;
  // Port 0 lets the system pick a free port, which Port() reports after the bind.
  ASSERT_TRUE(server.Bind("127.0.0.1", 0, error)) << error;
  std::thread listener([&server] { server.Listen(); });

  httplib::Client client("127.0.0.1", server.Port());
  auto res = client.Get("/api/patch-aplikasi/stream");
  // Listen holds its thread until the shutdown, so this comes before the join. Both come before
  // the ASSERT, which would otherwise leave the test with a joinable thread.
  server.Shutdown(5s);
  listener.join();

  ASSERT_TRUE(res);
  EXPECT_EQ(res->status, 200);
  EXPECT_EQ(res->get_header_value("Content-Type"), "text/event-stream");
  EXPECT_EQ(res->get_header_value("Cache-Control"), "no-cache");
  EXPECT_FALSE(res->has_header("Access-Control-Allow-Origin"));
  EXPECT_EQ(res->headers.count("Connection"), 1u);
  EXPECT_EQ(res->body, Event(store.Get("obox")));
}

// The read of a job that ends while it waits answers the end; a read without a wait answers at
// once; a wait that is not a count of milliseconds is refused in Indonesian.
TEST(ProgressRead, WaitsForTheEndAndRefusesAMalformedWait) {
  progress::Store store;
  store.Init("f01", "mulai");
  std::atomic<bool> asked{false};
  HttpServer server([&](Request& req, Response& res) {
    asked = true;
    WriteProgress(req, res, store, "F01");
  });
  std::string error;
  ASSERT_TRUE(server.Bind("127.0.0.1", 0, error)) << error;
  std::thread listener([&server] { server.Listen(); });
  httplib::Client client("127.0.0.1", server.Port());
  client.set_read_timeout(30s);

  auto now = client.Get("/p");
  ASSERT_TRUE(now);
  EXPECT_EQ(now->status, 200);
  EXPECT_EQ(now->body, json::EncodeDocument(store.Get("f01").ToJson()));

  // The first read has already raised the flag; without the reset the job could end before the
  // waiting request reaches the handler.
  asked = false;
  std::thread ender([&] {
    while (!asked) std::this_thread::yield();
    store.Update("f01", "done", 100, "selesai");
  });
  // The wait asked for is over 16 minutes and the client gives up after 30 seconds, so the reply
  // cannot come from that wait running out.
  auto waited = client.Get("/p?wait=999999");
  ender.join();
  ASSERT_TRUE(waited);
  EXPECT_EQ(waited->status, 200);
  EXPECT_EQ(waited->get_header_value("Content-Type"), "application/json");
  EXPECT_EQ(waited->body, json::EncodeDocument(store.Get("f01").ToJson()));
  EXPECT_NE(waited->body.find(R"("status":"done")"), std::string::npos) << waited->body;

  // Besides text, a sign, an empty value and a fraction, a plain number that is too large is
  // refused too.
  for (const char* bad : {"abc", "-5", "", "1.5", "9999999999"}) {
    auto res = client.Get(std::string("/p?wait=") + bad);
    ASSERT_TRUE(res) << bad;
    EXPECT_EQ(res->status, 400) << bad;
    EXPECT_NE(res->body.find("Parameter wait harus berupa jumlah milidetik"), std::string::npos)
        << res->body;
    EXPECT_NE(res->body.find(R"("success":false)"), std::string::npos) << res->body;
  }
  server.Shutdown(5s);
  listener.join();
}

}  // namespace
}  // namespace rovalt::http
