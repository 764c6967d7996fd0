/*
 * Drives the patch handler without a network: requests are filled in by hand and served by a
 * router holding just the patch routes. The first test runs a patch in a second thread while this
 * one sends a competing request and reads the event stream. The second calls the handler directly
 * with an empty database name to check the shape of the reply.
 */
#include <thread>

#include "modules/maintenance/patch_handler.h"
#include "http/router.h"
#include "patch_fixture.h"
#include "pkg/progress/progress.h"

namespace rovalt::testing {
namespace {

class CollectSink : public http::StreamSink {
 public:
  // Reports each write as accepted, so the stream runs until it ends by itself.
  bool Write(std::string_view data) override {
    text += data;
    return true;
  }
  std::string text;
};

// Progress values of the "data: {...}" events, in order, and the last event's state.
std::vector<json::OrderedJson> Events(const std::string& text) {
  std::vector<json::OrderedJson> out;
  // The 6 is the length of "data: ", and a blank line ends an event. For `data: {"a":1}` at
  // position 0, end is 13 and the 7 characters from position 6 are parsed.
  for (size_t pos = text.find("data: "); pos != std::string::npos; pos = text.find("data: ", pos + 1)) {
    const size_t end = text.find("\n\n", pos);
    out.push_back(json::OrderedJson::parse(text.substr(pos + 6, end - pos - 6)));
  }
  return out;
}

// An empty body gives a null JSON value instead of a parse error.
json::OrderedJson Call(http::Router& router, const std::string& method, const std::string& path,
                       http::Response& res) {
  http::Request req;
  req.method = method;
  req.path = req.raw_path = path;
  router.Serve(req, res);
  return res.body().empty() ? json::OrderedJson() : json::OrderedJson::parse(res.body());
}

class PatchHandlerTest : public PatchBank {
 protected:
  void SetUp() override {
    PatchBank::SetUp();
    handler_ = std::make_unique<http::PatchHandler>(*svc_);
    http::RegisterPatchRoutes(router_, *handler_);
  }
  std::unique_ptr<http::PatchHandler> handler_;
  http::Router router_;
};

TEST_F(PatchHandlerTest, SecondRunIsRefusedAndTheStreamFollowsTheFirst) {
  json::OrderedJson first;
  // The main thread reads `first` only after the join. Waiting for "processing" below makes sure
  // the next request meets a run already under way.
  std::thread run([&] {
    http::Response res;
    first = Call(router_, "POST", "/patch-aplikasi", res);
  });
  while (progress::PatchProgress().Get("patch").status != "processing") std::this_thread::yield();

  http::Response refused_res;
  const json::OrderedJson refused = Call(router_, "POST", "/patch-aplikasi", refused_res);
  EXPECT_EQ(refused_res.status(), 200);
  EXPECT_EQ(refused.dump(),
            R"({"message":"Patch sedang berjalan, tunggu hingga selesai.","results":[],"success":false})");

  http::Response stream_res;
  Call(router_, "GET", "/patch-aplikasi/stream", stream_res);
  ASSERT_TRUE(stream_res.stream());
  // The stream is read to its end on this thread while the run is still going, and the run is
  // joined afterwards.
  CollectSink sink;
  (*stream_res.stream())(sink);
  run.join();

  const auto events = Events(sink.text);
  ASSERT_FALSE(events.empty());
  for (size_t i = 1; i < events.size(); ++i) {
    EXPECT_LE(events[i - 1]["progress"].get<int>(), events[i]["progress"].get<int>());
  }
  EXPECT_EQ(events.back()["status"], "done");
  const size_t n = first["results"].size();
  EXPECT_EQ(events.back()["message"], "Patch master selesai (" + std::to_string(n) + " query diproses)");
  // Without a demo bank some master statements fail (their tables are missing).
  EXPECT_EQ(first["success"], false);
  EXPECT_EQ(first["message"], "Patch dijalankan dengan beberapa peringatan.");
  const auto& r0 = first["results"][0];
  EXPECT_EQ(r0.dump(), R"({"query":"Memulai pembaruan skema & struktur database: `)" + main_db_ + "` dan `" +
                           Rep() + R"(`...","success":true})");

  http::Response prog_res;
  const json::OrderedJson prog = Call(router_, "GET", "/patch-aplikasi/progress", prog_res);
  EXPECT_EQ(prog["status"], "done");
  EXPECT_EQ(prog["progress"], 100);
}

TEST_F(PatchHandlerTest, EmptyMainNameRepliesWithTheSingleResult) {
  WriteConfig("");
  svc_ = std::make_unique<service::PatchService>(pools_, *cfg_, service::PatchOptions{false});
  // A handler of its own, because handler_ was built in SetUp over the service that has just been
  // replaced.
  http::PatchHandler h(*svc_);
  http::Request req;
  http::Response res;
  h.RunPatch(req, res);
  EXPECT_EQ(res.status(), 200);
  EXPECT_EQ(res.headers().Get("Content-Type"), "application/json");
  const auto body = json::OrderedJson::parse(res.body());
  EXPECT_EQ(body["success"], false);
  ASSERT_EQ(body["results"].size(), 1u);
  EXPECT_EQ(body["results"][0]["query"], "Validasi Nama Database Utama");
  EXPECT_FALSE(body["results"][0].contains("info"));
}

}  // namespace
}  // namespace rovalt::testing
