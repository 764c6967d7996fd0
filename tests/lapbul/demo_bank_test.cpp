// A report of the generated demo bank: its real templates, customers and loans.
#include <cstdlib>

#include "lapbul_fixture.h"

namespace rovalt::testing {
namespace {

// Each test builds its own bank in three scratch databases that share one random stem. The service
// and the handler work on the same target, so the tests can check service results and handler
// replies against plain SQL through pool_.
class LapbulDemoBank : public ::testing::Test {
 protected:
  void SetUp() override {
    main_ = ScratchName();
    sys_ = main_ + "_s";
    rep_ = main_ + "_pelaporan";
    // A fatal failure here skips the test body but still runs TearDown, which copes with a
    // half-built fixture: resetting null pointers does nothing and the drops use IF EXISTS.
    ASSERT_EQ(DemoBank("--scale small"), 0);
    AdminExec("CREATE DATABASE IF NOT EXISTS " + rep_);
    AdminExec("CREATE TABLE IF NOT EXISTS " + main_ + ".status_pelaporan " + kRegister);
    pool_ = db::Pool::Create(TestDatabase(main_));
    target_ = std::make_shared<lapbul::TargetHolder>(pool_, main_);
    service_ = std::make_unique<lapbul::LapbulService>(target_);
    handler_ = std::make_unique<lapbul::LapbulHandler>(
        target_, *service_, [](const http::Request&) { return std::string("Administrator"); });
  }
  void TearDown() override {
    // Released in reverse order of creation, since the handler was built from *service_ and both
    // were built on target_. The databases are dropped once the fixture has let go of its pool.
    handler_.reset();
    service_.reset();
    target_.reset();
    pool_.reset();
    for (const std::string& d : {rep_, main_, sys_}) AdminExec("DROP DATABASE IF EXISTS " + d);
  }
  int DemoBank(const std::string& args) {
    const DatabaseConfig c = TestDatabase();
    const std::string cmd = std::string(ROVALT_DEMO_BANK) + " " + args + " --host " + c.host +
                            " --port " + std::to_string(c.port) + " --user " + c.user +
                            " --password " + c.password + " --main-db " + main_ +
                            " --sys-db " + sys_ + " >/dev/null 2>&1";
    // Output is discarded, so the status is the only sign of failure. Compare it with 0 only:
    // other values are the platform's encoding of the exit, not the plain exit code.
    return std::system(cmd.c_str());
  }
  std::string One(const std::string& sql) {
    auto rs = pool_->Query(sql);
    // No row and SQL NULL both read as "<null>", on which std::stoi would throw.
    return rs.rows.empty() || !rs.rows[0][0] ? "<null>" : *rs.rows[0][0];
  }
  json::Json Get(void (lapbul::LapbulHandler::*fn)(http::Request&, http::Response&),
                 const std::string& form, std::multimap<std::string, std::string> query,
                 http::Response* out = nullptr) {
    http::Request q;
    // The handler method is called directly without a router, so the path parameter is set by
    // hand.
    q.params["formCode"] = form;
    q.query_params = std::move(query);
    http::Response r;
    (handler_.get()->*fn)(q, r);
    std::string body = r.body();
    // A streamed reply is drained into the local body, so callers get the same JSON either way.
    if (r.stream()) {
      struct Sink : http::StreamSink {
        std::string* out;
        bool Write(std::string_view d) override {
          out->append(d);
          return true;
        }
      } sink;
      sink.out = &body;
      (*r.stream())(sink);
    }
    // The copy is the response as the handler left it; streamed text is not added to its body.
    if (out) *out = r;
    // With exceptions off, a body that is not JSON, such as the Excel export, gives a discarded
    // value instead of throwing.
    return json::Json::parse(body, nullptr, false);
  }

  std::string main_, sys_, rep_;
  db::PoolPtr pool_;
  std::shared_ptr<lapbul::TargetHolder> target_;
  std::unique_ptr<lapbul::LapbulService> service_;
  std::unique_ptr<lapbul::LapbulHandler> handler_;
};

TEST_F(LapbulDemoBank, ReportOfTheDemoBankListsLoansWithNames) {
  auto res = service_->CreateLaporan(
      json::Json{{"tahun", "2025"}, {"bulan", "12"}, {"dibuat_oleh", "Administrator"}});
  EXPECT_TRUE(res.failed.empty()) << lapbul::WithFailures("", res.failed);
  EXPECT_EQ(res.created, 45);
  // The escaped underscores match literally; a bare one in LIKE would match any character.
  EXPECT_EQ(One("SELECT COUNT(*) FROM information_schema.TABLES WHERE TABLE_SCHEMA='" + rep_ +
                "' AND TABLE_NAME LIKE '202512\\_0\\_lbi\\_2018\\_%'"),
            "45");
  const std::string f06 = rep_ + ".`202512_0_lbi_2018_06`";
  ASSERT_EQ(DemoBank("--fill-lapbul 202512_0"), 0);
  const std::string rows = One("SELECT COUNT(*) FROM " + f06);
  // Page 2 at 20 rows a page, requested below, is empty unless there are at least 21 rows.
  ASSERT_GT(std::stoi(rows), 20);
  EXPECT_EQ(rows, One("SELECT COUNT(*) FROM " + main_ + ".kredit WHERE tgl_realisasi <= "
                      "'2025-12-31' AND IFNULL(flag_pelunasan, 0) = 0"));
  // CONCAT yields NULL if any argument is NULL, hence the IFNULL around the date.
  EXPECT_EQ(One("SELECT CONCAT(gol_debitur, '/', status_restrukturisasi, '/', tanggal_mulai, '/', "
                "IFNULL(tanggal_akad_awal, 'NULL')) FROM " + f06 + " ORDER BY id LIMIT 1"),
            "81/22/2021-07-01/NULL");
  EXPECT_EQ(One("SELECT COUNT(*) FROM " + f06 + " WHERE flag_detail <> 'D01'"), "0");
  EXPECT_GT(std::stoi(One("SELECT COUNT(*) FROM " + rep_ + ".`202512_0_lbi_2018_11`")), 0);
  EXPECT_EQ(One("SELECT COUNT(*) FROM " + rep_ + ".`202512_0_lbi_2018_00_4`"),
            One("SELECT COUNT(*) FROM " + main_ + ".lbi_2018_00_4"));
  auto body = Get(&lapbul::LapbulHandler::DynamicGet, "FORM0600",
                  {{"prefixTable", "202512_0"}, {"page", "2"}, {"limit", "20"}});
  ASSERT_TRUE(body.value("success", false)) << body.dump().substr(0, 400);
  // The total counts the whole form, not the 20 rows of the page.
  EXPECT_EQ(std::to_string(body["total"].get<int64_t>()), rows);
  // Names by customer number, else by the loan's account, else "-".
  for (const auto& row : body["rows"]) {
    const std::string id = row["id"];
    std::string want = One("SELECT IFNULL((SELECT n.nama_nasabah FROM " + main_ +
                           ".nasabah n WHERE n.nasabah_id = t.nomor_cif LIMIT 1), IF(t.nomor_cif "
                           "= '', (SELECT n.nama_nasabah FROM " + main_ + ".kredit k JOIN " +
                           main_ + ".nasabah n ON n.nasabah_id = k.nasabah_id WHERE k.no_rekening "
                           "= t.no_rekening), '-')) FROM " + f06 + " t WHERE t.id=" + id);
    EXPECT_EQ(row["nama_nasabah"], want) << id;
  }
  http::Response r;
  Get(&lapbul::LapbulHandler::ExportExcel, "form0600", {{"prefixTable", "202512_0"}}, &r);
  EXPECT_EQ(r.status(), 200) << r.body();
  // An xlsx file is a ZIP archive, whose first two bytes are "PK".
  EXPECT_EQ(r.body().substr(0, 2), "PK");
  auto cols = Get(&lapbul::LapbulHandler::GetFormColumns, "form0100", {{"prefixTable", "202512_0"}});
  EXPECT_EQ(cols["columns"].size(), 9u);
}

}  // namespace
}  // namespace rovalt::testing
