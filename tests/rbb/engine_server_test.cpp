// The engine's routes on the real server over a generated bank: the core-capital rule through
// recalculate, the row save's cascade, the batch save, projection, balance and summary, and the
// refusals that leave the plan's tables as they were.

#include <gtest/gtest.h>

#include <string>

#include "rbb_server.h"

namespace rovalt::testing {
namespace {

// Sends requests to the server and reads the outcome back from the replies and by SQL. A case
// calls Plan first: it creates the plan and sets prefix_, which Tab and With need to name tables
// and fill request bodies. FillFuture and FutureFilled work as a pair, one writing a value into
// the first future year of four tables and the other counting what is left, so clearing shows up
// as 0. Post checks the HTTP status alone; whether the engine accepted the request is for the case
// to read from the body.
class RbbEngineServer : public RbbSuite {
 protected:
  // Each case its own year, so that the cases may also share one server.
  void Plan(int year, const std::string& modal) {
    // A plan made with bulan 0 lives under December of its year, so 2026 gives 202612_0.
    prefix_ = std::to_string(year) + "12_0";
    auto r = Send("POST", "/api/rbb/create-laporan",
                  R"({"tahun":)" + std::to_string(year) + R"(,"bulan":0,"modal_inti":)" + modal + "}");
    // A fatal assertion leaves only this helper, not the case that called it, so the case runs on
    // and its later checks may fail too.
    ASSERT_TRUE(r && r->status == 200 && Body(r).value("success", false)) << (r ? r->body : "");
  }
  std::string Tab(const std::string& master) const { return Rep(prefix_ + "_" + master); }
  int64_t FutureFilled() {
    int64_t n = 0;
    for (const char* m : {"rbb_0310", "rbb_0320", "rbb_0330", "rbb_0400"})
      n += std::stoll(Scalar("SELECT COUNT(*) FROM " + Tab(m) +
                             " WHERE proyeksi_des_next1 IS NOT NULL"));
    return n;
  }
  void FillFuture() {
    for (const char* m : {"rbb_0310", "rbb_0320", "rbb_0330", "rbb_0400"})
      host_->pool->Exec("UPDATE " + Tab(m) + " SET proyeksi_des_next1 = 7");
  }
  json::Json Post(const std::string& path, const std::string& body, int status = 200) {
    auto r = Send("POST", path, body);
    // A non-fatal check is needed here because gtest's fatal ones work only in functions returning
    // void.
    EXPECT_TRUE(r && r->status == status) << path << " " << (r ? r->body : "no reply");
    return Body(r);
  }
  // The request text with the case's prefix in place of "P".
  std::string With(std::string body) const {
    // The search restarts from the beginning after each replacement. It ends because the inserted
    // prefix does not itself contain the quoted P.
    for (size_t at = body.find("\"P\""); at != std::string::npos; at = body.find("\"P\""))
      body.replace(at, 3, "\"" + prefix_ + "\"");
    return body;
  }
  std::string prefix_;
};

TEST_F(RbbEngineServer, RecalculateAppliesTheCoreCapitalOfThePlansOwnRow) {
  // One rupiah under 50 billion, so the plan may not carry the later years.
  Plan(2026, "49999999999");
  FillFuture();
  const json::Json r = Post("/api/rbb/recalculate", R"({"prefixTable":"202612_0","formCode":"0330"})");
  EXPECT_EQ(r.value("message", ""), "Hitung ulang selesai.");
  // Form 0330 has no totals to recompute, hence no list of forms. The later year is cleared in the
  // four counted tables all the same, not just in the form that was named.
  EXPECT_TRUE(r["data"]["recalculatedForms"].is_null()) << r.dump();
  EXPECT_EQ(FutureFilled(), 0);

  // The number after the bar in no_surat is the core capital that recalculate reads, so changing
  // it lifts the plan to the limit without creating it again.
  host_->pool->Exec("UPDATE status_pelaporan SET no_surat = 'S-9|50000000000' WHERE "
                    "prefix_table = '202612_0' AND kode_laporan = 'RBBPRK27'");
  // Another module's report on the same prefix, registered after the plan, changes nothing.
  host_->pool->Exec("INSERT INTO status_pelaporan (kode_laporan, nama_laporan, periode, "
                    "prefix_table, no_surat) VALUES ('LAPBUL', 'x', '202612', '202612_0', 'A')");
  // The first recalculation emptied the column, so it is filled again. The count taken next covers
  // every row of the four tables and must survive unchanged.
  FillFuture();
  const int64_t all = FutureFilled();
  // Without a form code every computed form runs, in order of dependence: 0320 yields the profit
  // that 0310 takes over, and 0400 comes last because it reads both. The key is accepted in snake
  // case too.
  const json::Json full = Post("/api/rbb/recalculate", R"({"prefix_table":"202612_0"})");
  EXPECT_EQ(full.value("message", ""),
            "Hitung ulang berhasil memperbarui subtotal & rasio pada form: 0320, 0310, 0620, "
            "0630, 0400.");
  EXPECT_EQ(full["data"].value("modalInti", int64_t{0}), 50000000000);
  EXPECT_EQ(FutureFilled(), all);

  // The row save runs the cascade of its form: 0320's totals follow the edited row.
  const std::string id =
      Scalar("SELECT id FROM " + Tab("rbb_0320") + " WHERE sandi = '4101010100'");
  const json::Json saved = Post("/api/rbb/0320", R"({"prefixTable":"202612_0","row":{"id":)" +
                                                     id + R"(,"proyeksi_jun":2500}})");
  EXPECT_TRUE(saved.value("success", false)) << saved.dump();
  EXPECT_EQ(Scalar("SELECT proyeksi_jun FROM " + Tab("rbb_0320") + " WHERE sandi = '4100000000'"),
            "2500.00");
  // The cascade crosses forms: income of 2,500 with no expense is a profit of 2,500, which lands
  // in the profit row of 0310.
  EXPECT_EQ(Scalar("SELECT proyeksi_jun FROM " + Tab("rbb_0310") + " WHERE sandi = '3105020000'"),
            "2500.00");
}

TEST_F(RbbEngineServer, BatchSaveThenProjectBalanceAndSummarise) {
  Plan(2027, "60000000000");
  // Rows are found by id or by sandi. The third has neither and is skipped, which makes two
  // updated rows of three.
  const json::Json b = Post("/api/rbb/batch-save", With(R"({"prefixTable":"P","formCode":"0320",
      "rows":[{"id":15,"proyeksi_des_prev":10},{"sandi":"4101010100","proyeksi_des_prev":1000000},
              {"proyeksi_des_prev":5}]})"));
  EXPECT_EQ(b["data"].value("updatedRows", 0), 2) << b.dump();
  // Finding the text at position 0 tests only the start of the message, so what follows it is left
  // open.
  EXPECT_EQ(b.value("message", "").rfind("2 baris pada Form 0320 berhasil disimpan.", 0), 0u);

  // Two asset rows, one liability and one equity row get the same amount. With the profit and
  // other assets set below, each side comes to 9,000,010.
  for (const char* row : {"1101010000", "1104010100", "2102010100", "3101010000"})
    host_->pool->Exec("UPDATE " + Tab("rbb_0310") + " SET proyeksi_des_prev = 4000000 WHERE "
                      "sandi = ?", {std::string(row)});
  // Profit of December X-1 is 1,000,010: other assets of the same amount balance the realisation.
  host_->pool->Exec("UPDATE " + Tab("rbb_0310") +
                    " SET proyeksi_des_prev = 1000010 WHERE sandi = '1299000000'");
  const json::Json p = Post("/api/rbb/auto-project", With(R"({"prefixTable":"P",
      "kreditGrowthPct":10,"dpkGrowthPct":8,"otherAssetPct":5,"pendBungaPct":10,
      "bebanBungaPct":8,"bebanOpsPct":6,"modalGrowthPct":5})"));
  EXPECT_EQ(p.value("message", "").rfind("Proyeksi cepat berhasil dibuat pada form (0320, 0310", 0),
            0u)
      << p.dump();
  // Three years of 10 % growth on the December X-1 figure: 4,000,000 × 1.331 = 5,324,000.
  EXPECT_EQ(Scalar("SELECT proyeksi_des_next2 FROM " + Tab("rbb_0310") +
                   " WHERE sandi = '1104010100'"),
            "5324000.00");
  // The rates differ between assets, deposits and capital, so growth alone would not keep both
  // sides equal. A gap of 0 here shows that the projection has already balanced the plan.
  const json::Json again = Post("/api/rbb/auto-balance", With(R"({"prefixTable":"P"})"));
  EXPECT_EQ(again.value("message", ""), "Neraca sudah seimbang (selisih Rp 0).") << again.dump();
  auto s = Send("GET", "/api/rbb/projection-summary?prefixTable=" + prefix_ + "");
  ASSERT_TRUE(s && s->status == 200);
  const json::Json periods = Body(s)["data"]["periods"];
  // Core capital of 60 billion is above the limit, so the two later years are reported as well.
  ASSERT_EQ(periods.size(), 6u);
  for (const auto& m : periods) EXPECT_TRUE(m.value("isBalanced", false)) << m.dump();
}

TEST_F(RbbEngineServer, RefusalsLeaveThePlanAsItWas) {
  Plan(2028, "60000000000");
  // A second report, for June of the same year, gives the prefix 202806_0 with another report
  // code. The cases need it to show that projection accepts plans only.
  auto reb = Send("POST", "/api/rbb/create-laporan", R"({"tahun":2028,"bulan":6,"kodeLaporan":"REBPRK27"})");
  ASSERT_TRUE(reb && reb->status == 200);
  host_->pool->Exec("INSERT INTO " + Tab("rbb_0610") +
                    " (id, sektor_ekonomi, baki_debet_nov) VALUES (1, '20', 5), (2, '30', 6)");
  // Taken after the setup rows are inserted; any earlier, the insert itself would count as a
  // change.
  const auto before = Checksums("202812_0_");
  // Refusals do not share one status: some routes answer 400 and others 200 with success false, so
  // each case states its own. A code given in the request counts even against a plan's own prefix,
  // in either letter case. An empty error means that only the refusal is checked, not its wording.
  struct Case {
    const char* method;
    const char* path;
    std::string body;
    int status;
    const char* error;
  } cases[] = {
      {"POST", "/api/rbb/recalculate", "{", 400, "Payload JSON tidak valid"},
      {"POST", "/api/rbb/recalculate", R"({"prefixTable":"2026;x"})", 400,
       "prefixTable tidak valid: 2026;x"},
      {"POST", "/api/rbb/recalculate", R"({"prefixTable":"202812_0","kodeLaporan":"rebprk27"})",
       200, "Hitung ulang otomatis hanya berlaku untuk RBB (RBBPRK27)"},
      {"POST", "/api/rbb/auto-project", R"({"prefixTable":"202806_0"})", 200,
       "Proyeksi Cepat hanya berlaku untuk laporan RBB (RBBPRK27)"},
      {"POST", "/api/rbb/auto-project", R"({"prefixTable":" "})", 200,
       "prefixTable wajib disertakan"},
      {"POST", "/api/rbb/auto-balance", "{}", 400, "prefixTable wajib diisi"},
      {"GET", "/api/rbb/projection-summary", "", 400, "prefixTable wajib diisi"},
      {"POST", "/api/rbb/batch-save", R"({"prefixTable":"202812_0"})", 200,
       "prefixTable dan formCode wajib disertakan"},
      {"POST", "/api/rbb/batch-save", R"({"prefixTable":"202812_0","formCode":"0610",
         "rows":[{"id":1,"sektor_ekonomi":"10"},{"id":2,"sandi":")" + std::string(300, 'x') + R"("}]})",
       200, ""},
  };
  for (const Case& c : cases) {
    auto r = Send(c.method, c.path, c.body);
    ASSERT_TRUE(r) << c.path;
    EXPECT_EQ(r->status, c.status) << c.path << " " << c.body << " " << r->body;
    const json::Json body = Body(r);
    // The default is true, so a reply without the field fails the check instead of passing as a
    // refusal.
    EXPECT_FALSE(body.value("success", true)) << r->body;
    if (*c.error) {
      EXPECT_EQ(body.value("error", ""), c.error) << c.body;
    }
  }
  // One comparison covers every refusal above. In the last batch the first row could be written
  // before the 300-character sandi of the second fails, so equality also shows that nothing of a
  // failed batch remains.
  EXPECT_EQ(Checksums("202812_0_"), before);
  // Without a code, the realisation's own prefix is simply not recalculated.
  const json::Json reb_only = Post("/api/rbb/recalculate", R"({"prefixTable":"202806_0"})");
  EXPECT_EQ(reb_only.value("message", ""), "Hitung ulang selesai.") << reb_only.dump();
}

}  // namespace
}  // namespace rovalt::testing
