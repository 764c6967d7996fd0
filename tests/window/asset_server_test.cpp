/*
 * Checks the handler that answers the page's requests inside the window: a GET for a listed page
 * file is served from memory, and other requests are turned into an HTTP request for the root
 * handler. The first test tells the two paths apart by counting the root handler's calls. The
 * second checks that file and stream replies are passed on as a path or a callback instead of a
 * finished body.
 */
#include "app/asset_server.h"

#include <gtest/gtest.h>

namespace {

using rovalt::platform::SchemeReply;
using rovalt::platform::SchemeRequest;

const rovalt::embedded::File kFiles[] = {
    {"assets/app.js", "console.log(1)"},
    {"index.html", "<html></html>"},
};

TEST(AssetServer, PageFilesFirstEverythingElseToTheRootHandler) {
  rovalt::http::Request seen;
  int calls = 0;
  auto serve = rovalt::app::MakeAssetServer(
      [&](rovalt::http::Request& req, rovalt::http::Response& res) {
        ++calls;
        seen = req;
        res.SetHeader("X-Test", "ya");
        res.Send(202, "application/json", "{}");
      },
      kFiles);

  // "/" stands for index.html, and the content type follows from the file's extension.
  struct Case {
    std::string path, type, body;
  } files[] = {{"/", "text/html; charset=utf-8", "<html></html>"},
               {"/assets/app.js", "application/javascript; charset=utf-8", "console.log(1)"}};
  for (const auto& c : files) {
    // A fresh reply for each case, so the header count below belongs to this request alone.
    SchemeReply out;
    serve(SchemeRequest{"GET", c.path, "", {}, ""}, out);
    EXPECT_EQ(out.status, 200) << c.path;
    EXPECT_EQ(out.body, c.body) << c.path;
    ASSERT_EQ(out.headers.size(), 1u);
    EXPECT_EQ(out.headers[0].second, c.type) << c.path;
  }
  EXPECT_EQ(calls, 0);

  SchemeReply out;
  serve(SchemeRequest{"POST", "/api/laporan%20baru", "a=1&b=x+y%21", {{"Content-Type", "text/plain"}},
                      "isi"},
        out);
  EXPECT_EQ(calls, 1);
  EXPECT_EQ(seen.method, "POST");
  // The path is decoded for routing while raw_path keeps the "%20". In the query "+" also means a
  // space, so "x+y%21" reads as "x y!".
  EXPECT_EQ(seen.path, "/api/laporan baru");
  EXPECT_EQ(seen.raw_path, "/api/laporan%20baru");
  EXPECT_EQ(seen.Query("b"), "x y!");
  EXPECT_EQ(seen.Header("Host"), "app");
  EXPECT_EQ(seen.Header("Content-Type"), "text/plain");
  EXPECT_EQ(seen.body, "isi");
  EXPECT_EQ(out.status, 202);
  EXPECT_EQ(out.body, "{}");
  bool has_test_header = false;
  // Searches by name, so the header's position among the others does not matter.
  for (const auto& [n, v] : out.headers) has_test_header |= (n == "X-Test" && v == "ya");
  EXPECT_TRUE(has_test_header);

  // A file the page does not have, and a POST to a page file, go to the router too.
  serve(SchemeRequest{"GET", "/config", "", {}, ""}, out);
  serve(SchemeRequest{"POST", "/index.html", "", {}, ""}, out);
  // One call from before plus these two.
  EXPECT_EQ(calls, 3);
}

TEST(AssetServer, StreamsAndFilesAreHandedOverNotGathered) {
  auto serve = rovalt::app::MakeAssetServer(
      [](rovalt::http::Request& req, rovalt::http::Response& res) {
        if (req.path == "/api/file") {
          // The test never creates this file; only its path has to reach the reply.
          res.SendFile(200, "application/zip", "/tmp/x.zip", 3);
          return;
        }
        res.Stream(200, "text/event-stream", [](rovalt::http::StreamSink& sink) {
          sink.Write("data: 1\n\n");
          sink.Write("data: 2\n\n");
        });
      },
      {});
  SchemeReply file;
  serve(SchemeRequest{"GET", "/api/file", "", {}, ""}, file);
  EXPECT_EQ(file.file_path, "/tmp/x.zip");
  EXPECT_TRUE(file.body.empty());
  SchemeReply stream;
  serve(SchemeRequest{"GET", "/api/progress", "", {}, ""}, stream);
  // Checked before use, because the next step calls it.
  ASSERT_TRUE(stream.stream);
  std::string got;
  // The test plays the window's part here: it runs the stream and collects both events in the
  // order they were written.
  stream.stream([&](std::string_view d) {
    got += d;
    return true;
  });
  EXPECT_EQ(got, "data: 1\n\ndata: 2\n\n");
}

}  // namespace
