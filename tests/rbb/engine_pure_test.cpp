// The engine's computations on row sets in memory: rounding, totals, shares, ratios, projection
// factors, growth rates and the summary's figures.

#include <gtest/gtest.h>

#include "modules/rbb/rbb_engine.h"

namespace rovalt::rbb {
namespace {

// Builds small row sets by hand, passes them straight to the engine's functions and compares the
// returned figures with sums that can be checked on paper. Rows are keyed by form code and hold
// one amount per period: six in Amounts6, four in Amounts4. Col fills a single column of an
// otherwise zero row, so a total shows which rows reached it and with what sign. Column 1 is
// December X-1, 2 is June and 3 is December X, with later years after that. The cases share no
// state and may run in any order.
Amounts6 Col(int i, double v) {
  Amounts6 a{};
  a[i] = v;
  return a;
}

TEST(RbbEnginePure, RoundingHalvesAwayFromZeroAndRatios) {
  struct Case {
    double in, want;
  } round_cases[] = {{0.5, 1}, {-0.5, -1}, {2.5, 3}, {-2.5, -3}, {999.8, 1000}, {1.4, 1}};
  // The want values are whole numbers, so exact comparison holds. Pairs such as 2.5 and -2.5 tell
  // this rule from banker's rounding, which would give 2 and -2.
  for (const Case& c : round_cases) EXPECT_EQ(RoundHalfAway(c.in), c.want) << c.in;
  struct Ratio {
    double num, den, want;
  } ratio_cases[] = {{1, 800, 0.13}, {1, 3, 33.33}, {-1, 3, -33.33}, {5, 0, 0}};
  // A ratio is a percentage rounded half away at two decimals: 1/800 is 0.125 %, which becomes
  // 0.13. A zero denominator gives 0 instead of infinity.
  for (const Ratio& c : ratio_cases)
    EXPECT_DOUBLE_EQ(RatioPct(c.num, c.den), c.want) << c.num << "/" << c.den;
}

// Each column carries its own scenario. In column 2 the deduction of 10 and the income of 4 give
// -6. In column 4 tax of 3 less deferred income of 1 leaves -2.
TEST(RbbEnginePure, Form0320TotalsRoundOnceFromUnroundedParts) {
  RowSet6 r;
  r["4101010100"] = Col(3, 1000.40);
  r["5101010100"] = Col(3, 0.60);
  r["4101030100"] = Col(2, 10);   // deducted from interest income
  r["4201020000"] = Col(2, 4);    // "h" of other operating income, code 42…
  r["5201020000"] = Col(2, 1);    // foreclosed-collateral loss: operating, not non-operating
  r["5300000000"] = Col(4, 3);    // tax
  r["4400000000"] = Col(4, 1);    // deferred tax income
  r["7101980000"] = Col(5, -2);   // OCI tax carries its own sign
  const RowSet6 t = ComputeForm0320Totals(r);
  // The exact count also catches a total row that is added or dropped without being checked by
  // name below.
  ASSERT_EQ(t.size(), 12u);
  EXPECT_EQ(t.at("4100000000")[3], 1000);
  EXPECT_EQ(t.at("5100000000")[3], 1);
  EXPECT_EQ(t.at("3104040100")[3], 1000);  // 999.80, not 1000 − 1
  EXPECT_EQ(t.at("4100000000")[2], -6);
  EXPECT_EQ(t.at("5100000000")[2], 1);
  EXPECT_EQ(t.at("5200000000")[2], 0);
  EXPECT_EQ(t.at("3104040400")[4], -2);
  EXPECT_EQ(t.at("3104040500")[5], -2);
  EXPECT_EQ(t.at("3104040600")[5], -2);
  // No input uses column 0, so a non-zero amount here would mean that columns had been mixed.
  for (const auto& [code, a] : t) EXPECT_EQ(a[0], 0) << code;
}

TEST(RbbEnginePure, Form0310TotalsSignsAndProfitSource) {
  RowSet6 r;
  r["1101010000"] = Col(3, 100);   // added
  r["1104010300"] = Col(3, 10);    // unamortised costs: added
  r["1104020000"] = Col(3, 30);    // "-/-" allowance: deducted
  r["2101000000"] = Col(3, 50);
  r["2102010200"] = Col(3, 5);     // deducted
  r["3101010000"] = Col(3, 40);
  r["3101020000"] = Col(3, 15);    // unpaid capital
  r["3103980000"] = Col(3, -2);    // "+/-" rows added as they stand
  r["3105020000"] = Col(3, 7);
  // With no profit passed in, the stored 3105020000 row counts as it is. Assets are 100 + 10 - 30
  // = 80, and liabilities and equity together are 45 + 30 = 75.
  const RowSet6 own = ComputeForm0310Totals(r, std::nullopt);
  EXPECT_EQ(own.at("1000000000")[3], 80);
  EXPECT_EQ(own.at("2000000000")[3], 45);
  EXPECT_EQ(own.at("3000000000")[3], 40 - 15 - 2 + 7);
  EXPECT_EQ(own.at("4000000000")[3], 45 + 30);
  EXPECT_EQ(own.at("3105020000")[3], 7);
  // A passed profit replaces the stored 7 instead of adding to it. 20.5 rounds to 21, and equity
  // becomes 40 - 15 - 2 + 21 = 44.
  const RowSet6 with = ComputeForm0310Totals(r, Col(3, 20.5));
  EXPECT_EQ(with.at("3105020000")[3], 21);
  EXPECT_EQ(with.at("3000000000")[3], 40 - 15 - 2 + 21);
}

TEST(RbbEnginePure, Form0620And0630TotalsAndShares) {
  RowSet4 c;
  // The same amounts go into five rows, so the total reveals how many were counted: 4 in column 0
  // and 4 × 4 = 16 in column 3 mean four rows.
  for (const char* s : {"0621", "0622", "0623", "0624", "0627"}) c[s] = {1, 2, 3, 4};
  const Amounts4 t = ComputeForm0620Totals(c);
  EXPECT_EQ(t[0], 4);  // 0623 does not exist in the form and does not count
  EXPECT_EQ(t[3], 16);

  RowSet4 s;
  // Column 0 holds 25 in each of four rows, so every share is 25 of 100. The last column is zero
  // throughout to reach the case without a denominator.
  for (const char* k : {"0631", "0632", "0633", "0634"}) s[k] = {25, 1, 1, 0};
  const Form0630Totals f = ComputeForm0630Totals(s);
  EXPECT_EQ(f.totals[0], 100);
  EXPECT_EQ(f.totals[3], 0);
  for (const char* k : {"0631", "0632", "0633", "0634"}) EXPECT_DOUBLE_EQ(f.share_nov.at(k), 25);
  EXPECT_EQ(f.share_nov.at("0630"), 100);
  EXPECT_TRUE(f.share_des.empty());  // a zero December total computes no share
}

TEST(RbbEnginePure, Form0400CrossInputsFillComponentsAndRatios) {
  RowSet6 f0310;
  f0310["1104010100"] = {1'000'000'000, 0, 0, 0, 0, 0};
  f0310["2102010100"] = {500'000'000, 0, 0, 0, 0, 0};
  f0310["2102020100"] = {300'000'000, 0, 0, 0, 0, 0};
  f0310["1104020000"] = {80, 0, 0, 0, 0, 0};
  f0310["1000000000"] = {100, 200, 0, 300, 0, 0};
  RowSet6 f0320;
  f0320["3104040300"] = {110, 0, 50, 70, 0, 0};
  f0320["5106010100"] = {0, 40, 0, 0, 0, 0};
  RowSet6 own;
  // Rows start at zero or with typed figures, while others, such as 0421421, are absent here and
  // must be created by the computation.
  own["0421231"] = Amounts6{};
  own["0421241"] = {50, 0, 0, 0, 0, 0};
  own["0402902"] = {9, 9, 9, 9, 9, 9};  // typed component
  own["0422211"] = Amounts6{};
  Form0400CrossInputs in;
  in.rows0310 = f0310;
  in.rows0320 = f0320;
  in.budget_sdm_0822 = 10'000'001;
  in.modal_inti_0700 = {5, 0, 0, 0, 0, 0};
  const RowSet6 r = ComputeForm0400(own, true, in);
  EXPECT_EQ(r.at("0421421")[0], 1'000'000'000);
  // Both deposit rows count: 500 million plus 300 million. The ratio above them is then 1,000 /
  // 800 = 125 %.
  EXPECT_EQ(r.at("0421422")[0], 800'000'000);
  EXPECT_DOUBLE_EQ(r.at("0421420")[0], 125);
  EXPECT_EQ(r.at("0421231")[0], 0);  // max(0, 50 − 80)
  EXPECT_EQ(r.at("0402910")[0], 50);
  // Flows are brought to a full year before use: column 0 covers eleven months, June covers six,
  // and December stands unchanged.
  EXPECT_EQ(r.at("0421311")[0], 120);  // 110 × 12/11
  EXPECT_EQ(r.at("0421311")[2], 100);  // June doubled
  EXPECT_EQ(r.at("0421311")[3], 70);
  EXPECT_EQ(r.at("0421312")[0], 100);
  // The average takes two points: (100 + 200) / 2 = 150. For December X it is (200 + 300) / 2 =
  // 250, so the zero in June does not pull it down.
  EXPECT_EQ(r.at("0421312")[1], 150);
  EXPECT_EQ(r.at("0421312")[3], 250);
  EXPECT_EQ(r.at("0421121")[0], 5);
  EXPECT_EQ(r.at("0421121")[1], 0);  // a zero capital leaves the row alone
  EXPECT_EQ(r.at("0422212")[2], 40);  // previous year's staff cost from December X-1
  // June takes half of the yearly budget: 10,000,001 / 2 = 5,000,000.5, rounded away from zero.
  // The odd budget is chosen to expose that rounding.
  EXPECT_EQ(r.at("0422211")[2], 5'000'001);
  EXPECT_EQ(r.at("0422222")[3], 10'000'001);
  EXPECT_EQ(r.at("0402902")[0], 100);  // overwritten from 0310

  // Without the cross-form flag typed components stay and only the ratios follow them.
  RowSet6 typed;
  typed["0402901"] = {50, 0, 0, 0, 0, 0};
  typed["0402902"] = {200, 0, 0, 0, 0, 0};
  // The same cross inputs are passed again, so the absent 0421421 shows that the false flag makes
  // them ignored. The ratio is 50 / 200 = 25 %.
  const RowSet6 plain = ComputeForm0400(typed, false, in);
  EXPECT_EQ(plain.at("0402902")[0], 200);
  EXPECT_DOUBLE_EQ(plain.at("0402900")[0], 25);
  EXPECT_EQ(plain.count("0421421"), 0u);

  // With no inputs at all, the total-assets average of December X falls back to December X.
  RowSet6 f0310b;
  f0310b["1000000000"] = {0, 0, 0, 300, 0, 0};
  Form0400CrossInputs in_b;
  in_b.rows0310 = f0310b;
  // A zero December X-1 is treated as no figure; averaging it in would give 150 instead of 300.
  EXPECT_EQ(ComputeForm0400({}, true, in_b).at("0421312")[3], 300);
}

TEST(RbbEnginePure, ProjectionFactorsAndGrowthRates) {
  struct Case {
    int col;
    bool flow;
    double base, growth, want;
  } cases[] = {
      {2, false, 10'000'000, 10, 10'500'000}, {2, true, 10'000'000, 10, 5'500'000},
      {3, false, 10'000'000, 10, 11'000'000}, {4, false, 10'000'000, 10, 12'100'000},
      {5, false, 10'000'000, 10, 13'310'000}, {3, false, 10'000'000, -100, 0},
      {2, false, 10'000'000, -100, 5'000'000}, {3, true, 0, 10, 0},
      {1, false, 7, 50, 7},
  };
  // Growth compounds yearly from column 1: 10 % gives 1.1, 1.1² and 1.1³ in columns 3 to 5. In
  // June a balance has half the growth, 10.5 million, while a flow is half of the grown year, 11 /
  // 2 = 5.5 million. Column 1 returns its base untouched.
  for (const Case& c : cases)
    EXPECT_EQ(ComputeAutoProjectedValue(c.col, c.flow, c.base, c.growth), c.want)
        << c.col << " " << c.flow << " " << c.base << " " << c.growth;

  AutoProjectRequest q;
  // Every rate has a different value, so a code matched to the wrong group shows up as a wrong
  // number.
  q.kredit_growth_pct = 1, q.dpk_growth_pct = 2, q.modal_growth_pct = 3, q.other_asset_pct = 4;
  q.pend_bunga_pct = 5, q.beban_bunga_pct = 6, q.beban_ops_pct = 7;
  struct Rate {
    const char* sandi;
    double r0310, r0320;
  } rates[] = {{"1104010100", 1, 0},  {"2102020100", 2, 0},  {"3101020000", 3, 0},
               {"3102010000", 3, 0},  {"3104010000", 0, 0},  {"3105020000", 0, 0},
               {"1103010000", 4, 0},  {"4101010100", 4, 5},  {"4201010000", 4, 5},
               {"4400000000", 4, 5},  {"5101010100", 4, 6},  {"5201010000", 4, 7},
               {"5400000000", 4, 7},  {"7101010000", 4, 0}};
  // Both functions get every code, including those of the other form, which pins the fallbacks:
  // 0310 falls back to the other-asset rate and 0320 to 0. Row 3105020000 does not grow, since its
  // value can come from the profit passed to the totals.
  for (const Rate& r : rates) {
    EXPECT_EQ(growthRateFor0310Sandi(r.sandi, q), r.r0310) << r.sandi;
    EXPECT_EQ(growthRateFor0320Sandi(r.sandi, q), r.r0320) << r.sandi;
  }
}

TEST(RbbEnginePure, SummaryFiguresAndBalanceTolerance) {
  RowSet6 f0310;
  f0310["1101010000"] = {100, 100, 100, 100, 100, 100};
  f0310["2101000000"] = {100, 100, 99, 101.5, 100, 100};  // column 3: gap 1.5 rounds to 2
  RowSet6 f0400;
  f0400["0421230"] = {1, 1, 1, 1, 1, 1};
  f0400["0421250"] = {2, 2, 2, 2, 2, 2};
  f0400["0421320"] = {3, 3, 3, 3, 3, 3};
  // One rupiah below 50 billion keeps four periods; exactly 50 billion, used at the end, gives
  // six.
  const RbbProjectionSummary below = ComputeProjectionSummary(49'999'999'999, f0310, {}, f0400);
  ASSERT_EQ(below.periods.size(), 4u);
  EXPECT_FALSE(below.has_3_years);
  EXPECT_TRUE(below.periods[2].is_balanced);  // gap −1
  EXPECT_FALSE(below.periods[3].is_balanced);
  // One unbalanced period is enough to clear the overall flag.
  EXPECT_FALSE(below.neraca_is_balanced);
  EXPECT_EQ(below.periods[0].npl_net, 1);
  // Rows 0421250 and 0421320 hold 2 and 3, yet these figures stay 0, so neither row is their
  // source.
  EXPECT_EQ(below.periods[0].kap, 0);
  EXPECT_EQ(below.periods[0].roe, 0);
  EXPECT_EQ(below.periods[3].period_label, "Des (X)");

  RowSet6 f0320;
  f0320["5101010100"] = {0, 0, 8, 0, 0, 0};
  f0320["5199990000"] = {0, 0, 2, 0, 0, 0};
  const RbbProjectionSummary ops = ComputeProjectionSummary(0, {}, f0320, {});
  EXPECT_EQ(ops.periods[2].beban_ops, 10);  // components when 5100000000 is 0
  EXPECT_EQ(ops.periods[2].beban_bunga, 8);
  EXPECT_EQ(ops.periods[2].laba_tahun_berjalan, 0);  // stored total rows, not recomputed ones
  f0320["5100000000"] = {0, 0, 4, 0, 0, 0};
  // A stored non-zero total wins over the components, giving 4 although they still add up to 10.
  EXPECT_EQ(ComputeProjectionSummary(0, {}, f0320, {}).periods[2].beban_ops, 4);

  // Missing rows count as zero, so an empty plan has both sides at 0 and is balanced.
  const RbbProjectionSummary empty = ComputeProjectionSummary(50'000'000'000, {}, {}, {});
  ASSERT_EQ(empty.periods.size(), 6u);
  EXPECT_TRUE(empty.has_3_years);
  EXPECT_TRUE(empty.neraca_is_balanced);
  EXPECT_EQ(ToJson(empty)["periods"][5]["periodKey"], "proyeksi_des_next2");
}

}  // namespace
}  // namespace rovalt::rbb
