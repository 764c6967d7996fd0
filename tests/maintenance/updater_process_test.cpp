// The self-updater in the real program: a copy of rovalt in a folder of its own, on a generated
// demo bank, with ROVALT_UPDATE_URL and ROVALT_UPDATE_CA_FILE pointing at a fake TLS update
// service. Signed in as ADMIN: the check, the download that replaces the copy, and the restart
// that runs the new file in the same process on the same port.

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <random>
#include <thread>
#include <vector>

#include "test_support.h"
#include "update_fixture.h"

// Drives the real binary as a child process and judges it from outside: by HTTP replies, by its
// log and by what /proc shows. SetUp builds databases, a signed-off release and config.json before
// it calls Start, because the child reads its surroundings when it is spawned. SignIn must run
// before the updater calls, since Auth builds its header from token_. Check, download and restart
// then follow in that order, with the later steps relying on what the earlier ones left on disk
// and in the process. TearDown stops the child before its databases are dropped.
extern char** environ;

namespace rovalt::testing {
namespace {

namespace fs = std::filesystem;

// An empty ROVALT_BIN counts as unset and falls back to the default.
std::string BinPath() {
  if (const char* b = std::getenv("ROVALT_BIN"); b && *b) return b;
  return ROVALT_BIN_DEFAULT;
}

// The zeroed sin_port asks the kernel for a free port, and getsockname reads back which one it
// chose. Closing the socket gives the port up so that the child can bind it.
int FreeTcpPort() {
  const int fd = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a);
  socklen_t len = sizeof a;
  getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len);
  close(fd);
  return ntohs(a.sin_port);
}

// What the page sends as the password: SHA-1 of the upper-cased password, lower-case hex.
std::string PageDigest(std::string pw) {
  // The lambda takes unsigned char because toupper is undefined for negative char values.
  std::transform(pw.begin(), pw.end(), pw.begin(), [](unsigned char c) { return std::toupper(c); });
  unsigned char d[EVP_MAX_MD_SIZE];
  unsigned n = 0;
  EVP_Digest(pw.data(), pw.size(), d, &n, EVP_sha1(), nullptr);
  static const char* hex = "0123456789abcdef";
  std::string out;
  for (unsigned i = 0; i < n; ++i) {
    // The high four bits come first, so the byte 0xa9 becomes "a9"; the 20 bytes of SHA-1 give 40
    // characters.
    out.push_back(hex[d[i] >> 4]);
    out.push_back(hex[d[i] & 15]);
  }
  return out;
}

// Polls every 50 ms and returns at the first success. The extra call after the deadline catches a
// condition that came true during the last sleep, and makes pred run at least once even with a
// zero limit.
template <typename Pred>
bool WaitFor(Pred pred, std::chrono::seconds limit) {
  const auto end = std::chrono::steady_clock::now() + limit;
  while (std::chrono::steady_clock::now() < end) {
    if (pred()) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  return pred();
}

// The search resumes one character after a match, so overlapping matches count too: "aa" is found
// twice in "aaa".
size_t Count(const std::string& text, const std::string& what) {
  size_t n = 0;
  for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
  return n;
}

class UpdaterProcess : public ::testing::Test {
 protected:
  // A failed ASSERT here keeps the test body from running, but GoogleTest still calls TearDown,
  // which must therefore cope with a half-finished set-up.
  void SetUp() override {
    std::random_device dev;
    // Process id and random number keep the databases of parallel or broken-off runs apart.
    base_ = "rovalt_t_upd_" + std::to_string(getpid()) + "_" + std::to_string(dev() % 100000);
    const DatabaseConfig c = TestDatabase();
    // The demo bank command below is given just the main and _sys names, so this database is
    // created separately.
    AdminExec("CREATE DATABASE `" + base_ + "_ckpn`");
    // The command runs inside tmp_ because the password file is read from .data below that folder.
    const std::string cmd = "cd '" + tmp_.str() + "' && '" + std::string(ROVALT_DEMO_BANK) +
                            "' --scale small --host " + c.host + " --port " +
                            std::to_string(c.port) + " --user " + c.user + " --password '" +
                            c.password + "' --main-db " + base_ + " --sys-db " + base_ +
                            "_sys >/dev/null 2>&1";
    ASSERT_EQ(std::system(cmd.c_str()), 0);
    std::ifstream pw(tmp_.path() / ".data" / "demo-bank-passwords.txt");
    std::string user, pass;
    while (pw >> user >> pass) {
      if (user == "ADMIN") admin_pw_ = pass;
    }
    ASSERT_FALSE(admin_pw_.empty());

    fs::create_directories(app_);
    fs::copy_file(BinPath(), exe_);
    fs::permissions(exe_, fs::perms(0755));
    original_ = ReadAll(exe_);
    // Bytes appended to an ELF file are not part of what the loader maps, so the release still
    // runs while its digest differs from the original's.
    release_ = original_ + std::string("\nROVALT-RELEASE-1.3.1\n");
    service_.SetFile("rovalt-linux-amd64", release_);
    service_.SetManifest(ManifestJson("v1.3.1", "linux-amd64",
                                      service_.FileUrl("rovalt-linux-amd64"), Sha256Hex(release_),
                                      true));

    port_ = FreeTcpPort();
    const auto db = [&](const std::string& name) {
      return json::Json{{"host", c.host}, {"port", c.port}, {"name", name},
                        {"user", c.user}, {"password", c.password}};
    };
    const json::Json cfg = {{"server", {{"port", port_}}},
                            {"database_main", db(base_)},
                            {"database_sys", db(base_ + "_sys")},
                            {"database_ckpn", db(base_ + "_ckpn")}};
    // The temporary stream is closed at the end of this statement, so the file is complete before
    // Start spawns the reader.
    std::ofstream(app_ / "config.json") << cfg.dump();
    Start();
  }

  void TearDown() override {
    if (pid_ > 0) {
      kill(pid_, SIGTERM);
      // With WNOHANG, waitpid gives 0 while the child runs and its pid once it has ended and been
      // reaped. WaitFor stops at that first success, so the reaped pid is not waited for again.
      if (!WaitFor([&] { return waitpid(pid_, nullptr, WNOHANG) == pid_; },
                   std::chrono::seconds(10))) {
        kill(pid_, SIGKILL);
        waitpid(pid_, nullptr, 0);
      }
    }
    // The list has more suffixes than SetUp names; IF EXISTS lets a database that was not made
    // pass without an error.
    for (const char* s : {"", "_sys", "_ckpn", "_pelaporan", "_re"}) {
      AdminExec("DROP DATABASE IF EXISTS `" + base_ + s + "`");
    }
  }

  void Start() {
    const std::string out = (tmp_.path() / "out.log").string();
    posix_spawn_file_actions_t fa;
    posix_spawn_file_actions_init(&fa);
    // Descriptor 1 must be opened before it is duplicated to 2, or stderr would go to the parent's
    // stdout. The file is truncated once, at the spawn, so the log keeps the output from before
    // and after the restart.
    posix_spawn_file_actions_addopen(&fa, 1, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    posix_spawn_file_actions_adddup2(&fa, 1, 2);
    posix_spawn_file_actions_addchdir_np(&fa, app_.c_str());
    std::vector<std::string> env;
    for (char** e = environ; *e; ++e) {
      std::string kv = *e;
      bool drop = false;
      for (const char* name : {"HOME=", "HEADLESS=", "ROVALT_CONFIG=", "CONFIG_PATH=", "DISPLAY=",
                               "WAYLAND_DISPLAY=", "ROVALT_UPDATE_", "https_proxy=",
                               "HTTPS_PROXY=", "all_proxy=", "ALL_PROXY="}) {
        // This is a prefix test. Names ending in "=" match one variable exactly, while
        // "ROVALT_UPDATE_" drops the whole group, so the values added below cannot clash with
        // inherited ones.
        drop = drop || kv.rfind(name, 0) == 0;
      }
      if (!drop) env.push_back(kv);
    }
    env.push_back("HOME=" + tmp_.str());
    env.push_back("HEADLESS=true");
    env.push_back("ROVALT_UPDATE_URL=" + service_.Base());
    env.push_back("ROVALT_UPDATE_CA_FILE=" + pki_.ca_pem());
    std::vector<char*> envp;
    // envp points into the strings of env, so env must not change between here and the spawn.
    for (auto& s : env) envp.push_back(s.data());
    envp.push_back(nullptr);
    std::string bin = exe_.string();
    std::vector<char*> argv = {bin.data(), nullptr};
    ASSERT_EQ(posix_spawn(&pid_, bin.c_str(), &fa, nullptr, argv.data(), envp.data()), 0);
    posix_spawn_file_actions_destroy(&fa);
  }

  std::string Output() const { return ReadAll(tmp_.path() / "out.log"); }

  httplib::Client Client() const {
    httplib::Client c("127.0.0.1", port_);
    c.set_read_timeout(60, 0);
    c.set_connection_timeout(2, 0);
    return c;
  }

  httplib::Headers Auth() const { return {{"Authorization", "Bearer " + token_}}; }

  void SignIn() {
    ASSERT_TRUE(WaitFor([&] { return Output().find("✅ Struktur tabel inti siap") != std::string::npos; },
                        std::chrono::seconds(120)))
        << Output();
    // The server listens only once the modules' own start-up checks, after the patch, are done.
    ASSERT_TRUE(WaitFor([&] { return static_cast<bool>(Client().Get("/api/health")); },
                        std::chrono::seconds(60)))
        << Output();
    auto c = Client();
    auto res = c.Post("/api/auth/login",
                      json::Json{{"username", "ADMIN"}, {"password", PageDigest(admin_pw_)}}.dump(),
                      "application/json");
    // The result must be tested before res-> is used, since a failed connection leaves no response
    // to read.
    ASSERT_TRUE(res) << httplib::to_string(res.error()) << "\n" << Output();
    ASSERT_EQ(res->status, 200) << res->body;
    token_ = json::Json::parse(res->body)["responseData"].at(0)["token"].get<std::string>();
  }

  EnvGuard no_proxy1_{"https_proxy", std::nullopt};
  EnvGuard no_proxy2_{"HTTPS_PROXY", std::nullopt};
  // Members are built in this order and destroyed in reverse: the folder has to exist before pki_
  // and the paths use it, and pki_ before service_.
  TempDir tmp_;
  TestPki pki_{tmp_.path() / "pki"};
  FakeUpdateService service_{pki_};
  fs::path app_ = tmp_.path() / "app";
  fs::path exe_ = app_ / "rovalt";
  std::string base_, admin_pw_, token_, original_, release_;
  int port_ = 0;
  // TearDown signals only a positive pid; kill with -1 would reach every process this user may
  // signal.
  pid_t pid_ = -1;
};

TEST_F(UpdaterProcess, CheckDownloadAndRestartRunTheNewFileInTheSameProcess) {
  // An ASSERT inside SignIn just returns from SignIn; this wrapper ends the test as well.
  ASSERT_NO_FATAL_FAILURE(SignIn());
  auto c = Client();

  auto check = c.Get("/api/updater/check", Auth());
  ASSERT_TRUE(check);
  ASSERT_EQ(check->status, 200) << check->body;
  // Comparing the raw text pins the order of the fields, which a comparison of parsed JSON would
  // not.
  EXPECT_EQ(check->body.rfind(R"({"data":{"has_update":true,"current_version":"1.3.0","latest_version":"v1.3.1",)", 0), 0u)
      << check->body;
  EXPECT_NE(check->body.find(R"("platform_key":"linux-amd64","state":"tersedia"},"success":true})"), std::string::npos)
      << check->body;

  auto started = c.Post("/api/updater/download", Auth(), "", "application/json");
  ASSERT_TRUE(started);
  EXPECT_EQ(started->status, 200);
  const auto sj = json::Json::parse(started->body);
  EXPECT_EQ(sj["responseCode"], "00");
  EXPECT_EQ(sj["responseMessage"], "Proses pengunduhan pembaruan dimulai di latar belakang.");
  EXPECT_EQ(sj["responseData"], (json::Json{{"status", "started"}}));

  json::Json progress;
  ASSERT_TRUE(WaitFor(
      [&] {
        auto p = c.Get("/api/updater/progress", Auth());
        if (!p || p->status != 200) return false;
        progress = json::Json::parse(p->body);
        // "error" ends the wait too, so a failed download shows its message at once instead of
        // after 120 seconds.
        return progress["status"] == "done" || progress["status"] == "error";
      },
      std::chrono::seconds(120)));
  EXPECT_EQ(progress, (json::Json{{"status", "done"},
                                  {"progress", 100},
                                  {"message", "Pembaruan berhasil dipasang. Silakan restart aplikasi."}}));
  // Comparing to true keeps a mismatch from printing two whole executables.
  EXPECT_EQ(ReadAll(exe_) == release_, true);
  EXPECT_EQ(ReadAll(app_ / "rovalt.old") == original_, true);
  struct stat st {};
  ASSERT_EQ(stat(exe_.c_str(), &st), 0);
  // The mask removes the file type but keeps the setuid, setgid and sticky bits, so these must be
  // clear as well.
  EXPECT_EQ(st.st_mode & 07777, 0755u);

  auto restart = c.Post("/api/updater/restart", Auth(), "", "application/json");
  ASSERT_TRUE(restart);
  EXPECT_EQ(restart->status, 200);
  EXPECT_EQ(json::Json::parse(restart->body)["responseMessage"], "Aplikasi sedang di-restart...");

  // The same process says farewell, starts again from the new file and serves on the same port.
  ASSERT_TRUE(WaitFor(
      [&] {
        const std::string out = Output();
        // One start line comes from Start and the second from the restart.
        return out.find("✨ ROVALT Desktop berhasil ditutup dengan aman. Sampai jumpa!") !=
                   std::string::npos &&
               Count(out, "🚀 Memulai ROVALT Standalone Desktop") == 2;
      },
      std::chrono::seconds(60)))
      << Output();
  ASSERT_TRUE(WaitFor(
      [&] {
        auto h = Client().Get("/api/health");
        return h && h->status == 200;
      },
      std::chrono::seconds(60)))
      << Output();
  // Zero means that the child has not ended, so the restart kept its pid.
  EXPECT_EQ(waitpid(pid_, nullptr, WNOHANG), 0) << "the process ended instead of re-running";
  struct stat running {};
  ASSERT_EQ(stat(("/proc/" + std::to_string(pid_) + "/exe").c_str(), &running), 0);
  ASSERT_EQ(stat(exe_.c_str(), &st), 0);
  // Following /proc/<pid>/exe leads to the file being executed. Equal inodes show that it is the
  // one now at exe_, not the one kept as rovalt.old.
  EXPECT_EQ(running.st_ino, st.st_ino) << "the process does not run the installed file";
  EXPECT_EQ(Count(Output(), "🔄 [Updater] Melakukan restart aplikasi: " + exe_.string()), 1u);
}

}  // namespace
}  // namespace rovalt::testing
