// The desktop object's big-file methods on the headless desktop, against an in-process API that
// streams its replies and reads its uploads as the real handlers do.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "app/app.h"
#include "pkg/logger/logger.h"
#include "pkg/utils/error.h"
#include "platform/headless.h"
#include "test_support.h"

namespace fs = std::filesystem;
using rovalt::app::App;
using rovalt::testing::EnvGuard;
using rovalt::testing::TempDir;

namespace {

// The unnamed namespace keeps this helper local, so other test files can define the same name
// without a clash at link time.
std::string ReadAll(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

// Binds the app to a handler inside the test: requests under the base address go to Serve, which
// records what it saw for the test to check afterwards.
class AppTransferTest : public ::testing::Test {
 protected:
  AppTransferTest() : home_guard_("HOME", home_.str()), xdg_guard_("XDG_CONFIG_HOME", std::nullopt) {
    app_.SetApi("http://localhost:44593/api/", [this](rovalt::http::Request& q, rovalt::http::Response& s) {
      Serve(q, s);
    });
  }

  // GET …/big streams 3 MiB with a file name; GET …/fail answers 500 with a message; POST
  // …/upload reads the multipart file and echoes what it got.
  void Serve(rovalt::http::Request& q, rovalt::http::Response& s) {
    // Recorded before the path is looked at, so even a request that ends in 404 leaves its trace.
    // Each request overwrites the last.
    seen_path_ = q.path;
    seen_auth_ = q.Header("Authorization");
    seen_host_ = q.Header("Host");
    if (q.path == "/api/big") {
      s.Stream(200, "application/octet-stream", [](rovalt::http::StreamSink& sink) {
        // Three blocks of 1 MiB filled with a, b and c, so a byte's value tells which block it
        // came from.
        for (int i = 0; i < 3; ++i) sink.Write(std::string(1 << 20, static_cast<char>('a' + i)));
      });
      // This name, not the one the caller suggests, is what the download test expects on disk.
      s.SetHeader("Content-Disposition", "attachment; filename=\"dbpelaporan-full-1.zo4vezeve\"");
    } else if (q.path == "/api/fail") {
      s.Send(500, "application/json", "{\"message\":\"Gagal full backup pelaporan: x\",\"success\":false}\n");
    } else if (q.path == "/api/upload" && q.multipart) {
      std::string field, name, content;
      // The content may come in several pieces, so it is appended; the echoed size then shows
      // whether the whole file arrived.
      q.read_multipart(
          [&](const rovalt::http::MultipartPart& p) {
            field = p.name;
            name = p.filename;
            return true;
          },
          [&](const char* d, size_t n) {
            content.append(d, n);
            return true;
          });
      s.Send(200, "application/json",
             "{\"field\":\"" + field + "\",\"name\":\"" + name + "\",\"size\":" +
                 std::to_string(content.size()) + ",\"query\":\"" + q.query + "\"}");
    } else {
      s.Send(404, "text/plain", "404 page not found\n");
    }
  }

  TempDir home_;
  EnvGuard home_guard_, xdg_guard_;
  rovalt::platform::HeadlessDesktop desktop_;
  App app_{desktop_};
  std::string seen_path_, seen_auth_, seen_host_;
};

TEST_F(AppTransferTest, DownloadStreamsTheReplyIntoDownloadsUnderItsOwnName) {
  // The suggested name "cadangan.zo4vezeve" loses to the one in the reply's header.
  const std::string path = app_.DownloadToDownloads("http://localhost:44593/api/big?x=1", "cadangan.zo4vezeve", "Bearer t1");
  EXPECT_EQ(path, (home_.path() / "Downloads" / "dbpelaporan-full-1.zo4vezeve").string());
  EXPECT_EQ(fs::file_size(path), 3u << 20);
  // Offset 2 << 20 is the first byte of the third block, so "ccc" shows that the blocks arrived
  // complete and in order.
  EXPECT_EQ(ReadAll(path).substr((2 << 20), 3), "ccc");
  EXPECT_EQ(seen_path_, "/api/big");
  EXPECT_EQ(seen_auth_, "Bearer t1");
  // The handler sees the fixed host "app", not the host and port of the URL.
  EXPECT_EQ(seen_host_, "app");
  // A taken name gets the SaveToDownloads suffix; nothing is overwritten.
  const std::string second = app_.DownloadToDownloads("http://localhost:44593/api/big", "x", "");
  EXPECT_NE(second, path);
  // The app runs on the real clock here, so only the start of the suffixed name can be checked.
  EXPECT_TRUE(fs::path(second).filename().string().starts_with("dbpelaporan-full-1_"));
}

TEST_F(AppTransferTest, DownloadRefusesOtherAddressesAndCarriesTheServersMessage) {
  // The address must start with the whole base, final slash included: "/apix/big" and the bare
  // "/api" fail just as another host or scheme does.
  for (const char* url : {"http://localhost:44593/apix/big", "http://evil.example/api/big",
                          "file:///etc/passwd", "http://localhost:44593/api"}) {
    EXPECT_THROW(app_.DownloadToDownloads(url, "a", ""), rovalt::Error) << url;
  }
  try {
    app_.DownloadToDownloads("http://localhost:44593/api/fail", "a.zo4vezeve", "");
    ADD_FAILURE() << "no failure";
  } catch (const rovalt::Error& e) {
    // The message field of the JSON error body becomes the exception's text.
    EXPECT_STREQ(e.what(), "Gagal full backup pelaporan: x");
  }
  EXPECT_FALSE(fs::exists(home_.path() / "Downloads" / "a.zo4vezeve"));
}

TEST_F(AppTransferTest, UploadPicksNativelyThenStreamsTheFileAsMultipart) {
  const fs::path file = home_.path() / "besar.zo4vezeve";
  // 5 << 20 is 5242880 bytes, the size expected in both replies below.
  std::ofstream(file, std::ios::binary) << std::string(5 << 20, 'z');
  int dialogs = 0;
  desktop_.ScriptOpenDialog([&](const rovalt::platform::OpenDialogRequest& r) {
    ++dialogs;
    // The comma-separated extensions become one filter, each with "*" put in front.
    EXPECT_EQ(r.filters.front().patterns, (std::vector<std::string>{"*.zo4vezeve", "*.json", "*.txt"}));
    return std::vector<std::string>{file.string()};
  });
  // An empty address means pick only: the file is kept for the next call, and just its name and
  // size are returned.
  const auto picked = app_.UploadPickedFile("", ".zo4vezeve,.json,.txt", "");
  EXPECT_EQ(picked.dump(), R"({"name":"besar.zo4vezeve","size":5242880})");
  const auto reply = app_.Call("UploadPickedFile", R"(["http://localhost:44593/api/upload?prefixTable=1","","Bearer t2"])");
  const auto parsed = rovalt::json::Json::parse(reply);
  EXPECT_EQ(parsed["status"], 200);
  EXPECT_EQ(parsed["name"], "besar.zo4vezeve");
  // The server's reply is passed on as text inside the outer JSON, next to its status, and is not
  // merged into it.
  EXPECT_EQ(parsed["body"], R"({"field":"file","name":"besar.zo4vezeve","size":5242880,"query":"prefixTable=1"})");
  EXPECT_EQ(seen_auth_, "Bearer t2");
  EXPECT_EQ(dialogs, 1);  // the kept file was sent; no second dialog

  // Nothing kept: the send picks first; a cancelled pick sends nothing.
  desktop_.ScriptOpenDialog([&](const auto&) { return std::vector<std::string>{}; });
  // Cleared so that an empty value afterwards proves no request reached Serve.
  seen_path_.clear();
  EXPECT_EQ(app_.Call("UploadPickedFile", R"(["http://localhost:44593/api/upload",".json",""])"), "null");
  EXPECT_EQ(seen_path_, "");
  // The dialog is still scripted as cancelled, which gave null above, so this error comes from the
  // address.
  EXPECT_THROW(app_.UploadPickedFile("http://elsewhere/api/upload", "", ""), rovalt::Error);
}

}  // namespace
