// The SCV routes on the real server over one generated bank that carries the patcher's SCV
// templates, signed in as the page signs in: the register (create, status, update, delete), the
// start refusals, stop and progress of the calculation routes, form DN computed and stopped over
// the routes, and the routes still to come.

#include <gtest/gtest.h>
#include <httplib.h>

#include <chrono>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "pkg/database/database.h"
#include "scv_server.h"

namespace rovalt::testing {
namespace {

// Follows one December report from the refused unsigned call to its copy in January. The steps
// build on each other: the duplicate, the checksums and the copy all need the report made first.
TEST_F(ScvServer, CreatingAReportMakesItsTablesAndBothRowsAndRefusesBadInput) {
  const std::string create =
      R"({"tahun":"2025","bulan":"12","jenis_pelaporan":"0","periode_pengiriman":"M",)"
      R"("dibuat_oleh":"X","duplikasi_data":"tidak"})";
  // The final false sends the request without a session. The table list checked after the 401
  // shows that the refusal came before any table was made.
  auto r = Post("/api/scv/create-laporan", create, false);
  ASSERT_TRUE(r);
  EXPECT_EQ(r->status, 401);
  EXPECT_EQ(TablesOf("202512_0_scv"), "");

  r = Post("/api/scv/create-laporan", create);
  ASSERT_TRUE(r);
  ASSERT_EQ(r->status, 200) << r->body;
  auto j = Body(r);
  EXPECT_EQ(j["responseCode"], "00");
  EXPECT_EQ(j["responseMessage"], "Laporan baru berhasil dibuat");
  EXPECT_EQ(j["responseData"]["periode"], "202512");
  EXPECT_EQ(j["responseData"]["kode_laporan"], "SCV");
  EXPECT_EQ(j["responseData"]["nama_laporan"], "Pelaporan Rutin Periode Bulanan Desember 2025");
  const std::string id = std::to_string(j["responseData"]["id"].get<int64_t>());
  EXPECT_EQ(TablesOf("202512_0_scv"),
            "202512_0_scv_kewajiban,202512_0_scv_nasabah,202512_0_scv_simpanan,"
            "202512_0_scv_simpanan_joint");
  // The template's shape is first shown to exist, since two missing tables would otherwise compare
  // as equal. Only then does the equality prove that the report's table was built like its
  // template.
  for (const char* tmpl : {"scv_nasabah", "scv_kewajiban", "scv_simpanan", "scv_simpanan_joint"}) {
    EXPECT_NE(Shape(host_->Main(), tmpl), "<null>") << tmpl;
    EXPECT_EQ(Shape(host_->Rep(), std::string("202512_0_") + tmpl), Shape(host_->Main(), tmpl));
  }
  // Status, report code, writer and prefix, joined by bars. The writer is the signed-in user
  // although the body sent X as dibuat_oleh, and the same id finds the row in both databases.
  const std::string row = "Draft|SCV|" + host_->writer + "|202512_0";
  EXPECT_EQ(Row(host_->Main(), id), row);
  EXPECT_EQ(Row(host_->Rep(), id), row);
  // If the signed-in user were called X, the row checks could not tell the session's name from the
  // body's.
  EXPECT_NE(host_->writer, "X");

  // The same period and report type a second time is a bad request, not a second row.
  r = Post("/api/scv/create-laporan", create);
  EXPECT_EQ(r->status, 400);
  EXPECT_EQ(Body(r)["responseCode"], "99");
  EXPECT_EQ(Body(r)["responseMessage"],
            "Laporan dengan periode 202512 dan jenis pelaporan 0 sudah ada.");
  // Year and month as JSON numbers work like the texts above. Type 1 gives the prefix 202512_1, so
  // the two table lists differ only in one digit per name and equal lengths mean that the same set
  // of tables was made.
  Create(R"({"tahun":2025,"bulan":12,"jenis_pelaporan":"1","periode_pengiriman":"D"})");
  EXPECT_EQ(TablesOf("202512_1_scv").size(), TablesOf("202512_0_scv").size());

  // Refused input changes no table and no row.
  struct Case {
    std::string body, message;
  };
  // Apart from the broken field the bodies name a month that has no report in this test, so a
  // refusal cannot come from the duplicate check. A null month counts as missing, just like an
  // empty year.
  const std::vector<Case> refused = {
      {R"({"kode_laporan":"LAPBUL","tahun":"2025","bulan":"11"})", "kode_laporan tidak valid: LAPBUL"},
      {R"({"tahun":"2025","bulan":"13"})", "bulan tidak valid: 13"},
      {R"({"tahun":"25","bulan":"11"})", "tahun tidak valid: 25"},
      {R"({"tahun":"2025","bulan":"11","jenis_pelaporan":"4"})", "jenis_pelaporan tidak valid: 4"},
      {R"({"tahun":"2025","bulan":"11","periode_pengiriman":"X"})", "periode_pengiriman tidak valid: X"},
      {R"({"tahun":"","bulan":"11"})", "Tahun dan bulan wajib diisi"},
      {R"({"bulan":null,"tahun":"2025"})", "Tahun dan bulan wajib diisi"},
      {R"([1])", "Invalid JSON payload"},
  };
  // Taken once before the loop and compared once after it, so a change made by one of the refused
  // bodies shows up at the end.
  const auto before = Checksums();
  for (const Case& c : refused) {
    SCOPED_TRACE(c.body);
    r = Post("/api/scv/create-laporan", c.body);
    ASSERT_TRUE(r);
    EXPECT_EQ(r->status, 400);
    EXPECT_EQ(Body(r)["responseCode"], "99");
    EXPECT_EQ(Body(r)["responseMessage"], c.message);
  }
  EXPECT_EQ(Checksums(), before);

  // January copies December's routine rows by their shared columns, the id its own.
  host_->pool->Exec("INSERT INTO " + db::QuoteIdent(host_->Rep(), "202512_0_scv_nasabah") +
                    " (id, cif, nama) VALUES (77, 'C-1', 'Nasabah Satu')");
  // YA in capitals turns the copy on. With no sending period given, the name goes straight from
  // the report type to the month.
  const std::string jan = Create(R"({"tahun":2026,"bulan":1,"duplikasi_data":"YA"})");
  EXPECT_EQ(Scalar("SELECT nama_laporan FROM status_pelaporan WHERE id = ?", {jan}),
            "Pelaporan Rutin Januari 2026");
  // id <> 77 yields 1 when the copied row got an id of its own, which is the leading 1 of the
  // expected text. GROUP_CONCAT would also reveal a second row.
  EXPECT_EQ(Scalar("SELECT GROUP_CONCAT(CONCAT(id <> 77, cif, nama)) FROM " +
                   db::QuoteIdent(host_->Rep(), "202601_0_scv_nasabah")),
            "1C-1Nasabah Satu");
  // December's table for this form is empty, so the copy leaves an empty table rather than none.
  EXPECT_EQ(Scalar("SELECT COUNT(*) FROM " + db::QuoteIdent(host_->Rep(), "202601_0_scv_kewajiban")),
            "0");
}

// Three reports share October 2025: a routine SCV report, an SCV correction and a LAPBUL report
// that has the same prefix 202510_0 as the first. Period and prefix therefore cannot tell the
// modules apart, and each step checks that the report code does.
TEST_F(ScvServer, StatusUpdateAndDeleteTouchOnlyTheirScvReport) {
  const std::string id = Create(R"({"tahun":"2025","bulan":"10","periode_pengiriman":"S"})");
  const std::string second = Create(R"({"tahun":"2025","bulan":"10","jenis_pelaporan":"1"})");
  auto r = Post("/api/lapbul/create-laporan", R"({"tahun":2025,"bulan":10})");
  ASSERT_TRUE(r && r->status == 200) << (r ? r->body : "no reply");
  // The prefix alone would match the SCV row as well, so the LAPBUL id is looked up by code and
  // prefix together.
  const std::string lapbul = Scalar(
      "SELECT id FROM status_pelaporan WHERE kode_laporan = 'LAPBUL' AND prefix_table = '202510_0'");
  ASSERT_NE(lapbul, "<null>");
  // Row and table list are recorded before the first SCV change and serve as the reference for the
  // rest of the test.
  const std::string lapbul_row = Row(host_->Main(), lapbul);
  const std::string lapbul_tables = TablesOf("202510_0_lbi");

  // Id, prefix and period are all sent, and the id decides: the correction shares the period
  // 202510 but stays a draft.
  r = Post("/api/scv/update-status-laporan",
           R"({"id":")" + id + R"(","status_lapor":"Sudah Lapor","prefix_table":"202510_0","periode":"202510"})");
  EXPECT_EQ(Body(r)["responseCode"], "00") << r->body;
  EXPECT_EQ(Body(r)["responseMessage"], "Status Laporan berhasil diperbarui");
  EXPECT_EQ(Row(host_->Main(), id), "Sudah Lapor|SCV|" + host_->writer + "|202510_0");
  EXPECT_EQ(Row(host_->Rep(), id), Row(host_->Main(), id));
  EXPECT_EQ(Row(host_->Main(), lapbul), lapbul_row);
  // The compared piece includes the bar, so the status has to match as a whole and not just by its
  // first letters.
  EXPECT_EQ(Row(host_->Main(), second).substr(0, 6), "Draft|");

  struct Case {
    std::string body;
    int status;
    std::string code, message;
  };
  // The new status may come as status or status_lapor, and blanks alone count as missing. An id of
  // 0 or abc counts as no id, so without a prefix or period nothing identifies the report.
  const std::vector<Case> cases = {
      // Another module's id names no SCV report: "00" and nothing changed.
      {R"({"id":)" + lapbul + R"(,"status":"Belum Lapor"})", 200, "00", "Status Laporan berhasil diperbarui"},
      {R"({"id":")" + id + R"(","status_lapor":"  "})", 400, "99", "status_lapor wajib diisi"},
      {R"({"id":0,"status_lapor":"Draft"})", 400, "99", "Identitas laporan (ID/Prefix/Periode) wajib diisi"},
      {R"({"id":"abc","status_lapor":"Draft","prefix_table":""})", 400, "99", "Identitas laporan (ID/Prefix/Periode) wajib diisi"},
      {R"("x")", 400, "99", "Invalid JSON payload"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.body);
    r = Post("/api/scv/update-status-laporan", c.body);
    ASSERT_TRUE(r);
    EXPECT_EQ(r->status, c.status);
    EXPECT_EQ(Body(r)["responseCode"], c.code);
    EXPECT_EQ(Body(r)["responseMessage"], c.message);
  }
  // The LAPBUL id was answered with 00 in the loop, so the reply says nothing about the row; only
  // this comparison shows that it was left alone.
  EXPECT_EQ(Row(host_->Main(), lapbul), lapbul_row);
  // The period alone marks every SCV report of it, a fractional id is cut to its whole part.
  r = Post("/api/scv/update-status-laporan", R"({"periode":"202510","status":"Belum Lapor"})");
  EXPECT_EQ(Body(r)["responseCode"], "00");
  EXPECT_EQ(Row(host_->Main(), second).substr(0, 12), "Belum Lapor|");
  // The LAPBUL report has the period 202510 too, so an update by period has to filter by report
  // code.
  EXPECT_EQ(Row(host_->Main(), lapbul), lapbul_row);
  r = Post("/api/scv/update-status-laporan", R"({"id":)" + id + R"(.7,"status":"Draft"})");
  // The report had been moved away from Draft by the earlier updates, so Draft here can only come
  // from the call with the fractional id.
  EXPECT_EQ(Row(host_->Main(), id).substr(0, 6), "Draft|");

  // A correction changes the report type and the letter number but keeps the prefix. The expected
  // text is type 2, letter S-9 and the old 202510_1, so the report still points at the tables it
  // was created with.
  r = Post("/api/scv/update-laporan", R"({"id":)" + second + R"(,"jenis_pelaporan":"2","nomor_surat":"S-9"})");
  EXPECT_EQ(Body(r)["responseMessage"], "Laporan berhasil diperbarui untuk koreksi") << r->body;
  EXPECT_EQ(Scalar("SELECT CONCAT(jenis_pelaporan, no_surat, prefix_table) FROM status_pelaporan WHERE id = ?",
                   {second}),
            "2S-9202510_1");
  // A report that is not SCV gets code 01, while a missing report type gets a message about the
  // required fields.
  r = Post("/api/scv/update-laporan", R"({"id":)" + lapbul + R"(,"jenis_pelaporan":"1"})");
  EXPECT_EQ(Body(r)["responseCode"], "01");
  r = Post("/api/scv/update-laporan", R"({"id":)" + second + "}");
  EXPECT_EQ(Body(r)["responseMessage"], "ID dan jenis pelaporan wajib diisi");

  // Delete: another module's id is no SCV report.
  r = Post("/api/scv/delete-laporan", R"({"id":)" + lapbul + "}");
  // Not found is reported in the body only; the HTTP status stays 200. A client has to read
  // responseCode to notice it.
  EXPECT_EQ(r->status, 200);
  EXPECT_EQ(Body(r)["responseCode"], "01");
  EXPECT_EQ(Row(host_->Main(), lapbul), lapbul_row);
  r = Post("/api/scv/delete-laporan", R"({"id":)" + id + "}");
  ASSERT_EQ(r->status, 200) << r->body;
  EXPECT_EQ(Body(r)["responseCode"], "00");
  EXPECT_EQ(Body(r)["responseMessage"], "Laporan dan tabel terkait berhasil dihapus");
  // A deletion removes the tables and the register rows of both databases, which are checked one
  // by one here.
  EXPECT_EQ(TablesOf("202510_0_scv"), "");
  EXPECT_EQ(Row(host_->Main(), id), "<null>");
  EXPECT_EQ(Row(host_->Rep(), id), "<null>");
  // Without this check an empty list before and after would pass the next comparison. The LAPBUL
  // tables start with the same 202510_0, so a drop by bare prefix would take them too.
  EXPECT_NE(lapbul_tables, "");
  EXPECT_EQ(TablesOf("202510_0_lbi"), lapbul_tables);
  // The correction now has type 2, but its tables still carry 202510_1 and survive the deletion of
  // the routine report.
  EXPECT_EQ(TablesOf("202510_1_scv").empty(), false);
  EXPECT_EQ(Row(host_->Main(), lapbul), lapbul_row);

  // Deleting twice is harmless and answers 01, whether the id comes as a number or as text. A null
  // id is a bad request instead, since it names no report at all.
  const std::vector<Case> again = {
      {R"({"id":)" + id + "}", 200, "01", "Laporan tidak ditemukan"},
      {R"({"id":")" + id + R"("})", 200, "01", "Laporan tidak ditemukan"},
      {R"([1])", 400, "99", "Invalid JSON payload"},
      {R"({"id":null})", 400, "99", "ID laporan wajib diisi"},
  };
  for (const Case& c : again) {
    SCOPED_TRACE(c.body);
    r = Post("/api/scv/delete-laporan", c.body);
    ASSERT_TRUE(r);
    EXPECT_EQ(r->status, c.status);
    EXPECT_EQ(Body(r)["responseCode"], c.code);
    EXPECT_EQ(Body(r)["responseMessage"], c.message);
  }
}

// Refused starts answer 200 with success false, so the tests compare the whole body and then look
// for side effects in the tables and in the progress state.
TEST_F(ScvServer, RefusedStartsChangeNothingAndStopAndProgressAnswerForAnyCode) {
  // With a September report in place, the cases for DX and dn have a good period and prefix and
  // can fail only on their code.
  Create(R"({"tahun":"2025","bulan":"9"})");
  const std::string progress_before = Get("/api/scv/hitung/DN/progress")->body;
  const auto before = Checksums();
  struct Case {
    std::string code, query, message;
  };
  // 202508_0 is a well-formed prefix but belongs to another month than the period 202509. 202507
  // and 202507_0 agree with each other, yet no such report exists. The code is case-sensitive, so
  // dn is not DN.
  const std::vector<Case> cases = {
      {"DN", "periode=2025-09&prefixTable=202509_0", "Parameter periode tidak valid: 2025-09"},
      {"DN", "periode=202509&prefixTable=202509_9", "Parameter prefixTable tidak valid: 202509_9"},
      {"DN", "prefixTable=202508_0&periode=202509", "Parameter prefixTable tidak valid: 202508_0"},
      {"DN", "periode=202507&prefixTable=202507_0", "laporan SCV 202507_0 belum dibuat"},
      {"DX", "periode=202509&prefixTable=202509_0",
       "❌ Form DX tidak dikenali. Gunakan DN, DK, DS, atau updateData."},
      {"dn", "periode=202509&prefixTable=202509_0",
       "❌ Form dn tidak dikenali. Gunakan DN, DK, DS, atau updateData."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.code + "?" + c.query);
    auto r = Post("/api/scv/hitung/" + c.code + "/hitung?" + c.query, "");
    ASSERT_TRUE(r);
    EXPECT_EQ(r->status, 200);
    EXPECT_EQ(Body(r), (json::Json{{"success", false}, {"message", c.message}}));
  }
  EXPECT_EQ(Checksums(), before);
  EXPECT_EQ(Get("/api/scv/hitung/DN/progress")->body, progress_before);
  // The unknown spelling dn gives the same body, so its refused start left no progress entry of
  // its own.
  EXPECT_EQ(Get("/api/scv/hitung/dn/progress")->body, progress_before);

  // This test started no DS run, yet the stop succeeds and sets the state to stopped at 100. A
  // stop therefore does not depend on a running task.
  auto r = Post("/api/scv/hitung/DS/stop", "");
  EXPECT_EQ(Body(r), (json::Json{{"success", true}, {"message", "Proses Form DS dihentikan."}}));
  auto p = Body(Get("/api/scv/hitung/DS/progress"));
  EXPECT_EQ(p["status"], "stopped");
  EXPECT_EQ(p["progress"], 100);
  EXPECT_EQ(p["message"], "⏹️ Proses dihentikan oleh user.");
  // An unknown code is no error for progress: it reads as idle at 0.
  r = Get("/api/scv/hitung/XYZ/progress");
  EXPECT_EQ(r->status, 200);
  EXPECT_EQ(r->get_header_value("Content-Type"), "application/json");
  EXPECT_EQ(Body(r), (json::Json{{"status", "idle"}, {"progress", 0}, {"message", "Idle"}}));
  // Period, prefix and code would all be accepted here, so the 401 comes from the missing session
  // alone.
  r = host_->Send("POST", "/api/scv/hitung/DN/hitung?periode=202509&prefixTable=202509_0", "",
                  false);
  EXPECT_EQ(r->status, 401);
}

}  // namespace

// Form DN started and followed over the routes ends with the core's customers; refused starts
// after it leave the table and DN's state as the run left them.
void ScvServer::DnOverTheRoutes() {
  // A start is refused while its report does not exist, so the December report has to be in place
  // before StartDn.
  EnsureDecember();
  const std::set<std::string> want = ExpectedKeys();
  // An empty expectation would match an empty table, and the run would prove nothing.
  ASSERT_FALSE(want.empty());
  EXPECT_EQ(StartDn(), (json::Json{{"success", true}, {"message", "Worker Form DN dimulai."}}));
  // The final state is kept whole, because the end of the method compares the progress with it
  // again after the refused starts.
  const json::Json end = AwaitDnEnd();
  EXPECT_EQ(end.value("status", ""), "done") << end.dump();
  EXPECT_EQ(end.value("progress", 0), 100);
  // The count in the message is the size of the expected set, so it has to agree with the core's
  // customers and not just with the rows written.
  EXPECT_EQ(end.value("message", ""), "✅ Selesai! " + std::to_string(want.size()) + " nasabah disimpan.");
  EXPECT_EQ(WrittenKeys(), want);

  // Refused starts after the run: the table and DN's state as the run left them.
  const std::string sum = DnChecksum();
  struct Case {
    std::string code, query, message;
  };
  // The December report exists and holds the run's rows, so a start wrongly accepted here could
  // rewrite them. DX and dn come with good parameters and fail on the code alone.
  const std::vector<Case> refused = {
      {"DN", "periode=2025-12&prefixTable=202512_0", "Parameter periode tidak valid: 2025-12"},
      {"DN", "periode=202512&prefixTable=202512_9", "Parameter prefixTable tidak valid: 202512_9"},
      {"DN", "prefixTable=202511_0&periode=202512", "Parameter prefixTable tidak valid: 202511_0"},
      {"DX", "periode=202512&prefixTable=202512_0",
       "❌ Form DX tidak dikenali. Gunakan DN, DK, DS, atau updateData."},
      {"dn", "periode=202512&prefixTable=202512_0",
       "❌ Form dn tidak dikenali. Gunakan DN, DK, DS, atau updateData."},
  };
  for (const Case& c : refused) {
    SCOPED_TRACE(c.code + "?" + c.query);
    EXPECT_EQ(Body(Post("/api/scv/hitung/" + c.code + "/hitung?" + c.query, "")),
              (json::Json{{"success", false}, {"message", c.message}}));
  }
  EXPECT_EQ(DnChecksum(), sum);
  // The whole JSON is compared, so a refusal may not replace even the message of the finished run.
  EXPECT_EQ(DnProgress(), end);
}

namespace {

// The checks live in a fixture method so that the suite for the other core generation can run
// exactly the same ones.
TEST_F(ScvServer, FormDnOverTheRoutesHoldsTheCoresCustomersAndRefusedStartsKeepIt) {
  DnOverTheRoutes();
}

// The same over a bank of the first core generation, on a server of its own.
class ScvServerGen1 : public ScvServer {
 protected:
  // Hides the base fixture's function of the same name, and GoogleTest calls this one for the
  // derived suite. host_ is the inherited static, so the base's helpers talk to the server started
  // here.
  static void SetUpTestSuite() {
    host_ = new ScvHost(1);
    host_->Up();
  }
};

TEST_F(ScvServerGen1, FormDnOverTheRoutesHoldsTheCoresCustomersAndRefusedStartsKeepIt) {
  DnOverTheRoutes();
}

// The server is another process, so DN is held where a test hook would hold it: a trigger on
// the form's table waits, on the first row after the second batch, for a lock the test holds.
TEST_F(ScvServer, AStopOfDnOverTheRoutesKeepsTheLastRunAndDnStartsAgain) {
  EnsureDecember();
  // Customers enough for two full batches and an open third: savings with a month-end balance.
  const auto core = [&](const char* t) { return db::QuoteIdent(host_->Main(), t); };
  // seq_1_to_4500 is a table of MariaDB's sequence engine. 4500 customers fill two batches of 2000
  // and leave 500 for the third, whatever the bank already holds. IGNORE keeps rows that are
  // already there.
  host_->pool->Exec("INSERT IGNORE INTO " + core("nasabah") +
                    " (nasabah_id, nama_nasabah, jenis_debitur, no_id) SELECT CONCAT('ZS', "
                    "LPAD(seq, 5, '0')), CONCAT('NASABAH ', seq), '0', '3471' FROM seq_1_to_4500");
  // Customer and account are linked by the same padded number: TS00001 belongs to ZS00001.
  host_->pool->Exec("INSERT IGNORE INTO " + core("tabung") +
                    " (no_rekening, nasabah_id) SELECT CONCAT('TS', LPAD(seq, 5, '0')), "
                    "CONCAT('ZS', LPAD(seq, 5, '0')) FROM seq_1_to_4500");
  // The date is the last day of the period 202512, which makes these accounts count for the
  // December run.
  host_->pool->Exec("INSERT IGNORE INTO " + core("tabung_history") +
                    " (no_rekening, tanggal, saldo_akhir) SELECT CONCAT('TS', LPAD(seq, 5, '0')), "
                    "'2025-12-31', 1000 FROM seq_1_to_4500");
  // Worked out after the inserts, because the added customers change the expected count.
  const std::string done = "✅ Selesai! " + std::to_string(ExpectedKeys().size()) + " nasabah disimpan.";
  // A complete run comes first, so that the stopped one has an earlier result it must not damage.
  ASSERT_TRUE(StartDn().value("success", false));
  ASSERT_EQ(AwaitDnEnd().value("message", ""), done);
  const std::string before = DnChecksum();

  // Names of user locks are shared by the whole database server, so the database name keeps this
  // one apart from locks of other banks.
  const std::string lock = host_->Main() + "_dn_hold";
  // A user lock belongs to the session that took it. The connection is therefore kept out of the
  // pool for the whole wait, and the release further down has to use the same one.
  db::Conn locker = host_->pool->Acquire();
  ASSERT_EQ(*locker.Query("SELECT GET_LOCK(?, 10)", {lock}).rows[0][0], "1");
  // The counter is a session variable, null at first, that counts rows on the inserting
  // connection. Rows 1 to 4000 pass, and row 4001 waits up to 120 seconds for the lock. In the
  // later restart the lock is free, so the same trigger no longer holds the run.
  host_->pool->Exec("CREATE TRIGGER " + db::QuoteIdent(host_->Rep(), "scv_dn_hold") +
                    " BEFORE INSERT ON " + Dn() +
                    " FOR EACH ROW BEGIN SET @scv_dn_rows = IFNULL(@scv_dn_rows, 0) + 1; IF "
                    "@scv_dn_rows = 4001 THEN SET @scv_dn_held = GET_LOCK('" + lock +
                    "', 120); END IF; END");
  ASSERT_TRUE(StartDn().value("success", false));
  // Looks for a session that is waiting on a user lock and whose statement contains the lock's
  // name. The state filter keeps this query itself out of the count.
  const auto held = [&] {
    return Scalar("SELECT COUNT(*) FROM information_schema.PROCESSLIST WHERE STATE = 'User lock' "
                  "AND INSTR(INFO, ?) > 0",
                  {lock}) != "0";
  };
  // The stop has to meet a run that is certainly in the middle of its work, so nothing is sent
  // until the wait is visible.
  ASSERT_TRUE(Await(held)) << DnProgress().dump();
  // Row 4001 is blocked, so the progress cannot move past the two finished batches while this is
  // read.
  EXPECT_EQ(DnProgress().value("message", ""), "Diproses: 4000 nasabah...");

  EXPECT_EQ(Body(Post("/api/scv/hitung/DN/stop", "")),
            (json::Json{{"success", true}, {"message", "Proses Form DN dihentikan."}}));
  // All three fields are checked together, since a late update from the stopped task could
  // overwrite any of them.
  const auto stopped = [&] {
    const json::Json p = DnProgress();
    return p.value("status", "") == "stopped" && p.value("progress", 0) == 100 &&
           p.value("message", "") == "⏹️ Proses dihentikan oleh user.";
  };
  EXPECT_TRUE(stopped()) << DnProgress().dump();
  // The killed statement gone, the stopped task winds down: its state stays.
  EXPECT_TRUE(Await([&] { return !held(); }));
  // Released only after the waiting statement is gone. Released earlier, the lock would let the
  // insert carry on, and the stop would no longer be what ended it.
  locker.Query("SELECT RELEASE_LOCK(?)", {lock});
  // The 4000 customers processed before the stop have left no trace: the table still holds the
  // previous run.
  EXPECT_EQ(DnChecksum(), before);
  // Checked a second time, because the task could have reported an end of its own while winding
  // down.
  EXPECT_TRUE(stopped()) << DnProgress().dump();

  EXPECT_EQ(StartDn(), (json::Json{{"success", true}, {"message", "Worker Form DN dimulai."}}));
  const json::Json again = AwaitDnEnd();
  // The table belongs to the server shared by the suite, so the trigger must not outlive this
  // test.
  host_->pool->Exec("DROP TRIGGER " + db::QuoteIdent(host_->Rep(), "scv_dn_hold"));
  EXPECT_EQ(again.value("status", ""), "done") << again.dump() << host_->Out();
  EXPECT_EQ(again.value("message", ""), done);
  EXPECT_EQ(WrittenKeys(), ExpectedKeys());
}

// Tests routing and session only. An empty object is no useful input for many of these routes, so
// a refusal such as 400 passes; 404 would mean an unknown path and 501 a route without a handler.
TEST_F(ScvServer, EveryRouteIsServedBehindTheSession) {
  // The last path lies outside /api/scv, so it needs its own entry to show that it is served and
  // guarded as well.
  const std::vector<std::pair<std::string, std::string>> routes = {
      {"POST", "/api/scv/raw-bulk-insert"},   {"POST", "/api/scv/raw-insert"},
      {"POST", "/api/scv/raw-update"},        {"POST", "/api/scv/raw-delete"},
      {"POST", "/api/scv/raw-delete-all"},    {"POST", "/api/scv/generate-excel-folder"},
      {"POST", "/api/scv/import-excel-folder"}, {"POST", "/api/scv/generate-txt-folder"},
      {"GET", "/api/scv/nasabah"},            {"GET", "/api/scv/nasabah/distinct"},
      {"GET", "/api/scv/kewajiban"},          {"GET", "/api/scv/simpanan/distinct"},
      {"GET", "/api/scv/simpananjoint"},      {"GET", "/api/setting-parameter-scv"},
  };

  for (const auto& [method, path] : routes) {
    SCOPED_TRACE(method + " " + path);
    auto r = host_->Send(method, path, "{}");
    ASSERT_TRUE(r);
    EXPECT_NE(r->status, 404);
    EXPECT_NE(r->status, 501);
    EXPECT_EQ(host_->Send(method, path, "{}", false)->status, 401);
  }
  // A path no SCV route has stays the router's.
  EXPECT_EQ(host_->Send("GET", "/api/scv/tidak-ada", "")->status, 404);
}

}  // namespace
}  // namespace rovalt::testing
