#pragma once
// The value rules several steps share: which columns hold numbers and which cells are
// percentages, the lenient reader of typed or spreadsheet amounts, the report dates of a period
// and the short rupiah text. Plain functions; the bank-code fallback, which reads the core, is a
// method of RbbService.

#include <optional>
#include <string>
#include <string_view>
#include <utility>

namespace rovalt::rbb {

// Column names trimmed and lower-cased; form codes trimmed.
bool isNumericColumn(std::string_view column);         // the 19 amount and count columns
bool isIntegerNumericColumn(std::string_view column);  // jumlah_sdm, jumlah_pegawai, jumlah_tenaga_kerja
bool isDecimalPercentColumn(std::string_view form_code, std::string_view column,
                            std::string_view sandi);

// "1.500" 1.5, "Rp 1.234.567,89" 1234567.89, "(2.500)" -2.5, "-" / "" / "<nil>" nullopt.
std::optional<double> parseImportNumber(std::string_view text);

// Days of a month (1–12) of the Gregorian calendar.
int daysInMonth(int year, int month);

struct PeriodeDates {
  std::string compact;  // 20261231, for file names
  std::string dashed;   // 2026-12-31, for headers
};
// A year alone dates a plan 31 December, a realisation 30 June; YYYYMM its month end; eight or
// more characters their first eight; anything else as passed.
PeriodeDates normalizePeriodeDates(std::string_view periode, bool realisasi);

// At most the first `max_chars` code points of a UTF-8 text, never cut inside one.
std::string CutCodePoints(std::string_view text, size_t max_chars);

// "Rp 12.35 Miliar", "Rp -2.50 Juta", "Rp 999999".
std::string formatMiliar(double amount);

}  // namespace rovalt::rbb
