/*
 * Checks periods and prefixes character by character and maps codes to their Indonesian labels.
 * The checks look at the length first, so the later indexing and substrings stay in range.
 */
#include "modules/scv/scv_names.h"

#include <cstdio>

namespace rovalt::scv {
namespace {

// True for empty text as well, so callers test the length beside it.
bool Digits(std::string_view s) {
  for (char c : s)
    if (c < '0' || c > '9') return false;
  return true;
}

// Needs digits only; the callers pass at most four, so the int cannot overflow.
int Number(std::string_view s) {
  int n = 0;
  for (char c : s) n = n * 10 + (c - '0');
  return n;
}

}  // namespace

bool IsValidPeriode(std::string_view p) {
  if (p.size() != 6 || !Digits(p)) return false;
  const int month = Number(p.substr(4, 2));
  return month >= 1 && month <= 12;
}

bool IsValidPrefix(std::string_view p) {
  return p.size() == 8 && IsValidPeriode(p.substr(0, 6)) && p[6] == '_' && p[7] >= '0' &&
         p[7] <= '3';
}

// The month is not checked: 202599 gives 202598. For 202601 the month falls to 0, so it becomes 12
// and the year 2025.
std::string PreviousPeriode(std::string_view p) {
  if (p.size() != 6 || !Digits(p)) return std::string(p);
  int year = Number(p.substr(0, 4)), month = Number(p.substr(4, 2)) - 1;
  if (month < 1) {
    month = 12;
    --year;
  }
  char buf[16];
  // The year stops at 0, so 000001 gives 000012 and not a minus sign.
  std::snprintf(buf, sizeof(buf), "%04d%02d", year < 0 ? 0 : year, month);
  return buf;
}

std::string_view KindName(std::string_view kind) {
  if (kind == "0") return "Pelaporan Rutin";
  if (kind == "1") return "Koreksi Pertama";
  if (kind == "2") return "Koreksi Kedua";
  if (kind == "3") return "Koreksi Ketiga";
  return "";
}

std::string_view SendingPeriodName(std::string_view code) {
  if (code == "M") return "Periode Bulanan";
  if (code == "S") return "Periode Semesteran";
  if (code == "D") return "Sewaktu-waktu";
  return "";
}

std::string_view MonthName(int month) {
  static constexpr std::array<std::string_view, 12> kNames = {
      "Januari", "Februari", "Maret",     "April",   "Mei",      "Juni",
      "Juli",    "Agustus",  "September", "Oktober", "November", "Desember"};
  // The range test must come before the index, which is one less than the month.
  return month >= 1 && month <= 12 ? kNames[month - 1] : "";
}

}  // namespace rovalt::scv
