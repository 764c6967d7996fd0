/*
 * Follows a database value from the server to its readers. FromCell and MakeRowMap tag each cell
 * with a kind, and the conversion functions then choose their rule by that kind, so the same
 * characters can read differently: "1,234.50" is 1234.5 as Text but 0 as Bytes. Input that cannot
 * be read gives 0 or an empty string instead of an error. The first tests build values by hand;
 * the later ones check that real MariaDB columns arrive with the kinds those rules rely on.
 */
#include <gtest/gtest.h>

#include <map>

#include "pkg/utils/global_helper.h"
#include "scratch_db.h"

namespace rovalt::utils {
namespace {

using K = DbValue::Kind;

// The fields run from year down to second, then microseconds. The two values differ only in time
// of day, which decides whether NormalizeRawBytes writes a date alone or a date with time.
const CellDateTime kMidnight{2024, 1, 31, 0, 0, 0, 0};
const CellDateTime kMorning{2024, 1, 31, 8, 30, 0, 0};

TEST(ToFloat64, ReadsEachKindByItsOwnRule) {
  struct Case {
    DbValue in;
    double want;
  };
  // A number must fill the whole value: "12abc" gives 0, not 12. "nan" and "inf" give 0 too,
  // though common C parsers accept them, and so do booleans and dates: true is not 1.
  const Case cases[] = {
      {DbValue::Null(), 0},
      {DbValue::Text(" 1,234.50 "), 1234.5},  // text: trimmed, thousands separators gone
      {DbValue::Text("-3,000"), -3000},
      {DbValue::Text("+4.5"), 4.5},
      {DbValue::Text("1e3"), 1000},
      {DbValue::Text("abc"), 0},
      {DbValue::Text("12abc"), 0},
      {DbValue::Text(""), 0},
      {DbValue::Text("   "), 0},
      {DbValue::Text("nan"), 0},
      {DbValue::Text("inf"), 0},
      {DbValue::Bytes("1500.00"), 1500},
      {DbValue::Bytes("1,234.50"), 0},  // bytes: read exactly as stored
      {DbValue::Bytes(" 12.5"), 0},
      {DbValue::Bytes(""), 0},
      {DbValue::Int(7), 7},
      {DbValue::Int(-1234567890123), -1234567890123.0},
      {DbValue::Float(2.25), 2.25},
      {DbValue::Bool(true), 0},
      {DbValue::Time(kMorning), 0},
  };
  for (const auto& c : cases) {
    EXPECT_DOUBLE_EQ(ToFloat64(c.in), c.want) << static_cast<int>(c.in.kind) << " '" << c.in.str
                                              << "'";
  }
}

TEST(ToString, KeepsBytesAndTrimsTheRest) {
  struct Case {
    DbValue in;
    std::string want;
  };
  // Floats use the shortest plain decimal form: 0.1 stays "0.1", where std::to_string would give
  // "0.100000", and 20240131.0 keeps its eight digits so that a date stored as a number stays
  // readable.
  const Case cases[] = {
      {DbValue::Null(), ""},
      {DbValue::Bytes("  ab  "), "  ab  "},
      {DbValue::Text("  ab  "), "ab"},
      {DbValue::Int(-12), "-12"},
      {DbValue::Float(0.1), "0.1"},
      {DbValue::Float(1234567.0), "1234567"},
      {DbValue::Float(20240131.0), "20240131"},  // never exponent form
      {DbValue::Float(100000000.0), "100000000"},
      {DbValue::Float(-2.5), "-2.5"},
      {DbValue::Bool(true), "true"},
      {DbValue::Bool(false), "false"},
      {DbValue::Time(kMorning), "2024-01-31 08:30:00"},
  };
  for (const auto& c : cases) EXPECT_EQ(ToString(c.in), c.want) << static_cast<int>(c.in.kind);
}

TEST(NormalizeRawBytes, TurnsBytesAndDatesIntoTexts) {
  struct Case {
    DbValue in;
    DbValue want;
  };
  // The explicit lengths are needed because a std::string built from a bare literal stops at the
  // first NUL. NULs are removed but blanks stay, unlike in ToString on Text. For dates only hour,
  // minute and second count as a time: half a second past midnight still gives the bare date, one
  // full second brings the time back. The all-zero date becomes Null.
  const Case cases[] = {
      {DbValue::Bytes(std::string("AB\0C", 4)), DbValue::Text("ABC")},
      {DbValue::Bytes(" x "), DbValue::Text(" x ")},
      {DbValue::Text(std::string("\0x\0", 3)), DbValue::Text("x")},
      {DbValue::Time(kMidnight), DbValue::Text("2024-01-31")},
      {DbValue::Time({2024, 1, 31, 0, 0, 0, 500000}), DbValue::Text("2024-01-31")},
      {DbValue::Time(kMorning), DbValue::Text("2024-01-31 08:30:00")},
      {DbValue::Time({2024, 1, 31, 0, 0, 1, 0}), DbValue::Text("2024-01-31 00:00:01")},
      {DbValue::Time({}), DbValue::Null()},
      {DbValue::Null(), DbValue::Null()},
      {DbValue::Int(5), DbValue::Int(5)},
      {DbValue::Float(1.5), DbValue::Float(1.5)},
      {DbValue::Bool(true), DbValue::Bool(true)},
  };
  for (const auto& c : cases) {
    const DbValue got = NormalizeRawBytes(c.in);
    EXPECT_EQ(got.kind, c.want.kind) << c.want.str;
    EXPECT_EQ(got, c.want) << got.str;
  }
}

TEST(RowMapReaders, GetStringAndGetFloat64) {
  const RowMap row = {
      {"b", DbValue::Bytes("  x  ")},    {"t", DbValue::Text(" y ")},
      {"i", DbValue::Int(3)},            {"n", DbValue::Null()},
      {"money", DbValue::Bytes("1,5")},  {"typed", DbValue::Text(" 1,500 ")},
      {"f", DbValue::Float(0.25)},       {"dt", DbValue::Time(kMidnight)},
  };
  struct Case {
    const char* key;
    std::string text;
    double number;
  };
  // GetString trims Bytes as well, where ToString keeps their blanks: "  x  " gives "x".
  // GetFloat64 still goes by kind, so "1,5" as Bytes is 0 while " 1,500 " as Text is 1500. A
  // missing key reads like NULL. A midnight date keeps its "00:00:00" here, since only
  // NormalizeRawBytes shortens it.
  const Case cases[] = {
      {"b", "x", 0},         {"t", "y", 0},
      {"i", "3", 3},         {"n", "", 0},
      {"missing", "", 0},    {"money", "1,5", 0},
      {"typed", "1,500", 1500}, {"f", "0.25", 0.25},
      {"dt", "2024-01-31 00:00:00", 0},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(GetString(row, c.key), c.text) << c.key;
    EXPECT_DOUBLE_EQ(GetFloat64(row, c.key), c.number) << c.key;
  }
  EXPECT_EQ(GetString({}, "x"), "");
}

// What the server really hands over: texts and decimals as bytes, numbers as numbers, dates as
// date-times (the zero date included), NULL as nothing.
TEST(FromCell, KeepsTheOriginOfEveryServerValue) {
  testing::PooledScratchDb db;
  db::Conn conn = db.pool()->Acquire();
  // Keeps the zero date below from being refused by a strict mode. The setting belongs to the
  // session, so the insert has to use this same connection.
  conn.Exec("SET SESSION sql_mode = ''");
  conn.Exec(
      "CREATE TABLE v (t VARCHAR(20), d DECIMAL(20,2), i INT, u BIGINT UNSIGNED, f DOUBLE, "
      "da DATE, ts DATETIME, z DATETIME, tm TIME, n VARCHAR(5), bl VARBINARY(8))");
  // The unsigned value is 2^64 - 1, beyond a signed 64-bit integer, which is why it is expected
  // back as digits in Bytes. The first column goes in as a parameter so that its five bytes keep
  // the NUL.
  conn.Exec(
      "INSERT INTO v VALUES (?, 1500, -12, 18446744073709551615, 2.5, '2024-01-31', "
      "'2024-01-31 08:30:00', '0000-00-00 00:00:00', '10:15:00', NULL, 'b')",
      {std::string(" a\0b ", 5)});
  const db::ResultSet rs = conn.Query("SELECT * FROM v");
  ASSERT_EQ(rs.rows.size(), 1u);
  const RowMap row = MakeRowMap(rs.columns, rs.rows[0]);

  // DECIMAL(20,2) returns 1500 as the exact text "1500.00", not as a float. A TIME has no date
  // part and stays Bytes, while the zero DATETIME is still a Time with all fields 0 and becomes
  // Null only in NormalizeRawBytes.
  const std::map<std::string, DbValue> want = {
      {"t", DbValue::Bytes(std::string(" a\0b ", 5))},
      {"d", DbValue::Bytes("1500.00")},
      {"i", DbValue::Int(-12)},
      {"u", DbValue::Bytes("18446744073709551615")},
      {"f", DbValue::Float(2.5)},
      {"da", DbValue::Time(kMidnight)},
      {"ts", DbValue::Time(kMorning)},
      {"z", DbValue::Time({})},
      {"tm", DbValue::Bytes("10:15:00")},
      {"n", DbValue::Null()},
      {"bl", DbValue::Bytes("b")},
  };
  // The loop below walks the expected names only, so this count is what would reveal an extra
  // column.
  ASSERT_EQ(row.size(), want.size());
  for (const auto& [name, value] : want) {
    ASSERT_TRUE(row.count(name)) << name;
    EXPECT_EQ(row.at(name), value) << name << " '" << row.at(name).str << "'";
  }
  EXPECT_EQ(NormalizeRawBytes(row.at("t")), DbValue::Text(" ab "));
  EXPECT_EQ(NormalizeRawBytes(row.at("d")), DbValue::Text("1500.00"));
  EXPECT_EQ(NormalizeRawBytes(row.at("da")), DbValue::Text("2024-01-31"));
  EXPECT_EQ(NormalizeRawBytes(row.at("ts")), DbValue::Text("2024-01-31 08:30:00"));
  EXPECT_EQ(NormalizeRawBytes(row.at("z")), DbValue::Null());
  EXPECT_DOUBLE_EQ(ToFloat64(row.at("d")), 1500);
  // Trimming takes the outer blanks but leaves the NUL, so three bytes remain; NormalizeRawBytes
  // above does the reverse and gives " ab ".
  EXPECT_EQ(GetString(row, "t"), std::string("a\0b", 3));
}

TEST(FromCell, FractionalSecondsAndUnreadableDates) {
  // The fraction is scaled to microseconds: ".250" becomes 250000, not 250.
  EXPECT_EQ(DbValue::FromCell({"x", db::ColumnKind::kDateTime}, "2024-01-31 08:30:00.250"),
            DbValue::Time({2024, 1, 31, 8, 30, 0, 250000}));
  // A date that is not in the server's year-first form keeps its original characters as Bytes, so
  // nothing is lost and it is not mistaken for NULL.
  EXPECT_EQ(DbValue::FromCell({"x", db::ColumnKind::kDate}, "31/01/2024"),
            DbValue::Bytes("31/01/2024"));
  EXPECT_EQ(DbValue::FromCell({"x", db::ColumnKind::kInteger}, std::nullopt), DbValue::Null());
}

}  // namespace
}  // namespace rovalt::utils
