// The business plan's readers of a report over the demo bank's two filled months: every answer
// against the test's own SQL over the same tables, and the Form 06 columns the fill adds for the
// plan's pull.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <string>
#include <vector>

#include "filled_months_fixture.h"

namespace rovalt::testing {
namespace {

using lapbulsync::Service;

class LapbulDataPullDemo : public LapbulFilledMonths {
 protected:
  // The rows of a two-column statement as code -> amount.
  std::map<std::string, double> Sums(const std::string& sql) {
    std::map<std::string, double> out;
    for (const auto& r : pool_->Query(sql).rows) out[r[0].value_or("")] = std::stod(r[1].value_or("0"));
    return out;
  }
  // The sum of the `n` greatest values of a one-column statement.
  double TopSum(const std::string& sql, size_t n) {
    std::vector<double> v;
    for (const auto& r : pool_->Query(sql).rows) v.push_back(std::stod(r[0].value_or("0")));
    std::sort(v.rbegin(), v.rend());
    double s = 0;
    for (size_t i = 0; i < std::min(n, v.size()); ++i) s += v[i];
    return s;
  }
};

TEST_F(LapbulDataPullDemo, ReportsAndPositionSumsOfBothMonths) {
  using S = Service::PositionSearch;
  const auto find = [&](const std::string& periode, S search) {
    const auto r = sync_->FindPositionReport(Context(), periode, search);
    return r ? r->prefix + "|" + r->periode : std::string("none");
  };
  EXPECT_EQ(find("202511", S::Exact), "202511_0|202511");
  EXPECT_EQ(find("202512", S::Exact), "202512_0|202512");
  EXPECT_EQ(find("202510", S::Exact), "none");
  EXPECT_EQ(find("202601", S::Latest), "202512_0|202512");
  EXPECT_EQ(find("202510", S::Latest), "202512_0|202512");

  for (const char* prefix : {"202511_0", "202512_0"})
    for (const char* form : {"01", "02", "01_1"}) {
      const auto got = sync_->SumPositions(Context(), prefix, form);
      ASSERT_TRUE(got) << prefix << " " << form;
      // The fill writes a whole-bank row per position: the bank total is office '000' alone.
      const auto want = Sums("SELECT sandi_pos, SUM(jumlah) FROM " + F(form, prefix) +
                             " WHERE sandi_kantor = '000' AND sandi_pos <> '' GROUP BY sandi_pos");
      EXPECT_EQ(got->size(), want.size()) << prefix << " " << form;
      for (const auto& [code, v] : want) EXPECT_DOUBLE_EQ(got->count(code) ? got->at(code) : -1, v) << code;
    }
  EXPECT_GT(sync_->SumPositions(Context(), "202512_0", "01")->at("1104010100"), 0);
}

TEST_F(LapbulDataPullDemo, LoanDepositCapitalAndRatioAggregates) {
  for (const char* prefix : {"202511_0", "202512_0"}) {
    SCOPED_TRACE(prefix);
    const std::string f06 = F("06", prefix);
    const auto a = sync_->AggregateLoans06(Context(), prefix);
    ASSERT_TRUE(a);
    ASSERT_TRUE(a->sectors && a->by_purpose && a->by_size && a->npl && a->low_quality && a->top25_debtors);
    const auto sectors = Sums("SELECT TRIM(sektor_ekonomi), SUM(baki_debet) FROM " + f06 +
                              " WHERE TRIM(IFNULL(sektor_ekonomi, '')) <> '' GROUP BY TRIM(sektor_ekonomi)");
    ASSERT_EQ(a->sectors->size(), sectors.size());
    for (size_t i = 0; i < a->sectors->size(); ++i) {
      const auto& s = (*a->sectors)[i];
      EXPECT_DOUBLE_EQ(s.baki_debet, sectors.at(s.sektor)) << s.sektor;
      if (i > 0) { EXPECT_GE((*a->sectors)[i - 1].baki_debet, s.baki_debet) << s.sektor; }
    }
    // Each purpose and size row by a statement of its own.
    const std::map<std::string, std::string> purpose = {
        {"0621", "= '10'"},     {"0622", "= '20'"}, {"0624", "= '31'"},
        {"0625", "= '32'"},     {"0626", "= '33'"}, {"0627", "NOT IN ('10', '20', '31', '32', '33')"},
        {"0620", "IS NOT NULL"}};
    for (const auto& [row, cond] : purpose)
      EXPECT_DOUBLE_EQ(a->by_purpose->at(row),
                       Num("SELECT SUM(baki_debet) FROM " + f06 + " WHERE IFNULL(TRIM(jenis_penggunaan), '') " + cond))
          << row;
    const std::map<std::string, std::string> size = {{"0631", "IN ('1', '01')"},
                                                     {"0632", "IN ('2', '02')"},
                                                     {"0633", "IN ('3', '03')"},
                                                     {"0634", "NOT IN ('1', '01', '2', '02', '3', '03')"},
                                                     {"0630", "IS NOT NULL"}};
    for (const auto& [row, cond] : size)
      EXPECT_DOUBLE_EQ(a->by_size->at(row),
                       Num("SELECT SUM(baki_debet) FROM " + f06 + " WHERE IFNULL(TRIM(kategori_usaha), '') " + cond))
          << row;
    // The demo lends for every purpose the plan's form lists.
    for (const char* row : {"0621", "0624", "0625", "0626", "0627"}) EXPECT_GT(a->by_purpose->at(row), 0) << row;

    const std::string npl = " WHERE kualitas IN ('3', '4', '5')";
    EXPECT_DOUBLE_EQ(a->npl->npl, Num("SELECT SUM(baki_debet) FROM " + f06 + npl));
    const double allowance =
        Num("SELECT SUM(cad_kerugian_penurunan) FROM " + f06 + npl) +
        Num("SELECT SUM(IFNULL(ckpn_aset_kurang_baik, 0) + IFNULL(ckpn_aset_tidak_baik, 0)) FROM " + f06 + npl +
            " AND IFNULL(cad_kerugian_penurunan, 0) = 0");
    EXPECT_NEAR(a->npl->npl_allowance, allowance, 0.005);
    EXPECT_GT(a->npl->npl, 0);
    EXPECT_NEAR(a->npl->npl_net, std::max(0.0, a->npl->npl - allowance), 0.005);
    EXPECT_DOUBLE_EQ(
        *a->low_quality,
        Num("SELECT SUM(baki_debet) FROM " + f06 +
            " WHERE kualitas IN ('2', '3', '4', '5') OR "
            "TRIM(status_restrukturisasi) IN ('20', '21', '22', '23', '2', '02', 'Y', 'YA', 'T', 'TRUE')"));
    EXPECT_DOUBLE_EQ(*a->top25_debtors, TopSum("SELECT SUM(baki_debet) FROM " + f06 +
                                                   " WHERE baki_debet > 0 GROUP BY IF(TRIM(IFNULL("
                                                   "nomor_cif, '')) = '', -id, TRIM(nomor_cif))",
                                               25));

    // Savings and deposits: a customer's rows of both forms together.
    const std::string rows = "SELECT TRIM(nomor_cif) c, id, IF(IFNULL(nominal, 0) <> 0, nominal, IFNULL(jumlah, 0)) a";
    EXPECT_DOUBLE_EQ(*sync_->TopDepositors(Context(), prefix, 25),
                     TopSum("SELECT SUM(a) FROM (" + rows + ", 'T' f FROM " + F("11", prefix) + " UNION ALL " + rows +
                                ", 'D' f FROM " + F("12", prefix) +
                                ") u WHERE a > 0 GROUP BY IF(IFNULL(c, '') = '', "
                                "CONCAT(f, id), c)",
                            25));

    const auto capital = sync_->ReadCapital0006(Context(), prefix);
    ASSERT_TRUE(capital);
    ASSERT_EQ(capital->size(), 1u);
    EXPECT_EQ((*capital)[0].jenis_modal, "1");
    EXPECT_EQ((*capital)[0].jenis, "1");
    EXPECT_DOUBLE_EQ((*capital)[0].jumlah, Num("SELECT SUM(jumlah) FROM " + F("00_6", prefix)));

    const auto ratios = sync_->ReadRatioRows0008(Context(), prefix);
    ASSERT_TRUE(ratios);
    ASSERT_EQ(ratios->size(), Column("SELECT id FROM " + F("00_8", prefix)).size());
    const auto first = std::find_if(ratios->begin(), ratios->end(),
                                    [](const Service::RatioRow& r) { return lapbulsync::IsKpmmRatioCode(r.code); });
    ASSERT_NE(first, ratios->end());
    EXPECT_EQ(first->code, "0101");
    EXPECT_GT(first->value, 0);
    EXPECT_DOUBLE_EQ(first->value, Num("SELECT nilai_rasio FROM " + F("00_8", prefix) + " WHERE sandi_pos = '0101'"));
  }
}

// The plan's Form 06 columns: the core's purpose (consumer loans split by a hash), an allowance
// on every non-current loan that has a required one (two problem loans without the core's in
// the asset-quality columns) and a few restructured loans; columns already filled stay.
TEST_F(LapbulDataPullDemo, TheFillWritesThePlansLoanColumns) {
  for (const char* prefix : {"202511_0", "202512_0"}) {
    SCOPED_TRACE(prefix);
    const std::string f06 = F("06", prefix);
    EXPECT_EQ(Column("SELECT DISTINCT jenis_penggunaan FROM " + f06 +
                     " WHERE jenis_penggunaan NOT IN ('10', '20', "
                     "'31', '32', '33', '39') OR jenis_penggunaan IS NULL"),
              std::vector<std::string>{});
    EXPECT_EQ(Num("SELECT COUNT(*) FROM " + f06 + " l JOIN " + main_ +
                  ".kredit k ON k.no_rekening = l.no_rekening "
                  "WHERE k.bi_jenis_penggunaan IN ('10', '20') AND l.jenis_penggunaan <> k.bi_jenis_penggunaan "
                  "AND k.slik_kode_sektor_ekonomi <> '000500'"),
              0);
    // The core's working-capital loan in the out-of-range sector is reported as the monthly
    // correction makes it: consumption, in the consumption sector.
    EXPECT_EQ(Column("SELECT CONCAT(l.jenis_penggunaan, '/', l.sektor_ekonomi) FROM " + f06 + " l JOIN " +
                     main_ + ".kredit k ON k.no_rekening = l.no_rekening WHERE k.slik_kode_sektor_ekonomi = '000500'"),
              std::vector<std::string>{"39/009000"});
    // The asset-quality columns carry an allowance only on problem loans the core gave none,
    // two at the most; the core's own allowance stays (the ledger's loan allowance is its sum).
    const std::string carried = " WHERE IFNULL(ckpn_aset_kurang_baik, 0) + IFNULL(ckpn_aset_tidak_baik, 0) > 0";
    EXPECT_LE(Num("SELECT COUNT(*) FROM " + f06 + carried), 2);
    EXPECT_EQ(Num("SELECT COUNT(*) FROM " + f06 + carried +
                  " AND NOT (kualitas IN ('3', '4', '5') AND "
                  "cad_kerugian_penurunan = 0 AND IFNULL(ckpn_aset_kurang_baik, 0) + IFNULL(ckpn_aset_tidak_baik, 0) "
                  "= ppap_dibentuk)"),
              0);
    EXPECT_EQ(
        Num("SELECT COUNT(*) FROM " + f06 +
            " WHERE kualitas IN ('2', '3', '4', '5') AND ppap_dibentuk > 0 AND "
            "cad_kerugian_penurunan = 0 AND IFNULL(ckpn_aset_kurang_baik, 0) + IFNULL(ckpn_aset_tidak_baik, 0) = 0"),
        0);
    EXPECT_EQ(Num("SELECT COUNT(*) FROM " + f06 +
                  " WHERE kualitas = '1' AND cad_kerugian_penurunan <> 0 AND "
                  "cad_kerugian_penurunan = ppap_dibentuk"),
              0);
    for (const char* status : {"10", "20", "21", "22"})
      EXPECT_GT(Num("SELECT COUNT(*) FROM " + f06 + " WHERE status_restrukturisasi = '" + status + "'"), 0) << status;
  }
}

}  // namespace
}  // namespace rovalt::testing
