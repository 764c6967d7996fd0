// The ratio work paper without a database: bands at their bounds, the capital computation, the
// default paper and its stored form.
#include <gtest/gtest.h>

#include "modules/tks/tks_workpaper.h"

namespace rovalt::tks {
namespace {

// Pairs sit 0.01 apart, the resolution of a rounded ratio, so a swapped < and <= shows. A bound
// belongs to the better band: rasioKpmm 12.00 rates 2 and 11.99 rates 3. The ldr band has two
// sides: 80 to 94.75 rates 1, and the rating worsens in both directions, down to 5 at 49.99 and at
// 120.01.
TEST(TksWorkpaperCalc, BandsHoldAtTheirBounds) {
  struct Case {
    const char* ratio;
    double value;
    int rating;
  } cases[] = {
      {"rasioKpmm", 14, 1},        {"rasioKpmm", 12.00, 2},     {"rasioKpmm", 11.99, 3},
      {"rasioKpmm", 6, 4},         {"rasioKpmm", 5.99, 5},      {"rasioModalInti", 8, 2},
      {"rasioKap", 10.35, 2},      {"rasioKap", 10.36, 3},      {"rasioNplGross", 5.00, 2},
      {"rasioNplGross", 5.01, 3},  {"rasioNplNet", 7, 3},       {"rasioPpka", 100, 1},
      {"rasioPpka", 69.99, 5},     {"roa", 1.5, 1},             {"roa", 1.22, 2},
      {"roa", 1.21, 3},            {"roa", 0.01, 4},            {"roa", 0, 5},
      {"bopo", 85, 1},             {"bopo", 93.52, 2},          {"bopo", 100, 4},
      {"bopo", 100.01, 5},         {"cashRatio", 4.05, 2},      {"cashRatio", 4.04, 3},
      {"ldr", 80, 1},              {"ldr", 94.75, 1},           {"ldr", 79.99, 2},
      {"ldr", 94.76, 2},           {"ldr", 100, 2},             {"ldr", 100.01, 3},
      {"ldr", 120, 4},             {"ldr", 120.01, 5},          {"ldr", 49.99, 5},
  };
  for (const Case& c : cases) EXPECT_EQ(RateRasio(c.ratio, c.value), c.rating) << c.ratio << " " << c.value;
}

// The default paper arrives already calculated, since the ratings are read without a call to
// CalculateRasioWorkpaper. With every amount zero, ratios that should be high rate 5 and those
// that should be low rate 1.
TEST(TksWorkpaperCalc, TheEmptyPaperRatesAsTheMethodSays) {
  const TksRasioWorkpaper w = InitDefaultRasioWorkpaper("20251231");
  ASSERT_EQ(w.rekap_rasio.size(), 10u);
  const int expected[] = {5, 5, 1, 1, 1, 1, 5, 1, 5, 5};  // KPMM … LDR in recap order
  for (size_t i = 0; i < 10; ++i)
    EXPECT_EQ(w.rekap_rasio[i]["peringkatSeojk"], expected[i]) << w.rekap_rasio[i]["kodeRasio"];
  // With nothing to cover, this ratio counts as fully met. The zero that Persen gives for a zero
  // denominator would rate 5 instead of 1.
  EXPECT_EQ(w.ppka.N("rasioPpka"), 100);
  EXPECT_EQ(w.kpmm.S("statusKpmm"), "Peringkat 5 (Tidak Baik)");
  EXPECT_EQ(w.tanggal_perhitungan, "31/12/2025");
  EXPECT_EQ(w.atmr_rows.size(), 36u);
  EXPECT_EQ(GetDefaultAtmrRows().size(), 36u);
  // The time differs on each run, so only its format can be checked.
  EXPECT_TRUE(IsRfc3339(w.updated_at)) << w.updated_at;
}

// The general allowance above its cap: computed from the gross ATMR, so a second run gives the
// same figures instead of drifting with the deduction it found.
TEST(TksWorkpaperCalc, KpmmDeductsTheAllowanceAboveItsCapStably) {
  TksRasioWorkpaper w = InitDefaultRasioWorkpaper("20251231");
  for (AtmrRow& r : w.atmr_rows)
    if (r.kode == "021") r.nominal = 40000;  // weight 100
  w.kpmm.Set("ppapUmum", 1000);
  w.kpmm.Set("modalDisetor", 5000);
  // The cap is 1.25% of the gross 40,000, which is 500. Of the allowance of 1,000, 500 therefore
  // counts as capital and the other 500 lowers the ATMR to 39,500. Had the second run started from
  // 39,500, the cap would have become 493.75 and every later figure would have moved.
  for (int run = 0; run < 2; ++run) {
    CalculateRasioWorkpaper(w);
    EXPECT_EQ(w.atmr.N("totalAtmrGross"), 40000);
    EXPECT_EQ(w.kpmm.N("maksPpapUmum"), 500);
    EXPECT_EQ(w.kpmm.N("ppapDiperhitungkan"), 500);
    EXPECT_EQ(w.atmr.N("faktorPengurangAtmr"), 500);
    EXPECT_EQ(w.atmr.N("totalAtmr"), 39500);
    EXPECT_EQ(w.kpmm.N("totalAtmr"), 39500);
    // Taken from the gross figure, 40,000 / 40,000; the reduced one would give 98.75.
    EXPECT_EQ(w.atmr.N("rasioAtmr"), 100);
    EXPECT_EQ(w.kpmm.N("totalModal"), 5500);
    EXPECT_EQ(w.kpmm.N("rasioKpmm"), 13.92);  // 5,500 / 39,500
  }
}

// Paid-in capital is 1,000 in each case. Subordinated loans of 800 count only up to half the core,
// 500. Loan capital of 5,000 is cut to the core itself, 1,000. Goodwill of 2,000 would make the
// core -1,000, so it is held at zero and the supplementary part, capped by it, is zero too.
TEST(TksWorkpaperCalc, CapitalCapsAndAnnualising) {
  struct Case {
    const char* name;
    double sub, pinjaman, deductions;
    double modal_inti, pelengkap;
  } cases[] = {
      {"subordinated above half the core", 800, 0, 0, 1000, 500},
      {"supplementary capped at the core", 0, 5000, 0, 1000, 1000},
      {"negative core counts as zero", 0, 0, 2000, 0, 0},
  };
  for (const Case& c : cases) {
    TksRasioWorkpaper w = InitDefaultRasioWorkpaper("20251231");
    w.kpmm.Set("modalDisetor", 1000);
    w.kpmm.Set("pinjamanSubordinasi", c.sub);
    w.kpmm.Set("modalPinjaman", c.pinjaman);
    w.kpmm.Set("goodwill", c.deductions);
    CalculateRasioWorkpaper(w);
    EXPECT_EQ(w.kpmm.N("modalInti"), c.modal_inti) << c.name;
    EXPECT_EQ(w.kpmm.N("modalPelengkap"), c.pelengkap) << c.name;
  }
  struct Period {
    const char* periode;
    double factor;
  } periods[] = {{"20260930", 12.0 / 9}, {"2026", 1}, {"20261331", 1}, {"2026-03", 4}};
  // Profit is scaled by 12 over the month number: 900 in September becomes 1,200, and in March
  // 3,600. A period without a usable month, such as "2026" or month 13, leaves the amount unscaled
  // and raises no error.
  for (const Period& p : periods) {
    TksRasioWorkpaper w = InitDefaultRasioWorkpaper(p.periode);
    w.rentabilitas.Set("labaSebelumPajak", 900);
    CalculateRasioWorkpaper(w);
    EXPECT_DOUBLE_EQ(w.rentabilitas.N("labaSebelumPajakSetahun"), 900 * p.factor) << p.periode;
  }
}

// A ratio whose denominator is zero becomes 0, so no infinity or NaN reaches the paper. The loss
// loan of 10 is the whole portfolio, hence 100 percent, and its allowance of 4 leaves 6 net.
TEST(TksWorkpaperCalc, MissingDenominatorsLeaveRatiosEmpty) {
  TksRasioWorkpaper w = InitDefaultRasioWorkpaper("20251231");
  w.rentabilitas.Set("labaSebelumPajak", 100);
  w.rentabilitas.Set("labaSetelahPajak", 100);
  w.npl.Set("kreditMacet", 10);
  w.npl.Set("ckpnNpl", 4);
  CalculateRasioWorkpaper(w);
  EXPECT_EQ(w.rentabilitas.N("roa"), 0);
  EXPECT_EQ(w.rentabilitas.N("roe"), 0);
  EXPECT_EQ(w.npl.N("rasioNplGross"), 100);
  EXPECT_EQ(w.npl.N("nplNet"), 6);
  EXPECT_EQ(Persen(1, 3), 33.33);
  EXPECT_EQ(Persen(1, 0), 0);
  // Persen rounds to two decimals and keeps the sign.
  EXPECT_EQ(Persen(1, 8), 12.5);
  EXPECT_EQ(Persen(-1, 8), -12.5);
}

// The 30 leading rows plus the foreign "999" make 31, fewer than the 36 defaults, so the list is
// rebuilt from the defaults. Entered amounts carry over by code and "999" is dropped. The total
// stays 7 because the 1,000 on the header row is kept but neither weighted nor summed.
TEST(TksWorkpaperCalc, RowsRebuiltOnlyWhenFewerAndHeadersNeverCount) {
  TksRasioWorkpaper w = InitDefaultRasioWorkpaper("20251231");
  std::vector<AtmrRow> few;
  for (const AtmrRow& r : w.atmr_rows)
    if (few.size() < 30) few.push_back(r);
  few[0].nominal = 7;  // "001"
  few.push_back({"999", "asing", 5, 0, 0, 100, 0, false});
  AtmrRow header = few[3];  // "004", a header
  few[3].nominal = 1000;
  w.atmr_rows = few;
  CalculateRasioWorkpaper(w);
  ASSERT_EQ(w.atmr_rows.size(), 36u);
  EXPECT_EQ(w.atmr_rows[0].nominal, 7);
  EXPECT_EQ(w.atmr_rows[3].nominal, 1000);
  EXPECT_EQ(w.atmr_rows[3].atmr, 0);
  EXPECT_EQ(w.atmr.N("totalNominal"), 7);
  EXPECT_EQ(w.atmr_rows.back().kode, "026");
  (void)header;
}

// Encoding, parsing and encoding again must give identical text, so both key order and number
// format have to survive a trip through storage. The dashed period is kept as entered.
TEST(TksWorkpaperCalc, StoredFormKeepsItsKeyOrderAndDates) {
  TksRasioWorkpaper w = InitDefaultRasioWorkpaper("2026-09-30");
  const json::OrderedJson j = ToJson(w);
  std::vector<std::string> keys;
  for (auto it = j.begin(); it != j.end(); ++it) keys.push_back(it.key());
  const std::vector<std::string> want = {"periode", "tanggalPerhitungan", "sandiBpr", "namaBpr", "sumberData",
                                         "rekapRasio", "atmr", "kpmm", "kap", "npl", "ppka", "rentabilitas",
                                         "cashRatio", "ldr", "ckpn", "updatedAt"};
  EXPECT_EQ(keys, want);
  EXPECT_EQ(j["periode"], "2026-09-30");
  EXPECT_EQ(j["atmr"].begin().key(), "rows");
  EXPECT_EQ(j["kpmm"].begin().key(), "statusAuditEkstern");
  const std::string text = json::Encode(j);
  const auto back = ParseStoredWorkpaper(text);
  ASSERT_TRUE(back.has_value());
  EXPECT_EQ(json::Encode(ToJson(*back)), text);
  // An empty updatedAt or a JSON null counts as no stored paper, which callers see as an empty
  // optional instead of an error.
  EXPECT_FALSE(ParseStoredWorkpaper(R"({"updatedAt":""})").has_value());
  EXPECT_FALSE(ParseStoredWorkpaper("null").has_value());

  struct Date {
    const char* periode;
    const char* text;
  } dates[] = {{"20260930", "30/09/2026"}, {"202609", "30/09/2026"}, {"2026-02", "28/02/2026"},
               {"202402", "29/02/2024"}, {"202512", "31/12/2025"}};
  // A period without a day resolves to the last day of its month, leap years included: 202402
  // gives 29 and 2026-02 gives 28.
  for (const Date& d : dates) EXPECT_EQ(formatTanggalTks(d.periode), d.text) << d.periode;
  EXPECT_EQ(RasioFormulaCatalogue().size(), 9u);
  EXPECT_EQ(RasioFormulaCatalogue()[8]["kodeRasio"], "BMPK");
}

// Spaces around the period and dashes are accepted, but the date must exist: month 13, 30 February
// and seven digits are refused, as is any trailing text. The message repeats the input unchanged.
TEST(TksWorkpaperCalc, PeriodsOfTheRoutes) {
  for (const char* ok : {"202512", "20251231", " 2025-12-31 ", "2024-02-29"}) EXPECT_NO_THROW(CheckWorkpaperPeriode(ok)) << ok;
  for (const char* bad : {"", "2025", "202513", "20250230", "20251231;x", "2025123"}) {
    try {
      CheckWorkpaperPeriode(bad);
      // Reached only when nothing was thrown; it records the failure without throwing, so the
      // catch below does not hide it.
      ADD_FAILURE() << bad;
    } catch (const std::exception& e) {
      EXPECT_EQ(std::string(e.what()), "periode tidak valid: " + std::string(bad) + " (harus YYYYMM atau YYYYMMDD)");
    }
  }
}

}  // namespace
}  // namespace rovalt::tks
