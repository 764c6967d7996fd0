// The catalogues and the rating method, as tables of cases.
#include <gtest/gtest.h>

#include <map>
#include <set>

#include "http/http_types.h"
#include "modules/tks/tks_catalogue.h"
#include "modules/tks/tks_handler.h"
#include "modules/tks/tks_rating.h"
#include "modules/tks/tks_service.h"

namespace rovalt::tks {
namespace {

// Gives each indicator of one factor the same score, keyed by indicator code. The score goes in
// unchecked, so callers can pass 0 or 6 to see how the rating treats values outside 1 to 5.
ScoreMap AllScored(const GcgFactorMeta& f, int skor) {
  ScoreMap m;
  for (const auto& i : f.indicators) m[i.code] = {i.code, skor, 0, ""};
  return m;
}

// One result per catalogue factor with just the number and the scores set. Titles, weights and
// values stay at their defaults, so whatever a composite reports for them must come from the
// rating code.
std::vector<GcgFactorResult> Everything(int skor) {
  std::vector<GcgFactorResult> out;
  for (const auto& f : GcgCatalogue()) {
    GcgFactorResult r;
    r.factor_num = f.factor_num;
    r.scores = AllScored(f, skor);
    out.push_back(r);
  }
  return out;
}

TEST(TksCatalogue, FactorsAndIndicatorsAsListed) {
  struct Want {
    int s, p, h;
  };
  // Indicator counts per factor as {S, P, H}. The columns add up to 36, 46 and 24, which gives the
  // 106 checked after the loop; adding an indicator means changing its row here and that total.
  const std::map<int, Want> want = {{1, {6, 8, 5}}, {2, {9, 8, 1}}, {3, {1, 3, 1}},  {4, {1, 1, 1}},
                                    {5, {5, 5, 3}}, {6, {5, 4, 4}}, {7, {1, 2, 2}},  {8, {3, 7, 2}},
                                    {9, {1, 2, 2}}, {10, {3, 2, 1}}, {11, {1, 4, 2}}};
  const auto& cat = GcgCatalogue();
  ASSERT_EQ(cat.size(), 11u);
  size_t total = 0;
  std::set<std::string> codes;
  for (size_t n = 0; n < cat.size(); ++n) {
    const auto& f = cat[n];
    EXPECT_EQ(f.factor_num, static_cast<int>(n + 1));
    // The factor number padded to two digits plus "00": factor 3 gives "0300" and sheet "B0300",
    // factor 11 gives "1100". Four digits and the terminator fit in the eight bytes.
    char code[8];
    std::snprintf(code, sizeof code, "%02d00", f.factor_num);
    EXPECT_EQ(f.code, code);
    EXPECT_EQ(f.sheet, std::string("B") + code);
    std::map<std::string, int> count;
    // Starting from "S" and an empty code lets the first indicator pass both order checks, since
    // an empty string sorts before any code.
    std::string last_type = "S", last_code;
    for (const auto& i : f.indicators) {
      ++count[i.type];
      EXPECT_EQ(i.code.substr(0, 1), i.type) << i.code;
      EXPECT_EQ(i.code.substr(1, 2), std::string(code).substr(0, 2)) << i.code;
      // The position in "SPH" serves as a rank (S 0, P 1, H 2), so the type may stay or move
      // forward but not go back. Plain text order would not do, because H sorts before P and P
      // before S.
      EXPECT_LE(std::string("SPH").find(last_type), std::string("SPH").find(i.type)) << i.code;
      // Codes must rise strictly within one type. The comparison is skipped when the type changes,
      // because "P0101" sorts before "S0106" although it rightly follows it.
      if (i.type == last_type) {
        EXPECT_LT(last_code, i.code);
      }
      last_type = i.type;
      last_code = i.code;
      EXPECT_FALSE(i.desc.empty()) << i.code;
      // The set lives outside the factor loop, so a code repeated in another factor is caught as
      // well; insert reports false in second for a duplicate.
      EXPECT_TRUE(codes.insert(i.code).second) << i.code;
      const std::string cat_want = i.type == "S"   ? "A. Struktur dan Infrastruktur Tata Kelola (S)"
                                   : i.type == "P" ? "B. Proses Penerapan Tata Kelola (P)"
                                                   : "C. Hasil Penerapan Tata Kelola (H)";
      EXPECT_EQ(i.category, cat_want);
    }
    const Want& w = want.at(f.factor_num);
    // Indexing the map creates a zero for a type that never occurred, so a missing group shows up
    // as a wrong count instead of an exception.
    EXPECT_EQ(count["S"], w.s) << f.factor_num;
    EXPECT_EQ(count["P"], w.p) << f.factor_num;
    EXPECT_EQ(count["H"], w.h) << f.factor_num;
    total += f.indicators.size();
  }
  EXPECT_EQ(total, 106u);
  EXPECT_EQ(cat[2].title, "Kelengkapan dan Pelaksanaan Tugas atau Fungsi Komite");
  EXPECT_EQ(cat[2].indicators[0].desc,
            "BPR telah memiliki Komite Audit dan Komite Pemantau Risiko dengan anggota Komite sesuai "
            "ketentuan.");
}

// Each pillar's codes derive from its number: pillar 4 has forms 0400, 0401 and 0402, inherent
// parameters starting with 42 and KPMR items starting with 43.
TEST(TksCatalogue, PillarsParametersAndKpmrItems) {
  struct Want {
    const char* name;
    size_t inheren, kpmr;
  };
  const std::vector<Want> want = {{"Risiko Kredit", 12, 17},     {"Risiko Operasional", 12, 19},
                                  {"Risiko Kepatuhan", 8, 18},   {"Risiko Likuiditas", 10, 17},
                                  {"Risiko Reputasi", 10, 17},   {"Risiko Stratejik", 8, 17}};
  const auto& cat = RiskCatalogue();
  ASSERT_EQ(cat.size(), 6u);
  for (size_t n = 0; n < cat.size(); ++n) {
    const auto& p = cat[n];
    // One digit is enough for six pillars. With a tenth, the leading "0" and the two-character
    // prefixes below would no longer fit.
    const std::string d = std::to_string(n + 1);
    EXPECT_EQ(p.pillar_num, static_cast<int>(n + 1));
    EXPECT_EQ(p.name, want[n].name);
    EXPECT_EQ(p.form_main, "0" + d + "00");
    EXPECT_EQ(p.form_inh, "0" + d + "01");
    EXPECT_EQ(p.form_kpmr, "0" + d + "02");
    EXPECT_EQ(p.inheren.size(), want[n].inheren) << p.name;
    EXPECT_EQ(p.kpmr.size(), want[n].kpmr) << p.name;
    for (const auto& i : p.inheren) EXPECT_EQ(i.code.substr(0, 2), d + "2") << i.code;
    // Headings at 310, 320, 330, 340, each followed by its questions numbered on.
    std::vector<std::string> headings;
    for (const auto& k : p.kpmr) {
      EXPECT_EQ(k.code.substr(0, 2), d + "3") << k.code;
      EXPECT_FALSE(k.has_rasio);
      // A last digit of 0 marks a heading, so 1310 is one and 1311 is a question under it. The
      // rfind call with position 0 is a prefix test: it yields 0 if the text starts with "Apakah"
      // and npos otherwise.
      if (k.code.back() == '0') headings.push_back(k.code);
      else EXPECT_EQ(k.desc.rfind("Apakah", 0), 0u) << k.code;
    }
    // Comparing whole vectors fixes the order of the headings as well as their number, so a
    // missing, extra or misplaced one fails.
    EXPECT_EQ(headings, (std::vector<std::string>{d + "310", d + "320", d + "330", d + "340"}));
  }
  // Ratio-backed parameters of credit and liquidity risk, exactly.
  std::set<std::string> rasio;
  for (const auto& i : cat[0].inheren) if (i.has_rasio) rasio.insert(i.code);
  EXPECT_EQ(rasio, (std::set<std::string>{"1211", "1212", "1213", "1214", "1221", "1222", "1223"}));
  rasio.clear();
  for (const auto& i : cat[3].inheren) if (i.has_rasio) rasio.insert(i.code);
  EXPECT_EQ(rasio, (std::set<std::string>{"4211", "4212", "4213", "4214", "4215"}));
  EXPECT_EQ(cat[1].kpmr.back().code, "2342");
  // Item 0 is the heading 3310, so item 7 being 3317 shows that the numbering runs without a gap
  // up to there.
  EXPECT_EQ(cat[2].kpmr[7].code, "3317");
}

// The cases sit on both sides of each limit. Below 50 billion of capital the assets decide:
// 9,999,999,999 is still A and 10,000,000,000 is B. From 50 billion the capital decides alone,
// giving C, and from 80 billion D, even with assets of 0 or 1.
TEST(TksRating, BprClassBoundaries) {
  struct Case {
    // The amounts pass the 32-bit range, so both need 64 bits.
    int64_t modal, aset;
    const char* want;
  } cases[] = {
      {10'000'000'000, 5'000'000'000, "A"},  {49'999'999'999, 9'999'999'999, "A"},
      {49'999'999'999, 10'000'000'000, "B"}, {0, 0, "A"},
      {6'000'000'000, 25'000'000'000, "B"},  {50'000'000'000, 1, "C"},
      {79'999'999'999, 0, "C"},              {80'000'000'000, 1, "D"},
      {900'000'000'000, 0, "D"},
  };
  for (const auto& c : cases) EXPECT_EQ(CalculateBobotBPR(c.modal, c.aset), c.want) << c.modal << "/" << c.aset;
}

// Without an external audit factor 7 weighs nothing. Class A moves its 0.025 to factor 11, which
// goes from 0.075 to 0.1, so the sum stays 1. Classes B, C and D do not make up for it and end at
// 0.975. Class D also differs by giving factor 3 a weight of 0.025, with factor 2 at 0.125 instead
// of 0.15.
TEST(TksRating, FactorWeightsByClassAndAudit) {
  struct Case {
    const char* cls;
    bool audit;
    double sum;
    // Just the weights that tell the classes apart; the sum covers the remaining factors.
    std::map<int, double> some;
  } cases[] = {
      {"A", true, 1.0, {{2, 0.15}, {3, 0}, {7, 0.025}, {11, 0.075}}},
      {"A", false, 1.0, {{7, 0}, {11, 0.1}}},
      {"B", true, 1.0, {{3, 0}, {7, 0.025}}},
      {"B", false, 0.975, {{3, 0}, {7, 0}, {11, 0.075}}},
      {"C", false, 0.975, {{2, 0.15}}},
      {"D", true, 1.0, {{2, 0.125}, {3, 0.025}}},
      {"D", false, 0.975, {{7, 0}}},
  };
  for (const auto& c : cases) {
    double sum = 0;
    for (int f = 1; f <= 11; ++f) sum += GetGcgFactorWeight(f, c.cls, c.audit);
    // Adding eleven decimal fractions gathers binary rounding error, hence a tolerance here and
    // the tighter comparison for single weights below.
    EXPECT_NEAR(sum, c.sum, 1e-9) << c.cls << c.audit;
    for (const auto& [f, w] : c.some) EXPECT_DOUBLE_EQ(GetGcgFactorWeight(f, c.cls, c.audit), w) << c.cls << f;
  }
  // Numbers on either side of 1 to 11 weigh nothing rather than failing, so a stray factor cannot
  // add to a sum.
  EXPECT_EQ(GetGcgFactorWeight(12, "B", true), 0);
  EXPECT_EQ(GetGcgFactorWeight(0, "B", true), 0);
}

TEST(TksRating, GovernanceComposite) {
  struct Case {
    const char* name;
    std::vector<GcgFactorResult> given;
    const char* cls;
    bool audit;
    double nilai;
    int peringkat;
    const char* predikat;
  };
  // Index 3 is factor 4. With the rest at 1 the value is 0.9 x 1 + 0.1 x 5 = 1.4, yet the expected
  // rating is 3: a factor 4 at 5 pulls the rating up beyond what the value alone would give.
  std::vector<GcgFactorResult> factor4_bad = Everything(1);
  factor4_bad[3].scores = AllScored(GcgCatalogue()[3], 5);
  std::vector<GcgFactorResult> invalid = Everything(0);  // 0 counts as 1
  std::vector<GcgFactorResult> six = Everything(6);
  std::vector<GcgFactorResult> all5 = Everything(5);
  std::vector<GcgFactorResult> all2 = Everything(2);
  // An unscored factor counts as 1, so the value equals the sum of the weights: 1.0 when audited,
  // 0.975 for class B when not. The rating must therefore cope with a value below 1 and still give
  // 1.
  const std::vector<Case> cases = {
      {"nothing scored", {}, "B", true, 1.0, 1, "Sangat Baik"},
      {"nothing scored, not audited", {}, "B", false, 0.975, 1, "Sangat Baik"},
      {"every indicator 3", Everything(3), "B", true, 3.0, 3, "Cukup Baik"},
      {"factor 4 at 5 lifts the rating", factor4_bad, "B", true, 1.4, 3, "Cukup Baik"},
      {"scores outside 1-5 count as 1", invalid, "D", true, 1.0, 1, "Sangat Baik"},
      {"6 counts as 1", six, "A", false, 1.0, 1, "Sangat Baik"},
      {"every indicator 2", all2, "C", true, 2.0, 2, "Baik"},
      {"every indicator 5", all5, "D", true, 5.0, 5, "Tidak Baik"},
  };
  for (const auto& c : cases) {
    const GcgComposite g = CalculateCompositeGcg(c.given, c.cls, c.audit);
    // This has to stop the test on a mismatch, because the loop below indexes eleven entries.
    ASSERT_EQ(g.factors.size(), 11u) << c.name;
    EXPECT_DOUBLE_EQ(g.nilai, c.nilai) << c.name;
    EXPECT_EQ(g.peringkat, c.peringkat) << c.name;
    EXPECT_EQ(g.predikat, c.predikat) << c.name;
    for (size_t i = 0; i < 11; ++i) EXPECT_EQ(g.factors[i].factor_num, static_cast<int>(i + 1));
  }
  // With no scores each group averages 1 and is multiplied by its share: 0.5 for S, 0.4 for P and
  // 0.1 for H, together 1.0. The scores come back as an empty map, not as an absent one.
  const GcgComposite none = CalculateCompositeGcg({}, "B", true);
  for (const auto& f : none.factors) {
    EXPECT_DOUBLE_EQ(f.nilai_struktur, 0.5);
    EXPECT_DOUBLE_EQ(f.nilai_proses, 0.4);
    EXPECT_DOUBLE_EQ(f.nilai_hasil, 0.1);
    EXPECT_DOUBLE_EQ(f.penjumlahan_sph, 1.0);
    ASSERT_TRUE(f.scores.has_value());
    EXPECT_TRUE(f.scores->empty());
  }
  // 5 x 0.5 + 5 x 0.4 + 5 x 0.1 = 2.5 + 2.0 + 0.5 = 5.0.
  EXPECT_DOUBLE_EQ(CalculateCompositeGcg(factor4_bad, "B", true).factors[3].penjumlahan_sph, 5.0);
}

TEST(TksRating, FactorValuesRoundAndDuplicatesResolve) {
  const GcgFactorMeta& f3 = GcgCatalogue()[2];
  // S gives 2 x 0.5 = 1.0. P averages 7 / 3, and times 0.4 that is 0.9333, rounded to 0.93. H
  // gives 1 x 0.1 = 0.1. The sum is 2.03.
  ScoreMap s = {{"S0301", {"S0301", 2, 0, ""}}, {"P0301", {"P0301", 2, 0, ""}},
                {"P0302", {"P0302", 2, 0, ""}}, {"P0303", {"P0303", 3, 0, ""}},
                {"H0301", {"H0301", 1, 0, ""}}};
  // 2.03 x 0.025 = 0.05075, which becomes 0.051, so the weighted total keeps three decimals where
  // the group value keeps two. A weight of 0 clears the total but leaves the group values as they
  // are.
  struct Case {
    double weight, total;
  } cases[] = {{0.025, 0.051}, {0, 0}};
  for (const auto& c : cases) {
    const GcgFactorResult r = CalculateGcgFactor(f3, s, c.weight);
    EXPECT_DOUBLE_EQ(r.nilai_struktur, 1.0);
    EXPECT_DOUBLE_EQ(r.nilai_proses, 0.93);
    EXPECT_DOUBLE_EQ(r.nilai_hasil, 0.1);
    EXPECT_DOUBLE_EQ(r.penjumlahan_sph, 2.03);
    EXPECT_DOUBLE_EQ(r.total_nilai_faktor, c.total);
  }
  // 0.125 and 2.5 are exact in binary and so are true ties. They must go away from zero on both
  // sides; rounding half to even would give 0.12 and 2.
  EXPECT_DOUBLE_EQ(RoundTo(0.125, 2), 0.13);
  EXPECT_DOUBLE_EQ(RoundTo(-0.125, 2), -0.13);
  EXPECT_DOUBLE_EQ(RoundTo(2.5, 0), 3);

  // The later of two factor 5 entries wins; factor 12 is dropped; the conclusion stays, the
  // posted values do not.
  GcgFactorResult first, second, stray;
  first.factor_num = second.factor_num = 5;
  first.scores = AllScored(GcgCatalogue()[4], 5);
  second.scores = AllScored(GcgCatalogue()[4], 3);
  second.kesimpulan = "cukup";
  second.title = "salah";
  // A posted total must not survive: the expected 0.3 is 3.0 times the factor's weight of 0.1. The
  // title is likewise taken from the catalogue, while the conclusion is the user's own text and is
  // carried over.
  second.total_nilai_faktor = 99;
  stray.factor_num = 12;
  const GcgComposite g = CalculateCompositeGcg({first, second, stray}, "B", true);
  ASSERT_EQ(g.factors.size(), 11u);
  EXPECT_DOUBLE_EQ(g.factors[4].penjumlahan_sph, 3.0);
  EXPECT_EQ(g.factors[4].kesimpulan, "cukup");
  EXPECT_EQ(g.factors[4].title, "Penerapan Fungsi Kepatuhan");
  EXPECT_DOUBLE_EQ(g.factors[4].total_nilai_faktor, 0.3);
}

TEST(TksRating, NetRiskMatrix) {
  // The row is the first argument and the column the second, both from 1. The table is symmetric,
  // so swapping the two arguments gives the same level and would not be noticed here.
  const int want[5][5] = {{1, 1, 2, 2, 3}, {1, 2, 2, 3, 3}, {2, 2, 3, 4, 4}, {2, 3, 4, 4, 5}, {3, 3, 4, 5, 5}};
  for (int i = 1; i <= 5; ++i)
    for (int k = 1; k <= 5; ++k) EXPECT_EQ(CalculateNetRiskMatrix(i, k), want[i - 1][k - 1]) << i << k;
  // Levels outside 1 to 5 are brought to the nearest end before the lookup: (0, -3) reads (1, 1) =
  // 1, (9, 7) reads (5, 5) = 5 and (0, 9) reads (1, 5) = 3.
  EXPECT_EQ(CalculateNetRiskMatrix(0, -3), 1);
  EXPECT_EQ(CalculateNetRiskMatrix(9, 7), 5);
  EXPECT_EQ(CalculateNetRiskMatrix(0, 9), 3);
}

// A level is the rounded average of the valid scores whose codes are in the catalogue, or 2 if
// none remain. Unlike the governance rating, which counts an invalid score as 1, this one leaves
// it out.
TEST(TksRating, PillarLevels) {
  const RiskPillarMeta& p1 = RiskCatalogue()[0];
  struct Case {
    const char* name;
    std::optional<ScoreMap> inh, kpmr;
    // Posted levels; 0 means none was posted and the level is to be worked out.
    int ti, tk, tn;
    int want_i, want_k, want_n;
  };
  // The net level is looked up from the two others unless posted. Scores 2 and 3 average 2.5,
  // giving 3, and with KPMR at 2 the matrix yields 2. A posted inherent level of 4 beats the score
  // of 1 and gives 3 with KPMR 2. A posted net of 5 stands although (2, 2) would give 2.
  const std::vector<Case> cases = {
      {"2 and 3 round up to 3; no KPMR gives 2", ScoreMap{{"1211", {"1211", 2, 0, ""}}, {"1212", {"1212", 3, 0, ""}}},
       std::nullopt, 0, 0, 0, 3, 2, 2},
      {"invalid scores are left out", ScoreMap{{"1211", {"1211", 0, 0, ""}}, {"1212", {"1212", 6, 0, ""}},
                                               {"1222", {"1222", 5, 0, ""}}},
       ScoreMap{{"1311", {"1311", 9, 0, ""}}}, 0, 0, 0, 5, 2, 3},
      {"codes outside the catalogue are left out", ScoreMap{{"9999", {"9999", 5, 0, ""}}}, std::nullopt, 0, 0, 0,
       2, 2, 2},
      {"posted levels are kept", ScoreMap{{"1211", {"1211", 1, 0, ""}}}, std::nullopt, 4, 0, 0, 4, 2, 3},
      {"posted net is kept", std::nullopt, std::nullopt, 0, 0, 5, 2, 2, 5},
      {"no scores at all", std::nullopt, std::nullopt, 0, 0, 0, 2, 2, 2},
  };
  for (const auto& c : cases) {
    const RiskPillarResult r = CalculateRiskPillar(p1, c.inh, c.kpmr, c.ti, c.tk, c.tn, "catatan");
    EXPECT_EQ(r.tingkat_risiko_inheren, c.want_i) << c.name;
    EXPECT_EQ(r.tingkat_kpmr, c.want_k) << c.name;
    EXPECT_EQ(r.tingkat_risiko_netto, c.want_n) << c.name;
    EXPECT_EQ(r.analisis, "catatan");
    // Absent scores must stay absent and not turn into an empty map.
    EXPECT_EQ(r.inheren_scores.has_value(), c.inh.has_value());
  }
}

TEST(TksRating, RiskComposite) {
  // Sets just the number and the net level, the input the composite is worked out from in these
  // cases.
  auto pillar = [](int n, int net) {
    RiskPillarResult p;
    p.pillar_num = n;
    p.tingkat_risiko_netto = net;
    return p;
  };
  struct Case {
    const char* name;
    std::vector<RiskPillarResult> given;
    int want;
    const char* predikat;
  };
  // Pillars that are not given count with a net level of 2, which is why an empty list rates 2.
  // The weighted sum of 1.5 is a tie and must round up to 2. In the duplicate case pillar 1 counts
  // as 1 and the other five as 2.
  const std::vector<Case> cases = {
      {"none given", {}, 2, "Low to Moderate"},
      {"2 2 1 1 1 1 sum to 1.5", {pillar(1, 2), pillar(2, 2), pillar(3, 1), pillar(4, 1), pillar(5, 1), pillar(6, 1)},
       2, "Low to Moderate"},
      {"all 1", {pillar(1, 1), pillar(2, 1), pillar(3, 1), pillar(4, 1), pillar(5, 1), pillar(6, 1)}, 1, "Low"},
      {"all 5", {pillar(1, 5), pillar(2, 5), pillar(3, 5), pillar(4, 5), pillar(5, 5), pillar(6, 5)}, 5, "High"},
      {"later duplicate wins, stray dropped", {pillar(1, 5), pillar(1, 1), pillar(7, 5)}, 2, "Low to Moderate"},
      {"credit high only", {pillar(1, 5), pillar(2, 4), pillar(4, 4)}, 4, "Moderate to High"},
  };
  for (const auto& c : cases) {
    const RiskComposite r = CalculateCompositeRisk(c.given);
    ASSERT_EQ(r.pillars.size(), 6u) << c.name;
    for (size_t i = 0; i < 6; ++i) EXPECT_EQ(r.pillars[i].pillar_num, static_cast<int>(i + 1));
    EXPECT_EQ(r.peringkat, c.want) << c.name;
    EXPECT_EQ(r.predikat, c.predikat) << c.name;
  }
  // Pillars filled in by default carry level 2 throughout and no scores, whereas an unscored
  // governance factor gets an empty map.
  const RiskComposite none = CalculateCompositeRisk({});
  for (const auto& p : none.pillars) {
    EXPECT_EQ(p.tingkat_risiko_inheren, 2);
    EXPECT_EQ(p.tingkat_kpmr, 2);
    EXPECT_EQ(p.tingkat_risiko_netto, 2);
    EXPECT_FALSE(p.inheren_scores.has_value());
  }
}

// Normalizing takes out blanks and dashes and leaves other characters alone; the check then wants
// eight digits that form a real date. So 2024-02-29 passes as a leap day, while 2025-02-29, month
// 13 and June 31 are refused.
TEST(TksPeriode, NormalizedAndChecked) {
  struct Case {
    const char* in;
    const char* norm;
    bool ok;
  } cases[] = {
      {"20251231", "20251231", true},   {" 2025-12-31 ", "20251231", true}, {"2024-02-29", "20240229", true},
      {"2025-02-29", "20250229", false}, {"20251332", "20251332", false},  {"2025%_1231", "2025%_1231", false},
      {"..%2F20251231", "..%2F20251231", false}, {"202512", "202512", false}, {"", "", false},
      {"2025-06-31", "20250631", false}, {"--20250630--", "20250630", true},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(NormalizePeriode(c.in), c.norm) << c.in;
    if (c.ok) {
      EXPECT_NO_THROW(CheckPeriode(c.in)) << c.in;
    } else {
      try {
        CheckPeriode(c.in);
        // Reached when nothing was thrown. An exception of another type passes the handler and
        // fails the test too.
        ADD_FAILURE() << c.in;
      } catch (const InvalidInput& e) {
        // The message quotes the text as it came in, so 2025-02-29 keeps its dashes there although
        // the check works on the normalized form.
        EXPECT_EQ(std::string(e.what()), std::string("periode tidak valid: ") + c.in + " (harus YYYYMMDD)");
      }
    }
  }
}

TEST(TksRecords, LowerCasedKeysAndEmptyTextsDecode) {
  // What the page's request function makes of a report: keys in lower case, null as "".
  const json::Json body = json::Json::parse(R"({
    "header": {"periode": "2025-12-31", "modalinti": "10000000000", "totalaset": 5000000000,
               "statusauditekstern": 1, "namabank": "", "id": ""},
    "gcgfactors": [{"factornum": 4, "kesimpulan": "", "scores": {"s0401": {"code": "S0401", "skor": 5},
                    "p0401": {"skor": 5}, "h0401": {"skor": 5, "rasio": ""}}}],
    "riskpillars": [{"pillarnum": 1, "tingkatrisikoinheren": 4, "inherenscores": "", "kpmrscores": ""}],
    "transparansi": {"a0110": [{"nama": "Budi", "extra": {"x": 1}}], "catatan": []}
  })");
  // The capital arrives as text and the assets as a number; both must end up as integers.
  const SaveTksRequest r = SaveRequestFromJson(body);
  EXPECT_EQ(r.header.periode, "2025-12-31");
  EXPECT_EQ(r.header.modal_inti, 10'000'000'000);
  EXPECT_EQ(r.header.total_aset, 5'000'000'000);
  EXPECT_EQ(r.header.status_audit_ekstern, 1);
  ASSERT_EQ(r.gcg_factors.size(), 1u);
  ASSERT_TRUE(r.gcg_factors[0].scores);
  EXPECT_EQ(r.gcg_factors[0].scores->count("S0401"), 1u);
  // This entry had no code of its own, so the upper-cased member name has to serve as its key;
  // otherwise the rating would not find it.
  EXPECT_EQ(r.gcg_factors[0].scores->at("P0401").skor, 5);
  ASSERT_EQ(r.risk_pillars.size(), 1u);
  EXPECT_EQ(r.risk_pillars[0].tingkat_risiko_inheren, 4);
  EXPECT_FALSE(r.risk_pillars[0].inheren_scores.has_value());
  // The form code is upper-cased, but the row beneath it keeps its members, including nested ones
  // the code knows nothing about.
  EXPECT_EQ(r.transparansi["A0110"][0]["extra"]["x"], 1);
  EXPECT_TRUE(r.transparansi.contains("catatan"));
  const GcgComposite g = CalculateCompositeGcg(r.gcg_factors, CalculateBobotBPR(r.header.modal_inti, r.header.total_aset), true);
  // Capital and assets give class A, and the three scores of 5 fill factor 4, so the decoded
  // report rates 1.4 like the hand-built one.
  EXPECT_DOUBLE_EQ(g.nilai, 1.4);

  // An object where a number belongs, a number for a list, words for an amount, a row that is no
  // object, and a list at the top. That "gcgFactors" is refused also shows that the mixed-case
  // spelling is read, not skipped.
  for (const char* bad : {R"({"header": {"tahun": {}}})", R"({"gcgFactors": 5})", R"({"header": {"modalInti": "banyak"}})",
                          R"({"transparansi": {"A0110": [1]}})", R"([1])"})
    EXPECT_THROW(SaveRequestFromJson(json::Json::parse(bad)), Error) << bad;
}

TEST(TksRecords, WriteJsonEscapesAndEndsWithALineBreak) {
  http::Response res;
  writeJSON(res, 201, json::OrderedJson{{"message", "<a> & b"}});
  EXPECT_EQ(res.status(), 201);
  EXPECT_EQ(res.body(), "{\"message\":\"\\u003ca\\u003e \\u0026 b\"}\n");
  EXPECT_EQ(res.headers().Get("Content-Type"), "application/json");
}

}  // namespace
}  // namespace rovalt::tks
