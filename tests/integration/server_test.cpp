// The executable as a user meets it: start-up with the databases down or up, health, CORS and
// host rules, configuration read/save through the pools, page files, logging, shutdown.

#include <httplib.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <csignal>
#include <filesystem>
#include <fstream>
#include <regex>
#include <vector>

#include "pkg/response/json.h"
#include "raw_client.h"
#include "rovalt_process.h"

namespace rovalt::testing {
namespace {

using json::Json;

// Port 1 on the loopback address normally has no listener, so a connection is refused at once
// instead of running into a timeout; the time limit in the first start-up test depends on that.
// The name is pasted into the JSON text as it stands, so it must hold nothing that needs escaping.
std::string DeadDb(const std::string& name) {
  return R"({"host":"127.0.0.1","port":1,"name":")" + name + R"(","user":"x","password":"secret-dead"})";
}

// Goes through the JSON library, so a quote or backslash in a user name or password is escaped,
// which the pasted text of DeadDb would not do.
std::string DbJson(const DatabaseConfig& d) {
  return Json{{"host", d.host}, {"port", d.port}, {"name", d.name}, {"user", d.user},
              {"password", d.password}}
      .dump();
}

// The three database arguments are pasted without quotes, so each must be a complete JSON object,
// such as DeadDb and DbJson return. The angle brackets and ampersand in the bank name give the log
// test and the info test something to tell apart: raw characters in one, escapes in the other.
std::string ConfigText(int port, const std::string& main, const std::string& sys,
                       const std::string& ckpn) {
  return "{\"server\":{\"port\":" + std::to_string(port) +
         ",\"bpr_name\":\"PT BPR <Uji> & Co\"},\"database_main\":" + main +
         ",\"database_sys\":" + sys + ",\"database_ckpn\":" + ckpn + "}";
}

// Owns the running server through the unique_ptr, so a test keeps this object for as long as it
// sends requests. Each call of client() makes a new client with a read timeout of 20 seconds.
struct Started {
  int port;
  std::unique_ptr<RovaltProcess> proc;
  httplib::Client client() const {
    httplib::Client c("127.0.0.1", port);
    c.set_read_timeout(20, 0);
    return c;
  }
};

// Returns a value, so it can use EXPECT but not ASSERT, which needs a void function. A server that
// never comes up is therefore reported here, yet the caller still gets the object and carries on.
Started StartWith(const std::string& main, const std::string& sys, const std::string& ckpn) {
  int port = FreePort();
  auto proc = std::make_unique<RovaltProcess>(ConfigText(port, main, sys, ckpn));
  EXPECT_TRUE(proc->WaitForOutput("REST API Engine aktif di http://127.0.0.1:" + std::to_string(port)))
      << proc->Output();
  // The listener is up shortly after the line.
  httplib::Client c("127.0.0.1", port);
  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  // A result is false only when no HTTP reply arrived, so a reply with any status ends the wait.
  // After 30 seconds the loop gives up without a failure of its own, and the caller's first
  // request shows the problem.
  while (!c.Get("/api/health") && std::chrono::steady_clock::now() < until)
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  return {port, std::move(proc)};
}

Started StartDown() { return StartWith(DeadDb("bprzed"), DeadDb("bprzed_sys"), DeadDb("qxb_ckpn")); }

// The database is created when absent and otherwise reused with its contents, so tests that pass
// the same name share it. A test that needs an empty one must choose a name of its own.
DatabaseConfig LiveDb(const std::string& name) {
  AdminExec("CREATE DATABASE IF NOT EXISTS `" + name + "`");
  return TestDatabase(name);
}

TEST(Startup, DatabasesDownLogsThreeNotesAndServesWithinSeconds) {
  auto t0 = std::chrono::steady_clock::now();
  auto s = StartDown();
  // The measured time covers three refused database connections, the start line and the first
  // health reply, since StartWith returns only after its polling.
  auto elapsed = std::chrono::steady_clock::now() - t0;
  EXPECT_LT(elapsed, std::chrono::seconds(8));
  std::string out = s.proc->Output();
  // The text between the brackets is the reason for the failure and is left unchecked; this search
  // ends at the opening bracket and the next one starts at the closing bracket.
  EXPECT_NE(out.find("⚠️ Catatan Startup: Database MAIN belum dapat dihubungi ("), std::string::npos);
  EXPECT_NE(out.find("). Menunggu konfigurasi user."), std::string::npos);
  EXPECT_NE(out.find("⚠️ Catatan Startup: Database SYS belum dapat dihubungi ("), std::string::npos);
  EXPECT_NE(out.find("⚠️ Catatan Startup: Database CKPN belum dapat dihubungi ("), std::string::npos);
  EXPECT_NE(out.find("📋 Konfigurasi BPR: PT BPR <Uji> & Co (Port API: " + std::to_string(s.port) + ")"),
            std::string::npos);
  // Lines carry date, time and the source position, in the file too.
  std::regex layout(R"(\d{4}/\d{2}/\d{2} \d{2}:\d{2}:\d{2} [A-Za-z_]+\.cpp:\d+: 🚀 Memulai ROVALT)");
  EXPECT_TRUE(std::regex_search(s.proc->LogFile(), layout)) << s.proc->LogFile();

  EXPECT_EQ(s.proc->Terminate(), 0);
  EXPECT_NE(s.proc->Output().find("✨ ROVALT Desktop berhasil ditutup dengan aman. Sampai jumpa!"),
            std::string::npos);
}

// The threads of the process whose signal mask lets SIGTERM through, the main thread aside.
std::vector<pid_t> ThreadsTakingSigterm(pid_t pid) {
  std::vector<pid_t> out;
  // Linux lists one directory per thread here, named after the thread id.
  for (const auto& task : std::filesystem::directory_iterator("/proc/" + std::to_string(pid) + "/task")) {
    const pid_t tid = std::stoi(task.path().filename().string());
    if (tid == pid) continue;
    // A thread may end between the listing and this open. The stream then yields no line and the
    // thread is left out.
    std::ifstream status(task.path() / "status");
    for (std::string line; std::getline(status, line);) {
      if (!line.starts_with("SigBlk:")) continue;
      const unsigned long long blocked = std::stoull(line.substr(7), nullptr, 16);
      // The mask is hexadecimal with signal n at bit n - 1. SIGTERM is 15, so its bit is 14, or
      // 0x4000: a mask of 0x4002 blocks it and the thread is skipped, a mask of 0x2 does not and
      // the thread is listed.
      if ((blocked & (1ull << (SIGTERM - 1))) == 0) out.push_back(tid);
    }
  }
  return out;
}

// Libraries start threads of their own before main can block the stop signals; a SIGTERM the
// kernel gives one of them still ends the run through the shutdown, not by the default action.
TEST(Startup, AStopSignalTakenByALibraryThreadStillShutsDownInOrder) {
  auto s = StartDown();
  const std::vector<pid_t> open = ThreadsTakingSigterm(s.proc->pid());
  if (open.empty()) GTEST_SKIP() << "no thread of this build lets SIGTERM through";
  // tgkill delivers to this one thread. A plain kill addresses the process and lets the kernel
  // pick any thread that does not block the signal, so it would not show which path was taken.
  ASSERT_EQ(syscall(SYS_tgkill, s.proc->pid(), open.front(), SIGTERM), 0);
  ASSERT_TRUE(s.proc->WaitForOutput("✨ ROVALT Desktop berhasil ditutup dengan aman. Sampai jumpa!"))
      << s.proc->Output();
  // The shutdown is already under way by now; this call checks that the run still ends with exit
  // status 0.
  EXPECT_EQ(s.proc->Terminate(), 0);
}

TEST(Startup, PortTakenLogsNoticeAndStaysUp) {
  auto first = StartDown();
  // Built directly and not through StartWith, whose health poll would be answered by the first
  // server on the same port and so prove nothing about the second.
  RovaltProcess second(ConfigText(first.port, DeadDb("a"), DeadDb("b"), DeadDb("c")));
  ASSERT_TRUE(second.WaitForOutput("⚠️ Internal HTTP Server notice: ")) << second.Output();
  std::string out = second.Output();
  // If the start line were absent, find would return npos, the largest value, and the comparison
  // would fail, so this checks presence as well as order.
  EXPECT_LT(out.find("🌟 REST API Engine aktif"), out.find("⚠️ Internal HTTP Server notice"));
  // Leaves time for an exit caused by the failed bind to happen before Running() is asked.
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  EXPECT_TRUE(second.Running());
  EXPECT_EQ(second.Terminate(), 0);
}

TEST(Startup, Port4545MeansDefaultPortAndFileIsKept) {
  std::string cfg = ConfigText(4545, DeadDb("a"), DeadDb("b"), DeadDb("c"));
  RovaltProcess p(cfg);
  // Only the log line is awaited and no request is sent, so the test does not depend on the fixed
  // port being free: the line comes before any notice about a taken port.
  EXPECT_TRUE(p.WaitForOutput("🌟 REST API Engine aktif di http://127.0.0.1:44593")) << p.Output();
  std::ifstream in(p.dir().path() / "config.json");
  std::string now((std::istreambuf_iterator<char>(in)), {});
  EXPECT_EQ(now, cfg);
}

TEST(Api, HealthExactBodyHeadersAndMethods) {
  auto s = StartDown();
  auto c = s.client();
  // The doubled prefix must reach the same route and give the same bytes, including the newline at
  // the end of the body.
  for (const char* path : {"/api/health", "/api/api/health"}) {
    auto r = c.Get(path);
    ASSERT_TRUE(r) << path;
    EXPECT_EQ(r->status, 200);
    EXPECT_EQ(r->body, "{\"responseCode\":\"00\",\"responseMessage\":\"Healthy\",\"responseData\":[]}\n");
    EXPECT_EQ(r->get_header_value("Content-Type"), "application/json");
    EXPECT_EQ(r->get_header_value("Cache-Control"), "no-cache, no-store, must-revalidate");
    EXPECT_EQ(r->get_header_value("Pragma"), "no-cache");
    EXPECT_EQ(r->get_header_value("Expires"), "0");
  }
  auto post = c.Post("/api/health", "", "text/plain");
  ASSERT_TRUE(post);
  EXPECT_EQ(post->status, 405);
  EXPECT_EQ(post->get_header_value("Allow"), "GET");

  // Neither Content-Length nor Transfer-Encoding: no body, answered at once; a method nobody
  // knows: the router's 405 too, not the parser's 400.
  for (const std::string line : {"POST /api/health HTTP/1.1", "FOO /api/health HTTP/1.1"}) {
    // The HTTP library's client adds headers of its own, so the bare request has to be written by
    // hand on a socket.
    RawClient raw(s.port);
    raw.Send(line + "\r\nHost: 127.0.0.1\r\n\r\n");
    std::string reply = raw.ReadReply();
    // rfind with position 0 can match only at the start, which makes this a test for the prefix.
    EXPECT_EQ(reply.rfind("HTTP/1.1 405", 0), 0u) << line << ": " << reply;
    EXPECT_NE(reply.find("Allow: GET\r\n"), std::string::npos) << line << ": " << reply;
  }

  auto about = c.Get("/api/about");
  EXPECT_EQ(about->body, "{\"appName\":\"ROVALT - Sistem Otomasi Pelaporan Bank\"}\n");
  auto info = c.Get("/api/rovalt/info");
  EXPECT_EQ(info->body,
            "{\"app_name\":\"ROVALT - Sistem Otomasi Pelaporan Bank\",\"bpr_name\":\"PT BPR "
            "\\u003cUji\\u003e \\u0026 Co\",\"version\":\"1.3.0\"}\n");
}

TEST(Api, CorsAndHostRules) {
  auto s = StartDown();
  auto c = s.client();
  httplib::Headers pre = {{"Origin", "http://localhost:44593"},
                          {"Access-Control-Request-Method", "POST"}};
  auto r = c.Options("/api/anything", pre);
  ASSERT_TRUE(r);
  EXPECT_EQ(r->status, 200);
  EXPECT_EQ(r->get_header_value("Access-Control-Max-Age"), "300");
  EXPECT_EQ(r->get_header_value("Access-Control-Allow-Methods"), "POST");
  EXPECT_EQ(r->get_header_value("Access-Control-Allow-Origin"), "http://localhost:44593");

  httplib::Headers evil = {{"Origin", "https://evil.example"}, {"Access-Control-Request-Method", "POST"}};
  r = c.Options("/api/anything", evil);
  ASSERT_TRUE(r);
  // A preflight from a foreign origin is answered, but without the header the browser needs to let
  // the real request go ahead.
  EXPECT_FALSE(r->has_header("Access-Control-Allow-Origin"));
  r = c.Post("/api/config", {{"Origin", "https://evil.example"}}, "{}", "application/json");
  ASSERT_TRUE(r);
  EXPECT_EQ(r->status, 403);
  EXPECT_FALSE(r->has_header("Access-Control-Allow-Origin"));
  // Reading from a foreign origin is served with 200, unlike the POST above, which gets 403; the
  // absent header keeps a browser from handing the body to the page.
  r = c.Get("/api/health", {{"Origin", "https://evil.example"}});
  EXPECT_EQ(r->status, 200);
  EXPECT_FALSE(r->has_header("Access-Control-Allow-Origin"));

  // The Host header is checked for API routes and, in the next request, for the page as well,
  // where a familiar port number does not help a foreign name.
  r = c.Get("/api/health", {{"Host", "evil.example"}});
  ASSERT_TRUE(r);
  EXPECT_EQ(r->status, 403);
  r = c.Get("/", {{"Host", "evil.example:44593"}});
  EXPECT_EQ(r->status, 403);
}

TEST(Api, FailedRequestIsLoggedWithPasswordsMasked) {
  auto s = StartDown();
  auto c = s.client();
  // Guarded route without a session: refused, and logged with the payload masked.
  auto r = c.Post("/api/users/x", R"({"password":"x-secret","database_main":{"password":"y-secret"}})",
                  "application/json");
  ASSERT_TRUE(r);
  EXPECT_GE(r->status, 400);
  EXPECT_EQ(r->status, 401);
  // One character more than the 1000 the log keeps, so this is the shortest body that gets the
  // truncation mark.
  std::string big(1001, 'q');
  c.Post("/api/users/y", big, "text/plain");
  // The log line follows the reply: wait for it.
  const std::string truncated = "| Payload: " + std::string(1000, 'q') + "... (truncated) |";
  std::string log = s.proc->LogFile();
  for (auto until = std::chrono::steady_clock::now() + std::chrono::seconds(30);
       log.find(truncated) == std::string::npos && std::chrono::steady_clock::now() < until;
       log = s.proc->LogFile())
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  EXPECT_NE(log.find("❌ [HTTP ERROR 401] POST /api/users/x ("), std::string::npos) << log;
  // A search that finds nothing would also pass on an empty log; the check above, that the
  // request's line exists, gives this one its meaning.
  EXPECT_EQ(log.find("x-secret"), std::string::npos);
  EXPECT_EQ(log.find("y-secret"), std::string::npos);
  EXPECT_NE(log.find("| Payload: " + std::string(1000, 'q') + "... (truncated) |"), std::string::npos);
}

TEST(Config, ReadHidesPasswordsAndSaveKeepsThem) {
  DatabaseConfig main = LiveDb("rovalt_t_it_main");
  DatabaseConfig sys = LiveDb("rovalt_t_it_sys");
  auto s = StartWith(DbJson(main), DbJson(sys), DeadDb(""));
  auto c = s.client();
  auto r = c.Get("/config");
  ASSERT_TRUE(r);
  Json got = Json::parse(r->body);
  EXPECT_EQ(got["database_main"]["password"], "");
  EXPECT_EQ(got["database_sys"]["password"], "");
  EXPECT_EQ(got["database_main"]["name"], "rovalt_t_it_main");
  EXPECT_FALSE(got.contains("redis"));
  // The parsed object writes its keys sorted, so equality with the raw body proves the order the
  // server sent.
  EXPECT_EQ(r->body, json::EncodeDocument(got));  // keys ascending at every depth
  EXPECT_EQ(c.Get("/api/config")->body, r->body);

  // Posting back what was read (passwords empty) reconnects with the stored passwords.
  r = c.Post("/api/config", got.dump(), "application/json");
  ASSERT_TRUE(r);
  EXPECT_EQ(r->status, 200) << r->body;
  Json ok = Json::parse(r->body);
  EXPECT_EQ(ok["success"], true);
  EXPECT_EQ(ok["message"], "Konfigurasi berhasil disimpan dan koneksi database aktif.");
  EXPECT_EQ(ok["database"], "rovalt_t_it_main");
  std::ifstream in(s.proc->dir().path() / "config.json");
  Json file = Json::parse(in);
  EXPECT_EQ(file["database_main"]["password"], main.password);

  // A changed host with an empty password does not receive the stored password.
  Json moved = got;
  // Counts as a change only while the test database's own host is spelled differently from
  // localhost. The reply's status is left open below, since an empty password may or may not be
  // accepted there; the file is what decides.
  moved["database_main"]["host"] = "localhost";
  r = c.Post("/api/config", moved.dump(), "application/json");
  ASSERT_TRUE(r);
  std::ifstream in2(s.proc->dir().path() / "config.json");
  Json file2 = Json::parse(in2);
  EXPECT_EQ(file2["database_main"]["password"], "");
  EXPECT_EQ(file2["database_main"]["host"], "localhost");
}

TEST(Config, UnreachableMainIsSavedWithWarning) {
  DatabaseConfig main = LiveDb("rovalt_t_it_main");
  auto s = StartWith(DbJson(main), DbJson(main), DeadDb(""));
  auto c = s.client();
  Json body = {{"database_main", {{"host", "127.0.0.1"}, {"port", 1}, {"name", "bprzed"},
                                  {"user", "u"}, {"password", "p"}}}};
  auto r = c.Post("/api/config", body.dump(), "application/json");
  ASSERT_TRUE(r);
  // The status is 400 although the file has been written: the reply reports the failed connection,
  // and the file check below shows the saved port 1.
  EXPECT_EQ(r->status, 400);
  Json j = Json::parse(r->body);
  EXPECT_EQ(j["warning"], true);
  EXPECT_EQ(j["ok"], false);
  EXPECT_EQ(j["success"], false);
  EXPECT_EQ(j["error"].get<std::string>().rfind(
                "Konfigurasi tersimpan, tetapi koneksi database gagal: ", 0), 0u);
  std::ifstream in(s.proc->dir().path() / "config.json");
  Json file = Json::parse(in);
  EXPECT_EQ(file["database_main"]["port"], 1);
  EXPECT_NE(s.proc->Output().find("❌ Hot-reconnect dibatalkan"), std::string::npos);

  // Valid JSON but not an object, so it is refused before there are any fields to read.
  r = c.Post("/api/config", "[1]", "application/json");
  ASSERT_TRUE(r);
  EXPECT_EQ(r->status, 400);
  EXPECT_EQ(Json::parse(r->body)["error"], "Payload tidak valid");
}

TEST(Config, ConnectionTestUsesStoredPasswordOnlyForSameAccount) {
  DatabaseConfig main = LiveDb("rovalt_t_it_main");
  auto s = StartWith(DbJson(main), DeadDb("b"), DeadDb(""));
  auto c = s.client();
  Json same = {{"database", {{"host", main.host}, {"port", main.port}, {"name", main.name},
                             {"user", main.user}, {"password", ""}}}};
  auto r = c.Post("/api/config/test", same.dump(), "application/json");
  ASSERT_TRUE(r);
  EXPECT_EQ(Json::parse(r->body)["success"], true) << r->body;
  EXPECT_EQ(Json::parse(r->body)["message"], "Koneksi berhasil terhubung");
  Json other = same;
  // The same server under another host name counts as another account, so the empty password is
  // sent as it is. This expects the test account to need a password.
  other["database"]["host"] = "localhost";
  r = c.Post("/api/config/test", other.dump(), "application/json");
  EXPECT_EQ(Json::parse(r->body)["success"], false) << r->body;
  r = c.Post("/api/config/test", "not json", "application/json");
  EXPECT_EQ(r->status, 400);
  EXPECT_EQ(Json::parse(r->body)["message"], "Format request tidak valid");
}

TEST(Pages, SpaFallbackAssetsAndUploads) {
  auto s = StartDown();
  auto c = s.client();
  auto r = c.Get("/app/slik/proses");
  ASSERT_TRUE(r);
  EXPECT_EQ(r->status, 200);
  EXPECT_NE(r->body.find("<title>ROVALT"), std::string::npos);
  EXPECT_FALSE(r->has_header("Cache-Control"));
  // Under the assets path an unknown name is a plain 404; falling back to the page, as for the
  // application path above, would hand HTML to a script tag.
  r = c.Get("/assets/missing.js");
  EXPECT_EQ(r->status, 404);
  EXPECT_EQ(r->body, "404 page not found\n");
  r = c.Get("/api/uploads/pdf/../../config.json");
  ASSERT_TRUE(r);
  EXPECT_EQ(r->body.find("database_main"), std::string::npos);
  EXPECT_GE(r->status, 400);
  // Starts with the letters of the API prefix without being under it, and gets 404, not the page.
  r = c.Get("/apix");
  EXPECT_EQ(r->status, 404);
  EXPECT_EQ(r->body, "404 page not found\n");
}

}  // namespace
}  // namespace rovalt::testing

namespace rovalt::testing {
namespace {

TEST(Startup, FirstStartCreatesTheCoreTablesAndASecondSkipsThem) {
  // The free port number serves as a suffix, which gives this run its own database names, so that
  // the first start finds no core tables.
  const std::string base = "rovalt_t_it_boot_" + std::to_string(FreePort());
  AdminExec("DROP DATABASE IF EXISTS `" + base + "_pelaporan`");
  DatabaseConfig main = LiveDb(base);
  DatabaseConfig sys = LiveDb(base + "_sys");
  {
    // The block ends the first server before the second starts on the same databases.
    auto s = StartWith(DbJson(main), DbJson(sys), DeadDb(""));
    EXPECT_TRUE(s.proc->WaitForOutput("🚀 Memeriksa struktur tabel inti pelaporan & sistem pada startup..."));
    EXPECT_TRUE(s.proc->WaitForOutput(
        "✅ Struktur tabel inti siap (Tabel pelaporan, sys_role, sys_kuvo_menu siap).",
        std::chrono::seconds(60)))
        << s.proc->Output();
    EXPECT_EQ(s.proc->Output().find("⚡ [STARTUP]"), std::string::npos);
    EXPECT_EQ(s.proc->Terminate(), 0);
  }
  auto again = StartWith(DbJson(main), DbJson(sys), DeadDb(""));
  EXPECT_TRUE(again.proc->WaitForOutput("⚡ [STARTUP]", std::chrono::seconds(30))) << again.proc->Output();
  EXPECT_EQ(again.proc->Terminate(), 0);
  // Reached even after a failed check, because the test uses EXPECT throughout; the reporting
  // database is dropped too, though the test never created it.
  for (const std::string& db : {base, base + "_sys", base + "_pelaporan"})
    AdminExec("DROP DATABASE IF EXISTS `" + db + "`");
}

TEST(Api, ClientsThatSendNothingDoNotStopTheServer) {
  auto s = StartDown();
  std::vector<RawClient> idle;
  for (int i = 0; i < 300; ++i) {
    // The vector keeps all 300 connections open until the test ends, and its growth moves the
    // clients, so RawClient must stay movable.
    idle.emplace_back(s.port);
    if (i % 2 == 0) idle.back().Send("GET /api/hea");  // a request line cut short
  }
  auto c = s.client();
  auto r = c.Get("/api/health");
  ASSERT_TRUE(r);
  EXPECT_EQ(r->status, 200);
}

}  // namespace
}  // namespace rovalt::testing
