// The parts of the shared report services that need no database: exact amounts, the date rule,
// the form aliases of the audit log, the bank index, RFC 3339 times, the context, the report id
// a register request names and the buffered export file.

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <ctime>
#include <limits>
#include <thread>

#include "modules/common/acc_service.h"
#include "modules/common/audit_handler.h"
#include "modules/common/audit_service.h"
#include "modules/common/saldo_amount.h"
#include "modules/common/register_request.h"
#include "modules/common/settings_table.h"
#include "pkg/utils/buffered_file.h"
#include "pkg/utils/context.h"
#include "test_support.h"

namespace rovalt::service {
namespace {

// An Amount counts ten-thousandths, so 123.45 is 1234500 units. The fifth decimal decides the
// rounding: 1.23455 is 12345.5 units and becomes 12346, while -1.23454999 stays at -12345.
TEST(SaldoAmount, ParsesDecimalTextExactlyAndRoundsHalfAwayFromZero) {
  struct Case {
    const char* text;
    AmountParse parse;
    Amount units;
  };
  // The range is that of a signed 64-bit integer and so is not symmetric: 922337203685477.5808
  // overflows, but the same digits with a minus sign are the smallest valid amount. Blanks are not
  // trimmed, so " 1" is invalid.
  const Case cases[] = {
      {"0", AmountParse::kOk, 0},
      {"0.00", AmountParse::kOk, 0},
      {"-0.00", AmountParse::kOk, 0},
      {"123.45", AmountParse::kOk, 1234500},
      {"-123.45", AmountParse::kOk, -1234500},
      {"+7", AmountParse::kOk, 70000},
      {".5", AmountParse::kOk, 5000},
      {"0.0001", AmountParse::kOk, 1},
      {"0.00005", AmountParse::kOk, 1},  // half away from zero
      {"-0.00005", AmountParse::kOk, -1},
      {"0.000049999", AmountParse::kOk, 0},
      {"1.23455", AmountParse::kOk, 12346},
      {"-1.23454999", AmountParse::kOk, -12345},
      {"007.10", AmountParse::kOk, 71000},
      {"1.5E+3", AmountParse::kOk, 15000000},
      {"25e-4", AmountParse::kOk, 25},
      {"922337203685477.5807", AmountParse::kOk, std::numeric_limits<Amount>::max()},
      {"-922337203685477.5808", AmountParse::kOk, std::numeric_limits<Amount>::min()},
      {"922337203685477.5808", AmountParse::kOverflow, 0},
      {"99999999999999999999.99", AmountParse::kOverflow, 0},
      {"", AmountParse::kInvalid, 0},
      {"-", AmountParse::kInvalid, 0},
      {".", AmountParse::kInvalid, 0},
      {"12a", AmountParse::kInvalid, 0},
      {"1e", AmountParse::kInvalid, 0},
      {" 1", AmountParse::kInvalid, 0},
      {"1.2.3", AmountParse::kInvalid, 0},
  };
  for (const Case& c : cases) {
    Amount a = 0;
    EXPECT_EQ(ParseAmount(c.text, a), c.parse) << c.text;
    // The units are compared for parsed texts alone; what the output holds after an overflow or an
    // invalid text is left open here.
    if (c.parse == AmountParse::kOk) {
      EXPECT_EQ(a, c.units) << c.text;
    }
  }
}

TEST(SaldoAmount, DoubleIsTheNearestToTheDecimalAndSumsDetectOverflow) {
  // 900719925474.0993 is 9007199254740993 units, one more than 2^53, which a double cannot hold.
  // Converting the units to double first and then dividing would round twice, so such values test
  // that the result is the nearest double to the decimal itself.
  for (const char* text : {"0.1", "123.45", "-98765432.01", "4086545000.00", "1234567890123.47",
                           "-922337203685477.5807", "900719925474.0993", "900719925474.0991"}) {
    Amount a = 0;
    ASSERT_EQ(ParseAmount(text, a), AmountParse::kOk) << text;
    // Exact equality is meant: strtod gives the double nearest to the text, and a tolerance would
    // hide an error in the last bit.
    EXPECT_EQ(AmountToDouble(a), std::strtod(text, nullptr)) << text;
  }
  EXPECT_EQ(AmountText(-1234500), "-123.4500");
  EXPECT_EQ(AmountText(1), "0.0001");
  EXPECT_EQ(AddAmount(1, 2), Amount{3});
  // An overflowing sum gives an empty optional instead of a wrapped number, so callers have to
  // test the result before using it.
  EXPECT_FALSE(AddAmount(std::numeric_limits<Amount>::max(), 1).has_value());
}

TEST(AccDateRule, PeriodsDaysAndOtherTexts) {
  // A year and month become the last day of that month, with the century rule for leap years: 1900
  // ends February on the 28th, 2000 on the 29th. Full dates are rewritten with hyphens, and a text
  // that is neither, such as month 13, comes back unchanged.
  const std::pair<const char*, const char*> cases[] = {
      {"202402", "2024-02-29"},
      {"2024-02", "2024-02-29"},
      {"202302", "2023-02-28"},
      {"190002", "1900-02-28"},
      {"200002", "2000-02-29"},
      {"202511", "2025-11-30"},
      {"20240215", "2024-02-15"},
      {"2024-02-15", "2024-02-15"},
      {"2025/12/31", "2025-12-31"},
      {"202513", "202513"},
      {"2025", "2025"},
      {"", ""},
      {"tgl 2025-1-5", "tgl 2025-1-5"},
  };
  for (const auto& [in, key] : cases) EXPECT_EQ(TanggalKey(in), key) << in;
}

TEST(AuditFormAliases, TheRulesOfTheExampleTable) {
  using V = std::vector<std::string>;
  // The trimmed form comes first in each list, and the comparison covers the order as well. A
  // third part is dropped from the derived names: F12.3.9 gives form1203, not a name with the 9 in
  // it.
  const std::pair<const char*, V> cases[] = {
      {"0600", {"0600"}},
      {"F6", {"F6", "f6", "form0600", "0600", "lbi_2018_06"}},
      {"F06", {"F06", "f06", "form0600", "0600", "lbi_2018_06"}},
      {"f6.1", {"f6.1", "F6.1", "form0601", "form061", "lbi_2018_06_1", "0601"}},
      {"lbi_2018_06", {"lbi_2018_06", "LBI_2018_06", "form0600", "0600", "F6"}},
      {"lbi_2018_06_1", {"lbi_2018_06_1", "LBI_2018_06_1", "form0601", "form061", "F6.1"}},
      {"lbi_2018_05", {"lbi_2018_05", "LBI_2018_05", "form0500", "0500", "F5"}},
      {" F01 ", {"F01", "f01", "form0100", "0100", "lbi_2018_01"}},
      {"LBI_2018_06", {"LBI_2018_06", "lbi_2018_06"}},  // rule L wants the lower-case beginning
      {"F12.3.9", {"F12.3.9", "f12.3.9", "form1203", "form123", "lbi_2018_12_3", "1203"}},
      {"updateData", {"updateData", "updatedata", "UPDATEDATA"}},
      {"  ", {}},
  };
  for (const auto& [form, aliases] : cases) EXPECT_EQ(FormAliases(form), aliases) << form;
  // "0601" is not an alias of lbi_2018_06_1: only its table name finds such an entry.
  const V of061 = FormAliases("lbi_2018_06_1");
  EXPECT_EQ(std::count(of061.begin(), of061.end(), "0601"), 0);
}

TEST(SettingsBankIndex, OnlyAPositiveDecimalIntegerNamesAColumn) {
  // Blanks around the number are allowed but not inside it, and a number too large for 64 bits
  // gives no index instead of a cut-off one.
  const std::pair<const char*, std::optional<int64_t>> cases[] = {
      {"2", 2},
      {" 2 ", 2},
      {"+2", 2},
      {"12", 12},
      {"0", std::nullopt},
      {"-1", std::nullopt},
      {"2.0", std::nullopt},
      {"abc", std::nullopt},
      {"", std::nullopt},
      {"+", std::nullopt},
      {"2 3", std::nullopt},
      {"99999999999999999999", std::nullopt},
  };
  for (const auto& [text, n] : cases) EXPECT_EQ(ParseBankIndex(text), n) << text;
}

TEST(AuditTimes, Rfc3339InTheLocalZoneWithItsOffset) {
  using namespace std::chrono;
  const auto t = system_clock::time_point(seconds(1764472830));  // 2025-11-30 03:20:30 UTC
  {
    rovalt::testing::EnvGuard tz("TZ", "Asia/Jakarta");
    // Changing TZ alone is not enough: the reentrant local time functions need not read it again,
    // so tzset has to follow each change.
    tzset();
    EXPECT_EQ(http::Rfc3339Local(t), "2025-11-30T10:20:30+07:00");
    // Trailing zeros of the fraction are dropped, so 250000 microseconds print as .25, and a whole
    // second prints no fraction at all.
    EXPECT_EQ(http::Rfc3339Local(t + microseconds(250000)), "2025-11-30T10:20:30.25+07:00");
  }
  {
    rovalt::testing::EnvGuard tz("TZ", "UTC");
    tzset();
    EXPECT_EQ(http::Rfc3339Local(t), "2025-11-30T03:20:30Z");
  }
  {
    // Subtracting 3:30 from 03:20:30 also crosses midnight, so the date moves back to the 29th.
    rovalt::testing::EnvGuard tz("TZ", "America/St_Johns");  // a half-hour offset
    tzset();
    EXPECT_EQ(http::Rfc3339Local(t), "2025-11-29T23:50:30-03:30");
  }
  // The last guard's scope has ended here, so this makes the C library take up the TZ now in force
  // for the tests that follow.
  tzset();
}

TEST(JobContext, DeadlineAndStopToken) {
  Context background;
  EXPECT_FALSE(background.Done());
  EXPECT_NO_THROW(background.Check());

  std::stop_source stop;
  Context stoppable(stop.get_token());
  EXPECT_FALSE(stoppable.Done());
  stop.request_stop();
  EXPECT_TRUE(stoppable.Stopped());
  EXPECT_THROW(stoppable.Check(), Error);

  Context past(Context::Clock::now() - std::chrono::seconds(1));
  EXPECT_TRUE(past.Expired());
  try {
    past.Check();
    FAIL() << "no throw";
  } catch (const Error& e) {
    EXPECT_STREQ(e.what(), "batas waktu proses habis");
  }
  const auto soon = Context::Clock::now() + std::chrono::seconds(5);
  // The earlier of the two limits wins: five seconds from now is sooner than one hour.
  EXPECT_LE(Context(soon).DeadlineWithin(std::chrono::hours(1)), soon);
  // The call reads the clock itself, so its result can be checked only against readings taken just
  // before and just after it.
  const auto before = Context::Clock::now();
  const auto bounded = background.DeadlineWithin(std::chrono::seconds(1));
  const auto after = Context::Clock::now();
  EXPECT_GE(bounded, before + std::chrono::seconds(1));
  EXPECT_LE(bounded, after + std::chrono::seconds(1));
}

TEST(ReportIdOf, WhatEachJsonValueNames) {
  // A JSON number is cut to its whole part, but a text must be a whole number once trimmed: 12.9
  // gives 12 while "12.5" gives 0. Numbers outside the signed 64-bit range, such as 1e30, give 0
  // too.
  const struct {
    const char* json;
    int64_t id;
  } cases[] = {
      {"12", 12},        {"-3", -3},          {"12.9", 12},  {"\" 42 \"", 42}, {"\"4,2\"", 0},
      {"\"12.5\"", 0}, {"\"\"", 0},          {"null", 0},   {"true", 0},       {"[1]", 0},
      {"1e30", 0},       {"18446744073709551615", 0},
  };
  for (const auto& c : cases) {
    const json::Json v = json::Json::parse(c.json);
    EXPECT_EQ(ReportIdOf(&v), c.id) << c.json;
  }
  EXPECT_EQ(ReportIdOf(nullptr), 0);
}

TEST(BufferedFile, TruncateDropsWhatCameAfterEvenOnceFlushedAndCloseKeepsTheRest) {
  testing::TempDir dir;
  const std::string path = dir.str() + "/out.txt";
  utils::BufferedFile file(path, 0600);
  file.Write("HEADER\n");
  const uint64_t header = file.Size();
  // More than one buffer, so the part to drop has reached the disk already.
  const std::string row(utils::BufferedFile::kBufferBytes / 3, 'x');
  for (int i = 0; i < 4; ++i) file.Write(row);
  file.Truncate(header);
  EXPECT_EQ(file.Size(), header);
  file.Write("ROW\n");
  // Two bytes past the header leave "RO" of the row just written.
  file.Truncate(header + 2);  // inside the buffer
  file.Close();
  std::ifstream in(path, std::ios::binary);
  std::stringstream got;
  got << in.rdbuf();
  EXPECT_EQ(got.str(), "HEADER\nRO");
  EXPECT_THROW(utils::BufferedFile(dir.str() + "/no/such/dir.txt", 0600), Error);
}

}  // namespace
}  // namespace rovalt::service
