// The realisation pulls on the real server over a generated bank whose November and December
// 2025 reports are filled: every figure the pull writes is recomputed here by SQL of the test's
// own over the same report tables; the rating's work-paper sync; the upload of a report's text
// files followed by the pull; and the refusals and failed rebuilds that leave the plan as it was.

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "modules/rbb/rbb_pulls.h"
#include "modules/rbb/rbb_service.h"
#include "rbb_server.h"

namespace rovalt::testing {
namespace {

// Every test makes its own plan under a different year (2026 to 2032), so the plan tables of one
// never meet those of another. The two filled reports, 202511_0 and 202512_0, are shared by the
// whole suite, and a row a test adds to them stays for the tests that run after it.
class RbbPullServer : public RbbSuite {
 protected:
  // The base makes the host first, since registering the reports needs a running server. A host
  // that is absent or not ready ends the set-up here, before anything is dereferenced or posted.
  static void SetUpTestSuite() {
    RbbSuite::SetUpTestSuite();
    if (!host_ || !host_->ready) return;
    for (const char* month : {"11", "12"}) {
      auto r = host_->Send("POST", "/api/lapbul/create-laporan",
                           std::string(R"({"tahun":"2025","bulan":")") + month +
                               R"(","jenis_pelaporan":"0","nomor_surat":"S-1","duplikasi_data":"tidak"})",
                           true);
      // A report that was not registered marks the whole host as not ready, so no tables are
      // filled for it and the loop does not go on to the next month.
      if (!r || r->status != 200) {
        host_->ready = false;
        return;
      }
      // Registration comes before filling, because the filler works on the tables of a registered
      // report. Month 11 gives the prefix 202511_0.
      host_->FillLapbul(std::string("2025") + month + "_0");
    }
  }

  // Registers a plan and points prefix_ at its tables: 2026 gives 202612_0, although the request
  // itself carries month 0. A fatal assertion in here leaves only this helper, so the calling test
  // still runs on after a failed registration.
  void Plan(int year, const std::string& modal = "60000000000") {
    prefix_ = std::to_string(year) + "12_0";
    // The capital is spliced in without quotes and so has to be the text of a JSON number.
    auto r = Send("POST", "/api/rbb/create-laporan",
                  R"({"tahun":)" + std::to_string(year) + R"(,"bulan":0,"modal_inti":)" + modal + "}");
    ASSERT_TRUE(r && r->status == 200 && Body(r).value("success", false)) << (r ? r->body : "");
  }
  // Needs Plan to have run. With prefix_ 202612_0, rbb_0310 becomes the quoted table
  // 202612_0_rbb_0310 in the reporting database.
  std::string Tab(const std::string& master) const { return Rep(prefix_ + "_" + master); }
  // Takes the report's prefix as an argument because the tests compare against two reports:
  // 202511_0 with form 01 gives 202511_0_lbi_2018_01.
  std::string Lbi(const std::string& prefix, const std::string& form) const {
    return Rep(prefix + "_lbi_2018_" + form);
  }
  // Wraps the query as a scalar subquery, so it must select one column and at most one row. No row
  // and a NULL both come back as 0, which is why tests that rely on a figure being there also
  // check that it is above zero.
  double Num(const std::string& sql, const std::vector<db::Value>& args = {}) {
    const std::string v = Scalar("SELECT IFNULL((" + sql + "), 0)", args);
    return v == "<null>" ? 0 : std::stod(v);
  }
  // Only the HTTP status is checked here. Several refusals are answered with status 200, so a
  // caller still has to look at the success field of the returned body.
  json::Json Post(const std::string& path, const std::string& body, int status = 200) {
    auto r = Send("POST", path, body);
    EXPECT_TRUE(r && r->status == status) << path << " " << (r ? r->body : "no reply");
    return Body(r);
  }
  // Plan rows of a position form matched against the report's bank-total sums: how many matched
  // and how many differ (the derived total rows left out: the cascade owns them).
  std::pair<int, int> Positions(const std::string& master, const std::string& report,
                                const std::string& form, const std::string& col) {
    // One list serves all three position forms; a code that a form does not have simply leaves
    // nothing out.
    const std::string totals =
        "'1000000000','2000000000','3000000000','4000000000','3105020000','3104040100',"
        "'3104040200','3104040300','3104040400','3104040500','3104040600','4100000000',"
        "'4200000000','4400000000','5100000000','5103000000','5106110000','5106111000',"
        "'5106112000','5200000000','5300000000','5400000000'";
    // The inner join drops plan rows the report has no position for, so they count neither as
    // matched nor as differing. The report is summed per position before joining, which keeps it
    // to one joined row per plan row.
    const std::string join = " FROM " + Tab(master) +
                             " p JOIN (SELECT TRIM(sandi_pos) s, SUM(IFNULL(jumlah, 0)) j FROM " +
                             Lbi(report, form) +
                             " WHERE sandi_kantor = '000' GROUP BY TRIM(sandi_pos)) l ON l.s = "
                             "TRIM(p.sandi) WHERE TRIM(p.sandi) NOT IN (" + totals + ")";
    // First the matched rows, then those further than half a cent from the report. The column name
    // is spliced into the SQL, so it has to come from the test's own constants.
    return {static_cast<int>(Num("SELECT COUNT(*)" + join)),
            static_cast<int>(Num("SELECT COUNT(*)" + join + " AND ABS(p." + col + " - l.j) > 0.005"))};
  }
  // The plan's 0400 column of a row.
  double Row0400(const std::string& sandi, const std::string& col = "saldo_nov") {
    // The code is bound as a parameter, while the column is spliced in as SQL text.
    return Num("SELECT " + col + " FROM " + Tab("rbb_0400") + " WHERE TRIM(sandi) = ?", {sandi});
  }

  // Set by Plan and read by Tab. It is empty at the start of each test, because the framework
  // makes a new fixture object for every one.
  std::string prefix_;
};

// The extra report rows go in first, then one pull runs, and each form is checked on the figures
// that pull left. The text file is generated last, so it shows the pulled plan rather than the
// empty one.
TEST_F(RbbPullServer, TarikLapbulFillsBothMonthsAsTheReportsHoldThem) {
  Plan(2026);
  // The demo bank's off-balance-sheet positions are not the plan's: one the plan has, reported
  // by the bank as a whole and by a branch, shows that only the bank's total is copied.
  host_->pool->Exec("INSERT INTO " + Lbi("202511_0", "01_1") +
                    " (sandi_kantor, sandi_pos, jumlah) VALUES ('000', '6101010000', 123456), "
                    "('001', '6101010000', 999)");
  // Plan year 2026 looks back one year: November and December 2025 are the months it should find.
  const json::Json r = Post("/api/rbb/tarik-lapbul",
                            R"({"prefixTable":"202612_0","periode":"202612","kodeLaporan":"RBBPRK27"})");
  ASSERT_TRUE(r.value("success", false)) << r.dump();
  const json::Json& d = r["data"];
  EXPECT_EQ(d.value("periodeNov", ""), "202511_0");
  EXPECT_EQ(d.value("periodeDes", ""), "202512_0");
  // Searching backwards from position 0 can only match at the very beginning, so this tests how
  // the message starts.
  EXPECT_EQ(d.value("message", "").rfind("Berhasil menarik", 0), 0u) << d.dump();
  EXPECT_GT(d.value("updatedRows", int64_t{0}), 0);

  // Positions of the three copied forms, November and December.
  struct Case {
    // The plan's table and the report's form that feeds it.
    const char *master, *form;
  };
  for (const Case& c : {Case{"rbb_0310", "01"}, Case{"rbb_0320", "02"}, Case{"rbb_0330", "01_1"}}) {
    for (const auto& [report, col] : {std::pair{"202511_0", "saldo_nov"}, std::pair{"202512_0", "proyeksi_des_prev"}}) {
      // The added position was put into November only, so December's join has nothing it can be
      // sure to match, and the check for matched rows below would not hold.
      if (std::string(c.form) == "01_1" && std::string(report) == "202512_0") continue;
      const auto [matched, differ] = Positions(c.master, report, c.form, col);
      // Without this an empty join would report no differences and pass.
      EXPECT_GT(matched, 0) << c.master << " " << col;
      EXPECT_EQ(differ, 0) << c.master << " " << col;
    }
  }

  // December does not report it: December X-1 follows November.
  EXPECT_EQ(Num("SELECT saldo_nov FROM " + Tab("rbb_0330") + " WHERE TRIM(sandi) = '6101010000'"), 123456);
  // The carried figure is November's bank total. Had the branch's 999 been added, both columns
  // would read 124455.
  EXPECT_EQ(Num("SELECT proyeksi_des_prev FROM " + Tab("rbb_0330") + " WHERE TRIM(sandi) = '6101010000'"),
            123456);

  // 0610: the five largest sectors of November, December's total beside each.
  const auto top = host_->pool->Query(
      "SELECT TRIM(sektor_ekonomi), SUM(IFNULL(baki_debet, 0)) t FROM " + Lbi("202511_0", "06") +
      " WHERE TRIM(IFNULL(sektor_ekonomi, '')) <> '' GROUP BY TRIM(sektor_ekonomi) ORDER BY t DESC, "
      "1 LIMIT 5");
  // The order of insertion is the rank, so reading by id lines row i up with the i-th largest
  // sector of the query above, where equal totals are ordered by code.
  const auto rows0610 = host_->pool->Query("SELECT sektor_ekonomi, baki_debet_nov, baki_debet_des_prev FROM " +
                                           Tab("rbb_0610") + " ORDER BY id");
  // Fatal on purpose: the loop below indexes both results with the same i.
  ASSERT_EQ(rows0610.rows.size(), top.rows.size());
  for (size_t i = 0; i < top.rows.size(); ++i) {
    EXPECT_EQ(*rows0610.rows[i][0], *top.rows[i][0]) << i;
    EXPECT_NEAR(std::stod(*rows0610.rows[i][1]), std::stod(*top.rows[i][1]), 0.005) << i;
    // December is looked up by the code that ranked in November. A sector that is large only in
    // December does not enter the form.
    double des = Num("SELECT SUM(IFNULL(baki_debet, 0)) FROM " + Lbi("202512_0", "06") +
                     " WHERE TRIM(sektor_ekonomi) = ?", {*top.rows[i][0]});
    // A sector December does not report sums to 0 and takes November's total instead.
    if (des == 0) des = std::stod(*top.rows[i][1]);
    EXPECT_NEAR(std::stod(*rows0610.rows[i][2]), des, 0.005) << i;
  }

  // 0620 by purpose and 0630 by business size, both months.
  struct Group {
    // The condition is spliced into the WHERE clause that picks the loans belonging to the plan
    // row.
    const char *master, *sandi, *where;
  };
  // The condition 1 takes every loan and gives the form's total row. The catch-all rows wrap the
  // column in IFNULL because NULL NOT IN (...) is NULL, which would leave loans without a code out
  // of every group. Business sizes are matched with and without the leading zero.
  const Group groups[] = {
      {"rbb_0620", "0621", "TRIM(jenis_penggunaan) = '10'"},
      {"rbb_0620", "0622", "TRIM(jenis_penggunaan) = '20'"},
      {"rbb_0620", "0624", "TRIM(jenis_penggunaan) = '31'"},
      {"rbb_0620", "0627", "IFNULL(TRIM(jenis_penggunaan), '') NOT IN ('10','20','31','32','33')"},
      {"rbb_0620", "0620", "1"},
      {"rbb_0630", "0631", "TRIM(kategori_usaha) IN ('1','01')"},
      {"rbb_0630", "0632", "TRIM(kategori_usaha) IN ('2','02')"},
      {"rbb_0630", "0634", "IFNULL(TRIM(kategori_usaha), '') NOT IN ('1','01','2','02','3','03')"},
      {"rbb_0630", "0630", "1"},
  };
  for (const Group& g : groups) {
    for (const auto& [report, col] : {std::pair{"202511_0", "baki_debet_nov"}, std::pair{"202512_0", "baki_debet_des_prev"}}) {
      // The expected sum is taken from the raw loan rows of the report, not from other rows of the
      // plan, so a wrong group and a wrong total cannot cancel out.
      const double want = Num("SELECT SUM(IFNULL(baki_debet, 0)) FROM " + Lbi(report, "06") +
                              " WHERE " + g.where);
      EXPECT_NEAR(Num("SELECT " + std::string(col) + " FROM " + Tab(g.master) + " WHERE TRIM(sandi) = ?",
                      {g.sandi}),
                  want, 0.005)
          << g.master << " " << g.sandi << " " << col;
    }
  }
  // The total row's share is measured against itself.
  EXPECT_EQ(Num("SELECT baki_debet_nov_persen FROM " + Tab("rbb_0630") + " WHERE TRIM(sandi) = '0630'"), 100);

  // 0400's components: problem loans, the 25 largest debtors and depositors, the ATMR from the
  // capital plan and the report's first capital-adequacy ratio.
  const std::string nov06 = Lbi("202511_0", "06");
  // The quality is cast to a number, so 3 and 03 count alike. Both sides are whole numbers after
  // rounding, which is what lets them be compared exactly.
  EXPECT_EQ(Row0400("0421241"),
            Num("SELECT ROUND(SUM(IFNULL(baki_debet, 0))) FROM " + nov06 +
                " WHERE CAST(kualitas AS UNSIGNED) >= 3"));
  // Loans are added up per customer number before the 25 largest are taken. A loan without a
  // number gets a key from its own row id; otherwise all such loans would merge into one very
  // large debtor.
  EXPECT_EQ(Row0400("0402904"),
            Num("SELECT ROUND(SUM(t)) FROM (SELECT SUM(baki_debet) t FROM " + nov06 +
                " WHERE baki_debet > 0 GROUP BY IF(TRIM(IFNULL(nomor_cif, '')) = '', CONCAT('ROW_', id), "
                "TRIM(nomor_cif)) ORDER BY t DESC LIMIT 25) x"));
  // Both deposit tables go into one list, so a customer with money in each is ranked on the sum.
  // The TAB_ and DEP_ keys keep rows without a customer number apart, even where the two tables
  // use the same id. The nominal amount counts unless it is 0 or NULL, when jumlah is used.
  EXPECT_EQ(Row0400("0402921"),
            Num("SELECT ROUND(SUM(t)) FROM (SELECT k, SUM(a) t FROM ("
                "SELECT IF(TRIM(IFNULL(nomor_cif, '')) = '', CONCAT('TAB_', id), TRIM(nomor_cif)) k, "
                "IF(IFNULL(nominal, 0) <> 0, nominal, IFNULL(jumlah, 0)) a FROM " + Lbi("202511_0", "11") +
                " UNION ALL SELECT IF(TRIM(IFNULL(nomor_cif, '')) = '', CONCAT('DEP_', id), TRIM(nomor_cif)), "
                "IF(IFNULL(nominal, 0) <> 0, nominal, IFNULL(jumlah, 0)) FROM " + Lbi("202511_0", "12") +
                ") u WHERE a > 0 GROUP BY k ORDER BY t DESC LIMIT 25) x"));
  // Read from the plan after the pull, so the expected ATMR below rests on the capital rows that
  // the same pull left.
  const double capital = Num("SELECT SUM(kinerja_posisi_terakhir) FROM " + Tab("rbb_0700"));
  const double pct = Num("SELECT nilai_rasio FROM " + Lbi("202511_0", "00_8") +
                         " WHERE TRIM(sandi_pos) = '0101' ORDER BY id LIMIT 1");
  ASSERT_GT(capital, 0);
  // The ratio is a divisor below, and a missing one would arrive here as 0.
  ASSERT_GT(pct, 0);
  // The ratio is a percentage, so capital of 300 at a ratio of 25 gives 300 / 0.25 = 1200.
  EXPECT_EQ(Row0400("0421112"), std::round(capital / (pct / 100)));

  // The pulled plan's upload file carries the loan position as the two reports hold it.
  auto sum = [&](const std::string& report) {
    // Returned as text, not as a number, because it is looked for inside a line of the generated
    // file.
    return Scalar("SELECT ROUND(SUM(IFNULL(jumlah, 0))) FROM " + Lbi(report, "01") +
                  " WHERE sandi_kantor = '000' AND TRIM(sandi_pos) = '1104010100'");
  };
  const json::Json gen = Post("/api/rbb/generate-txt-folder",
                              R"({"prefixTable":"202612_0","periode":"202612","kodeLaporan":"RBBPRK27"})");
  ASSERT_TRUE(gen.value("success", false)) << gen.dump();
  // Without this flag the test would pass when no file of form 0310 was produced at all.
  bool seen = false;
  for (const auto& f : gen["data"]["files"]) {
    const std::string name = f.value("filename", "");
    // The name is matched up to the plan's year end only; what follows the date is left open.
    if (!name.starts_with("RBBPRK27-0310-R-A-20261231-")) continue;
    seen = true;
    // The leading line break ties the match to the start of a line, and the closing bar stops a
    // figure such as 500 from matching 5000.
    EXPECT_NE(f.value("preview", "").find("\nD01|1104010100|" + sum("202511_0") + "|" +
                                          sum("202512_0") + "|"),
              std::string::npos)
        << f.value("preview", "").substr(0, 400);
  }
  EXPECT_TRUE(seen) << gen.dump().substr(0, 400);
}

// Form 0310 is then compared with the December 2025 report, although the column checked is the one
// for November.
TEST_F(RbbPullServer, TarikLapbulTakesTheLatestReportWhenNovemberIsMissing) {
  // Plan year 2031: no report of 203011 or 203012, so the latest before the month serves both.
  Plan(2031);
  // The prefix is sent under its other spelling, prefix_table, and without a period or report
  // code, so both must be optional here.
  const json::Json r = Post("/api/rbb/tarik-lapbul", R"({"prefix_table":"203112_0"})");
  ASSERT_TRUE(r.value("success", false)) << r.dump();
  const json::Json& d = r["data"];
  EXPECT_EQ(d.value("periodeNov", ""), "202512_0");
  EXPECT_EQ(d.value("periodeDes", ""), "202512_0");
  EXPECT_EQ(d.value("message", "").rfind("Berhasil menarik ", 0), 0u) << d.dump();
  // The month named is November of the year before the plan, and the period is that of the report
  // actually used.
  EXPECT_NE(d.value("message", "").find(
                "(Nov 2030 belum ada, otomatis ditarik dari Lapbul terakhir: Periode 202512) serta "
                "menghitung ulang form: 0310"),
            std::string::npos)
      << d.dump();
  // The fallback must bring real figures, not only a message, so November's column is held against
  // the December 2025 report.
  const auto [matched, differ] = Positions("rbb_0310", "202512_0", "01", "saldo_nov");
  EXPECT_GT(matched, 0);
  EXPECT_EQ(differ, 0);
}

// None of these requests may write, whichever status they are answered with.
TEST_F(RbbPullServer, TarikLapbulRefusalsLeaveThePlanAsItWas) {
  Plan(2030);
  // Taken after Plan, so it covers the plan's freshly made tables together with the register.
  const auto before = Checksums(prefix_);
  struct Case {
    const char* body;
    int status;
    const char* error;
  };
  // The status follows the kind of refusal. A missing prefix and a year out of range are answered
  // with 200 and an error, while a malformed prefix, an empty body and a year sent as a string get
  // 400.
  for (const Case& c : {Case{"{}", 200, "prefixTable laporan RBB wajib disertakan"},
                        Case{R"({"prefixTable":"2026;x"})", 400, "prefixTable tidak valid: 2026;x"},
                        Case{"", 400, "Payload JSON tidak valid"},
                        Case{R"({"prefixTable":"203012_0","tahunRbb":"2030"})", 400, "Payload JSON tidak valid"},
                        Case{R"({"prefixTable":"203012_0","tahunRbb":1})", 200, "tahun pelaporan RBB tidak valid"}}) {
    const json::Json r = Post("/api/rbb/tarik-lapbul", c.body, c.status);
    EXPECT_FALSE(r.value("success", true)) << c.body;
    EXPECT_EQ(r.value("error", ""), c.error) << c.body;
  }
  // Compared once after all the bodies: a write by any of them shows here, though not which one
  // made it.
  EXPECT_EQ(Checksums(prefix_), before);
}

// The work paper is stored first, since the sync reads a saved paper and not the report tables.
TEST_F(RbbPullServer, SyncTksRasioTakesTheStoredWorkPaperAndKeepsDecember) {
  Plan(2027);
  const json::Json tks = Post("/api/tks/rasio-workpaper/sync-lapbul", R"({"periode":"20251130"})");
  ASSERT_FALSE(tks.is_null());
  // 500 is a marker in the December column; the sync must still leave it there when it fills
  // November.
  host_->pool->Exec("UPDATE " + Tab("rbb_0400") + " SET proyeksi_des_prev = 500 WHERE TRIM(sandi) = '0421111'");
  const json::Json r = Post("/api/rbb/sync-tks-rasio", R"({"prefixTable":"202712_0"})");
  ASSERT_TRUE(r.value("success", false)) << r.dump();
  // The reply names the paper it used, and every expected figure below is read from that same
  // paper.
  const std::string used = r["data"].value("periodeTks", "");
  EXPECT_NE(r.value("message", "").find("(Periode: " + used + ")"), std::string::npos) << r.dump();
  // The most recently saved paper serves a request that names no period.
  EXPECT_EQ(used, Scalar("SELECT periode FROM tks_laporan WHERE IFNULL(rasio_workpaper, '') <> '' "
                         "ORDER BY updated_at DESC, periode DESC LIMIT 1"));
  // The total is first sought in the paper's kpmm section. A missing or zero value there falls
  // back to the atmr section.
  double atmr = Num("SELECT JSON_VALUE(rasio_workpaper, '$.kpmm.totalAtmr') FROM tks_laporan WHERE periode = ?", {used});
  if (atmr == 0)
    atmr = Num("SELECT JSON_VALUE(rasio_workpaper, '$.atmr.totalAtmr') FROM tks_laporan WHERE periode = ?", {used});
  // Rules out a pass in which the paper holds no total and the plan row was never filled, both
  // reading as 0.
  ASSERT_GT(atmr, 0);
  EXPECT_EQ(Row0400("0421112"), std::round(atmr));
  EXPECT_EQ(Row0400("0421111", "proyeksi_des_prev"), 500);
  const double modal = Num("SELECT JSON_VALUE(rasio_workpaper, '$.kpmm.totalModal') FROM tks_laporan WHERE periode = ?", {used});
  // A paper without a positive capital total gives nothing to compare with, so the row is checked
  // only when there is one.
  if (modal > 0) { EXPECT_EQ(Row0400("0421111"), std::round(modal)); }
  // Every code the reply claims to have updated must be a row of this plan.
  for (const auto& s : r["data"]["updatedSandis"])
    EXPECT_GT(Num("SELECT COUNT(*) FROM " + Tab("rbb_0400") + " WHERE TRIM(sandi) = ?", {s.get<std::string>()}), 0);

  // Here a missing prefix is answered with 400, unlike tarik-lapbul, which reports it with 200.
  const json::Json none = Post("/api/rbb/sync-tks-rasio", "{}", 400);
  EXPECT_EQ(none.value("error", ""), "prefixTable wajib disertakan");
}

// Goes round in a circle: the archive is generated from the filled November report, uploaded
// again, and pulled into the plan.
TEST_F(RbbPullServer, ImportLapbulTxtImportsTheReportThenPulls) {
  Plan(2029);
  auto zip = Send("POST", "/api/lapbul/generate-txt-folder", R"({"prefixTable":"202511_0","periode":"202511"})");
  ASSERT_TRUE(zip && zip->status == 200) << (zip ? zip->body.substr(0, 300) : "no reply");
  // The first part is the file. The second has neither a file name nor a type, which makes it an
  // ordinary form field.
  auto r = host_->Upload("/api/rbb/import-lapbul-txt",
                         {{"files", zip->body, "LAPBUL_202511.zip", "application/zip"},
                          {"prefixTable", "202912_0", "", ""}});
  ASSERT_TRUE(r && r->status == 200) << (r ? r->body : "no reply");
  const json::Json j = Body(r);
  ASSERT_TRUE(j.value("success", false)) << r->body;
  EXPECT_GT(j["data"]["importSummary"].value("totalFiles", int64_t{0}), 0);
  // The import and the pull report separately, so a successful import alone does not show that the
  // pull ran.
  ASSERT_FALSE(j["data"]["tarikSummary"].is_null()) << r->body;
  // Only shows that figures arrived; their values are compared in the first test of the suite.
  EXPECT_GT(Num("SELECT COUNT(*) FROM " + Tab("rbb_0310") + " WHERE saldo_nov <> 0"), 0);

  // An archive without any LAPBUL text: the import's own refusal, the plan untouched.
  const auto before = Checksums(prefix_);
  // The refusal comes with status 200 and success false. The checksums it is compared with were
  // taken after the good import, so the plan must keep the figures already pulled.
  auto bad = host_->Upload("/api/rbb/import-lapbul-txt",
                           {{"files", std::string("bukan arsip"), "x.zip", "application/zip"},
                            {"prefixTable", "202912_0", "", ""}});
  ASSERT_TRUE(bad && bad->status == 200);
  const json::Json b = Body(bad);
  EXPECT_FALSE(b.value("success", true)) << bad->body;
  EXPECT_FALSE(b.value("error", "").empty());
  EXPECT_EQ(Checksums(prefix_), before);
}

// Calls the rebuild function directly, once with a forced failure and once without, on the same
// starting rows. The first call must therefore leave everything the second one needs.
TEST_F(RbbPullServer, CapitalRebuildIsAllOrNothingAndKeepsTypedRows) {
  Plan(2028);
  // The two balance rows are the only source of the expected capital: 1000000000 - 250000000 =
  // 750000000.
  host_->pool->Exec("UPDATE " + Tab("rbb_0310") +
                    " SET saldo_nov = CASE TRIM(sandi) WHEN '3101010000' THEN 1000000000 ELSE 250000000 END, "
                    "proyeksi_des_prev = 0 WHERE TRIM(sandi) IN ('3101010000', '3101020000')");
  // Emptied so that the typed row added next is the only one the rebuild has to carry over.
  host_->pool->Exec("DELETE FROM " + Tab("rbb_0700"));
  host_->pool->Exec("INSERT INTO " + Tab("rbb_0700") +
                    " (jenis_modal, nama_pemegang_saham, proyeksi_des) VALUES ('02', 'Pemegang Lain', 1000)");
  rbb::RbbService svc(host_->pool, host_->Main());
  const rbb::PullSources none;  // no report: the capital comes from the plan's balance sheet
  // These reports carry no loan totals, and no 2027 report is registered by this suite.
  const rbb::LapbulSource nov{"202711_0", "202711", std::nullopt}, des{"202712_0", "202712", std::nullopt};

  // CHECKSUM TABLE answers with the table's name and then its checksum, hence column 1.
  const std::string before = host_->pool->Query("CHECKSUM TABLE " + Tab("rbb_0700")).rows[0][1].value_or("");
  // The setting outlives the call, so it has to go back to 0 before the rebuild that should
  // succeed. The check in between is not fatal, which makes sure the reset is reached.
  rbb::SetRebuildRowFailureForTest(2);
  // A rebuild that fails reports 0 rows, and the checksum afterwards shows that nothing of it
  // stayed.
  EXPECT_EQ(rbb::syncLapbul0700(svc, none, Context(), prefix_, nov, des), 0);
  rbb::SetRebuildRowFailureForTest(0);
  EXPECT_EQ(host_->pool->Query("CHECKSUM TABLE " + Tab("rbb_0700")).rows[0][1].value_or(""), before);

  // The same call without the failure writes two rows: the one derived from the balance sheet and
  // the typed one.
  EXPECT_EQ(rbb::syncLapbul0700(svc, none, Context(), prefix_, nov, des), 2);
  const auto rows = host_->pool->Query(
      "SELECT jenis_modal, nama_pemegang_saham, kinerja_posisi_terakhir, kinerja_proyeksi_des_prev, "
      "proyeksi_jun, proyeksi_des, proyeksi_des_next2 FROM " + Tab("rbb_0700") + " ORDER BY id");
  ASSERT_EQ(rows.rows.size(), 2u);
  // The difference of 750000000 stands in both realised columns and in each projection read here.
  const std::vector<std::string> first = {"01", "Modal Disetor (Realisasi Neraca)", "750000000.00",
                                          "750000000.00", "750000000.00", "750000000.00", "750000000.00"};
  // The typed projection of 1000 survives the rebuild, and the row comes after the derived one.
  const std::vector<std::string> typed = {"02", "Pemegang Lain", "0.00", "0.00", "0.00", "1000.00", "0.00"};
  for (size_t i = 0; i < first.size(); ++i) {
    EXPECT_EQ(rows.rows[0][i].value_or("<null>"), first[i]) << i;
    EXPECT_EQ(rows.rows[1][i].value_or("<null>"), typed[i]) << i;
  }
}

// Feeds made-up loan totals straight to the two rebuilds, so ranking, fallback and rounding can be
// checked on small figures.
TEST_F(RbbPullServer, SectorsRankAndSharesFollowTheGivenTotals) {
  Plan(2032);
  using Loans = lapbulsync::Service::Loans06;
  Loans n, d;
  // Six sectors for a form that keeps five: 351000 with 10 is the one that must drop out.
  n.sectors = std::vector<lapbulsync::Service::SectorTotal>{
      {"009000", 60}, {"011130", 50}, {"014110", 40}, {"021000", 30}, {"031100", 20}, {"351000", 10}};
  // December knows a single sector, so the other four have to take November's figure.
  d.sectors = std::vector<lapbulsync::Service::SectorTotal>{{"011130", 55}};
  // 0630 is the total the shares are measured against: 1 + 2 + 0 + 0 = 3.
  n.by_size = std::map<std::string, double>{{"0631", 1}, {"0632", 2}, {"0633", 0}, {"0634", 0}, {"0630", 3}};
  host_->pool->Exec("DELETE FROM " + Tab("rbb_0610"));
  // The first row holds a code with its label and must still be recognised as 009000, so its
  // projections 5 and 7 carry over. The second belongs to the sector that falls out of the
  // ranking, and its projections go with it.
  host_->pool->Exec("INSERT INTO " + Tab("rbb_0610") +
                    " (sektor_ekonomi, proyeksi_jun, proyeksi_des) VALUES ('009000 - Pertanian', 5, 7), "
                    "('351000', 1, 1)");
  rbb::RbbService svc(host_->pool, host_->Main());
  // The prefixes x and y name no real tables; the totals come with the sources themselves.
  const rbb::LapbulSource nov{"x", "203111", n}, des{"y", "203112", d}, no_des{"y", "203112", std::nullopt};

  // A refused row leaves the form as it was.
  const std::string before = host_->pool->Query("CHECKSUM TABLE " + Tab("rbb_0610")).rows[0][1].value_or("");
  // A failure part of the way through a five-row rebuild: the old rows must still be there
  // afterwards.
  rbb::SetRebuildRowFailureForTest(3);
  EXPECT_EQ(rbb::syncLapbul0610(svc, Context(), prefix_, nov, des), 0);
  rbb::SetRebuildRowFailureForTest(0);
  EXPECT_EQ(host_->pool->Query("CHECKSUM TABLE " + Tab("rbb_0610")).rows[0][1].value_or(""), before);

  EXPECT_EQ(rbb::syncLapbul0610(svc, Context(), prefix_, nov, des), 5);
  const auto rows = host_->pool->Query(
      "SELECT sektor_ekonomi, baki_debet_nov, baki_debet_des_prev, proyeksi_jun, proyeksi_des FROM " +
      Tab("rbb_0610") + " ORDER BY id");
  // Only 011130 differs between the months, 50 against December's own 55. Codes are stored without
  // their label, and sectors new to the form start with projections of 0.
  const std::vector<std::vector<std::string>> want = {
      {"009000", "60.00", "60.00", "5.00", "7.00"}, {"011130", "50.00", "55.00", "0.00", "0.00"},
      {"014110", "40.00", "40.00", "0.00", "0.00"}, {"021000", "30.00", "30.00", "0.00", "0.00"},
      {"031100", "20.00", "20.00", "0.00", "0.00"}};
  ASSERT_EQ(rows.rows.size(), want.size());
  for (size_t i = 0; i < want.size(); ++i)
    for (size_t c = 0; c < want[i].size(); ++c) EXPECT_EQ(rows.rows[i][c].value_or("<null>"), want[i][c]) << i << "," << c;

  // Shares of November's total; without a December report December follows November.
  EXPECT_GT(rbb::syncLapbul0630(svc, Context(), prefix_, nov, no_des), 0);
  // One third of the total rounds to 33.33 and two thirds to 66.67; the total row itself stands at
  // 100.00.
  const std::pair<const char*, const char*> shares[] = {
      {"0631", "33.33"}, {"0632", "66.67"}, {"0633", "0.00"}, {"0634", "0.00"}, {"0630", "100.00"}};
  for (const auto& [sandi, share] : shares) {
    // Compared as text, so the two stored decimals count as well as the value.
    EXPECT_EQ(Scalar("SELECT baki_debet_nov_persen FROM " + Tab("rbb_0630") + " WHERE TRIM(sandi) = ?", {sandi}),
              share) << sandi;
    // The comparison runs inside the database and gives 1 only when both columns hold the same
    // value; a NULL on either side would not pass.
    EXPECT_EQ(Scalar("SELECT baki_debet_des_prev = baki_debet_nov FROM " + Tab("rbb_0630") +
                     " WHERE TRIM(sandi) = ?", {sandi}), "1") << sandi;
  }
}

TEST(RbbPullRules, MonthEndsAndCapitalKinds) {
  // 1900 is divisible by 100 but not by 400, so its February has 28 days. A month of 13, a text
  // that is too short and one with a letter all give an empty string.
  const std::pair<const char*, const char*> ends[] = {
      {"202402", "2024-02-29"}, {"202302", "2023-02-28"}, {"190002", "1900-02-28"},
      {"202511", "2025-11-30"}, {"202512", "2025-12-31"}, {"202513", ""}, {"20251", ""}, {"2025x1", ""}};
  for (const auto& [in, want] : ends) EXPECT_EQ(rbb::endOfMonthDateString(in), want) << in;
  // A code is accepted with or without its leading zero and with a label behind it. Text without a
  // code is recognised by its wording, and an empty or unknown kind falls back to 01.
  const std::pair<const char*, const char*> kinds[] = {
      {"1", "01"}, {"01", "01"}, {"02 - Tambahan", "02"}, {"3", "03"}, {"Modal Pelengkap", "03"},
      {"modal inti tambahan", "02"}, {"", "01"}, {"99", "01"}};
  for (const auto& [in, want] : kinds) EXPECT_EQ(rbb::mapLapbulJenisModalToRBB(in), want) << in;
}

}  // namespace
}  // namespace rovalt::testing
