/*
 * Checks the handler that RegisterSpaRoutes puts in front of a router: which paths get a page
 * file, which get index.html and which are passed on. No server runs; Call() builds a request,
 * invokes the handler directly and returns the response for inspection. The pages come from
 * folders below the working directory or from the embedded list given as the third argument. Each
 * test therefore moves into a fresh temporary folder, so that only the files it wrote there can be
 * found.
 */
#include "http/spa_handler.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <regex>

#include "test_support.h"

namespace rovalt::http {
namespace {

namespace fs = std::filesystem;
using rovalt::testing::ChdirGuard;
using rovalt::testing::TempDir;

// Sorted by path, as the executable's copy is.
const embedded::File kTree[] = {
    {"assets/app.js", "console.log('embedded')"},
    {"assets/style.css", "body{}"},
    {"favicon.ico", "ICO"},
    {"index.html", "<embedded index>"},
};

// Stands in for the real router. Its body repeats the path it was given, so a test sees both that
// a request was passed on and whether its path was changed.
Handler FakeRouter() {
  return [](Request& req, Response& res) { res.Send(200, "text/plain", "router:" + req.path); };
}

// The temporary stream is closed at the end of its statement, so the file is complete when this
// returns.
void Write(const fs::path& file, const std::string& content) {
  fs::create_directories(file.parent_path());
  std::ofstream(file, std::ios::binary) << content;
}

// A reply from disk only names its file in res.file(); nothing is sent here, so tests check that
// path and not the file's bytes.
Response Call(const Handler& h, const std::string& path, Headers headers = {}) {
  Request req;
  req.method = "GET";
  req.path = path;
  req.headers = std::move(headers);
  Response res;
  h(req, res);
  return res;
}

// kIndex and kFile both mean a 200 with a page file, kNotFound a 404 given without asking the
// router. kRouter means the request was passed on, kRedirect a 301.
enum class Want { kIndex, kFile, kNotFound, kRouter, kRedirect };
struct SpaCase {
  std::string path;
  Want want;
  std::string detail = "";  // the page file, the router's path or the Location
};

// GoogleTest finds this by argument-dependent lookup and prints the path for a case, not its raw
// bytes.
void PrintTo(const SpaCase& c, std::ostream* os) { *os << c.path; }

// The same page on disk (dist/) and inside the executable; both must answer alike.
class SpaPaths : public ::testing::TestWithParam<std::tuple<bool, SpaCase>> {};

// Runs each path twice, with and without a dist folder. The embedded list is passed both times, so
// the runs on disk also show that the folder is preferred to it.
TEST_P(SpaPaths, Answer) {
  const auto& [on_disk, c] = GetParam();
  TempDir dir;
  // Declared after `dir`, so it is destroyed first, while the folder object still exists.
  ChdirGuard cd(dir.path());
  if (on_disk) {
    for (const auto& f : kTree) Write(dir.path() / "dist" / f.path, "disk:" + std::string(f.data));
  }
  Handler h = RegisterSpaRoutes(FakeRouter(), {}, kTree);
  Response res = Call(h, c.path);
  const fs::path dist = dir.path() / "dist";
  switch (c.want) {
    case Want::kIndex:
    case Want::kFile: {
      std::string rel = c.want == Want::kIndex ? "index.html" : c.detail;
      EXPECT_EQ(res.status(), 200);
      // The two sources answer in different forms: a file on disk is named by its path, an
      // embedded one is copied into the body.
      if (on_disk) {
        ASSERT_TRUE(res.file().has_value());
        EXPECT_EQ(res.file()->path, (dist / rel).string());
      } else {
        // The result is used without a check against the end, so each kFile row in the table must
        // name a path that kTree holds.
        auto file = std::find_if(std::begin(kTree), std::end(kTree),
                                 [&](const embedded::File& f) { return f.path == rel; });
        EXPECT_EQ(res.body(), file->data);
      }
      // The type follows the file that is served and not the path asked for: /report.pdf gets
      // index.html and so text/html.
      std::string type = rel.ends_with(".js")    ? "application/javascript; charset=utf-8"
                         : rel.ends_with(".css") ? "text/css; charset=utf-8"
                         : rel.ends_with(".ico") ? "image/x-icon"
                                                 : "text/html; charset=utf-8";
      EXPECT_EQ(res.headers().Get("Content-Type"), type);
      break;
    }
    case Want::kNotFound:
      EXPECT_EQ(res.status(), 404);
      EXPECT_EQ(res.body(), "404 page not found\n");
      break;
    case Want::kRouter:
      EXPECT_EQ(res.body(), "router:" + c.detail);
      break;
    case Want::kRedirect:
      EXPECT_EQ(res.status(), 301);
      EXPECT_EQ(res.headers().Get("Location"), c.detail);
      break;
  }
}

INSTANTIATE_TEST_SUITE_P(
    Table, SpaPaths,
    ::testing::Combine(
        ::testing::Bool(),
        ::testing::Values(SpaCase{"/", Want::kIndex},
                          SpaCase{"/app/slik/proses", Want::kIndex},
                          SpaCase{"/assets/missing.js", Want::kNotFound},
                          SpaCase{"/logo.png", Want::kNotFound},
                          SpaCase{"/x/assets/y", Want::kNotFound},
                          SpaCase{"/report.pdf", Want::kIndex},
                          SpaCase{"/data.json", Want::kIndex},
                          SpaCase{"/assets/app.js", Want::kFile, "assets/app.js"},
                          SpaCase{"/app/x/assets/app.js", Want::kFile, "assets/app.js"},
                          SpaCase{"/assets/style.css", Want::kFile, "assets/style.css"},
                          SpaCase{"/favicon.ico", Want::kFile, "favicon.ico"},
                          SpaCase{"/config", Want::kRouter, "/config"},
                          SpaCase{"/config/test", Want::kIndex},
                          SpaCase{"/api", Want::kRouter, "/api"},
                          SpaCase{"/apidocs", Want::kRouter, "/apidocs"},
                          SpaCase{"/api/../x", Want::kRouter, "/api/../x"},
                          SpaCase{"/index.html", Want::kRedirect, "./"},
                          SpaCase{"/favicon.ico/", Want::kRedirect, "../favicon.ico"},
                          SpaCase{"/assets/app.js/", Want::kFile, "assets/app.js"},
                          SpaCase{"/../../etc/passwd", Want::kIndex},
                          SpaCase{"/assets/../../../etc/passwd", Want::kIndex})));

TEST(SpaHandler, FirstFolderWithAnIndexWins) {
  TempDir dir;
  ChdirGuard cd(dir.path());
  // dist holds a file but no index.html, so it is passed over and public is used.
  Write(dir.path() / "dist" / "app.js", "no index here");
  Write(dir.path() / "public" / "index.html", "public");
  Write(dir.path() / "extra" / "index.html", "extra");
  EXPECT_EQ(Call(RegisterSpaRoutes(FakeRouter(), {}, kTree), "/").file()->path,
            (dir.path() / "public" / "index.html").string());
  // A folder given by the caller comes before public, although both have an index. The name is
  // relative and is taken from the working directory.
  EXPECT_EQ(Call(RegisterSpaRoutes(FakeRouter(), {"extra"}, kTree), "/").file()->path,
            (dir.path() / "extra" / "index.html").string());
}

TEST(SpaHandler, WithoutAnyPageEverythingGoesToTheRouter) {
  TempDir dir;
  ChdirGuard cd(dir.path());
  // No folder and an empty list: even a path below /assets/ is passed on, where it would be a 404
  // if there were pages.
  Handler h = RegisterSpaRoutes(FakeRouter(), {}, {});
  EXPECT_EQ(Call(h, "/app/slik").body(), "router:/app/slik");
  EXPECT_EQ(Call(h, "/assets/x.js").body(), "router:/assets/x.js");

  // An embedded copy without index.html hands page routes to the router.
  const embedded::File only_script[] = {{"assets/app.js", "x"}};
  // One embedded file is enough for missing assets to be answered with 404 here; only the page
  // route still goes to the router.
  Handler partial = RegisterSpaRoutes(FakeRouter(), {}, only_script);
  EXPECT_EQ(Call(partial, "/app/slik").body(), "router:/app/slik");
  EXPECT_EQ(Call(partial, "/assets/y.js").status(), 404);
}

TEST(SpaHandler, DiskFilesCarryLastModifiedAndAnswerConditionalRequests) {
  TempDir dir;
  ChdirGuard cd(dir.path());
  Write(dir.path() / "dist" / "index.html", "i");
  Write(dir.path() / "dist" / "assets" / "app.js", "a");
  Handler h = RegisterSpaRoutes(FakeRouter(), {}, {});

  Response first = Call(h, "/assets/app.js");
  std::string modified = first.headers().Get("Last-Modified");
  // Conditional requests compare dates, so the header must have the fixed HTTP form, such as "Sun,
  // 06 Nov 1994 08:49:37 GMT".
  EXPECT_TRUE(std::regex_match(
      modified, std::regex(R"((Mon|Tue|Wed|Thu|Fri|Sat|Sun), \d\d [A-Z][a-z]{2} \d{4} \d\d:\d\d:\d\d GMT)")))
      << modified;
  Headers since;
  // The date holds whole seconds while a file's time can be finer. Sending back the server's own
  // value must still count as unchanged.
  since.Set("If-Modified-Since", modified);
  Response again = Call(h, "/assets/app.js", since);
  EXPECT_EQ(again.status(), 304);
  // A 304 has no content, so neither a file nor a type may be set.
  EXPECT_FALSE(again.file().has_value());
  EXPECT_FALSE(again.headers().Has("Content-Type"));

  Headers old;
  // Far older than the file just written, so the file is sent again in full.
  old.Set("If-Modified-Since", "Sun, 06 Nov 1994 08:49:37 GMT");
  Response changed = Call(h, "/assets/app.js", old);
  EXPECT_EQ(changed.status(), 200);
  EXPECT_TRUE(changed.file().has_value());
}

TEST(SpaHandler, SymlinkOutOfTheFolderIsNotServed) {
  TempDir dir;
  ChdirGuard cd(dir.path());
  Write(dir.path() / "dist" / "index.html", "i");
  Write(dir.path() / "secret.js", "secret");
  fs::create_directories(dir.path() / "dist" / "assets");
  // By its name the link lies inside dist/assets, but it leads to a file outside dist. The answer
  // has to depend on where it leads.
  fs::create_symlink(dir.path() / "secret.js", dir.path() / "dist" / "assets" / "leak.js");
  Response res = Call(RegisterSpaRoutes(FakeRouter(), {}, {}), "/assets/leak.js");
  EXPECT_EQ(res.status(), 404);
  EXPECT_FALSE(res.file().has_value());
}

}  // namespace
}  // namespace rovalt::http
