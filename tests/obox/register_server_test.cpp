// The register routes and the attachment file server on the real server over a generated bank
// that carries the patcher's OBOX templates, signed in as the page signs in.

#include <gtest/gtest.h>
#include <httplib.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <regex>
#include <thread>

#include "demo_server.h"
#include "modules/obox/obox_forms.h"
#include "obox_bank.h"
#include "workbook_io.h"
#include "pkg/database/database.h"
#include "pkg/utils/file_util.h"
#include "pkg/utils/cat.h"

namespace rovalt::testing {
namespace {

namespace fs = std::filesystem;

// Base of the tests that go through HTTP. BeforeStart prepares the database, the base starts the
// server, and SetUp then signs in and opens a pool for looking at the tables directly.
class OboxServer : public DemoServer {
 protected:
  OboxServer() : DemoServer("obox_reg") {}

  // Runs before the server process starts, so the server finds the OBOX templates in place from
  // its first request.
  void BeforeStart() override {
    auto pool = db::Pool::Create(TestDatabase(target_.main_db));
    PatchObxTemplates(*pool, target_.main_db);
  }

  void SetUp() override {
    DemoServer::SetUp();
    // A fatal failure in the base ends only the base's SetUp; going on to the login without this
    // check would hide the first error behind a second one.
    if (HasFatalFailure()) return;
    auto login = Login("ADMIN", PageDigest(passwords_["ADMIN"]));
    ASSERT_TRUE(login && login->status == 200) << (login ? login->body : "no reply");
    const auto user = json::Json::parse(login->body)["responseData"].at(0);
    token_ = user["token"].get<std::string>();
    // The name the register is expected to record as the report's maker: the full name, or the
    // username when that is empty.
    writer_ = user.value("nama_lengkap", "");
    if (writer_.empty()) writer_ = user["username"].get<std::string>();
    pool_ = db::Pool::Create(TestDatabase(target_.main_db));
  }
  void TearDown() override {
    // The test lets go of its own pool before the base starts taking things down.
    pool_.reset();
    DemoServer::TearDown();
  }

  // Uses a new client for each call, so no connection state passes from one request to the next.
  // The read timeout is raised to 60 seconds because some of these routes build or read whole
  // workbooks.
  httplib::Result Post(const std::string& path, const std::string& body, bool signed_in = true) {
    httplib::Client c("127.0.0.1", port_);
    c.set_read_timeout(60, 0);
    httplib::Headers h;
    if (signed_in) h.emplace("Authorization", "Bearer " + token_);
    return c.Post(path, h, body, "application/json");
  }
  httplib::Result Get(const std::string& path, bool signed_in = true) {
    httplib::Client c("127.0.0.1", port_);
    httplib::Headers h;
    if (signed_in) h.emplace("Authorization", "Bearer " + token_);
    return c.Get(path, h);
  }
  // A missing reply becomes a null JSON and an unreadable body a discarded one, so neither throws
  // at this point.
  static json::Json Body(const httplib::Result& r) {
    return r ? json::Json::parse(r->body, nullptr, false) : json::Json();
  }
  // Gives "<null>" both for an empty result and for a NULL value, which keeps the two apart from
  // an empty string. Other values come back as the database's text, so numbers are compared as
  // strings.
  std::string Scalar(const std::string& sql) {
    auto rs = pool_->Query(sql);
    return rs.rows.empty() || !rs.rows[0][0] ? "<null>" : *rs.rows[0][0];
  }
  std::string Rep() const { return target_.main_db + "_pelaporan"; }
  // The pattern is a LIKE pattern, in which a bare underscore stands for any one character.
  // Callers therefore write \\_ in C++, which reaches the database as \_ and matches a real
  // underscore.
  int64_t TablesLike(const std::string& pattern) {
    return std::stoll(Scalar("SELECT COUNT(*) FROM information_schema.TABLES WHERE TABLE_SCHEMA = '" +
                             Rep() + "' AND TABLE_NAME LIKE '" + pattern + "'"));
  }

  std::string token_, writer_;
  db::PoolPtr pool_;
};

TEST_F(OboxServer, RegisterRoundTripOverTheRoutes) {
  // dibuat_oleh is sent as X on purpose: the stored maker must be the signed-in user, whatever the
  // body says.
  const std::string create =
      R"({"tahun":"2025","bulan":"12","tanggal":"31","jenis_pelaporan":"0","nomor_surat":null,)"
      R"("dibuat_oleh":"X"})";
  // Without a session nothing is created.
  auto r = Post("/api/obox/create-laporan", create, false);
  ASSERT_TRUE(r);
  EXPECT_EQ(r->status, 401);
  // The 401 alone would not show that the handler stayed idle; the missing tables do.
  EXPECT_EQ(TablesLike("20251231\\_0\\_obx\\_%"), 0);

  r = Post("/api/obox/create-laporan", create);
  ASSERT_TRUE(r);
  ASSERT_EQ(r->status, 200) << r->body;
  auto j = Body(r);
  EXPECT_EQ(j["responseCode"], "00");
  EXPECT_EQ(j["responseMessage"], "Laporan baru berhasil dibuat");
  EXPECT_EQ(j["responseData"]["periode"], "20251231");
  EXPECT_EQ(j["responseData"]["nama_laporan"], "Pelaporan 31 Desember 2025");
  // Kept as text, since it is put into both SQL and JSON below.
  const std::string id = std::to_string(j["responseData"]["id"].get<int64_t>());
  // One working table for each of the twelve templates.
  EXPECT_EQ(TablesLike("20251231\\_0\\_obx\\_%"), 12);
  EXPECT_EQ(Scalar("SELECT CONCAT(dibuat_oleh, '|', kode_laporan) FROM status_pelaporan WHERE id = " +
                   id),
            writer_ + "|OBOX");
  // Guards the check above: if the demo user were itself called X, that check could not tell the
  // session's name from the one in the body.
  EXPECT_NE(writer_, "X");

  // The same period and type a second time is refused, so a report's tables cannot be made twice
  // under one prefix.
  r = Post("/api/obox/create-laporan", create);
  EXPECT_EQ(r->status, 400);
  EXPECT_EQ(Body(r)["responseMessage"],
            "Laporan dengan periode 20251231 dan jenis pelaporan 0 sudah ada.");
  r = Post("/api/obox/create-laporan", R"({"tahun":"2025","bulan":"13","tanggal":"1"})");
  EXPECT_EQ(r->status, 400);
  EXPECT_EQ(Body(r)["responseCode"], "99");

  // The fortnight before, and a LAPBUL report whose id the status route must not touch.
  r = Post("/api/obox/create-laporan", R"({"tahun":2025,"bulan":12,"tanggal":15})");
  // This second report differs only in its day, which gives it the prefix 20251215_0. The date
  // parts are sent as numbers here and as text before; both forms are accepted.
  ASSERT_EQ(Body(r)["responseCode"], "00") << r->body;
  r = Post("/api/lapbul/create-laporan", R"({"tahun":2025,"bulan":12})");
  ASSERT_EQ(r->status, 200) << r->body;
  const std::string lapbul =
      Scalar("SELECT id FROM status_pelaporan WHERE kode_laporan = 'LAPBUL' ORDER BY id DESC LIMIT 1");
  // Pairs every report's id with its status in one string, so a change to any row of the register
  // shows up.
  const std::string before = Scalar("SELECT GROUP_CONCAT(CONCAT(id, status_lapor) ORDER BY id) "
                                    "FROM status_pelaporan");
  r = Post("/api/obox/update-status-laporan", "{\"id\":" + lapbul +
                                                  R"(,"status_lapor":"Sudah Lapor","prefix_table":"20251231_0","periode":"20251231"})");
  // The answer is "00" although nothing is changed, so the code alone does not tell whether a row
  // was found. The comparison of the whole register is what proves the LAPBUL row was left alone.
  EXPECT_EQ(Body(r)["responseCode"], "00") << r->body;
  EXPECT_EQ(Scalar("SELECT GROUP_CONCAT(CONCAT(id, status_lapor) ORDER BY id) FROM status_pelaporan"),
            before);
  // The new status comes under the key status here and under status_lapor in the call above.
  r = Post("/api/obox/update-status-laporan", "{\"id\":" + id + R"(,"status":"Belum Lapor"})");
  EXPECT_EQ(Body(r)["responseMessage"], "Status Laporan berhasil diperbarui");
  EXPECT_EQ(Scalar("SELECT status_lapor FROM status_pelaporan WHERE id = " + id), "Belum Lapor");

  // A side table with the report's prefix that is not one of the twelve, to see that deleting the
  // report takes it too.
  pool_->Exec("CREATE TABLE `" + Rep() + "`.`20251231_0_obx_cr_006_temp` LIKE `" + Rep() +
              "`.`20251231_0_obx_cr_006`");
  r = Post("/api/obox/delete-laporan", "{\"id\":" + id + "}");
  ASSERT_EQ(r->status, 200) << r->body;
  EXPECT_EQ(Body(r)["responseMessage"], "Laporan dan tabel terkait berhasil dihapus");
  // The pattern is wider than the one used above, so the _temp table counts as well. The next line
  // checks that the report of 15 December kept its twelve tables.
  EXPECT_EQ(TablesLike("20251231%"), 0);
  EXPECT_EQ(TablesLike("20251215\\_0\\_obx\\_%"), 12);
  EXPECT_EQ(Scalar("SELECT COUNT(*) FROM status_pelaporan WHERE id = " + id), "0");
  // Deleting again is not an error status: it answers 200 with code "01", while a body that cannot
  // be read gets 400.
  r = Post("/api/obox/delete-laporan", "{\"id\":" + id + "}");
  EXPECT_EQ(r->status, 200);
  EXPECT_EQ(Body(r)["responseCode"], "01");
  r = Post("/api/obox/delete-laporan", "not json");
  EXPECT_EQ(r->status, 400);
  EXPECT_EQ(Body(r)["responseMessage"], "Payload JSON tidak valid");
}

TEST_F(OboxServer, AttachmentFilesAreServedReadOnlyFromTheirFolder) {
  // The server keeps its uploads under its home (the process's own folder).
  const fs::path home = proc_->dir().path();
  const fs::path folder = home / ".rovalt-backend" / "storage" / "uploads" / "unstructured";
  // The folder must already be there, as the server makes it; the test only adds files to it.
  ASSERT_TRUE(fs::is_directory(folder)) << folder;
  // The extension is in capitals, yet the content type checked below must still be the one for
  // PDF.
  std::ofstream(folder / "1700000000000_Surat_Kuasa.PDF", std::ios::binary) << "%PDF-1.4 kuasa";
  // Lies outside the served folder. Its text is what no answer may contain.
  std::ofstream(home / "rahasia.txt") << "jangan";
  // The link sits inside the folder but points outside, so comparing the path's text would not be
  // enough to refuse it; the link has to be resolved.
  fs::create_symlink(home / "rahasia.txt", folder / "tautan.txt");
  fs::create_directories(folder / "sub");

  struct Case {
    std::string path;
    bool signed_in;
    int status;
    std::string body;  // when 200
  };
  const std::string base = "/api/uploads/unstructured/";
  // The folder is four levels below home (.rovalt-backend, storage, uploads, unstructured), so
  // four steps up with .. reach the real rahasia.txt, and the 404 is a refusal rather than a
  // missing file. A path with .. that ends inside the folder, like the one through sub, is still
  // served.
  const Case cases[] = {
      {base + "1700000000000_Surat_Kuasa.PDF", true, 200, "%PDF-1.4 kuasa"},
      {base + "1700000000000_Surat_Kuasa.PDF", false, 401, ""},
      {base + "sub/../1700000000000_Surat_Kuasa.PDF", true, 200, "%PDF-1.4 kuasa"},
      {base + "tidak_ada.pdf", true, 404, ""},
      {base + "../../../../rahasia.txt", true, 404, ""},
      {base + "%2e%2e/%2e%2e/%2e%2e/%2e%2e/rahasia.txt", true, 404, ""},
      {base + "..%2F..%2F..%2F..%2Fconfig.json", true, 404, ""},
      {base + "tautan.txt", true, 404, ""},
      {base + "/" + (home / "rahasia.txt").string(), true, 404, ""},  // an absolute path
      {base + "sub", true, 404, ""},
  };
  for (const auto& c : cases) {
    auto r = Get(c.path, c.signed_in);
    ASSERT_TRUE(r) << c.path;
    EXPECT_EQ(r->status, c.status) << c.path;
    if (c.status == 200) {
      EXPECT_EQ(r->body, c.body) << c.path;
      EXPECT_EQ(r->get_header_value("Content-Type"), "application/pdf") << c.path;
    } else {
      // The status is not enough: the body of a refusal must not carry any of the outside text
      // either.
      EXPECT_EQ(r->body.find("jangan"), std::string::npos) << c.path;
      EXPECT_EQ(r->body.find("database_main"), std::string::npos) << c.path;
    }
  }
  // Read-only: a write method changes nothing in the folder.
  httplib::Client c("127.0.0.1", port_);
  auto put = c.Put(base + "baru.txt", {{"Authorization", "Bearer " + token_}}, "isi", "text/plain");
  ASSERT_TRUE(put);
  // Which refusal status comes back is left open; the missing file on the next lines is the real
  // proof.
  EXPECT_NE(put->status, 200);
  EXPECT_FALSE(fs::exists(folder / "baru.txt"));
}

// The form-code routes sit behind the session and after every fixed path.
TEST_F(OboxServer, FormDataRoutesFollowTheFixedPaths) {
  auto r = Post("/api/obox/create-laporan", R"({"tahun":"2025","bulan":"12","tanggal":"31"})");
  ASSERT_EQ(Body(r)["responseCode"], "00") << (r ? r->body : "no reply");
  // Planted straight into the table, so the read routes are tested apart from the write routes.
  pool_->Exec("INSERT INTO `" + Rep() + "`.`20251231_0_obx_cr_006` (no_rekening, tgl_mulai) "
              "VALUES ('R1', '2025-12-31')");
  r = Get("/api/obox/cr006?prefixTable=20251231_0&withMeta=true", false);
  ASSERT_TRUE(r);
  EXPECT_EQ(r->status, 401);
  r = Get("/api/obox/cr006?prefixTable=20251231_0&withMeta=true");
  ASSERT_EQ(r->status, 200) << r->body;
  auto j = Body(r);
  EXPECT_EQ(j["table"], "`" + Rep() + "`.`20251231_0_obx_cr_006`");
  EXPECT_EQ(j["count"], 1);
  // Dates leave this route as eight digits, 2025-12-31 becoming 20251231, unlike the raw select,
  // which gives a full timestamp.
  EXPECT_EQ(j["rows"][0]["tgl_mulai"], "20251231");
  r = Get("/api/obox/cr006/distinct?prefixTable=20251231_0&column=no_rekening");
  EXPECT_EQ(Body(r)["values"][0]["value"], "R1") << r->body;
  // op004 has the look of a form code but is not one, and the answer names it.
  r = Get("/api/obox/op004");
  EXPECT_EQ(r->status, 400);
  EXPECT_EQ(Body(r)["responseMessage"], "Form code 'op004' tidak dikenali");
  // A fixed path is never read as a form code.
  r = Get("/api/obox/mapping");
  EXPECT_EQ(r->status, 200);
  // If the form-code route had caught this path, the message would be the unknown-code refusal
  // seen just above; a missing or empty message shows that the mapping route answered.
  EXPECT_EQ(Body(r).value("responseMessage", ""), "") << r->body.substr(0, 200);
  r = Post("/api/obox/op002", R"({"prefixTable":"20251231_0","no_rekening":"P-1"})");
  ASSERT_EQ(r->status, 200) << r->body;
  httplib::Client c("127.0.0.1", port_);
  // The delete carries its id and prefix in a JSON body. An id that is not there answers 404 with
  // "01" here, whereas the raw delete reports success for the same situation.
  auto d = c.Delete("/api/obox/op002", {{"Authorization", "Bearer " + token_}},
                    R"({"id":987654,"prefixTable":"20251231_0"})", "application/json");
  ASSERT_TRUE(d);
  EXPECT_EQ(d->status, 404);
  EXPECT_EQ(Body(d)["responseCode"], "01");
}

// Polls the code's progress until it leaves "processing" (bounded), and answers the last state.
json::Json AwaitEnd(const std::function<json::Json()>& progress) {
  // A steady clock, so a change of the system time cannot stretch or cut the wait. If the limit
  // passes, the state returned is still "processing" and the caller's comparison with "done"
  // fails.
  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(120);
  json::Json p = progress();
  // The state is read once before the loop, so a run that has already ended returns without a
  // pause.
  while (p.value("status", "") == "processing" && std::chrono::steady_clock::now() < until) {
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    p = progress();
  }
  return p;
}

// Adds a ready report for 31 December 2025 and a small row limit, so the forms can be computed by
// the real server in reasonable time.
class OboxFortnight : public OboxServer {
 protected:
  void BeforeStart() override {
    OboxServer::BeforeStart();
    // Read once by the first run and kept for the process: set before the server starts.
    auto sys = db::Pool::Create(TestDatabase(target_.sys_db));
    // REPLACE writes the setting whether or not the generated bank already has that key. The value
    // 20 is the row count the CR006 tests expect.
    sys->Exec("REPLACE INTO sys_mysysid (KEYNAME, KEYVALUE) VALUES ('OBX_JUMLAH_DATA', '20')");
  }
  void SetUp() override {
    OboxServer::SetUp();
    if (HasFatalFailure()) return;
    // The compute routes write into the working tables of prefix 20251231_0, so the report has to
    // be made before any test starts a form.
    auto r = Post("/api/obox/create-laporan", R"({"tahun":"2025","bulan":"12","tanggal":"31"})");
    ASSERT_TRUE(r);
    ASSERT_EQ(Body(r)["responseCode"], "00") << r->body;
  }
  json::Json Progress(const std::string& code) {
    return Body(Get("/api/obox/hitung/" + code + "/progress"));
  }
  // The period and prefix travel in the query string and the body stays empty. The call returns
  // once the worker is started; its end is seen only through Progress.
  json::Json Start(const std::string& code) {
    return Body(Post("/api/obox/hitung/" + code + "/hitung?periode=20251231&prefixTable=20251231_0",
                     ""));
  }
  std::string Work() const { return utils::Cat({"`", Rep(), "`.`20251231_0_obx_cr_006`"}); }
};

TEST_F(OboxFortnight, NewLoansAreComputedAttachedAndPackedForTheRegulator) {
  // The code is sent in capitals here and in small letters when asking for progress; both mean the
  // same form.
  EXPECT_EQ(Start("CR006"), (json::Json{{"message", "Worker Form cr006 dimulai."}, {"success", true}}));
  const json::Json end = AwaitEnd([&] { return Progress("cr006"); });
  ASSERT_EQ(end.value("status", ""), "done") << end.dump();
  EXPECT_EQ(end.value("message", ""), "✅ Form CR006 selesai dihitung dan disimpan.");
  // The demo fortnight disburses to more loans than the form keeps.
  ASSERT_EQ(Scalar("SELECT COUNT(*) FROM " + Work()), "20");
  // Twenty distinct accounts in twenty rows: no loan is listed twice.
  EXPECT_EQ(Scalar("SELECT COUNT(DISTINCT no_rekening) FROM " + Work()), "20");

  // A document for the largest loan's row.
  const std::string account =
      Scalar("SELECT no_rekening FROM " + Work() + " ORDER BY plafon_awal DESC, id LIMIT 1");
  // The id breaks ties between equal limits, so the same loan is picked on every reading.
  httplib::Client c("127.0.0.1", port_);
  const httplib::MultipartFormDataItems items = {
      {"file", "%PDF-1.4 surat kuasa", "Surat Kuasa.PDF", "application/pdf"},
      {"prefixTable", "20251231_0", "", ""},
      {"no_referensi", account, "", ""},
      {"form", "CR006-A", "", ""},
      {"nama_lampiran", "Surat Kuasa", "", ""},
  };
  auto up = c.Post("/api/obox/uns/upload", {{"Authorization", "Bearer " + token_}}, items);
  ASSERT_TRUE(up);
  ASSERT_EQ(up->status, 200) << up->body;
  // The extension is reported in small letters although the file was sent as .PDF; the name inside
  // the archive, checked at the end, keeps the capitals.
  EXPECT_EQ(Body(up)["ekstensi"], "pdf");
  // The upload itself marks the loan's row as having a document.
  EXPECT_EQ(Scalar("SELECT status_uns FROM " + Work() + " WHERE no_rekening = '" + account + "'"),
            "1");
  // A run again keeps the flag: the frame syncs the flags after the form is written.
  ASSERT_TRUE(Start("cr006").value("success", false));
  // The second run writes the form anew, so a flag that survives must have been put back from the
  // stored attachments.
  ASSERT_EQ(AwaitEnd([&] { return Progress("cr006"); }).value("status", ""), "done");
  EXPECT_EQ(Scalar("SELECT status_uns FROM " + Work() + " WHERE no_rekening = '" + account + "'"),
            "1");

  auto zip = Post("/api/obox/generate-txt-folder",
                  R"({"periode":"20251231","prefixTable":"20251231_0"})");
  ASSERT_TRUE(zip);
  ASSERT_EQ(zip->status, 200) << zip->body;
  EXPECT_EQ(zip->get_header_value("Content-Type"), "application/zip");
  auto outer = utils::ZipReader::FromBytes(zip->body);
  // Keyed by the bare file name, so the folders inside the archive do not matter to the lookups
  // below.
  std::map<std::string, std::string> files;
  for (size_t i = 0; i < outer.entries().size(); ++i)
    files[fs::path(outer.entries()[i].name).filename().string()] = outer.Read(i);
  // The file name contains the bank's code, which the test does not know beforehand, so the file
  // is found by its ending.
  std::string cr006;
  for (const auto& [name, bytes] : files)
    if (name.ends_with(".CR006-A.20251231.txt")) cr006 = name;
  ASSERT_FALSE(cr006.empty());
  // "01020101." takes nine characters, so the bank's code starts at index 9 and runs to the next
  // dot.
  const std::string bank = cr006.substr(9, cr006.find('.', 9) - 9);
  const std::string& text = files[cr006];
  // The header line ends with the number of detail lines, 20.
  EXPECT_TRUE(text.starts_with("H|01020101|" + bank + "|A|20251231|20\r\n")) << text.substr(0, 60);
  EXPECT_TRUE(text.ends_with("\r\n"));
  // One header and twenty loans make 21 line ends.
  EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 21);
  // Cutting the four characters of ".txt" and adding ".ready" gives the name of the twin file,
  // which must have the same content.
  EXPECT_EQ(files[cr006.substr(0, cr006.size() - 4) + ".ready"], text);
  // The largest loan's line carries its own account and limit.
  const std::string limit =
      Scalar("SELECT CAST(ROUND(plafon_awal) AS CHAR) FROM " + Work() + " WHERE no_rekening = '" +
             account + "' LIMIT 1");
  // The separators belong to the search, so the account must fill a whole field and cannot match
  // inside a longer number.
  EXPECT_NE(text.find("|" + account + "|"), std::string::npos);
  EXPECT_NE(text.find("|" + limit + "|"), std::string::npos) << limit;
  // The attachment travels in its own stored archive.
  const std::string archive =
      "01020101." + bank + ".CR006UN-A.20251231." + account + ".ZIP";
  // Without this check, files[archive] would quietly insert an empty entry, and the archive reader
  // would be given no bytes.
  ASSERT_TRUE(files.count(archive)) << archive;
  auto inner = utils::ZipReader::FromBytes(files[archive]);
  ASSERT_EQ(inner.entries().size(), 1u);
  // The stored name keeps the extension as it was sent.
  EXPECT_EQ(inner.entries()[0].name, account + "-1.PDF");
  EXPECT_EQ(inner.Read(0), "%PDF-1.4 surat kuasa");
}

TEST_F(OboxFortnight, AStopLeavesTheFormAsItWasAndTheCodeStartsAgain) {
  // A finished first run fills the table, so the checksum taken next stands for real rows that the
  // stopped run could damage.
  ASSERT_TRUE(Start("cr006").value("success", false));
  ASSERT_EQ(AwaitEnd([&] { return Progress("cr006"); }).value("status", ""), "done");
  const std::string before = Scalar("CHECKSUM TABLE " + Work());
  // The collateral lookup waits behind a lock the test holds, so the stop meets a running run.
  db::Conn locker = pool_->Acquire();
  // A table lock belongs to the connection that took it, so the same connection is kept for the
  // unlock.
  locker.Exec("LOCK TABLES kre_agunan WRITE");
  ASSERT_TRUE(Start("cr006").value("success", false));
  EXPECT_EQ(Body(Post("/api/obox/hitung/cr006/stop", "")),
            (json::Json{{"message", "Proses Form cr006 dihentikan."}, {"success", true}}));
  // The state turns to stopped while the worker is still held by the lock, so the stop does not
  // wait for the worker to end.
  EXPECT_EQ(Progress("cr006").value("status", ""), "stopped");
  EXPECT_EQ(Progress("cr006").value("message", ""), "🛑 Proses Form CR006 dihentikan oleh pengguna.");
  // The worker cannot finish while the lock is held, so it has to go before the form can be
  // started again.
  locker.Exec("UNLOCK TABLES");
  EXPECT_EQ(Scalar("CHECKSUM TABLE " + Work()), before);
  // Once the stopped task has gone, the code starts again and ends done.
  json::Json again;
  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  // A start is refused as long as the stopped worker has not left. The loop tries again every 100
  // milliseconds for up to 30 seconds and ends at the first start that is accepted.
  do {
    again = Start("cr006");
    if (!again.value("success", false)) std::this_thread::sleep_for(std::chrono::milliseconds(100));
  } while (!again.value("success", false) && std::chrono::steady_clock::now() < until);
  ASSERT_TRUE(again.value("success", false)) << again.dump();
  EXPECT_EQ(AwaitEnd([&] { return Progress("cr006"); }).value("status", ""), "done");
  // Asked once more after the end, to see that the earlier stop does not overwrite the state of
  // the new run.
  EXPECT_EQ(Progress("cr006").value("status", ""), "done");
  EXPECT_EQ(Scalar("SELECT COUNT(*) FROM " + Work()), "20");
}

// The whole report through the routes: every form computed ends done and holds what the test
// reads from the core itself; a stop and a failure leave a form as it was; the workbook of the
// computed report goes out and back with one edited amount, and a refused workbook changes none
// of the twelve tables.
// The loan and ratio forms read the transactions of one code by date and the customers by
// reporting number through indexes of their own: the rows are those of a bank without them.
TEST_F(OboxFortnight, FormsWriteTheSameRowsWithOrWithoutTheirIndexes) {
  const std::pair<const char*, const char*> forms[] = {
      {"lq006", "obx_lq_006"}, {"cr007", "obx_cr_007"}, {"cr008", "obx_cr_008"}};
  // Computes the three forms one after another and returns each table's checksum by code, so two
  // calls can be compared as whole maps. It reports with ADD_FAILURE and EXPECT because a fatal
  // ASSERT cannot be used in a lambda that returns a value.
  const auto run_all = [&] {
    std::map<std::string, std::string> sums;
    for (const auto& [code, tmpl] : forms) {
      if (!Start(code).value("success", false)) {
        ADD_FAILURE() << code << " did not start";
        continue;
      }
      // A structured binding such as code cannot be captured portably by a lambda, so it is copied
      // in under the same name.
      const json::Json end = AwaitEnd([&, code = code] { return Progress(code); });
      EXPECT_EQ(end.value("status", ""), "done") << code << " " << end.dump();
      const std::string table = "`" + Rep() + "`.`20251231_0_" + tmpl + "`";
      // Two empty tables would have equal checksums and prove nothing, so each form must hold
      // rows.
      EXPECT_NE(Scalar("SELECT COUNT(*) FROM " + table), "0") << code;
      sums[code] = pool_->Query("CHECKSUM TABLE " + table).rows.at(0)[1].value_or("<null>");
    }
    return sums;
  };
  // information_schema.statistics has one row per indexed column, so DISTINCT is needed to name an
  // index over several columns once.
  const std::string made =
      "SELECT GROUP_CONCAT(DISTINCT CONCAT(table_name, '.', index_name) ORDER BY 1) FROM "
      "information_schema.statistics WHERE table_schema = '" + target_.main_db +
      "' AND index_name IN ('idx_kuvo_trans_kode_tgl', 'idx_kuvo_nasabah_cif_slik')";
  // The first runs create the two indexes themselves, which the next line confirms.
  const auto with = run_all();
  EXPECT_EQ(Scalar(made), "kretrans.idx_kuvo_trans_kode_tgl,nasabah.idx_kuvo_nasabah_cif_slik");
  // The process made them once and does not look again: gone, the next runs read without them.
  pool_->Exec("ALTER TABLE kretrans DROP INDEX idx_kuvo_trans_kode_tgl");
  pool_->Exec("ALTER TABLE nasabah DROP INDEX idx_kuvo_nasabah_cif_slik");
  // The maps must match entry by entry, so the indexes may change the speed of the reads but not
  // the rows.
  EXPECT_EQ(run_all(), with);
  // Still no index, which shows that the second round really ran without them.
  EXPECT_EQ(Scalar(made), "<null>");
}

TEST_F(OboxFortnight, EveryFormComputedOverTheRoutesAndItsWorkbookOutAndBack) {
  // Row 6 of LQ006 saved as the page saves it: the borrowings counted are 20701 less 20703.
  auto r = Post(
      "/api/obox/mapping",
      R"({"tab":"lq006","rows":[{"id":6,"kode_perk":"20701; -20703","deskripsi":"Pinjaman"}]})");
  ASSERT_TRUE(r);
  EXPECT_EQ(Body(r).value("message", ""), "Berhasil update 1 baris pada lq006.") << r->body;

  std::vector<std::string> tables;
  // Forms are computed in the order of obox::Forms(), and their templates are collected in that
  // same order, which the sheets of the workbook are later compared against.
  for (const auto& f : obox::Forms()) {
    const std::string code(f.code);
    tables.push_back(std::string(f.tmpl));
    ASSERT_TRUE(Start(code).value("success", false)) << code;
    const json::Json end = AwaitEnd([&] { return Progress(code); });
    EXPECT_EQ(end.value("status", ""), "done") << code << " " << end.dump();
    EXPECT_EQ(end.value("message", ""),
              "✅ Form " + std::string(f.form) + " selesai dihitung dan disimpan.");
  }
  // Added last, as the twelfth table. It has no sheet, so the first eleven entries of the list
  // line up with the eleven sheets.
  tables.emplace_back(obox::kUnstructuredTemplate);
  const auto table = [&](const std::string& tmpl) {
    return "`" + Rep() + "`.`20251231_0_" + tmpl + "`";
  };
  const auto checksums = [&] {
    std::map<std::string, std::string> out;
    // CHECKSUM TABLE answers the name, then the sum.
    for (const auto& t : tables)
      out[t] = pool_->Query("CHECKSUM TABLE " + table(t)).rows.at(0)[1].value_or("<null>");
    return out;
  };

  // The test's own sums of the core on each reported day (the offices with a regulator code).
  const auto ledger = [&](const std::string& perk, const std::string& day) {
    // Adds up one ledger account over the offices that have a regulator code. IFNULL turns a day
    // without rows into 0, so the text can still be compared.
    return Scalar(
        "SELECT IFNULL(ROUND(SUM(h.saldo_akhir)), 0) FROM acc_history h JOIN "
        "app_kode_kantor k ON k.kode_kantor = h.kode_kantor WHERE k.sandi_cabang <> '' "
        "AND h.kode_perk = '" +
        perk + "' AND h.tanggal = '" + day + "'");
  };
  const auto sum = [&](const std::string& col, const std::string& from, const std::string& day) {
    return Scalar("SELECT IFNULL(ROUND(SUM(" + col + ")), 0) FROM " + from + " WHERE tanggal = '" +
                  day + "'");
  };
  std::vector<std::string> lq005, lq006, want005, want006;
  // The report date and the day seven days earlier, in the order in which the forms store them.
  for (const std::string day : {"2025-12-31", "2025-12-24"}) {
    // The sums are rounded to whole amounts and ".00" is added, so the stored values must be whole
    // amounts as well. The last field is the outcome of a "not equal" test on the ratio, so 0
    // means the stored ratio is right.
    want005.push_back(day + "|" + ledger("101", day) + ".00|" +
                      sum("saldo_akhir", "tabung_history", day) + ".00|" +
                      sum("saldo_akhir", "deposito_history", day) + ".00|0");
    // The borrowings follow the mapping saved above: account 20701 less account 20703.
    want006.push_back(
        day + "|" + sum("saldo_bank", "kredit_history", day) + ".00|" +
        std::to_string(std::stoll(ledger("20701", day)) - std::stoll(ledger("20703", day))) +
        ".00|0");
  }
  // The ratio is worked out again from the row's own two columns, as a percentage with two
  // decimals, or 0 when the divisor is not positive.
  for (const db::Row& row :
       pool_
           ->Query("SELECT CONCAT_WS('|', periode_data, kas, tabungan, deposito_berjangka, "
                   "cash_ratio <> IF(jml_kewajiban_lancar > 0, ROUND(jml_alat_liquid / "
                   "jml_kewajiban_lancar * 100, 2), 0)) FROM " +
                   table("obx_lq_005") + " ORDER BY id")
           .rows)
    lq005.push_back(row[0].value_or("<null>"));
  for (const db::Row& row :
       pool_
           ->Query("SELECT CONCAT_WS('|', periode_data, kredit_kpd_pihak_ketiga, "
                   "pinjaman_yg_diperhitungkan, ldr <> IF(jml_komponen_dana > 0, "
                   "ROUND(jml_kredit_yg_diberikan / jml_komponen_dana * 100, 2), 0)) FROM " +
                   table("obx_lq_006") + " ORDER BY id")
           .rows)
    lq006.push_back(row[0].value_or("<null>"));
  EXPECT_EQ(lq005, want005);
  EXPECT_EQ(lq006, want006);
  // OP001: every office on each of the fourteen days ending on the report date.
  EXPECT_EQ(Scalar("SELECT CONCAT_WS('|', COUNT(*), MIN(n), MAX(n), MIN(a), MAX(b)) FROM (SELECT "
                   "sandi_kantor, COUNT(DISTINCT tanggal) n, MIN(tanggal) a, MAX(tanggal) b FROM " +
                   table("obx_op_001") + " GROUP BY sandi_kantor) x"),
            Scalar("SELECT COUNT(DISTINCT sandi_cabang) FROM app_kode_kantor WHERE sandi_cabang "
                   "<> ''") +
                "|14|14|2025-12-18|2025-12-31");
  // A stop meets LQ003 waiting on the savings movements; its state stays once the task ends.
  const auto before = checksums();
  {
    // Held in a block of its own, so the connection goes back once the stop has been sent.
    db::Conn locker = pool_->Acquire();
    locker.Exec("LOCK TABLES tabtrans WRITE");
    ASSERT_TRUE(Start("lq003").value("success", false));
    // Sees whether some statement on tabtrans is waiting for a lock. The condition on STATE also
    // keeps this query out of its own count, since its text mentions tabtrans too.
    const auto waiting = [&] {
      return Scalar("SELECT COUNT(*) FROM information_schema.PROCESSLIST WHERE DB = '" +
                    target_.main_db + "' AND INFO LIKE '%tabtrans%' AND STATE LIKE '%lock%'") !=
             "0";
    };
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (!waiting() && std::chrono::steady_clock::now() < until)
      std::this_thread::sleep_for(std::chrono::milliseconds(25));
    // Stopping before the worker reaches the lock would test a different moment, so the test goes
    // no further without having seen it wait.
    ASSERT_TRUE(waiting()) << Progress("lq003").dump();
    EXPECT_TRUE(Body(Post("/api/obox/hitung/lq003/stop", "")).value("success", false));
    locker.Exec("UNLOCK TABLES");
  }
  // The task records its end in the run journal once its end state is decided.
  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  const std::string ended =
      "SELECT status FROM `" + Rep() + "`.`sys_job_run` WHERE modul = 'OBOX' AND kode = 'lq003'";
  // Waits for the worker itself to end, not just for the state shown to the page, so nothing of it
  // is still running when the next step starts.
  while (Scalar(ended) == "processing" && std::chrono::steady_clock::now() < until)
    std::this_thread::sleep_for(std::chrono::milliseconds(25));
  EXPECT_EQ(Scalar(ended), "stopped");
  EXPECT_EQ(Progress("lq003").value("status", ""), "stopped");
  // A failure: OP002's interbank movements gone.
  pool_->Exec("RENAME TABLE abatrans TO abatrans_away");
  ASSERT_TRUE(Start("op002").value("success", false));
  const json::Json failed = AwaitEnd([&] { return Progress("op002"); });
  // Put back before the results are checked, because the later steps read the same bank.
  pool_->Exec("RENAME TABLE abatrans_away TO abatrans");
  EXPECT_EQ(failed.value("status", ""), "error");
  EXPECT_NE(failed.value("message", "").find("abatrans"), std::string::npos) << failed.dump();
  // One comparison for both endings: neither the stopped LQ003 nor the failed OP002 changed any of
  // the twelve tables.
  EXPECT_EQ(checksums(), before);
  // Each code keeps its own state, so the failure of OP002 does not replace the stop of LQ003.
  EXPECT_EQ(Progress("lq003").value("status", ""), "stopped");

  // The workbook of the computed report.
  r = Post("/api/obox/generate-excel-folder",
           R"({"periode":"20251231","prefixTable":"20251231_0"})");
  ASSERT_TRUE(r);
  ASSERT_EQ(r->status, 200) << r->body.substr(0, 300);
  EXPECT_TRUE(std::regex_match(r->get_header_value("Content-Disposition"),
                               std::regex(R"(attachment; filename="obox_20251231_\d{13}\.xlsx")")))
      << r->get_header_value("Content-Disposition");
  EXPECT_EQ(r->get_header_value("Content-Length"), std::to_string(r->body.size()));
  std::vector<Sheet> book = ReadBook(r->body);
  ASSERT_EQ(book.size(), 11u);
  for (size_t i = 0; i < book.size(); ++i) {
    EXPECT_EQ(book[i].name, tables[i]);
    ASSERT_FALSE(book[i].rows.empty()) << tables[i];
    EXPECT_EQ(book[i].rows[0].at(0), "ID") << tables[i];
    EXPECT_EQ(book[i].rows[0].at(1), "FLAG DETAIL") << tables[i];
    // One row is taken off for the header.
    EXPECT_EQ(std::to_string(book[i].rows.size() - 1),
              Scalar("SELECT COUNT(*) FROM " + table(tables[i])))
        << tables[i];
  }
  // A reference, so the edits below change the book that is written out again.
  Sheet& cr006 = book[0];
  // Rows 1 and 4 are edited below, with row 0 being the header.
  ASSERT_GE(cr006.rows.size(), 6u);
  // Returns the header's length when the name is not found, which is why both results are checked
  // before use.
  const auto column = [&](const std::string& header) {
    const auto& h = cr006.rows[0];
    return static_cast<size_t>(std::find(h.begin(), h.end(), header) - h.begin());
  };
  const size_t baki = column("BAKI DEBET"), plafon = column("PLAFON AWAL");
  ASSERT_LT(baki, cr006.rows[0].size());
  ASSERT_LT(plafon, cr006.rows[0].size());
  const std::string id = cr006.rows[1].at(0);
  // A row that was read can be shorter than the header. Taking the larger size lengthens it when
  // needed and does not cut off any cells.
  cr006.rows[1].resize(std::max(cr006.rows[1].size(), baki + 1));
  cr006.rows[1][baki] = "2750000.25";
  // The prefix goes into the address as given, which lets one of the refusals below send a prefix
  // that is not accepted.
  const auto import = [&](const std::string& bytes, const std::string& prefix) {
    httplib::Client c("127.0.0.1", port_);
    c.set_read_timeout(60, 0);
    const httplib::MultipartFormDataItems items = {
        {"file", bytes, "obox.xlsx",
         "application/vnd.openxmlformats-officedocument.spreadsheetml.sheet"}};
    return c.Post("/api/obox/import-excel-folder?prefixTable=" + prefix,
                  {{"Authorization", "Bearer " + token_}}, items);
  };
  r = import(WriteBook(book), "20251231_0");
  ASSERT_TRUE(r);
  ASSERT_EQ(r->status, 200) << r->body;
  EXPECT_EQ(Body(r)["success"], true);
  EXPECT_EQ(Body(r)["message"], "Import Excel berhasil.");
  EXPECT_EQ(Body(r)["sheets"].size(), 11u);
  EXPECT_EQ(Scalar("SELECT baki_debet FROM " + table("obx_cr_006") + " WHERE id = " + id),
            "2750000.25");
  // Every other value as exported: the workbook out again is the edited one.
  r = Post("/api/obox/generate-excel-folder",
           R"({"periode":"20251231","prefixTable":"20251231_0"})");
  ASSERT_TRUE(r);
  const std::vector<Sheet> again = ReadBook(r->body);
  ASSERT_EQ(again.size(), book.size());
  // Compares every cell of every sheet, so the round trip may not alter so much as the format of a
  // value.
  for (size_t i = 0; i < book.size(); ++i) EXPECT_EQ(again[i].rows, book[i].rows) << tables[i];
  auto after = checksums();
  EXPECT_NE(after["obx_cr_006"], before.at("obx_cr_006"));
  auto rest = before;
  // The edited table is taken out of both maps; the other eleven must have the same checksums as
  // before the export.
  for (auto* m : {&after, &rest}) m->erase("obx_cr_006");
  EXPECT_EQ(after, rest);

  // Refused workbooks change none of the twelve tables.
  const auto edited = checksums();
  // Row index 4 is the sheet's fifth line, as the header is the first, which is why the message
  // below speaks of baris 5.
  cr006.rows[4].resize(std::max(cr006.rows[4].size(), plafon + 1));
  cr006.rows[4][plafon] = "abc";
  // The third case sends the same faulty workbook as the first, yet gets the message about the
  // prefix, so the prefix is turned down before the cells are read.
  const struct {
    std::string label, bytes, prefix, message;  // the message's start
  } refusals[] = {
      {"a number that is none", WriteBook(book), "20251231_0",
       "Gagal import excel: sheet obx_cr_006 baris 5: "},
      {"a text file", "periode;nilai\n20251231;1\n", "20251231_0", "Gagal membaca Excel: "},
      {"a prefix of other characters", WriteBook(book), "2025;x", "Tidak ada sheet yang diimpor"},
  };
  for (const auto& c : refusals) {
    r = import(c.bytes, c.prefix);
    ASSERT_TRUE(r) << c.label;
    EXPECT_EQ(r->status, 400) << c.label << " " << r->body;
    EXPECT_EQ(Body(r).value("responseCode", ""), "99") << c.label;
    // rfind with position 0 can match only at the start, so this asks whether the message begins
    // with the expected text and leaves the rest open.
    EXPECT_EQ(Body(r).value("responseMessage", "").rfind(c.message, 0), 0u)
        << c.label << " " << r->body;
    // The lines and sheets before the faulty cell are valid, so unchanged checksums show that an
    // import is taken as a whole or not at all.
    EXPECT_EQ(checksums(), edited) << c.label;
  }
  r = Post("/api/obox/generate-excel-folder", R"({"prefixTable":"20251231_0"})");
  EXPECT_EQ(r->status, 400);
  EXPECT_EQ(Body(r).value("responseMessage", ""), "Periode wajib disertakan");

  // The form's rows as the page reads them.
  r = Get("/api/obox/cr006?prefixTable=20251231_0&withMeta=true");
  ASSERT_EQ(r->status, 200) << r->body.substr(0, 300);
  const json::Json form = Body(r);
  EXPECT_EQ(form["success"], true);
  EXPECT_EQ(form["table"], table("obx_cr_006"));
  // The count is a JSON number, and dump() turns it into the same digits the database returns as
  // text.
  EXPECT_EQ(form["count"].dump(), Scalar("SELECT COUNT(*) FROM " + table("obx_cr_006")));
  ASSERT_EQ(form["rows"].size(), 20u);
  for (const auto& row : form["rows"]) {
    // Both keys must be there in every row, also for loans without a document.
    EXPECT_TRUE(row.contains("status_uns") && row.contains("has_uns")) << row.dump();
    EXPECT_TRUE(std::regex_match(row.value("tgl_mulai", ""), std::regex(R"(\d{8})"))) << row.dump();
  }
}

}  // namespace
}  // namespace rovalt::testing
