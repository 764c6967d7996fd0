/*
 * Checks how a folder of uploads is served over HTTP and which folders uploads are stored in. For
 * the first, one temporary tree, a router and a loopback server are set up per suite and shared by
 * its tests, which only read from them. For the second, the path functions are called directly.
 * Their results depend on the working directory, HOME and USER_DATA_PATH, so each of those tests
 * gets folders and variables of its own.
 */
#include <gtest/gtest.h>
#include <httplib.h>

#include <filesystem>
#include <fstream>

#include "http/file_server.h"
#include "http/router.h"
#include "loopback_server.h"
#include "pkg/utils/upload_util.h"
#include "test_support.h"

namespace rovalt::http {
namespace {

namespace fs = std::filesystem;
using rovalt::testing::ChdirGuard;
using rovalt::testing::EnvGuard;
using rovalt::testing::TempDir;

void Write(const fs::path& file, const std::string& content) {
  // An output stream doesn't create missing folders, so they have to exist before it opens the
  // file.
  fs::create_directories(file.parent_path());
  std::ofstream(file, std::ios::binary) << content;
}

// body and type are compared only for status 200. A 404 is checked against one fixed text and a
// 301 by its status alone.
struct UploadCase {
  std::string path;  // as sent on the wire
  int status;
  std::string body = "";
  std::string type = "";
};

void PrintTo(const UploadCase& c, std::ostream* os) { *os << c.path; }

// <tmp>/config.json and <tmp>/uploads/config.json lie outside the served folder <tmp>/uploads/pdf.
class UploadServerBase : public ::testing::Test {
 protected:
  // Both suites below inherit this, and each runs it for itself. They run one after the other, so
  // the static pointers can be filled again once the first suite has torn down.
  static void SetUpTestSuite() {
    dir_ = new TempDir();
    const fs::path pdf = dir_->path() / "uploads" / "pdf";
    Write(dir_->path() / "config.json", "{\"password\":\"rahasia\"}");
    Write(dir_->path() / "uploads" / "config.json", "{\"password\":\"rahasia\"}");
    Write(pdf / "a.pdf", "%PDF-1.4 isi");
    Write(pdf / "sub" / "b.txt", "teks");
    Write(pdf / "noext", "plain words");
    // Two links that differ only in their target: leak.json leads out of the served folder and
    // must give 404, alias.pdf stays inside it and is served.
    fs::create_symlink(dir_->path() / "config.json", pdf / "leak.json");
    fs::create_symlink(pdf / "a.pdf", pdf / "alias.pdf");
    router_ = new Router();
    MountUploadFolder(*router_, "/api/uploads/pdf", pdf.string());
    server_ = new testing::LoopbackServer([](Request& q, Response& r) { router_->Serve(q, r); });
  }
  static void TearDownTestSuite() {
    // The server goes first because its handler uses the router, and the tree goes last because
    // requests read from it.
    delete server_;
    delete router_;
    delete dir_;
  }

  static TempDir* dir_;
  static Router* router_;
  static testing::LoopbackServer* server_;
};
TempDir* UploadServerBase::dir_ = nullptr;
Router* UploadServerBase::router_ = nullptr;
testing::LoopbackServer* UploadServerBase::server_ = nullptr;

// The base is already a Test, so only the parameter interface is added; TestWithParam would bring
// in a second Test base.
class UploadServer : public UploadServerBase, public ::testing::WithParamInterface<UploadCase> {};
class UploadServerFile : public UploadServerBase {};

TEST_P(UploadServer, Answers) {
  const UploadCase& c = GetParam();
  httplib::Client client("127.0.0.1", server_->Port());
  auto res = client.Get(c.path);
  ASSERT_TRUE(res);
  EXPECT_EQ(res->status, c.status);
  if (c.status == 200) {
    EXPECT_EQ(res->body, c.body);
    EXPECT_EQ(res->get_header_value("Content-Type"), c.type);
  } else if (c.status == 404) {
    EXPECT_EQ(res->body, "404 page not found\n");
  }
}

// Both config.json files exist, so a 404 for a path that climbs to them means it was refused and
// not that nothing was there. "%2e%2e" decodes to ".." and is held to the same rule, while
// sub/../a.pdf stays inside and is served. "%00" decodes to a zero byte, at which C string
// functions would cut the name to a.pdf.
INSTANTIATE_TEST_SUITE_P(
    Table, UploadServer,
    ::testing::Values(
        UploadCase{"/api/uploads/pdf/a.pdf", 200, "%PDF-1.4 isi", "application/pdf"},
        UploadCase{"/api/uploads/pdf/sub/b.txt", 200, "teks", "text/plain; charset=utf-8"},
        UploadCase{"/api/uploads/pdf/noext", 200, "plain words", "text/plain; charset=utf-8"},
        UploadCase{"/api/uploads/pdf/alias.pdf", 200, "%PDF-1.4 isi", "application/pdf"},
        UploadCase{"/api/uploads/pdf/sub/../a.pdf", 200, "%PDF-1.4 isi", "application/pdf"},
        UploadCase{"/api/uploads/pdf/missing.pdf", 404},
        // never outside the folder
        UploadCase{"/api/uploads/pdf/../config.json", 404},
        UploadCase{"/api/uploads/pdf/../../config.json", 404},
        UploadCase{"/api/uploads/pdf/%2e%2e/config.json", 404},
        UploadCase{"/api/uploads/pdf/%2E%2E%2F%2E%2E%2Fconfig.json", 404},
        UploadCase{"/api/uploads/pdf/sub/%2e%2e/%2e%2e/%2e%2e/config.json", 404},
        UploadCase{"/api/uploads/pdf/leak.json", 404},
        UploadCase{"/api/uploads/pdf/a.pdf%00.txt", 404},
        // no listings
        UploadCase{"/api/uploads/pdf", 404},
        UploadCase{"/api/uploads/pdf/", 404},
        UploadCase{"/api/uploads/pdf/sub", 404},
        UploadCase{"/api/uploads/pdf/sub/", 404},
        UploadCase{"/api/uploads/pdf/a.pdf/", 301}));

TEST_F(UploadServerFile, AnswersRangesAndConditionalRequests) {
  httplib::Client client("127.0.0.1", server_->Port());
  // Bytes 0 to 3 inclusive are the four characters "%PDF".
  auto part = client.Get("/api/uploads/pdf/a.pdf", {{"Range", "bytes=0-3"}});
  ASSERT_TRUE(part);
  EXPECT_EQ(part->status, 206);
  EXPECT_EQ(part->body, "%PDF");
  // The date comes from the partial reply above, so a 206 has to carry Last-Modified too.
  auto again = client.Get("/api/uploads/pdf/a.pdf",
                          {{"If-Modified-Since", part->get_header_value("Last-Modified")}});
  ASSERT_TRUE(again);
  EXPECT_EQ(again->status, 304);
}

class UploadFolders : public ::testing::Test {
 protected:
  // The folders are declared before the guards that use them, so they are created first and
  // destroyed last.
  TempDir work_, home_;
  ChdirGuard cd_{work_.path()};
  EnvGuard home_env_{"HOME", home_.str()};
};

TEST_F(UploadFolders, UserDataPathFromEnvironmentElseWorkingDir) {
  {
    // The block ends this guard before the next one sets the same variable.
    EnvGuard env("USER_DATA_PATH", "/data/rovalt");
    EXPECT_EQ(utils::GetUserDataPath(), "/data/rovalt");
  }
  EnvGuard env("USER_DATA_PATH", "");
  EXPECT_EQ(utils::GetUserDataPath(), work_.str());
}

TEST_F(UploadFolders, WritableStorageBesideTheProgramIsUsed) {
  fs::create_directory(work_.path() / "storage");
  // Asking for the base also creates uploads/pdf below it, and no .write_probe may be left behind
  // there.
  EXPECT_EQ(utils::GetUploadBaseDir(), (work_.path() / "storage" / "uploads").string());
  EXPECT_TRUE(fs::is_directory(work_.path() / "storage" / "uploads" / "pdf"));
  EXPECT_FALSE(fs::exists(work_.path() / "storage" / "uploads" / "pdf" / ".write_probe"));
  EXPECT_EQ(utils::GetUnstructuredUploadDir(),
            (work_.path() / "storage" / "uploads" / "unstructured").string());
  EXPECT_TRUE(fs::is_directory(work_.path() / "storage" / "uploads" / "unstructured"));
}

TEST_F(UploadFolders, UnusableStorageFallsBackToHome) {
  // A plain file named uploads means no folder can be created below it, even though storage itself
  // exists.
  Write(work_.path() / "storage" / "uploads", "a file where the folder should be");
  const fs::path base = home_.path() / ".rovalt-backend" / "storage" / "uploads";
  EXPECT_EQ(utils::GetUploadBaseDir(), base.string());
  EXPECT_FALSE(fs::exists(base));  // the fallback is not created by asking
  // Unlike the base function, this one creates the folder it returns.
  EXPECT_EQ(utils::GetPdfUploadDir(), (base / "pdf").string());
  EXPECT_TRUE(fs::is_directory(base / "pdf"));
}

TEST_F(UploadFolders, WithoutHomeTheUserDataPathIsUsed) {
  // Removes the HOME set by the fixture for this test only. With no storage folder beside the
  // program either, USER_DATA_PATH is what remains.
  EnvGuard no_home("HOME", std::nullopt);
  EnvGuard data("USER_DATA_PATH", (work_.path() / "data").string());
  EXPECT_EQ(utils::GetUploadBaseDir(), (work_.path() / "data" / "storage" / "uploads").string());
}

}  // namespace
}  // namespace rovalt::http
