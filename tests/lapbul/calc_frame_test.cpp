// The calculators' shared frame: cleaners, the date rule, flags, names, exact amounts, UTF-8
// cuts, and the form writer's batches against a real table.
#include <string>
#include <vector>

#include "lapbul_fixture.h"
#include "modules/lapbul/calc/frame.h"
#include "pkg/utils/error.h"
#include "pkg/utils/cat.h"

namespace rovalt::testing {
namespace {

namespace calc = lapbul::calc;

// Pins the calculators' shared helpers in two groups: table-driven tests of functions that need no
// database, and writer tests that borrow a connection from the fixture's pool. A FormWriter sends
// a full batch from Add and needs Flush for the remainder. Each writer test opens the transaction
// before the writer in one inner scope, so leaving that scope without Commit must roll the rows
// back. The counts read afterwards through the pool show which of the two happened.
TEST(LapbulCalcFrame, Cleaners) {
  struct Case {
    const char* in;
    // CleanTextNum keeps ASCII letters and digits in their own case and drops points, dashes,
    // slashes and spaces; CleanDigitsOnly drops the letters as well.
    const char* text_num;
    const char* digits;
  };
  // The second literal is split before its 9 because a hex escape swallows all hex digits that
  // follow it, and \xA99 would no longer fit a char.
  const Case cases[] = {
      {"12.345-67/A b", "1234567Ab", "1234567"},
      {"\xC3\xA9" "9", "9", "9"},  // a non-ASCII letter is dropped
      {"A1-2", "A12", "12"},
      {"", "", ""},
      {" - ", "", ""},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(calc::CleanTextNum(c.in), c.text_num) << c.in;
    EXPECT_EQ(calc::CleanDigitsOnly(c.in), c.digits) << c.in;
  }
}

TEST(LapbulCalcFrame, DateRule) {
  struct Case {
    const char* in;
    const char* out;  // "" = absent
  };
  // The result is the first eight digits, so a time after the date falls away. An input with
  // fewer, such as 2024-6-5 with six, is absent, and so is 1899-12-30 with or without a time.
  const Case cases[] = {
      {"2024-06-15 13:45:00", "20240615"},
      {"20240615", "20240615"},
      {"1899-12-30", ""},
      {"1899-12-30 00:00:00", ""},
      {"2024-6-5", ""},  // seven or fewer digits
      {"", ""},
      {"15/06/2024", "15062024"},  // the rule takes the digits as they stand
  };
  for (const Case& c : cases) {
    const auto d = calc::NormalizeDate(c.in);
    EXPECT_EQ(d.value_or(""), c.out) << c.in;
  }
  // Dashes go in only when there are eight digits to split; the seven of 2025123 come back
  // unchanged instead of raising an error.
  EXPECT_EQ(calc::IsoFromYmd("20251231"), "2025-12-31");
  EXPECT_EQ(calc::IsoFromYmd("2025123"), "2025123");
  struct Year {
    const char* in;
    const char* out;
  };
  // A calendar year is added, not 365 days: 31 December 2023 gives 31 December 2024 although a
  // leap day lies between. 29 February 2024 rolls on to 1 March 2025, while a day that does not
  // exist or a short text is absent.
  const Year years[] = {{"20240315", "20250315"}, {"20240229", "20250301"},
                        {"20231231", "20241231"}, {"20240230", ""}, {"2024031", ""}};
  for (const Year& y : years) EXPECT_EQ(calc::AddOneYear(y.in).value_or(""), y.out) << y.in;
  // Index 0 is the variant's NULL alternative. MySQL would treat an empty string for a DATE column
  // as an error or a zero date, depending on its SQL mode.
  EXPECT_TRUE(calc::DateValue("").index() == 0);  // NULL, never ""
  EXPECT_EQ(std::get<std::string>(calc::DateValue("20251231")), "2025-12-31");
}

// IsYa ignores case but wants the whole word, so Y and YES are both refused. Blanks around the
// word are forgiven only when the second argument is true.
TEST(LapbulCalcFrame, FlagsAndVariant) {
  struct Case {
    const char* v;
    bool plain;
    bool trimmed;
  };
  const Case cases[] = {{"YA", true, true},  {"ya", true, true},   {"Ya", true, true},
                        {" YA ", false, true}, {"Y", false, false}, {"YES", false, false},
                        {"", false, false}};
  for (const Case& c : cases) {
    EXPECT_EQ(calc::IsYa(c.v), c.plain) << c.v;
    EXPECT_EQ(calc::IsYa(c.v, true), c.trimmed) << c.v;
  }
  // Without a pool only the hints decide.
  EXPECT_EQ(calc::VariantText(nullptr, "bpr", {"qxb gen 2"}), "QXB Gen 2");
  EXPECT_EQ(calc::VariantText(nullptr, "bpr", {"QXB Umum"}), "QXB Umum");
  // An empty hint is passed over for the next one, and gen2 without its space still comes back in
  // the one fixed spelling.
  EXPECT_EQ(calc::VariantText(nullptr, "bpr", {"", "gen2"}), "QXB Gen 2");
  EXPECT_TRUE(calc::IsGen2Variant("qxb GEN 2"));
  EXPECT_FALSE(calc::IsGen2Variant("QXB Umum"));
}

TEST(LapbulCalcFrame, NamesRefuseBadPrefixes) {
  lapbul::Target t;
  t.main_name = "bpr_db";
  t.reporting_name = "bpr_db_pelaporan";
  EXPECT_EQ(calc::FormTable(t, "202512_0", "lbi_2018_06"), "`bpr_db_pelaporan`.`202512_0_lbi_2018_06`");
  // The prefix becomes part of a quoted identifier, which cannot be bound as a parameter, so a bad
  // one has to throw before a statement is built from it.
  for (const char* bad : {"2025`12", "2025.12", "2025 12", "", "x-y"})
    EXPECT_THROW(calc::FormTable(t, bad, "lbi_2018_06"), Error) << bad;
  // "re folder" puts the snapshots in a database named after the main one plus _re; "RE Gabung"
  // and an empty text leave them in the main database.
  EXPECT_EQ(calc::SnapshotDb(t, "re folder"), "bpr_db_re");
  EXPECT_EQ(calc::SnapshotDb(t, "RE Gabung"), "bpr_db");
  EXPECT_EQ(calc::SnapshotDb(t, ""), "bpr_db");
  EXPECT_EQ(calc::SnapshotTable("bpr_db", "kredit", "251231"), "`bpr_db`.`kredit_251231`");
}

TEST(LapbulCalcFrame, ExactAmounts) {
  struct Case {
    const char* in;
    int64_t cents;  // -999999 = not a plain decimal
    int64_t rupiah;
  };
  // Halves round away from zero: 2.50 gives 3 rupiah, -2.50 gives -3, and 12.345 gives 1235 cents.
  // The two functions differ on odd text: DecimalCents refuses "1,5", while RupiahOf reads the
  // comma as a decimal point and rounds 1.5 to 2, and turns text without a number into 0.
  const Case cases[] = {
      {"2.50", 250, 3},          {"-2.50", -250, -3},       {"2.49", 249, 2},
      {"1000000.00", 100000000, 1000000},                   {"12.345", 1235, 12},
      {"0.005", 1, 0},           {" 7 ", 700, 7},           {"-0.5", -50, -1},
      // Floats would lose this one: 0.1 + 0.2 style error never reaches whole rupiah.
      {"123456789012.50", 12345678901250, 123456789013},
      {"1,5", -999999, 2},       {"", -999999, 0},          {"abc", -999999, 0},
  };
  for (const Case& c : cases) {
    const auto got = calc::DecimalCents(c.in);
    // An absent result would otherwise read as -1 below, a value that none of the rows expects.
    if (c.cents == -999999) EXPECT_FALSE(got.has_value()) << c.in;
    else EXPECT_EQ(got.value_or(-1), c.cents) << c.in;
    EXPECT_EQ(calc::RupiahOf(c.in), c.rupiah) << c.in;
  }
}

TEST(LapbulCalcFrame, Utf8Cuts) {
  const std::string e = "\xC3\xA9";          // é, two bytes
  const std::string rupee = "\xE2\x82\xB9";  // three bytes
  struct Case {
    std::string in;
    size_t max;
    std::string out;
  };
  // The limit counts bytes, and a character that does not fit whole is left out: ab plus the
  // three-byte sign needs five, so a limit of 4 returns just the two bytes of ab.
  const Case cases[] = {
      {"abcdef", 4, "abcd"},
      {"abc" + e, 4, "abc"},  // the é would be split
      {"abc" + e, 5, "abc" + e},
      {"ab" + rupee + "x", 4, "ab"},
      {"ab" + rupee + "x", 5, "ab" + rupee},
      {"", 3, ""},
  };
  for (const Case& c : cases) EXPECT_EQ(calc::CutUtf8(c.in, c.max), c.out) << c.in << " " << c.max;
}

// Adds nothing to the fixture; it gives the writer tests a suite name of their own.
class LapbulCalcWriter : public LapbulBank {};

TEST_F(LapbulCalcWriter, BatchesAndNulls) {
  Exec("CREATE TABLE " + rep_ + ".w (id INT AUTO_INCREMENT PRIMARY KEY, a VARCHAR(10), d DATE, "
       "n DECIMAL(20,2))");
  db::Conn c = pool_->Acquire();
  {
    db::Tx tx(c);
    calc::FormWriter w(c, db::QuoteIdent(rep_, "w"), {"a", "d", "n"}, 500, "flushBatchForm06 error: ");
    // 1001 rows leave one for Flush after two full batches. The even i from 0 to 1000 carry no
    // date, which makes the 501 NULLs counted below, and i = 0 is the single NULL amount.
    for (int i = 0; i < 1001; ++i)
      w.Add({utils::Cat({"r", std::to_string(i)}), calc::DateValue(i % 2 ? "20251231" : ""),
             i == 0 ? db::Value(db::Null{}) : db::Value(int64_t{i})});
    w.Flush();
    EXPECT_EQ(w.written(), 1001u);
    EXPECT_EQ(w.statements(), 3u);  // 500, 500, 1
    tx.Commit();
  }
  EXPECT_EQ(Count("SELECT COUNT(*) FROM " + rep_ + ".w"), 1001);
  EXPECT_EQ(Count("SELECT COUNT(*) FROM " + rep_ + ".w WHERE d IS NULL"), 501);
  EXPECT_EQ(Count("SELECT COUNT(*) FROM " + rep_ + ".w WHERE n IS NULL"), 1);

  // A failed batch names the form and leaves nothing of the transaction behind.
  {
    db::Tx tx(c);
    // With batches of two, the first Add just buffers and the second sends, so the error must come
    // out of Add itself. The text has 19 characters for a VARCHAR(10).
    calc::FormWriter w(c, db::QuoteIdent(rep_, "w"), {"a", "d", "n"}, 2, "flushBatchForm06 error: ");
    w.Add({std::string("x"), db::Value(db::Null{}), db::Value(int64_t{1})});
    try {
      w.Add({std::string("way too long a text"), db::Value(db::Null{}), db::Value(int64_t{1})});
      ADD_FAILURE() << "no error";
    } catch (const Error& e) {
      // rfind from position 0 is a starts-with test; the database's own message after the prefix
      // is left open.
      EXPECT_EQ(std::string(e.what()).rfind("flushBatchForm06 error: ", 0), 0u) << e.what();
    }
  }
  EXPECT_EQ(Count("SELECT COUNT(*) FROM " + rep_ + ".w WHERE a = 'x'"), 0);
  // Probe-or-constant: the column when it exists, the constant under the same label otherwise.
  EXPECT_EQ(calc::ColumnOr(Context::Background(), *pool_, rep_, "w", "a", "n", "0", "saldo_bank"),
            "a.`n` AS `saldo_bank`");
  EXPECT_EQ(calc::ColumnOr(Context::Background(), *pool_, rep_, "w", "a", "saldo_bank", "0",
                           "saldo_bank"),
            "0 AS `saldo_bank`");
}

// Written ahead, batch by batch on a thread of its own: the same rows in the order added, and a
// failed batch still fails the writer (from the next call) and leaves nothing behind.
TEST_F(LapbulCalcWriter, AheadWritesTheRowsInTheirOrderAndTellsAFailedBatch) {
  Exec("CREATE TABLE " + rep_ + ".w (id INT AUTO_INCREMENT PRIMARY KEY, a VARCHAR(10))");
  db::Conn c = pool_->Acquire();
  {
    db::Tx tx(c);
    calc::FormWriter w(c, db::QuoteIdent(rep_, "w"), {"a"}, 7, "flushBatchForm11 error: ", true);
    for (int i = 0; i < 100; ++i) w.Add({std::to_string(i)});
    // Flush must also wait for batches still under way, since the totals are read and Commit runs
    // on the same connection right after it.
    w.Flush();
    EXPECT_EQ(w.written(), 100u);
    EXPECT_EQ(w.statements(), 15u);  // 14 of 7, then 2
    tx.Commit();
  }
  std::string order;
  // The ids are handed out as rows are inserted, so sorting by id shows the order in which the
  // batches reached the table.
  for (const auto& row : pool_->Query("SELECT a FROM " + rep_ + ".w ORDER BY id").rows) order += *row[0] + ",";
  std::string want;
  for (int i = 0; i < 100; ++i) want += std::to_string(i) + ",";
  EXPECT_EQ(order, want);

  for (const bool at_flush : {false, true}) {
    SCOPED_TRACE(at_flush ? "told by Flush" : "told by the next Add");
    {
      db::Tx tx(c);
      calc::FormWriter w(c, db::QuoteIdent(rep_, "w"), {"a"}, 2, "flushBatchForm11 error: ", true);
      w.Add({std::string("y")});
      // This Add fills the batch and hands it to the thread. It stands outside the try because the
      // failure is expected from a later call.
      w.Add({std::string("way too long a text")});
      std::string failure;
      try {
        if (at_flush) {
          w.Flush();
        } else {
          for (int i = 0; i < 4; ++i) w.Add({std::string("z")});
        }
      } catch (const Error& e) {
        failure = e.what();
      }
      // If nothing was thrown, failure is still empty and this check fails too.
      EXPECT_EQ(failure.rfind("flushBatchForm11 error: ", 0), 0u) << failure;
    }
    // The z rows count as well: what was added after the failed batch must not reach the table
    // either.
    EXPECT_EQ(Count("SELECT COUNT(*) FROM " + rep_ + ".w WHERE a IN ('y', 'z')"), 0);
  }
}

}  // namespace
}  // namespace rovalt::testing
