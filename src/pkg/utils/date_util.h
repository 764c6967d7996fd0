#pragma once
// Report periods and dates in the shapes they arrive in (page, Excel imports, core banking).
//
// Periods are six-digit texts YYYYMM. A DateTime keeps the calendar fields of a point in time in
// the zone they were read in: EndOfMonth works in local time (the bank's working day), dates
// parsed from text carry no zone and are taken as UTC. All functions are pure apart from reading
// the local time zone, and may run concurrently.

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

#include "pkg/response/json.h"

namespace rovalt::utils {

struct DateTime {
  int year = 0;
  int month = 0;  // 1..12; 0 only in the zero value
  int day = 0;
  int hour = 0;
  int minute = 0;
  int second = 0;
  bool local = false;  // fields in the local time zone (else UTC)

  // The default-constructed value: no date.
  bool IsZero() const { return month == 0; }
  // The point in time these fields name in their zone.
  std::chrono::system_clock::time_point Instant() const;
};

// The number of days of the month: the day before the first of the following month, months
// outside 1..12 counted on into the neighbouring years (month 0 is the December before: 31).
int DaysInMonth(int year, int month);

// The last day of the period's month at 00:00:00 local time. Throws rovalt::InvalidInput
// "periode harus YYYYMM (6 digit)" when the text is not 6 characters long, and
// "format periode tidak valid: <period>" when year or month is no number or the month is
// outside 1..12.
DateTime EndOfMonth(std::string_view period);

// The date as YYYY-MM-DD in the value's own zone, without the time of day.
std::string YYYYMMDDStrip(const DateTime& t);

// Now in the machine's zone as YYYYMMDD_HHMMSS: an export run's folder name, in the staff's
// own time.
std::string LocalStamp();

// The trimmed text read, in this order, as YYYY-MM-DD (10 characters), as the first 19
// characters "YYYY-MM-DD hh:mm:ss" (longer texts, so fractions are ignored), then as
// YYYY-MM-DD, YYYYMMDD, DD/MM/YYYY, DD-MM-YYYY, "YYYY-MM-DD hh:mm:ss"; fields in UTC.
// Throws rovalt::Error "tanggal kosong atau 0000" (empty, or begins with "0000") or
// "gagal mengenali format tanggal: <text>".
DateTime ParseFlexibleDate(std::string_view text);

// A value as a date normaliser meets it: nothing (SQL NULL), a text, a whole number, a
// floating-point number, or a date-time.
using DateInput = std::variant<std::monostate, std::string, int64_t, double, DateTime>;

// A JSON value of an edited row as a DateInput (null → nothing; true/false → their texts;
// objects and arrays → their JSON text, which no date form accepts).
DateInput DateInputFromJson(const json::Json& value);

// The date as YYYY-MM-DD, or nullopt (SQL NULL) for nothing, zero and unreadable values:
// "", "null", "<nil>", "00000000", any text beginning with "0000-00-00" or (longer than 9)
// "0001-01-01"; texts whose 5th and 8th characters are "-" give their first 10 characters;
// 8 digits are YYYYMMDD; DD/MM/YYYY and DD-MM-YYYY are reordered; 13 digits are epoch
// milliseconds read as a local date; the rest goes through ParseFlexibleDate. A whole number
// is read as its digits (20240131 is 31 January 2024), never in exponent form. Never throws.
std::optional<std::string> NormalizeDateValue(const DateInput& value);

// The declared length of a character column type ("varchar(8)", "CHAR (6)",
// "character varying ( 20 )"), 0 for every other type or a type without length.
int ExtractColumnLength(std::string_view column_type);

// NormalizeDateValue shaped for the column: YYYY-MM-DD, except for character columns of length
// 1..9, which get YYYYMMDD cut to their length (char(8) YYYYMMDD, char(6) YYYYMM, char(4) YYYY).
// nullopt for nothing. Never throws.
std::optional<std::string> NormalizeDateForColumn(const DateInput& value,
                                                  std::string_view column_type);

}  // namespace rovalt::utils
