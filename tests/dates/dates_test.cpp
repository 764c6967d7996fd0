/*
 * Checks the date helpers against tables of cases that pair an input with its exact output or
 * error text. ErrorOf turns a thrown Error into its message, so failures are compared by plain
 * equality like results. The time zone is state of the whole process, so a test whose dates depend
 * on local time builds a LocalZone before its first call, and the destructor restores the zone for
 * later tests. Each loop streams a label for its row into the message and uses EXPECT, so one bad
 * row is named and the rest still run.
 */
#include <gtest/gtest.h>

#include <ctime>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "pkg/utils/date_util.h"
#include "pkg/utils/error.h"
#include "test_support.h"

namespace rovalt::utils {
namespace {

// The local zone of a test: UTC+7 (POSIX writes the offset with the opposite sign).
class LocalZone {
 public:
  // The guard sets TZ in the initialiser list, so tzset() in the body already reads the new value;
  // the C library may keep the old zone until it is told to look again.
  explicit LocalZone(const char* tz) : guard_("TZ", tz) { tzset(); }

 private:
  // Declared first so it runs last, after the guard has put TZ back.
  struct Reread {
    ~Reread() { tzset(); }
  } reread_;
  testing::EnvGuard guard_;
};

// Catches Error only, so an exception of another type escapes and fails the test. A call that does
// not throw gives "<no error>", which matches none of the expected messages.
std::string ErrorOf(const std::function<void()>& f) {
  try {
    f();
  } catch (const Error& e) {
    return e.what();
  }
  return "<no error>";
}

TEST(EndOfMonth, LastDayAtLocalMidnight) {
  LocalZone zone("UTC-7");
  struct Case {
    const char* period;
    const char* date;
  };
  // Covers February in a leap year and in an ordinary one, a 31-day month, and December, whose
  // following month lies in another year.
  for (const Case c : {Case{"202402", "2024-02-29"}, Case{"202302", "2023-02-28"},
                       Case{"202412", "2024-12-31"}, Case{"202401", "2024-01-31"}}) {
    const DateTime t = EndOfMonth(c.period);
    EXPECT_EQ(YYYYMMDDStrip(t), c.date) << c.period;
    EXPECT_TRUE(t.local);
    // One sum stands for three checks: with no negative part it is zero only when hour, minute and
    // second all are.
    EXPECT_EQ(t.hour + t.minute + t.second, 0);
  }
  // Midnight of 29 February 2024 at UTC+7 is 17:00 UTC of the day before.
  EXPECT_EQ(std::chrono::system_clock::to_time_t(EndOfMonth("202402").Instant()), 1709139600);
}

// The length is judged before the content. "2024-1" and "2024AB" have six characters and so reach
// the format error, which quotes the period, while "20241" stops at the length error.
TEST(EndOfMonth, Errors) {
  struct Case {
    const char* period;
    const char* error;
  };
  for (const Case c : {
           Case{"20241", "periode harus YYYYMM (6 digit)"},
           Case{"2024011", "periode harus YYYYMM (6 digit)"},
           Case{"", "periode harus YYYYMM (6 digit)"},
           Case{"202413", "format periode tidak valid: 202413"},
           Case{"202400", "format periode tidak valid: 202400"},
           Case{"2024-1", "format periode tidak valid: 2024-1"},
           Case{"2024AB", "format periode tidak valid: 2024AB"},
           Case{"20x401", "format periode tidak valid: 20x401"},
       }) {
    EXPECT_EQ(ErrorOf([&] { EndOfMonth(c.period); }), c.error) << c.period;
  }
}

// Blanks around the text are dropped, and so is the fraction of a second: "10:20:30.5" gives
// second 30. A text without a time leaves the time fields at the defaults of DateTime.
TEST(ParseFlexibleDate, AcceptedShapesInUtc) {
  struct Case {
    const char* text;
    DateTime want;
  };
  for (const Case c : {
           Case{"31/01/2024", {2024, 1, 31}},
           Case{"31-01-2024", {2024, 1, 31}},
           Case{"20240131", {2024, 1, 31}},
           Case{" 2024-01-31 ", {2024, 1, 31}},
           Case{"2024-01-31 10:20:30", {2024, 1, 31, 10, 20, 30}},
           Case{"2024-01-31 10:20:30.5", {2024, 1, 31, 10, 20, 30}},
           Case{"2024-02-29", {2024, 2, 29}},
       }) {
    const DateTime t = ParseFlexibleDate(c.text);
    EXPECT_EQ(std::vector<int>({t.year, t.month, t.day, t.hour, t.minute, t.second}),
              std::vector<int>({c.want.year, c.want.month, c.want.day, c.want.hour,
                                c.want.minute, c.want.second}))
        << c.text;
    EXPECT_FALSE(t.local);
  }
  // One day after the epoch is 86400 seconds when the text is read as UTC; read as local time at
  // UTC+7 it would be 61200.
  EXPECT_EQ(std::chrono::system_clock::to_time_t(ParseFlexibleDate("1970-01-02").Instant()),
            86400);
}

// Blank text and year 0000 share one message. The other message quotes the text after trimming, so
// " 2024-1-31" is reported without its leading blank. An impossible day such as 2023-02-29 is
// refused, not rolled over to 1 March.
TEST(ParseFlexibleDate, Errors) {
  struct Case {
    const char* text;
    const char* error;
  };
  for (const Case c : {
           Case{"", "tanggal kosong atau 0000"},
           Case{"   ", "tanggal kosong atau 0000"},
           Case{"0000-01-01", "tanggal kosong atau 0000"},
           Case{"2023-02-29", "gagal mengenali format tanggal: 2023-02-29"},
           Case{"2024-13-01", "gagal mengenali format tanggal: 2024-13-01"},
           Case{" 2024-1-31", "gagal mengenali format tanggal: 2024-1-31"},
           Case{"31.01.2024", "gagal mengenali format tanggal: 31.01.2024"},
           Case{"2024-01-31 24:00:00", "gagal mengenali format tanggal: 2024-01-31 24:00:00"},
           Case{"2024-01-31T10:20:30", "gagal mengenali format tanggal: 2024-01-31T10:20:30"},
       }) {
    EXPECT_EQ(ErrorOf([&] { ParseFlexibleDate(c.text); }), c.error) << c.text;
  }
}

TEST(NormalizeDateValue, Values) {
  // Must come before the table, whose EndOfMonth entry is computed while the table is built. The
  // epoch cases need it too: 1706720400000 ms is 17:00 UTC on 31 January 2024, which is midnight
  // of 1 February at UTC+7.
  LocalZone zone("UTC-7");
  struct Case {
    DateInput in;
    std::optional<std::string> out;
    const char* what;
  };
  const std::vector<Case> cases = {
      {std::monostate{}, std::nullopt, "nothing"},
      {DateTime{}, std::nullopt, "zero date-time"},
      {EndOfMonth("202402"), "2024-02-29", "date-time"},
      {std::string("20240131"), "2024-01-31", "8 digits"},
      {int64_t{20240131}, "2024-01-31", "whole number"},
      {20240131.0, "2024-01-31", "whole number as double"},
      {2.5, std::nullopt, "fraction"},
      {std::string("31/01/2024"), "2024-01-31", "day/month/year"},
      {std::string("31-01-2024"), "2024-01-31", "day-month-year"},
      {std::string("ab/cd/efgh"), "efgh-cd-ab", "moved as they are"},
      {std::string(" 2024-01-31T10:00:00Z "), "2024-01-31", "dashed prefix"},
      {std::string("2024-01-31 10:20:30"), "2024-01-31", "date and time"},
      {std::string("1706720400000"), "2024-02-01", "epoch ms, local date"},
      {int64_t{1706720400000}, "2024-02-01", "epoch ms as number"},
      {std::string("0001-01-01 00:00:00"), std::nullopt, "year 1"},
      {std::string("0000-00-00 00:00:00"), std::nullopt, "zero date-time text"},
      {std::string("0000-00-00"), std::nullopt, "zero date"},
      {std::string("00000000"), std::nullopt, "zero compact"},
      {std::string("null"), std::nullopt, "null"},
      {std::string("NULL"), std::nullopt, "NULL"},
      {std::string("<nil>"), std::nullopt, "<nil>"},
      {std::string("  "), std::nullopt, "blank"},
      {std::string("kemarin"), std::nullopt, "unreadable"},
  };
  for (const Case& c : cases) EXPECT_EQ(NormalizeDateValue(c.in), c.out) << c.what;
}

// Follows a JSON value through DateInputFromJson into NormalizeDateValue. Whole numbers and
// strings become dates; null, a boolean and an array give no date and raise no error.
TEST(NormalizeDateValue, JsonValues) {
  struct Case {
    const char* json;
    std::optional<std::string> out;
  };
  for (const Case& c : std::vector<Case>{{"20240131", "2024-01-31"},
                                         {"20240131.0", "2024-01-31"},
                                         {"\"31/01/2024\"", "2024-01-31"},
                                         {"null", std::nullopt},
                                         {"true", std::nullopt},
                                         {"[20240131]", std::nullopt}}) {
    EXPECT_EQ(NormalizeDateValue(DateInputFromJson(json::Json::parse(c.json))), c.out) << c.json;
  }
}

// A result of 0 means that no character length was found. "varchar(10,2)" gives 0 since its
// brackets hold more than one number, and "nchar(8)" shows that the type name must match from its
// start.
TEST(ExtractColumnLength, CharacterTypesOnly) {
  struct Case {
    const char* type;
    int length;
  };
  for (const Case c : {Case{"varchar(8)", 8}, Case{"CHAR (6)", 6},
                       Case{"character varying ( 20 )", 20}, Case{" VARCHAR(255) ", 255},
                       Case{"char(4) binary", 4}, Case{"int(11)", 0}, Case{"varchar", 0},
                       Case{"decimal(18,2)", 0}, Case{"varchar(10,2)", 0}, Case{"char)8(", 0},
                       Case{"nchar(8)", 0}, Case{"", 0}}) {
    EXPECT_EQ(ExtractColumnLength(c.type), c.length) << c.type;
  }
}

// Lengths 8, 6 and 4 give YYYYMMDD, YYYYMM and YYYY without dashes. Other lengths, and types
// without a usable one such as "char(-3)", keep the dashed date; input that is no date gives no
// value whatever the column.
TEST(NormalizeDateForColumn, ShapeFollowsTheColumn) {
  struct Case {
    DateInput in;
    const char* type;
    std::optional<std::string> out;
  };
  const std::vector<Case> cases = {
      {std::string("2024-01-31"), "char(8)", "20240131"},
      {std::string("2024-01-31"), "CHAR (6)", "202401"},
      {std::string("2024-01-31"), "char(4)", "2024"},
      {std::string("31/01/2024"), "varchar(8)", "20240131"},
      {std::string("2024-01-31"), "varchar(10)", "2024-01-31"},
      {std::string("2024-01-31"), "date", "2024-01-31"},
      {std::string("2024-01-31"), "datetime", "2024-01-31"},
      {std::string("2024-01-31"), "decimal(18,2)", "2024-01-31"},
      {std::string("2024-01-31"), "char(-3)", "2024-01-31"},
      {std::string(""), "char(8)", std::nullopt},
      {std::string("bukan tanggal"), "char(8)", std::nullopt},
      {std::monostate{}, "date", std::nullopt},
  };
  for (const Case& c : cases) EXPECT_EQ(NormalizeDateForColumn(c.in, c.type), c.out) << c.type;
}

}  // namespace
}  // namespace rovalt::utils
