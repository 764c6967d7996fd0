// The five /api/backup routes over a real loopback server: files with their headers, uploads as
// multipart and as the JSON form, the replies' texts, the event stream.
#include <httplib.h>

#include <mutex>
#include <regex>
#include <thread>

#include "backup_fixture.h"
#include "http/router.h"
#include "http/server.h"
#include "loopback_server.h"
#include "modules/maintenance/backup_handler.h"
#include "pkg/utils/upload_util.h"

namespace rovalt::testing {
namespace {

using namespace std::chrono_literals;

// Takes three bytes at a time into four characters and pads a tail of one or two bytes. "M" is 77,
// so v is 0x4D0000, which gives index 19 (T), index 16 (Q) and "TQ==". The uint8_t casts stop
// bytes from 0x80 up from being sign-extended, and v >> 18 needs no mask because v has at most 24
// bits. The test i + 2 < size also holds for short input, where size - 2 would wrap around.
std::string Base64(const std::string& in) {
  static constexpr char k[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::string out;
  size_t i = 0;
  for (; i + 2 < in.size(); i += 3) {
    const uint32_t v = (uint8_t(in[i]) << 16) | (uint8_t(in[i + 1]) << 8) | uint8_t(in[i + 2]);
    out += {k[v >> 18], k[(v >> 12) & 63], k[(v >> 6) & 63], k[v & 63]};
  }
  if (i + 1 == in.size()) {
    const uint32_t v = uint8_t(in[i]) << 16;
    out += {k[v >> 18], k[(v >> 12) & 63], '=', '='};
  } else if (i + 2 == in.size()) {
    const uint32_t v = (uint8_t(in[i]) << 16) | (uint8_t(in[i + 1]) << 8);
    out += {k[v >> 18], k[(v >> 12) & 63], k[(v >> 6) & 63], '='};
  }
  return out;
}

// Puts the routes in front of the service that BackupBank builds and talks to them through a real
// HTTP client. Tests can reach past HTTP to svc_ and to the databases to set up a state or check
// one.
class BackupHandlerTest : public BackupBank {
 protected:
  // The base class must run first, since the handler takes a reference to the service it creates.
  // The routes are registered before the server starts, so no request can meet a half-filled
  // router.
  void SetUp() override {
    BackupBank::SetUp();
    handler_ = std::make_unique<http::BackupHandler>(*svc_);
    http::RegisterBackupRoutes(router_, *handler_);
    server_ = std::make_unique<LoopbackServer>(
        [this](http::Request& q, http::Response& s) { router_.Serve(q, s); });
    client_ = std::make_unique<httplib::Client>("127.0.0.1", server_->Port());
    client_->set_read_timeout(60, 0);
  }
  void TearDown() override {
    // Client and server go first, so no request can still be using the service when the base class
    // destroys it and drops the databases.
    client_.reset();
    server_.reset();
    BackupBank::TearDown();
  }
  // Waits for the temporary folder to be empty: a sent file goes once the server lets go of it.
  bool SpoolEmpties() {
    // The deadline turns a file that is never released into a false result instead of a test that
    // hangs.
    const auto end = std::chrono::steady_clock::now() + 20s;
    while (!Spooled().empty()) {
      if (std::chrono::steady_clock::now() > end) return false;
      std::this_thread::sleep_for(10ms);
    }
    return true;
  }

  http::Router router_;
  std::unique_ptr<http::BackupHandler> handler_;
  std::unique_ptr<LoopbackServer> server_;
  std::unique_ptr<httplib::Client> client_;
};

// Downloads one backup and restores it three times, by multipart with the prefix in the query, by
// JSON, and by multipart with the prefix as a field. The tables are altered before each restore,
// so matching checksums cannot be left over from the round before.
TEST_F(BackupHandlerTest, TypeFileDownloadsAndComesBackAsMultipartAndAsJson) {
  MakeSlikTables("202401_0");
  const auto before = SlikChecksums("202401_0");
  auto got = client_->Get("/api/backup/SLIK-backup-file?prefixTable=202401_0");
  ASSERT_TRUE(got);
  EXPECT_EQ(got->status, 200);
  EXPECT_EQ(got->get_header_value("Content-Type"), "application/octet-stream");
  const std::string disposition = got->get_header_value("Content-Disposition");
  EXPECT_TRUE(std::regex_match(disposition,
                               std::regex(R"(attachment; filename="SLIK-backup-\d{13}\.zo4vezeve")")))
      << disposition;
  const std::string file = got->body;
  // One member for each of the nine tables in kSlikTables.
  EXPECT_EQ(json::Json::parse(file).size(), 9u);
  EXPECT_TRUE(SpoolEmpties());

  auto change = [&] {
    for (const auto& t : kSlikTables) Exec("UPDATE `" + rep_ + "`.`202401_0_" + t + "` SET nama = 'x'");
  };
  change();
  httplib::MultipartFormDataItems items = {{"file", file, "SLIK-backup.zo4vezeve", "application/octet-stream"}};
  auto up = client_->Post("/api/backup/slik-restore-file?prefixTable=202401_0", items);
  ASSERT_TRUE(up);
  EXPECT_EQ(up->status, 200);
  EXPECT_EQ(up->body, "{\"message\":\"Restore berhasil\",\"success\":true}\n");
  EXPECT_EQ(SlikChecksums("202401_0"), before);
  // Checked without waiting, unlike after the download: an uploaded file must be gone by the time
  // the reply arrives.
  EXPECT_TRUE(Spooled().empty());

  // The JSON form of the report screens inside the window, the prefix among its members.
  change();
  // The content is sent as a data URL, so the route has to accept the part before the comma and
  // decode what follows it. There is no query here; the prefix comes from the form.
  const json::Json form = {{"filename", "SLIK-backup.zo4vezeve"},
                           {"file_base64", "data:application/octet-stream;base64," + Base64(file)},
                           {"prefixTable", "202401_0"}};
  auto js = client_->Post("/api/backup/slik-restore-file", form.dump(), "application/json");
  ASSERT_TRUE(js);
  EXPECT_EQ(js->body, "{\"message\":\"Restore berhasil\",\"success\":true}\n");
  EXPECT_EQ(SlikChecksums("202401_0"), before);
  EXPECT_TRUE(Spooled().empty());

  // A multipart value field gives the prefix as well.
  change();
  // The value part has an empty file name and stands before the file. The request has no query, so
  // the restore can learn the prefix just from this part.
  httplib::MultipartFormDataItems with_prefix = {
      {"prefixTable", "202401_0", "", ""}, {"file", file, "b.zo4vezeve", "application/octet-stream"}};
  auto mp = client_->Post("/api/backup/slik-restore-file", with_prefix);
  ASSERT_TRUE(mp);
  EXPECT_EQ(mp->body, "{\"message\":\"Restore berhasil\",\"success\":true}\n");
  EXPECT_EQ(SlikChecksums("202401_0"), before);
}

// A request without a usable upload gets 400, a backup or restore that fails gets 500, and one
// that meets a running operation gets 409. The checksums at the end show that none of the refused
// requests changed a row.
TEST_F(BackupHandlerTest, FailuresAnswerTheirRoutesText) {
  MakeSlikTables("202401_0");
  const auto before = SlikChecksums("202401_0");
  // The type is taken from the path and repeated in the message, so an unknown type still reaches
  // the handler and gets its own JSON text.
  auto lapbul = client_->Get("/api/backup/lapbul-backup-file");
  ASSERT_TRUE(lapbul);
  EXPECT_EQ(lapbul->status, 500);
  EXPECT_EQ(lapbul->body,
            "{\"message\":\"Gagal backup: tipe backup tidak dikenal: lapbul\",\"success\":false}\n");

  // The form is well formed but has just a value field, so what is missing is the file itself.
  auto none = client_->Post("/api/backup/slik-restore-file?prefixTable=202401_0",
                            httplib::MultipartFormDataItems{{"prefixTable", "x", "", ""}});
  ASSERT_TRUE(none);
  EXPECT_EQ(none->status, 400);
  EXPECT_EQ(none->body,
            "{\"message\":\"Gagal membaca form data: berkas upload tidak ditemukan pada "
            "request\",\"success\":false}\n");

  // Here the upload arrives and its content is refused, hence 500 and the file reader's own
  // message after "Gagal restore: ".
  auto array = client_->Post("/api/backup/slik-restore-file?prefixTable=202401_0",
                             httplib::MultipartFormDataItems{{"file", "[1]", "a.zo4vezeve", ""}});
  ASSERT_TRUE(array);
  EXPECT_EQ(array->status, 500);
  EXPECT_EQ(json::Json::parse(array->body)["message"],
            "Gagal restore: format backup tidak valid: isi berkas harus berupa objek JSON");

  auto full_none = client_->Post("/api/backup/dbpelaporan-full-restore", "", "text/plain");
  ASSERT_TRUE(full_none);
  EXPECT_EQ(full_none->status, 400);
  EXPECT_EQ(json::Json::parse(full_none->body)["message"],
            "Gagal membaca berkas backup: berkas upload tidak ditemukan pada request");

  {
    // Holds the service's single place for an operation until the end of the block, while the
    // server answers from other threads. Restore and backup are both turned away, so the two share
    // one lock.
    auto lease = svc_->Begin();  // another operation is running
    auto busy = client_->Post("/api/backup/dbpelaporan-full-restore",
                              httplib::MultipartFormDataItems{{"file", "{}", "a.zo4vezeve", ""}});
    ASSERT_TRUE(busy);
    EXPECT_EQ(busy->status, 409);
    EXPECT_EQ(busy->body,
              "{\"message\":\"Gagal restore database pelaporan: operasi backup atau restore lain "
              "sedang berjalan\",\"success\":false}\n");
    auto busy_backup = client_->Get("/api/backup/dbpelaporan-full-backup");
    ASSERT_TRUE(busy_backup);
    EXPECT_EQ(busy_backup->status, 409);
  }
  EXPECT_EQ(SlikChecksums("202401_0"), before);
  EXPECT_TRUE(SpoolEmpties());
}

TEST_F(BackupHandlerTest, AFileOverTheBoundIsRefusedWhileItStreamsIn) {
  service::BackupOptions small;
  small.type_file_bytes = 1 << 20;
  // Replaces the service and then the handler that refers to it. The routes in router_ were
  // registered with the earlier handler, so this test sets up its own router, server and client
  // and must not send anything through client_.
  svc_ = std::make_unique<service::BackupService>(pool_, main_, small);
  handler_ = std::make_unique<http::BackupHandler>(*svc_);
  http::Router router;
  http::RegisterBackupRoutes(router, *handler_);
  LoopbackServer server([&router](http::Request& q, http::Response& s) { router.Serve(q, s); });
  httplib::Client client("127.0.0.1", server.Port());
  // Valid JSON with a 2 MiB value against a bound of 1 MiB for the file. No SLIK tables exist in
  // this test, so the size has to be what stops the request.
  const std::string big = "{\"slik_d01\": [{\"nama\": \"" + std::string(2 << 20, 'x') + "\"}]}";
  auto res = client.Post("/api/backup/slik-restore-file?prefixTable=202401_0",
                         httplib::MultipartFormDataItems{{"file", big, "a.zo4vezeve", ""}});
  ASSERT_TRUE(res);
  EXPECT_EQ(res->status, 500);
  EXPECT_EQ(json::Json::parse(res->body)["message"], "Gagal restore: berkas backup melebihi batas 1 MiB");
  // The part received before the bound was reached must not stay behind in the spool folder.
  EXPECT_TRUE(Spooled().empty());
}

TEST_F(BackupHandlerTest, FullBackupAndRestoreRoundTrip) {
  Exec("CREATE TABLE `" + rep_ + "`.t_a (id INT PRIMARY KEY, waktu DATETIME)");
  Exec("INSERT INTO `" + rep_ + "`.t_a VALUES (1, '2024-03-05 13:45:10')");
  auto got = client_->Get("/api/backup/dbpelaporan-full-backup");
  ASSERT_TRUE(got);
  EXPECT_EQ(got->status, 200);
  EXPECT_TRUE(std::regex_match(got->get_header_value("Content-Disposition"),
                               std::regex(R"(attachment; filename="dbpelaporan-full-\d{13}\.zo4vezeve")")));
  // Dropping the table, and not just emptying it, means the restore has to create it from the
  // statement in the file before it can load the row.
  Exec("DROP TABLE `" + rep_ + "`.t_a");
  auto put = client_->Post("/api/backup/dbpelaporan-full-restore",
                           httplib::MultipartFormDataItems{{"file", got->body, "x.zo4vezeve", ""}});
  ASSERT_TRUE(put);
  EXPECT_EQ(put->body, "{\"message\":\"Restore database pelaporan berhasil\",\"success\":true}\n");
  // Reads the value from the recreated table; the time of day has to survive along with the date.
  EXPECT_EQ(One("SELECT waktu FROM `" + rep_ + "`.t_a"), "2024-03-05 13:45:10");
  EXPECT_TRUE(SpoolEmpties());
}

// As the composition root mounts them: full paths on the root router beside the /api group.
TEST_F(BackupHandlerTest, RoutesOnTheRootRouterWinBesideTheApiGroup) {
  http::Router root;
  root.Group("/api", [](http::Router& api) {
    api.Get("/health", [](http::Request&, http::Response& s) { s.Send(200, "text/plain", "ok"); });
    // This pattern also fits /api/backup/progress. If the group were asked first, the backup paths
    // would answer "group", so the checks below show that the fuller paths win although they are
    // registered later.
    api.Get("/{any}/{rest}", [](http::Request&, http::Response& s) { s.Send(200, "text/plain", "group"); });
  });
  http::RegisterBackupRoutes(root, *handler_);
  // Calls the router directly, without a socket. raw_path is set along with path, and the response
  // is returned by pointer so that its body, status and stream can be looked at afterwards.
  auto serve = [&](const std::string& method, const std::string& path) {
    http::Request q;
    q.method = method;
    q.path = q.raw_path = path;
    auto res = std::make_unique<http::Response>();
    root.Serve(q, *res);
    return res;
  };
  EXPECT_EQ(serve("GET", "/api/health")->body(), "ok");
  // The route answers with a stream and not a body, so it is enough to see that one was set;
  // running it would block until a shutdown.
  EXPECT_TRUE(serve("GET", "/api/backup/progress")->stream());
  const auto unknown = serve("GET", "/api/backup/lapbul-backup-file");
  EXPECT_EQ(unknown->status(), 500);
  EXPECT_NE(unknown->body().find("tipe backup tidak dikenal: lapbul"), std::string::npos);
  // The path is known but not for this method, so the answer is 405.
  EXPECT_EQ(serve("DELETE", "/api/backup/progress")->status(), 405);
}

TEST_F(BackupHandlerTest, ProgressStreamsTheTrackerAndEndsWhenTheServerStops) {
  // Set before anyone connects, so the first event the client receives has known content.
  svc_->tracker().Set("Restore", "t_a", "Restore t_a", 40);
  http::HttpServer server([this](http::Request& q, http::Response& s) { router_.Serve(q, s); });
  std::string error;
  // Port 0 lets the system choose a free port. Bind comes before both threads start, because the
  // reader needs Port() to connect.
  ASSERT_TRUE(server.Bind("127.0.0.1", 0, error)) << error;
  std::thread listener([&server] { server.Listen(); });
  std::string events;
  std::mutex mu;
  std::string origin_header = "unset";
  // The request blocks for as long as the stream runs, so it needs a thread of its own. events is
  // shared with the polling below and is guarded by mu; origin_header is read just after the join
  // and needs no lock.
  std::thread reader([&] {
    httplib::Client c("127.0.0.1", server.Port());
    c.set_read_timeout(60, 0);
    c.Get("/api/backup/progress",
          [&](const httplib::Response& r) {
            origin_header = r.get_header_value("Access-Control-Allow-Origin");
            EXPECT_EQ(r.get_header_value("Content-Type"), "text/event-stream");
            EXPECT_EQ(r.get_header_value("Cache-Control"), "no-cache");
            return true;
          },
          [&](const char* data, size_t n) {
            std::lock_guard lock(mu);
            events.append(data, n);
            return true;
          });
  });
  auto seen = [&] {
    std::lock_guard lock(mu);
    // A blank line ends an event in the event-stream format, so this is true once one whole event
    // has arrived.
    return events.find("\n\n") != std::string::npos;
  };
  const auto end = std::chrono::steady_clock::now() + 20s;
  while (!seen() && std::chrono::steady_clock::now() < end) std::this_thread::sleep_for(10ms);
  // The stream never ends by itself; the shutdown must end it, well within its grace period.
  EXPECT_TRUE(server.Shutdown(20s));
  listener.join();
  // Returns just because the shutdown ended the stream. After it the main thread alone uses
  // events, which is why the comparison below takes no lock.
  reader.join();
  // Cuts the text after the first blank line, because the number of events sent before the
  // shutdown depends on timing.
  EXPECT_EQ(events.substr(0, events.find("\n\n") + 2),
            "data: {\"phase\":\"Restore\",\"table\":\"t_a\",\"percent\":40,\"message\":\"Restore "
            "t_a\"}\n\n");
  // The variable starts as "unset", so an empty value shows both that the response callback ran
  // and that the header was absent.
  EXPECT_EQ(origin_header, "");
}

}  // namespace
}  // namespace rovalt::testing
