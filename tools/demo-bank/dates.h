#pragma once
// Calendar days as whole numbers (days since 1970-01-01), the generator's only date type.

#include <cstdio>
#include <string>

namespace rovalt::demobank {

struct Civil {
  int y, m, d;
};

inline int DaysFromCivil(int y, int m, int d) {
  y -= m <= 2;
  const int era = (y >= 0 ? y : y - 399) / 400;
  const int yoe = y - era * 400;
  const int doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
  const int doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  return era * 146097 + doe - 719468;
}

inline Civil CivilFromDays(int z) {
  z += 719468;
  const int era = (z >= 0 ? z : z - 146096) / 146097;
  const int doe = z - era * 146097;
  const int yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const int doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const int mp = (5 * doy + 2) / 153;
  const int d = doy - (153 * mp + 2) / 5 + 1;
  const int m = mp + (mp < 10 ? 3 : -9);
  return {yoe + era * 400 + (m <= 2), m, d};
}

inline int DaysInMonth(int y, int m) {
  static const int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  const bool leap = (y % 4 == 0 && y % 100 != 0) || y % 400 == 0;
  return m == 2 && leap ? 29 : kDays[m - 1];
}

// The same day of the month k months later, on the month's last day when it has fewer days.
inline int AddMonths(int day, int k) {
  Civil c = CivilFromDays(day);
  int months = c.y * 12 + (c.m - 1) + k;
  int y = months / 12, m = months % 12 + 1;
  int d = c.d < DaysInMonth(y, m) ? c.d : DaysInMonth(y, m);
  return DaysFromCivil(y, m, d);
}

inline int MonthEnd(int day) {
  Civil c = CivilFromDays(day);
  return DaysFromCivil(c.y, c.m, DaysInMonth(c.y, c.m));
}

inline bool IsMonthEnd(int day) { return MonthEnd(day) == day; }

// "YYYY-MM-DD"
inline std::string FormatDate(int day) {
  Civil c = CivilFromDays(day);
  char buf[48];
  std::snprintf(buf, sizeof buf, "%04d-%02d-%02d", c.y, c.m, c.d);
  return buf;
}

// "YYMMDD", the suffix of the dated snapshot tables.
inline std::string Yymmdd(int day) {
  Civil c = CivilFromDays(day);
  char buf[48];
  std::snprintf(buf, sizeof buf, "%02d%02d%02d", c.y % 100, c.m, c.d);
  return buf;
}

}  // namespace rovalt::demobank
