// The real server on a generated bank, sent the workbooks a careless or hostile sender makes: a
// gigabyte cell packed into megabytes, a workbook part declared as 4 GiB, 40,000 sheets. Each is
// refused within seconds while the server's peak resident size stays within 256 MB of what it
// was, and a thousand failed imports leave its resident size within 16 MB.

#include <gtest/gtest.h>
#include <httplib.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <map>
#include <random>
#include <sstream>

#include "bank.h"
#include "crafted_workbook.h"
#include "pkg/response/json.h"
#include "rovalt_process.h"
#include "sha1.h"
#include "test_support.h"

namespace rovalt::testing {
namespace {

namespace fs = std::filesystem;

// The pid of the process whose working folder is `dir` (the server runs in its own).
pid_t PidIn(const fs::path& dir) {
  // With the error code, a /proc that can't be opened gives an empty loop and the result -1.
  std::error_code ec;
  for (const auto& e : fs::directory_iterator("/proc", ec)) {
    const std::string name = e.path().filename();
    if (name.empty() || !std::all_of(name.begin(), name.end(), ::isdigit)) continue;
    // A link that may not be read gives an empty path, which doesn't match. Paths are compared as
    // text, so dir must be absolute and without symbolic links, as the kernel reports it.
    if (fs::read_symlink(e.path() / "cwd", ec) == dir) return std::stoi(name);
  }
  return -1;
}

int64_t ServerKb(pid_t pid, const char* key) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/status");
  // For a line such as "VmRSS:   1234 kB", stoll skips the blanks after the key and stops before
  // the unit, giving 1234. A process that is gone, or a key that is absent, gives -1.
  for (std::string line; std::getline(in, line);)
    if (line.rfind(key, 0) == 0) return std::stoll(line.substr(std::strlen(key)));
  return -1;
}

// Each test gets databases and a server process of its own. SetUp fills the members in the order
// they depend on each other: databases, port, process, pid, token.
class WorkbookServer : public ::testing::Test {
 protected:
  void SetUp() override {
    // A random name keeps runs on the same database server apart. The other database names are
    // made from it, so TearDown can find them again.
    std::random_device dev;
    std::ostringstream name;
    name << "rovalt_t_xlsx_" << std::hex << dev() << dev();
    target_.server = TestDatabase();
    target_.main_db = name.str();
    target_.sys_db = name.str() + "_sys";
    target_.snapshot_db = name.str() + "_re";
    // This database is not part of target_, so it is created here; the configuration below refers
    // to it.
    AdminExec("CREATE DATABASE `" + name.str() + "_ckpn`");
    std::string admin_password;
    {
      ChdirGuard in(work_.path());
      std::ostringstream out;
      demobank::BuildDemoBank(demobank::Options{}, target_, out);
      std::ifstream file(demobank::kPasswordsFile);
      // The file holds pairs of user and password. Without an ADMIN line the password stays empty,
      // and the login check below is where that shows.
      for (std::string user, pw; file >> user >> pw;)
        if (user == "ADMIN") admin_password = pw;
    }
    port_ = FreePort();
    auto db = [&](const std::string& n) {
      return json::Json{{"host", target_.server.host}, {"port", target_.server.port}, {"name", n},
                        {"user", target_.server.user}, {"password", target_.server.password}};
    };
    const json::Json config = {{"server", {{"port", port_}}},
                               {"database_main", db(target_.main_db)},
                               {"database_sys", db(target_.sys_db)},
                               {"database_ckpn", db(name.str() + "_ckpn")}};
    proc_ = std::make_unique<RovaltProcess>(config.dump());
    ASSERT_TRUE(proc_->WaitUntilServing(port_)) << proc_->Output();
    // Looked up only once the server answers, when its process surely exists. The check that
    // follows keeps -1 out of the /proc paths used later.
    pid_ = PidIn(proc_->dir().path());
    ASSERT_GT(pid_, 0);

    // The login takes the SHA-1 of the password in capitals, so the letters are raised before
    // hashing.
    std::transform(admin_password.begin(), admin_password.end(), admin_password.begin(), ::toupper);
    auto login = Client().Post("/api/auth/login",
                               json::Json{{"username", "ADMIN"}, {"password", demobank::Sha1Hex(admin_password)}}.dump(),
                               "application/json");
    ASSERT_TRUE(login && login->status == 200) << (login ? login->body : "no reply");
    token_ = json::Json::parse(login->body)["responseData"].at(0)["token"];
    // Creates the report for December 2025, the period that Import names as 202512_0. It needs the
    // token, so it comes after the login.
    auto created = Client().Post("/api/slik/create-laporan", Headers(), R"({"tahun":2025,"bulan":12})",
                                 "application/json");
    ASSERT_TRUE(created && json::Json::parse(created->body)["responseCode"] == "00")
        << (created ? created->body : "no reply");
  }

  void TearDown() override {
    // TearDown runs even when SetUp stopped at a failed ASSERT, so proc_ may be null and some
    // databases may not exist. The server is stopped first so that it no longer uses them.
    if (proc_) proc_->Terminate();
    for (const auto& db : {target_.main_db, target_.sys_db, target_.snapshot_db, target_.main_db + "_ckpn",
                           target_.main_db + "_pelaporan"})
      AdminExec("DROP DATABASE IF EXISTS `" + db + "`");
  }

  httplib::Client Client() const {
    httplib::Client c("127.0.0.1", port_);
    // Far longer than the five seconds the test allows, so a slow refusal is measured and reported
    // as slow, not as a missing reply.
    c.set_read_timeout(60, 0);
    return c;
  }
  httplib::Headers Headers() const { return {{"Authorization", "Bearer " + token_}}; }

  httplib::Result Import(const std::string& workbook) {
    httplib::MultipartFormDataItems items = {{"file", workbook, "a.xlsx", "application/octet-stream"}};
    return Client().Post("/api/slik/import-excel-folder?prefixTable=202512_0", Headers(), items);
  }

  TempDir work_;
  demobank::Target target_;
  std::unique_ptr<RovaltProcess> proc_;
  pid_t pid_ = -1;
  int port_ = 0;
  std::string token_;
};

TEST_F(WorkbookServer, HostileWorkbooksAreRefusedFastAndFailedImportsLeaveNoMemory) {
  struct Case {
    std::string what, bytes;
  };
  const std::vector<Case> cases = {
      {"a gigabyte cell", HugeCellWorkbook("SLIK_F01", uint64_t{1} << 30)},
      {"workbook.xml declared as 4 GiB",
       DeclareSize(ZipParts(Sheets({{"SLIK_F01", TextRow(1, {"no_rekening"})}})), "xl/workbook.xml", 0xFFFFFF00u)},
      {"40,000 sheets", ManySheetsWorkbook(40000)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const int64_t rss = ServerKb(pid_, "VmRSS:");
    // Writing 5 to clear_refs sets VmHWM back to the current resident size. The stream is a
    // temporary, so the value is flushed and the file closed before the import begins.
    std::ofstream("/proc/" + std::to_string(pid_) + "/clear_refs") << "5";  // peak from here
    const auto start = std::chrono::steady_clock::now();
    auto r = Import(c.bytes);
    // The time includes sending the upload and receiving the reply.
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));
    // Fatal, because the lines below use the reply.
    ASSERT_TRUE(r);
    EXPECT_EQ(r->status, 400) << r->body;
    EXPECT_EQ(json::Json::parse(r->body)["responseMessage"].get<std::string>().rfind(
                  "Berkas Excel melebihi batas ukuran: ", 0),
              0u)
        << r->body;
    EXPECT_LT(ServerKb(pid_, "VmHWM:") - rss, 256 * 1024) << "kB above the server's resident size before";
  }

  // Each fails inside its sheet's stream.
  const std::string failing = ZipParts(Sheets({{"SLIK_F01", TextRow(1, {"no_rekening"}) + "<row r=\"x\"/>"}}));
  auto fail_many = [&](int n) {
    for (int i = 0; i < n; ++i) {
      auto r = Import(failing);
      // ASSERT leaves only the lambda: the first wrong reply ends that series of imports, and the
      // test goes on to the memory check with the failure recorded.
      ASSERT_TRUE(r && r->body.find("baris 'x'") != std::string::npos) << (r ? r->body : "no reply");
    }
  };
  // Lets the server's caches and allocator fill, so that only growth from repeated failures counts
  // afterwards.
  fail_many(50);
  const int64_t rss = ServerKb(pid_, "VmRSS:");
  fail_many(1000);
  // About 16 kB for each import, far less than a workbook's buffers would add up to if every
  // failure kept them.
  EXPECT_LT(ServerKb(pid_, "VmRSS:") - rss, 16 * 1024) << "kB more resident in the server after 1,000 failed imports";
}

}  // namespace
}  // namespace rovalt::testing
