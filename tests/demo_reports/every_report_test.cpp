// The demo bank as the run command loads it (--patch), on both core generations, under the real
// server: the first OBOX and SCV reports are made at once, with no step in between; every OBOX
// and SCV form, the business plan's pull from LAPBUL and the annual report's sync then carry
// rows with figures, so that an empty demo cannot let a form's fault pass unseen. On the second
// generation the cash forms are held against the test's own reading of the ledger.

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <functional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "fill_lapbul.h"
#include "modules/obox/obox_forms.h"
#include "signed_in_host.h"

namespace rovalt::testing {
namespace {

class DemoReportsHost : public SignedInHost {
 public:
  explicit DemoReportsHost(int generation) : SignedInHost("demo_rep") {
    bank_options_.generation = generation;
    bank_options_.patch = true;
  }
  void FillLapbul(const std::string& prefix) {
    std::ostringstream out;
    demobank::FillLapbul(target_, prefix, 1, out);
  }
};

class DemoReports : public ::testing::TestWithParam<int> {
 protected:
  void SetUp() override {
    host_ = std::make_unique<DemoReportsHost>(GetParam());
    host_->Up();
    ASSERT_TRUE(host_->ready) << "server did not start";
  }
  void TearDown() override {
    if (host_) host_->Down();
  }

  json::Json Post(const std::string& path, const std::string& body) {
    auto r = host_->Send("POST", path, body);
    EXPECT_TRUE(r) << path;
    return r ? json::Json::parse(r->body, nullptr, false) : json::Json();
  }
  json::Json Get(const std::string& path) {
    auto r = host_->Send("GET", path, "");
    return r ? json::Json::parse(r->body, nullptr, false) : json::Json();
  }
  std::string Scalar(const std::string& sql, const std::vector<db::Value>& args = {}) {
    auto rs = host_->pool->Query(sql, args);
    return rs.rows.empty() || !rs.rows[0][0] ? "<null>" : *rs.rows[0][0];
  }
  // Polls a calculation's progress until it leaves "processing" (bounded); the last state.
  json::Json AwaitEnd(const std::string& progress_path) {
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(240);
    json::Json p = Get(progress_path);
    while (p.value("status", "") == "processing" && std::chrono::steady_clock::now() < until) {
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
      p = Get(progress_path);
    }
    return p;
  }
  // "<rows> rows, amounts <sum of the absolute values of every number column but id>" of a
  // table of the reporting database; "no amounts" when it has no number column.
  std::string Figures(const std::string& table) {
    const std::string rep = host_->Rep();
    std::string sum;
    for (const db::Row& c :
         host_->pool
             ->Query("SELECT COLUMN_NAME FROM information_schema.COLUMNS WHERE TABLE_SCHEMA = ? "
                     "AND TABLE_NAME = ? AND COLUMN_NAME <> 'id' AND DATA_TYPE IN ('decimal', "
                     "'int', 'bigint', 'double', 'float', 'smallint', 'tinyint')",
                     {rep, table})
             .rows)
      sum += (sum.empty() ? "" : " + ") + std::string("ABS(IFNULL(") + db::QuoteIdent(*c[0]) + ", 0))";
    const std::string from = " FROM " + db::QuoteIdent(rep, table);
    const std::string rows = Scalar("SELECT COUNT(*)" + from);
    if (sum.empty()) return rows + " rows, no amounts";
    return rows + " rows, amounts " +
           (Scalar("SELECT SUM(" + sum + ") > 0" + from) == "1" ? "non-zero" : "zero");
  }

  std::unique_ptr<DemoReportsHost> host_;
};

TEST_P(DemoReports, EveryFormOfTheLoadedBankCarriesFigures) {
  // OBOX: the report at once, every form computed.
  json::Json r = Post("/api/obox/create-laporan", R"({"tahun":"2025","bulan":"12","tanggal":"31"})");
  ASSERT_EQ(r.value("responseCode", ""), "00") << r.dump();
  for (const obox::ObxForm& f : obox::Forms()) {
    const std::string code(f.code);
    r = Post("/api/obox/hitung/" + code + "/hitung?periode=20251231&prefixTable=20251231_0", "");
    ASSERT_TRUE(r.value("success", false)) << code << " " << r.dump();
    const json::Json end = AwaitEnd("/api/obox/hitung/" + code + "/progress");
    EXPECT_EQ(end.value("status", ""), "done") << code << " " << end.dump();
    const std::string work = "20251231_0_" + std::string(f.tmpl);
    const std::string figures = Figures(work);
    EXPECT_EQ(figures.substr(figures.find(' ')), " rows, amounts non-zero") << work << ": " << figures;
    EXPECT_NE(figures.substr(0, 2), "0 ") << work;
  }

  if (GetParam() == 2) {
    // The cash forms read the vaults the demo's mapping names: OP001's closing cash of the head
    // office and LQ005's cash are the ledger's, and the ratio follows from its own components.
    const std::string vaults = " kode_perk IN ('10101', '10102') AND tanggal = '2025-12-31'";
    const std::string head_office =
        Scalar("SELECT ROUND(SUM(saldo_akhir)) FROM acc_history WHERE kode_kantor = '001' AND" + vaults);
    EXPECT_GT(std::stoll(head_office), 0);
    EXPECT_EQ(Scalar("SELECT ROUND(saldo_akhir_hari) FROM " + db::QuoteIdent(host_->Rep(), "20251231_0_obx_op_001") +
                     " WHERE tanggal = '2025-12-31' AND sandi_kantor = (SELECT IFNULL(NULLIF(TRIM(sandi_cabang), ''), "
                     "kode_kantor) FROM app_kode_kantor WHERE kode_kantor = '001')"),
              head_office);
    const std::string lq005 = db::QuoteIdent(host_->Rep(), "20251231_0_obx_lq_005");
    EXPECT_EQ(Scalar("SELECT ROUND(kas) FROM " + lq005 + " WHERE periode_data = '2025-12-31'"),
              Scalar("SELECT ROUND(SUM(h.saldo_akhir)) FROM acc_history h JOIN app_kode_kantor k ON "
                     "k.kode_kantor = h.kode_kantor WHERE k.sandi_cabang <> '' AND h." + vaults.substr(1)));
    EXPECT_EQ(Scalar("SELECT COUNT(*) FROM " + lq005 + " WHERE cash_ratio <> ROUND(jml_alat_liquid / "
                     "jml_kewajiban_lancar * 100, 2) OR cash_ratio < 10"),
              "0");
  }

  // SCV: the report at once, every form computed.
  r = Post("/api/scv/create-laporan", R"({"tahun":"2025","bulan":"12"})");
  ASSERT_EQ(r.value("responseCode", ""), "00") << r.dump();
  for (const std::string code : {"DN", "DK", "DS"}) {
    r = Post("/api/scv/hitung/" + code + "/hitung?periode=202512&prefixTable=202512_0", "");
    ASSERT_TRUE(r.value("success", false)) << code << " " << r.dump();
    const json::Json end = AwaitEnd("/api/scv/hitung/" + code + "/progress");
    EXPECT_EQ(end.value("status", ""), "done") << code << " " << end.dump();
  }
  EXPECT_NE(Figures("202512_0_scv_nasabah").substr(0, 2), "0 ");
  for (const char* table : {"202512_0_scv_kewajiban", "202512_0_scv_simpanan"}) {
    const std::string figures = Figures(table);
    EXPECT_NE(figures.substr(0, 2), "0 ") << table << ": " << figures;
    EXPECT_EQ(figures.substr(figures.find(' ')), " rows, amounts non-zero") << table << ": " << figures;
  }

  // The LAPBUL months the plan and the annual report read, filled as the generator fills them.
  for (const char* month : {"11", "12"}) {
    r = Post("/api/lapbul/create-laporan", std::string(R"({"tahun":"2025","bulan":")") + month +
                                               R"(","jenis_pelaporan":"0","nomor_surat":"S-1","duplikasi_data":"tidak"})");
    ASSERT_EQ(r.value("responseCode", ""), "00") << r.dump();
    host_->FillLapbul(std::string("2025") + month + "_0");
    // One month, one set of figures: the loans of the loan form add up to the balance sheet's.
    const std::string prefix = std::string("2025") + month + "_0";
    const std::string loans = Scalar("SELECT ROUND(SUM(baki_debet)) FROM " +
                                     db::QuoteIdent(host_->Rep(), prefix + "_lbi_2018_06"));
    EXPECT_GT(std::stoll(loans), 0) << prefix;
    EXPECT_EQ(loans, Scalar("SELECT ROUND(SUM(jumlah)) FROM " + db::QuoteIdent(host_->Rep(), prefix + "_lbi_2018_01") +
                            " WHERE sandi_kantor = '000' AND TRIM(sandi_pos) = '1104010100'"))
        << prefix;
    // The capital ratios Form 00_8 carries are the ones the soundness rating's work paper derives
    // from the same month's forms.
    const std::string month_end = prefix.substr(0, 6) + (std::string(month) == "11" ? "30" : "31");
    const json::Json paper = Post("/api/tks/rasio-workpaper/sync-lapbul", R"({"periode":")" + month_end + R"("})");
    ASSERT_TRUE(paper["data"].is_object()) << paper.dump();
    const json::Json& kpmm = paper["data"]["kpmm"];
    const auto hundredths = [](double v) { return std::llround(v * 100); };
    const auto form_ratio = [&](const char* sandi) {
      return std::stod(Scalar("SELECT nilai_rasio FROM " + db::QuoteIdent(host_->Rep(), prefix + "_lbi_2018_00_8") +
                              " WHERE sandi_pos = ?", {std::string(sandi)}));
    };
    EXPECT_GT(kpmm.value("totalAtmr", 0.0), 0) << prefix;
    EXPECT_GT(kpmm.value("rasioKpmm", 0.0), 0) << prefix;
    EXPECT_EQ(hundredths(form_ratio("0101")), hundredths(kpmm.value("rasioKpmm", -1.0))) << prefix << " " << kpmm.dump();
    EXPECT_EQ(hundredths(form_ratio("0102")), hundredths(kpmm.value("rasioModalInti", -1.0))) << prefix;
  }
  r = Post("/api/rbb/create-laporan", R"({"tahun":2026,"bulan":0,"modal_inti":60000000000})");
  ASSERT_TRUE(r.value("success", false)) << r.dump();
  r = Post("/api/rbb/tarik-lapbul", R"({"prefixTable":"202612_0","periode":"202612","kodeLaporan":"RBBPRK27"})");
  ASSERT_TRUE(r.value("success", false)) << r.dump();
  for (const char* plan : {"rbb_0310", "rbb_0320", "rbb_0610", "rbb_0620"}) {
    const std::string table = std::string("202612_0_") + plan;
    const std::string figures = Figures(table);
    EXPECT_EQ(figures.substr(figures.find(' ')), " rows, amounts non-zero") << table << ": " << figures;
  }
  // Every position of the month lands on a line of the plan: its assets and its liabilities
  // with equity are November's balance sheet totals, and the package finds it balanced, with
  // every sector on the regulator's list.
  const auto plan_row = [&](const char* sandi) {
    return Scalar("SELECT ROUND(saldo_nov) FROM " + db::QuoteIdent(host_->Rep(), "202612_0_rbb_0310") +
                  " WHERE TRIM(sandi) = ?", {std::string(sandi)});
  };
  const auto lapbul_row = [&](const char* sandi) {
    return Scalar("SELECT ROUND(SUM(jumlah)) FROM " + db::QuoteIdent(host_->Rep(), "202511_0_lbi_2018_01") +
                  " WHERE sandi_kantor = '000' AND TRIM(sandi_pos) = ?", {std::string(sandi)});
  };
  EXPECT_GT(std::stoll(lapbul_row("1000000000")), 0);
  EXPECT_EQ(plan_row("1000000000"), lapbul_row("1000000000"));
  EXPECT_EQ(plan_row("4000000000"), lapbul_row("1000000000"));
  r = Post("/api/rbb/generate-txt-folder", R"({"prefixTable":"202612_0","periode":"202612","kodeLaporan":"RBBPRK27",)"
                                           R"("jenisLaporan":"0","modalInti":60000000000})");
  ASSERT_TRUE(r.value("success", false)) << r.dump();
  for (const auto& v : r["data"]["validations"]) {
    const std::string rule = v.value("rule", v.value("code", ""));
    EXPECT_NE(rule, "NERACA_UNBALANCED") << v.dump();
    EXPECT_NE(rule, "INVALID_SEKTOR_EKONOMI") << v.dump();
  }

  r = Post("/api/ltbpr/create-laporan", R"({"tahun":2025,"bulan":12})");
  ASSERT_EQ(r.value("responseCode", ""), "00") << r.dump();
  r = Post("/api/ltbpr/sync-lapbul", R"({"prefixTable":"202512_0"})");
  ASSERT_EQ(r.value("responseCode", ""), "00") << r.dump();
  ASSERT_TRUE(r["responseData"].is_object()) << r.dump();
  EXPECT_FALSE(r["responseData"].empty()) << r.dump();
  for (const auto& [form, rows] : r["responseData"].items()) {
    EXPECT_GT(rows.get<int64_t>(), 0) << form;
    const std::string figures = Figures("202512_0_ltbpr_" + form);
    EXPECT_NE(figures.substr(0, 2), "0 ") << form << ": " << figures;
  }
}

INSTANTIATE_TEST_SUITE_P(BothGenerations, DemoReports, ::testing::Values(1, 2),
                         [](const auto& info) { return "Generation" + std::to_string(info.param); });

}  // namespace
}  // namespace rovalt::testing
