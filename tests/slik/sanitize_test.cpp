// The cleaning contract and the field formatting, as tables of cases.

#include <gtest/gtest.h>

#include "modules/slik/slik_sanitize.h"
#include "modules/slik/slik_text_export.h"
#include "pkg/utils/date_util.h"

namespace rovalt::slik {
namespace {

// Pins down cleaning, normalising and text formatting with tables that pair an input with its
// exact output. Most tests loop over such a table or a short list and use non-fatal checks, so one
// failing row doesn't hide the rest. They share no state and need no database, so they can run in
// any order.
TEST(SlikSanitize, TextFunctions) {
  struct Case {
    std::string got, want;
  };
  // Some literals are split because an escape would otherwise absorb the next character: "\0"
  // before "3" would read as octal 3, and "\x98" before "A" as a longer hex number. Strings
  // holding a NUL pass an explicit length, as construction from a bare literal would stop there.
  // For dates, "31/01/2024" becomes "2024-01-31", zero dates become empty, and "abc" and
  // "01/01/1900" come back unchanged.
  const Case cases[] = {
      {cleanCode(" 01.02-03/04 05 "), "0102030405"},
      {cleanCode("./- "), ""},
      {cleanCode(std::string("12\0" "3", 4)), "123"},
      {sanitize("A|B\tC\"D"), "A B C D"},
      {sanitize("  a \xC2\xA0 b\xE3\x80\x80" "c  "), "a b c"},
      {sanitize("it`s \xE2\x80\x98x\xE2\x80\x99"), "it's 'x'"},
      {sanitizeNoAkad("No. 12/PK\xE2\x80\x98" "A\xE2\x80\x99 #5"), "No. 12/PK'A' 5"},
      {sanitizeNoAkad("AB\tCD"), "ABCD"},
      {sanitizeSlikField("CV. Abc & Def!", slikNamePattern(), "NA"), "CV. Abc & Def"},
      {sanitizeSlikField("---", slikNamePattern(), "NA"), "NA"},
      {sanitizeSlikField("12345", slikNamePattern(), "NA"), "NA"},
      {sanitizeSlikField("Jl. Mawar #5; RT 01", slikAddressPattern(), "x"), "Jl. Mawar 5 RT 01"},
      {sanitizeSlikField("Jl.\xC2\xA0" "A/B", slikAddressPattern(), ""), "Jl. A/B"},
      {normalizeKodeValuta(" usd "), "USD"},
      {normalizeKodeValuta("XYZ"), "IDR"},
      {normalizeKodeValuta(""), "IDR"},
      {normalizeKodeJenisAgunan("12"), "AN0299"},
      {normalizeKodeJenisAgunan("8"), "AN0299"},
      {normalizeKodeJenisAgunan("299"), "AN0299"},
      {normalizeKodeJenisAgunan("<nil>"), "AN0299"},
      {normalizeKodeJenisAgunan("F415"), "AN0299"},
      {normalizeKodeJenisAgunan("f4159"), "AN0299"},
      {normalizeKodeJenisAgunan(" a01 "), "A01"},
      {normalizeLembagaPemeringkat("AA", "abcd"), "ABC"},
      {normalizeLembagaPemeringkat("", "abcd"), ""},
      {normalizeLembagaPemeringkat("<NIL>", "abcd"), ""},
      {normalizeLembagaPemeringkat("AA", "ab"), ""},
      {normalizeKategoriDebitur("um", "3"), "NU"},
      {normalizeKategoriDebitur("um", "1"), "UM"},
      {normalizeKategoriDebitur("", "1"), "NU"},
      {normalizeProgramPemerintah("22", "1"), "22"},
      {normalizeProgramPemerintah("22", "3"), "10"},
      {normalizeProgramPemerintah("10", "3"), "10"},
      {normalizeProgramPemerintah("5", "1"), "10"},
      {normalizeProgramPemerintah("15", "1"), "10"},
      {normalizeProgramPemerintah("00", "1"), "10"},
      {normDateVal({"31/01/2024"}), "2024-01-31"},
      {normDateVal({"20240131"}), "2024-01-31"},
      {normDateVal({"2024-01-31 10:15:00"}), "2024-01-31"},
      {normDateVal({"0000-00-00"}), ""},
      {normDateVal({"0001-01-01"}), ""},
      {normDateVal({"1899-12-30"}), ""},
      {normDateVal({"abc"}), "abc"},
      {normDateVal({"01/01/1900"}), "01/01/1900"},
      {normDateVal({std::nullopt}), ""},
      {normVal({std::string(" a\0b ", 5)}), "ab"},
      {normVal({"2024-03-31 08:00:00", db::ColumnKind::kDateTime}), "2024-03-31"},
  };
  // The results were already computed when the table was built, so a failure can show only the
  // zero-based index of its row.
  for (size_t i = 0; i < std::size(cases); ++i)
    EXPECT_EQ(cases[i].got, cases[i].want) << "case " << i;
}

TEST(SlikSanitize, PenilaiIndependen) {
  // Digits alone are refused just like placeholders, whereas "Kjpp 1" passes with its digit.
  for (const char* bad : {"n/a", "tidak ada", "123", "", "-", "none", "<nil>"})
    EXPECT_FALSE(isValidPenilaiIndependen(bad)) << bad;
  EXPECT_TRUE(isValidPenilaiIndependen("Kjpp 1"));
}

TEST(SlikSanitize, CurrencySetHasTwentyCodes) { EXPECT_EQ(validKodeValuta().size(), 20u); }

TEST(SlikTextFormat, ByDeclaredType) {
  struct Case {
    // Null and empty are separate inputs: under decimalkoma null gives "", while an empty string
    // gives "0,00".
    std::optional<std::string> v;
    const char* type;
    std::string want;
  };
  // Halves round away from zero on the decimal digits: 8.125 gives "8,13", -8.125 gives "-8,13",
  // and 9.995 carries to "10,00" although its nearest double lies just below the half. The number
  // type truncates instead, so -250.50 gives "-250", not "-251". In strings, the pipe, CR and LF
  // each become one space without collapsing, hence two spaces before "c".
  const Case cases[] = {
      {std::nullopt, "decimalkoma", ""},
      {std::nullopt, "date", ""},
      {"2024-03-31", "date", "20240331"},
      {"2024-03-31 08:00:00", "DATE", "20240331"},
      {"0000-00-00", "date", ""},
      {"2024-3", "date", "2024-3"},
      {"1500000.75", "number", "1500000"},
      {"-250.50", "number", "-250"},
      {"", "decimalkoma", "0,00"},
      {"8.5", "decimalkoma", "8,50"},
      {"8.125", "decimalkoma", "8,13"},
      {"-8.125", "decimalkoma", "-8,13"},
      {"9.995", "decimalkoma", "10,00"},
      {"12", "decimalkoma", "12,00"},
      {"1.2.3", "decimalkoma", "1,2,3"},
      {"100.00", "string", "100"},
      {"1.005", "string", "1.005"},
      {" a|b\r\nc ", "string", "a b  c"},
      {"it`s", "string", "it's"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(formatSlikByType(c.v, c.type), c.want) << c.v.value_or("<null>") << " " << c.type;
}

// A row counts as sent unless its flag clearly says otherwise: null, empty and even "x" are
// active, and only zero or false forms switch it off, whatever their case or surrounding spaces.
TEST(SlikTextFormat, SendFlag) {
  using K = db::ColumnKind;
  EXPECT_TRUE(isStatusKirimActive({std::nullopt}));
  EXPECT_TRUE(isStatusKirimActive({""}));
  EXPECT_TRUE(isStatusKirimActive({"1", K::kInteger}));
  EXPECT_TRUE(isStatusKirimActive({"x"}));
  for (const char* off : {"0", "0.0", "0.00", "false", "F", " f "})
    EXPECT_FALSE(isStatusKirimActive({off})) << off;
  EXPECT_FALSE(isStatusKirimActive({"0", K::kInteger}));
  EXPECT_FALSE(isStatusKirimActive({"0.00", K::kDecimal}));
}

TEST(SlikTextFormat, DaysInMonth) {
  EXPECT_EQ(utils::DaysInMonth(2024, 2), 29);
  EXPECT_EQ(utils::DaysInMonth(2023, 2), 28);
  // 1900 divides by 100 but not by 400, so it is no leap year, which a plain test for division by
  // 4 would get wrong.
  EXPECT_EQ(utils::DaysInMonth(1900, 2), 28);
  EXPECT_EQ(utils::DaysInMonth(2025, 11), 30);
}

}  // namespace
}  // namespace rovalt::slik
