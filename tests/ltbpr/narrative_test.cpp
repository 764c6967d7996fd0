// The non-performing-loan suggestions over the real server: the bank's name, the year and the
// target filled in, the oversight note on the third alone, and the refusals.

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

#include "ltbpr_host.h"
#include "modules/ltbpr/ltbpr_narrative.h"

namespace rovalt::testing {
namespace {

// Runs a table of accepted bodies and then a table of refused ones against one route; SCOPED_TRACE
// puts the body in a failure message, since the checks in each loop are shared.
TEST_F(LtbprServer, NplNarrativeFillsBankYearAndTargetAndRefusesBadInput) {
  // Shifts the clock by seven hours before cutting to whole days, so the year is the one at UTC+7:
  // at 18:00 UTC on 31 December it is already the next year. The "abc" case needs it, as its
  // prefix holds no year to read.
  const int this_year = static_cast<int>(std::chrono::year_month_day(
      std::chrono::floor<std::chrono::days>(std::chrono::system_clock::now() + std::chrono::hours(7))).year());
  struct Case {
    std::string body;
    int year;
    double target;
    std::string pct;
  };
  // The prefix's first four digits give the year, so 202412_0 gives 2024. Keys are also taken in
  // lower case, and an absent or negative target falls back to 3.5.
  const std::vector<Case> cases = {
      {R"({"prefixTable":"202512_0","targetNpl":3.5})", 2025, 3.5, "di bawah 3.50%"},
      {R"({"prefixtable":"202412_0","targetnpl":4.25,"gaya":"formal"})", 2024, 4.25, "di bawah 4.25%"},
      {R"({"prefixTable":"202412_0"})", 2024, 3.5, "di bawah 3.50%"},
      {R"({"prefixTable":"202412_0","targetNpl":-1})", 2024, 3.5, "di bawah 3.50%"},
      {R"({"prefixTable":"abc"})", this_year, 3.5, "di bawah 3.50%"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.body);
    auto r = Post("/api/ltbpr/generate-npl-narrative", c.body);
    ASSERT_TRUE(r);
    ASSERT_EQ(r->status, 200) << r->body;
    auto j = Body(r);
    EXPECT_EQ(j["success"], true);
    EXPECT_EQ(j["bprName"], "PT BPR DEMO SEJAHTERA");
    EXPECT_EQ(j["tahun"], c.year);
    EXPECT_DOUBLE_EQ(j["nplGross"].get<double>(), c.target);
    ASSERT_EQ(j["suggestions"].size(), 3u);
    const auto& s = j["suggestions"];
    EXPECT_EQ(s[0]["kode_komponen"], "010000000000");
    EXPECT_EQ(s[1]["kode_komponen"], "020000000000");
    EXPECT_EQ(s[2]["kode_komponen"], "030000000000");
    EXPECT_FALSE(s[0].contains("keterangan"));
    EXPECT_FALSE(s[1].contains("keterangan"));
    EXPECT_NE(s[2]["keterangan"].get<std::string>().find("PT BPR DEMO SEJAHTERA"), std::string::npos);
    EXPECT_NE(s[0]["uraian"].get<std::string>().find("pada PT BPR DEMO SEJAHTERA selama periode "
                                                     "laporan tahun " + std::to_string(c.year)),
              std::string::npos);
    EXPECT_NE(s[2]["uraian"].get<std::string>().find(c.pct), std::string::npos);
  }
  struct Refusal {
    std::string body, error;
  };
  // An absent prefix answers like an empty one. A target sent as text is refused, even "3.5",
  // while the number -1 above is replaced by the default.
  const std::vector<Refusal> refused = {
      {R"({"prefixTable":""})", "prefixTable wajib diisi"},
      {R"({"targetNpl":3})", "prefixTable wajib diisi"},
      {R"({"prefixTable":"x`y"})", "prefixTable tidak valid: x`y"},
      {R"({"prefixTable":"202512_0","targetNpl":"3.5"})", "Payload JSON tidak valid"},
      {R"([])", "Payload JSON tidak valid"},
  };
  for (const Refusal& c : refused) {
    SCOPED_TRACE(c.body);
    auto r = Post("/api/ltbpr/generate-npl-narrative", c.body);
    ASSERT_TRUE(r);
    EXPECT_EQ(r->status, 400);
    // Compares the whole reply, so an extra key fails too.
    EXPECT_EQ(Body(r), json::Json({{"success", false}, {"error", c.error}}));
  }
}

TEST(LtbprNarrative, TheBlankLinesAndIndentsOfTheFourTexts) {
  const auto s = ltbpr::NplSuggestions("PT BPR X", 2024, 3);
  ASSERT_EQ(s.size(), 3u);
  for (const auto& one : s) {
    SCOPED_TRACE(one.kode_komponen);
    EXPECT_NE(one.uraian.find("\n\n1. "), std::string::npos);
    // Compares two truth values that must differ: the first two texts must hold the indented "a."
    // line, and the third must not.
    EXPECT_NE(one.uraian.find("\n   a. ") == std::string::npos, one.kode_komponen != "030000000000");
    // No placeholder may be left unfilled in a finished text.
    for (const char* mark : {"%B", "%Y", "%T"}) EXPECT_EQ(one.uraian.find(mark), std::string::npos);
  }
  // The whole number 3 is still written with two decimals.
  EXPECT_NE(s[2].uraian.find("di bawah 3.00%"), std::string::npos);
  EXPECT_NE(s[1].uraian.find("\n\n4. Pilar Kecukupan Cadangan Kerugian (CKPN/PPAP):"), std::string::npos);
  EXPECT_TRUE(s[2].keterangan.starts_with("Direksi bersama Dewan Komisaris PT BPR X senantiasa"));
}

}  // namespace
}  // namespace rovalt::testing
