// The self-updater against a fake update service over real TLS: version comparison, the check
// and its failures (another CA, a stopped service, a plain-http address), the download that
// replaces a stand-in executable only when the bytes came over verified TLS, match the
// manifest's SHA-256 and are a program for this machine, one download at a time, and the
// restart's refusal of a file that cannot run.

#include <sys/stat.h>

#include <chrono>
#include <filesystem>
#include <set>
#include <thread>

#include "http/http_types.h"
#include "modules/maintenance/updater_handler.h"
#include "modules/maintenance/updater_service.h"
#include "platform/self_update.h"
#include "test_support.h"
#include "update_fixture.h"

namespace rovalt::testing {
namespace {

namespace fs = std::filesystem;
using service::UpdaterOptions;
using service::UpdaterService;

// Exercises the updater inside the test process, against files in a temporary folder. The fixture
// sets up a small program there, publishes a lengthened copy of it at the fake service and hands
// out options that join the two. A test publishes a manifest if it needs one, builds an
// UpdaterService from those options, and calls it directly or through UpdaterHandler. It then
// compares the reply, the reported progress and the files left in the folder. The restart option
// merely records a path, so the test process itself keeps running.
const std::string kKey = service::UpdatePlatformKey();

// A set makes the comparison independent of directory order, and an exact comparison also reveals
// leftover temporary files.
std::set<std::string> Listing(const fs::path& dir) {
  std::set<std::string> names;
  for (const auto& e : fs::directory_iterator(dir)) names.insert(e.path().filename().string());
  return names;
}

class Updater : public ::testing::Test {
 protected:
  void SetUp() override {
    fs::create_directories(app_);
    // A small real program of this machine stands in for the running executable.
    fs::copy_file("/bin/true", exe_);
    fs::permissions(exe_, fs::perms(0755));
    original_ = ReadAll(exe_);
    release_ = original_ + std::string("\nROVALT-RELEASE-1.3.1\n");
    // Only the file is published here; the manifest is left to the tests, because address,
    // checksum and version differ between them.
    service_.SetFile("rovalt", release_);
  }
  // The write refusal is set through a free function and not through a service object, so it is
  // cleared here lest it reach the next test.
  void TearDown() override { platform::RefuseWritesForTests(nullptr); }

  // Returns a fresh value, so a test can alter one field without affecting later calls.
  UpdaterOptions Options() {
    UpdaterOptions o;
    o.base_url = service_.Base();
    o.ca_file = pki_.ca_pem();
    o.executable = exe_.string();
    // Captures the fixture, which outlives the services because these are local to the test
    // bodies.
    o.restart = [this](const std::string& exe) { restarted_ = exe; };
    o.check_timeout = std::chrono::seconds(10);
    return o;
  }

  // Must come before the check or download that is to see it. The version is fixed at v1.3.1, one
  // step above the 1.3.0 that the check reports as current.
  void Serve(const std::string& url, const std::string& checksum, bool mandatory = false) {
    service_.SetManifest(ManifestJson("v1.3.1", kKey, url, checksum, mandatory));
  }

  // Runs a handler and returns the reply's status and body.
  template <typename Fn>
  std::pair<int, std::string> Call(Fn fn) {
    // The handler is called directly with an empty request, so no routing, sign-in or middleware
    // takes part.
    http::Request req;
    http::Response res;
    fn(req, res);
    return {res.status(), res.body()};
  }

  service::DownloadProgress WaitForEnd(UpdaterService& svc) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (std::chrono::steady_clock::now() < end) {
      auto p = svc.GetProgress();
      // Both conditions are needed: a final status alone could let the test go on while the
      // download still counts as running.
      if (!svc.DownloadRunning() && (p.status == "done" || p.status == "error")) return p;
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    // ADD_FAILURE records the failure without returning, which a fatal ASSERT could not do in a
    // function that returns a value.
    ADD_FAILURE() << "download did not end";
    return svc.GetProgress();
  }

  EnvGuard no_proxy1_{"https_proxy", std::nullopt};
  EnvGuard no_proxy2_{"HTTPS_PROXY", std::nullopt};
  EnvGuard no_proxy3_{"ALL_PROXY", std::nullopt};
  EnvGuard no_proxy4_{"all_proxy", std::nullopt};
  // Construction follows this order: tmp_ comes before everything that lies in it, and pki_ before
  // the service that uses it.
  TempDir tmp_;
  TestPki pki_{tmp_.path() / "pki"};
  FakeUpdateService service_{pki_};
  fs::path app_ = tmp_.path() / "app";
  fs::path exe_ = app_ / "rovalt";
  std::string original_, release_;
  // Stays empty until the restart callback has been called.
  std::string restarted_;
};

TEST(UpdaterVersions, PartsCompareAsNumbersAfterOneLowerCaseV) {
  // The expected values show the rules. Missing parts count as zero, so "1.3" equals "1.3.0".
  // Parts compare as numbers, so 1.10.0 is above 1.9.9. A part with other characters counts as
  // zero: "1.3.1-beta" equals 1.3.0, and "V1.4" and "vv1.4" fall below 1.3 because just one
  // lower-case v is removed.
  const struct {
    const char* a;
    const char* b;
    int want;
  } cases[] = {
      {"v1.3.1", "1.3.0", 1},   {"1.3", "1.3.0", 0},      {"1.10.0", "1.9.9", 1},
      {" v1.2 ", "1.3", -1},    {"1.3.0-beta", "1.3.0", 0}, {"1.3.1-beta", "1.3.0", 0},
      {"V1.4", "1.3", -1},      {"vv1.4", "1.3", -1},     {"1.3.0", "1.3.0", 0},
      {"2", "1.99.99", 1},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(service::CompareVersions(c.a, c.b), c.want) << c.a << " vs " << c.b;
  }
}

TEST_F(Updater, CheckAnswersTheReleaseOfThisPlatformInRecordOrder) {
  // mandatory is set to true, unlike the default of Serve, so the check below cannot pass on a
  // default value.
  Serve(service_.FileUrl("rovalt"), Sha256Hex(release_), true);
  UpdaterService svc(Options());
  http::UpdaterHandler h(svc);
  auto [status, body] = Call([&](auto& q, auto& s) { h.CheckUpdate(q, s); });
  ASSERT_EQ(status, 200) << body;
  EXPECT_EQ(body.rfind(R"({"data":{"has_update":true,"current_version":"1.3.0","latest_version":"v1.3.1",)", 0), 0u) << body;
  EXPECT_NE(body.find(R"("platform_key":"linux-amd64","state":"tersedia"},"success":true})"), std::string::npos) << body;
  const auto data = json::Json::parse(body)["data"];
  EXPECT_EQ(data["mandatory"], true);
  EXPECT_EQ(data["binary_url"], service_.FileUrl("rovalt"));
  EXPECT_EQ(data["changelog"].size(), 2u);
  // The digest from the manifest stays out of the reply to the page.
  EXPECT_FALSE(data.contains("checksum"));
}

TEST_F(Updater, CheckFailsForAnotherCaAStoppedServiceAndAPlainHttpAddress) {
  Serve(service_.FileUrl("rovalt"), Sha256Hex(release_));
  // A second authority in its own folder: it did not issue the service's certificate, so trusting
  // it alone must make the connection fail.
  TestPki other(tmp_.path() / "other");
  // Just the prefix is compared, as the rest of the message depends on the cause of the failure.
  const std::string refused = "Gagal memeriksa pembaruan: gagal menghubungi update server: ";
  struct Case {
    const char* name;
    std::function<void(UpdaterOptions&)> change;
    std::string prefix;
  } cases[] = {
      {"another CA", [&](UpdaterOptions& o) { o.ca_file = other.ca_pem(); }, refused},
      {"http base",
       [&](UpdaterOptions& o) { o.base_url = "http://localhost:" + std::to_string(service_.port()); },
       "Gagal memeriksa pembaruan: alamat update server harus memakai https"},
  };
  for (const auto& c : cases) {
    auto o = Options();
    c.change(o);
    UpdaterService svc(o);
    http::UpdaterHandler h(svc);
    auto [status, body] = Call([&](auto& q, auto& s) { h.CheckUpdate(q, s); });
    EXPECT_EQ(status, 500) << c.name;
    const auto j = json::Json::parse(body);
    EXPECT_EQ(j["responseCode"], "99") << c.name;
    EXPECT_EQ(j["responseMessage"].get<std::string>().rfind(c.prefix, 0), 0u)
        << c.name << ": " << body;
  }

  // No update service set up: the check answers that state, no failure, and asks nobody.
  {
    auto o = Options();
    o.base_url.clear();
    UpdaterService svc(o);
    http::UpdaterHandler h(svc);
    auto [status, body] = Call([&](auto& q, auto& s) { h.CheckUpdate(q, s); });
    EXPECT_EQ(status, 200) << body;
    const auto data = json::Json::parse(body)["data"];
    EXPECT_EQ(data["state"], "belum diatur");
    EXPECT_EQ(data["has_update"], false);
  }

  // The service is stopped last because the case with another CA expects the same message prefix;
  // with a stopped service it would pass for the wrong reason.
  service_.Stop();
  UpdaterService svc(Options());
  http::UpdaterHandler h(svc);
  auto [status, body] = Call([&](auto& q, auto& s) { h.CheckUpdate(q, s); });
  EXPECT_EQ(status, 500);
  EXPECT_EQ(json::Json::parse(body)["responseMessage"].get<std::string>().rfind(refused, 0), 0u)
      << body;
}

TEST_F(Updater, DownloadReplacesTheExecutableKeepsTheOldOneAndRunsOnceAtATime) {
  // The digest is given in upper case with a "sha256:" prefix, so the download has to accept that
  // form as well as the bare lower-case one used elsewhere.
  Serve(service_.FileUrl("rovalt"), "sha256:" + [&] {
    std::string up = Sha256Hex(release_);
    for (char& c : up) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return up;
  }());
  UpdaterService svc(Options());
  http::UpdaterHandler h(svc);
  // Holding the service keeps the first download unfinished, so the second request is certain to
  // meet a running one.
  service_.Hold();
  auto [s1, b1] = Call([&](auto& q, auto& s) { h.DownloadUpdate(q, s); });
  ASSERT_EQ(s1, 200);
  EXPECT_EQ(b1, R"({"responseCode":"00","responseMessage":"Proses pengunduhan pembaruan dimulai di latar belakang.","responseData":{"status":"started"}})"
                "\n");
  // A repeated request is no failure: it answers 200 with "running" and starts nothing new.
  auto [s2, b2] = Call([&](auto& q, auto& s) { h.DownloadUpdate(q, s); });
  EXPECT_EQ(s2, 200);
  EXPECT_EQ(b2, R"({"responseCode":"00","responseMessage":"Proses pengunduhan pembaruan sudah berjalan di latar belakang.","responseData":{"status":"running"}})"
                "\n");
  // Must come before WaitForEnd, which would otherwise poll until its 60 seconds are over.
  service_.Release();
  WaitForEnd(svc);
  auto [s3, b3] = Call([&](auto& q, auto& s) { h.GetProgress(q, s); });
  EXPECT_EQ(s3, 200);
  EXPECT_EQ(b3, R"({"status":"done","progress":100,"message":"Pembaruan berhasil dipasang. Silakan restart aplikasi."})"
                "\n");
  EXPECT_EQ(ReadAll(exe_), release_);
  EXPECT_EQ(ReadAll(app_ / "rovalt.old"), original_);
  struct stat st {};
  ASSERT_EQ(stat(exe_.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0755u);
  // The exact listing shows that no partial download stays beside the two programs.
  EXPECT_EQ(Listing(app_), (std::set<std::string>{"rovalt", "rovalt.old"}));
}

TEST_F(Updater, NothingIsReplacedUnlessTheFileIsVerifiedAndInstallable) {
  service_.SetFile("release.zip", std::string("PK\x03\x04", 4) + std::string(200, 'z'));
  // The right digest of the release, given to the later cases so that they fail for their own
  // reason and not for a wrong checksum.
  const std::string good = Sha256Hex(release_);
  // message is compared in full, while error_part need only occur in the error. An empty
  // error_part is found in every text, so the case with the wrong host does not check the details.
  struct Case {
    const char* name;
    std::string url;
    std::string checksum;
    bool refuse_writes;
    std::string message;
    std::string error_part;
  } cases[] = {
      {"wrong checksum", service_.FileUrl("rovalt"), Sha256Hex("other bytes"), false,
       "Verifikasi berkas pembaruan gagal", "tidak cocok"},
      {"zip with its own checksum", service_.FileUrl("release.zip"),
       Sha256Hex(std::string("PK\x03\x04", 4) + std::string(200, 'z')), false,
       "Verifikasi berkas pembaruan gagal", "bukan program untuk platform " + kKey},
      {"no checksum", service_.FileUrl("rovalt"), "", false, "Verifikasi berkas pembaruan gagal",
       "checksum SHA-256 tidak tersedia"},
      {"another digest", service_.FileUrl("rovalt"), "md5:0123456789abcdef0123456789abcdef", false,
       "Verifikasi berkas pembaruan gagal", "format checksum"},
      {"host outside the certificate", service_.FileUrl("rovalt", "127.0.0.1"), good, false,
       "Gagal mengunduh berkas", ""},
      {"plain http", "http://localhost:" + std::to_string(service_.port()) + "/files/rovalt", good,
       false, "Alamat unduhan ditolak", "http://localhost:"},
      {"no address", "", good, false, "URL tidak ditemukan",
       "URL download binary tidak tersedia untuk platform " + kKey},
      {"missing file", service_.FileUrl("none"), good, false, "Gagal unduh",
       "server download merespon status HTTP 404"},
      {"unwritable folder", service_.FileUrl("rovalt"), good, true, "Gagal memasang binary update",
       "folder program tidak dapat ditulis (permission denied): " + app_.string()},
  };
  for (const auto& c : cases) {
    Serve(c.url, c.checksum);
    const std::string dir = app_.string();
    // Set anew for each case: nullptr lifts the refusal, and the predicate refuses the program's
    // folder alone. It holds its own copy of the path.
    platform::RefuseWritesForTests(
        c.refuse_writes ? std::function<bool(const std::string&)>(
                              [dir](const std::string& d) { return d == dir; })
                        : nullptr);
    UpdaterService svc(Options());
    // Called directly, the download runs to its end before returning, so no waiting is needed. The
    // result is the error text, empty on success.
    const std::string err = svc.DownloadAndApply();
    const auto p = svc.GetProgress();
    EXPECT_FALSE(err.empty()) << c.name;
    EXPECT_EQ(p.status, "error") << c.name;
    EXPECT_EQ(p.progress, 0) << c.name;
    EXPECT_EQ(p.message, c.message) << c.name << ": " << p.error;
    EXPECT_NE(p.error.find(c.error_part), std::string::npos) << c.name << ": " << p.error;
    EXPECT_EQ(ReadAll(exe_), original_) << c.name;
    // Neither a partial file nor rovalt.old may remain. The folder is shared by the cases, so a
    // leftover would upset the following ones too.
    EXPECT_EQ(Listing(app_), std::set<std::string>{"rovalt"}) << c.name;
  }
}

TEST_F(Updater, AReleaseSentWithoutALengthIsInstalledToo) {
  // The bytes are the same as in SetUp, so the way they are sent is the only difference.
  service_.SetFile("chunked", release_, true);
  Serve(service_.FileUrl("chunked"), Sha256Hex(release_));
  UpdaterService svc(Options());
  EXPECT_EQ(svc.DownloadAndApply(), "") << svc.GetProgress().error;
  EXPECT_EQ(svc.GetProgress().status, "done");
  EXPECT_EQ(ReadAll(exe_), release_);
}

TEST_F(Updater, NoNewerReleaseEndsDoneWithoutTouchingTheExecutable) {
  // "1.3" equals the running 1.3.0. Address and checksum are valid, so a needless installation
  // would succeed and show up in the comparison of the file.
  service_.SetManifest(ManifestJson("1.3", kKey, service_.FileUrl("rovalt"), Sha256Hex(release_)));
  UpdaterService svc(Options());
  EXPECT_EQ(svc.DownloadAndApply(), "");
  // The empty result is the same as after an installation; the message tells the two apart.
  const auto p = svc.GetProgress();
  EXPECT_EQ(p.status, "done");
  EXPECT_EQ(p.message, "Aplikasi sudah dalam versi terbaru.");
  EXPECT_EQ(ReadAll(exe_), original_);
}

TEST_F(Updater, RestartRefusesAFileThatCannotRunAndHandsARunnableOneToTheEntry) {
  UpdaterService svc(Options());
  http::UpdaterHandler h(svc);
  // With no execute bit for anyone, not even root can run the file.
  fs::permissions(exe_, fs::perms(0644));
  auto [s1, b1] = Call([&](auto& q, auto& s) { h.RestartApp(q, s); });
  EXPECT_EQ(s1, 500);
  EXPECT_EQ(json::Json::parse(b1)["responseMessage"].get<std::string>().rfind(
                "Gagal restart aplikasi: gagal menjalankan proses baru: ", 0),
            0u)
      << b1;
  // The refusal must come before the callback, or the running program would be given up for one
  // that cannot start.
  EXPECT_EQ(restarted_, "");

  // The same service is used again, which shows that a refused restart does not block a later one.
  fs::permissions(exe_, fs::perms(0755));
  auto [s2, b2] = Call([&](auto& q, auto& s) { h.RestartApp(q, s); });
  EXPECT_EQ(s2, 200);
  EXPECT_EQ(json::Json::parse(b2)["responseMessage"], "Aplikasi sedang di-restart...");
  EXPECT_EQ(restarted_, exe_.string());
}

}  // namespace
}  // namespace rovalt::testing
