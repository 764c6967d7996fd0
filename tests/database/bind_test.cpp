/*
 * Checks how values and names are put into SQL text. The binding tests use a live connection
 * because both the search for placeholders and the escaping depend on that session's sql_mode.
 * Some compare the bound text itself; others send values to the server and read them back, which
 * shows that the server understands the text as meant. Names cannot be bound as values, so the
 * last test covers their quoting separately and needs no database.
 */
#include <cmath>
#include <cstdlib>
#include <limits>

#include "db_fixture.h"
#include "pkg/utils/error.h"

namespace rovalt::db {
namespace {

using rovalt::testing::Scalar;
using rovalt::testing::ScratchDb;

class BindTest : public ::testing::Test {
 protected:
  void SetUp() override {
    pool_ = Pool::Create(db_.config());
    // Filled here because a connection can only be taken once the pool exists. It is kept for the
    // whole test, so a session setting still holds for later statements.
    conn_.emplace(pool_->Acquire());
  }
  void TearDown() override { conn_.reset(); }

  // Valid only between SetUp and TearDown, while the optional holds a connection.
  Conn& conn() { return *conn_; }
  // Appends to the modes already set instead of replacing them. It affects this session alone and
  // is not undone within the test.
  void NoBackslashEscapes() {
    conn().Exec("SET SESSION sql_mode = CONCAT(@@sql_mode, ',NO_BACKSLASH_ESCAPES')");
  }

  // Members are destroyed in reverse order, so the pool goes before the scratch database it is
  // connected to.
  ScratchDb db_;
  PoolPtr pool_;
  std::optional<Conn> conn_;
};

struct BindCase {
  const char* sql;
  std::vector<Value> args;
  std::string bound;
};

// A doubled quote and, in the default mode, a backslashed one keep a literal open, so a "?" after
// them is still text. "--" starts a comment only before white space, which makes the "?" in "1--?"
// a placeholder. Doubles are written with up to 17 significant digits, hence 0.10000000000000001
// for 0.1.
TEST_F(BindTest, PlaceholdersOutsideQuotesAndCommentsTakeEscapedValues) {
  const std::vector<BindCase> cases = {
      {"SELECT ?", {V("it's")}, "SELECT 'it\\'s'"},
      {"SELECT ?", {V("a\\b\"c")}, "SELECT 'a\\\\b\\\"c'"},
      {"SELECT '?', ?", {int64_t{1}}, "SELECT '?', 1"},
      {"SELECT 'it''s ?', ?", {int64_t{2}}, "SELECT 'it''s ?', 2"},
      {"SELECT 'a\\'?', ?", {int64_t{3}}, "SELECT 'a\\'?', 3"},
      {"SELECT \"?\", `a?b`, `c``?`, ?", {Null{}}, "SELECT \"?\", `a?b`, `c``?`, NULL"},
      {"SELECT ? -- ?\n, ?", {true, false}, "SELECT 1 -- ?\n, 0"},
      {"SELECT ? # ?\n", {int64_t{7}}, "SELECT 7 # ?\n"},
      {"SELECT /* ? */ ?",
       {std::numeric_limits<int64_t>::min()},
       "SELECT /* ? */ -9223372036854775808"},
      {"SELECT 1--?", {int64_t{-5}}, "SELECT 1---5"},
      {"SELECT ?, ?, ?",
       {0.1, -2.5, 1e300},
       "SELECT 0.10000000000000001, -2.5, 1.0000000000000001e+300"},
      {"SELECT ?", {V("😀 Bank")}, "SELECT '😀 Bank'"},
      {"SELECT 1", {}, "SELECT 1"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(conn().Bind(c.sql, c.args), c.bound) << c.sql;
  }
}

// Too few and too many values both throw. The quoted "?" is no placeholder, so its one value is
// already too many. NaN and infinity have no SQL literal.
TEST_F(BindTest, CountMismatchAndNonFiniteNumbersThrow) {
  EXPECT_THROW(conn().Bind("SELECT ?, ?", {int64_t{1}}), Error);
  EXPECT_THROW(conn().Bind("SELECT ?", {int64_t{1}, int64_t{2}}), Error);
  EXPECT_THROW(conn().Bind("SELECT '?'", {int64_t{1}}), Error);
  EXPECT_THROW(conn().Bind("SELECT ?", {std::nan("")}), Error);
  EXPECT_THROW(conn().Bind("SELECT ?", {std::numeric_limits<double>::infinity()}), Error);
  EXPECT_THROW(conn().Exec("SELECT ?", {}), Error);
}

TEST_F(BindTest, BackslashIsPlainInsideLiteralsWhenTheServerSaysSo) {
  // By default 'a\' does not end, so its "?" is part of the literal; without backslash escapes
  // it does end, and the "?" after it is a placeholder.
  EXPECT_THROW(conn().Bind("SELECT 'a\\', ?", {int64_t{1}}), Error);
  NoBackslashEscapes();
  EXPECT_EQ(conn().Bind("SELECT 'a\\', ?", {int64_t{1}}), "SELECT 'a\\', 1");
  // In this mode a quote must be doubled: written as \' it would end the literal, since the
  // backslash is an ordinary character.
  EXPECT_EQ(conn().Bind("SELECT ?", {V("it's a\\b")}), "SELECT 'it''s a\\b'");
}

// Each text goes into a text column and a binary one, so a change made by character set conversion
// would show as a difference from the raw bytes. For the text starting with \' the backslash needs
// escaping as well as the quote: escaping the quote alone would give \\', which ends the literal.
TEST_F(BindTest, TrickyTextIsStoredExactlyInBothEscapeModes) {
  const std::vector<std::string> texts = {
      "it's",
      "\"double\" `back`",
      "back\\slash\\",
      "emoji 😀🏦 ✓ Rp",
      std::string("nul\0byte", 8),
      "line\nbreak\r\ttab \x1a",
      "?",
      "x'); DROP TABLE t; -- ",
      "\\'; DELETE FROM t; #",
  };
  conn().Exec("CREATE TABLE t (id INT AUTO_INCREMENT PRIMARY KEY, v LONGTEXT, b LONGBLOB)");
  // The default mode has to come first, because the switch lasts for the rest of the session.
  for (bool no_backslash : {false, true}) {
    if (no_backslash) NoBackslashEscapes();
    for (const auto& text : texts) {
      const ExecResult r = conn().Exec("INSERT INTO t (v, b) VALUES (?, ?)", {text, text});
      ASSERT_EQ(r.affected_rows, 1u);
      const ResultSet rs =
          conn().Query("SELECT v, b FROM t WHERE id = ?", {static_cast<int64_t>(r.last_insert_id)});
      ASSERT_EQ(rs.rows.size(), 1u);
      EXPECT_EQ(rs.rows[0][0], text) << "no_backslash=" << no_backslash;
      EXPECT_EQ(rs.rows[0][1], text) << "no_backslash=" << no_backslash;
    }
  }
  // Nine texts in two modes make 18 rows; the count also shows that the texts containing DROP and
  // DELETE stayed data.
  EXPECT_EQ(Scalar(conn().Query("SELECT COUNT(*) FROM t")), std::to_string(texts.size() * 2));
}

// Seventeen significant digits are enough to restore a double exactly, so equality is the right
// check. -0.0 equals 0.0, so its sign is not tested. A NULL comes back as nullopt, distinct from
// an empty string.
TEST_F(BindTest, NumbersRoundTripThroughTheServer) {
  conn().Exec("CREATE TABLE n (d DOUBLE, i BIGINT, b TINYINT, z INT NULL)");
  const std::vector<double> doubles = {
      0.1, 1.0 / 3, -123456789.123456789, 1e300, 2.2250738585072014e-308, -0.0};
  for (double d : doubles) {
    conn().Exec("DELETE FROM n");
    conn().Exec("INSERT INTO n VALUES (?, ?, ?, ?)",
                {d, std::numeric_limits<int64_t>::max(), true, Null{}});
    const ResultSet rs = conn().Query("SELECT d, i, b, z FROM n");
    ASSERT_EQ(rs.rows.size(), 1u);
    EXPECT_EQ(std::strtod(rs.rows[0][0]->c_str(), nullptr), d) << *rs.rows[0][0];
    EXPECT_EQ(rs.rows[0][1], "9223372036854775807");
    EXPECT_EQ(rs.rows[0][2], "1");
    EXPECT_EQ(rs.rows[0][3], std::nullopt);
  }
}

// A name that does not fit is refused, never escaped. The hyphen is allowed only for a database,
// which in the two-argument form is the first name.
TEST(QuoteIdentTest, AcceptsOnlyPlainNamesUpTo64Characters) {
  EXPECT_EQ(QuoteIdent("abc"), "`abc`");
  EXPECT_EQ(QuoteIdent("A_1$"), "`A_1$`");
  EXPECT_EQ(QuoteIdent(std::string(64, 'x')), "`" + std::string(64, 'x') + "`");
  EXPECT_EQ(QuoteIdent("bank_pelaporan", "t_neraca"), "`bank_pelaporan`.`t_neraca`");
  // A database name may hold '-' (configured names such as bpr-x); a table or column may not.
  EXPECT_EQ(QuoteDatabase("bpr-x"), "`bpr-x`");
  EXPECT_EQ(QuoteDatabase(std::string(64, '-')), "`" + std::string(64, '-') + "`");
  EXPECT_EQ(QuoteIdent("bpr-x_pelaporan", "t_neraca"), "`bpr-x_pelaporan`.`t_neraca`");
  EXPECT_THROW(QuoteIdent("a-b"), Error);
  EXPECT_THROW(QuoteIdent("db", "a-b"), Error);
  // Each entry must fail in every position, including as a database name. Plain "a-b" is therefore
  // tested apart above, "a-b;" fails for its semicolon and the 65 hyphens for their length.
  for (const std::string& bad :
       {std::string(), std::string(65, 'x'), std::string("a b"), std::string("a`b"),
        std::string("a.b"), std::string("a;b"), std::string("a-b;"), std::string("nasabah\xc3\xa4"),
        std::string("x\0y", 3), std::string(65, '-')}) {
    EXPECT_THROW(QuoteIdent(bad), Error) << bad;
    EXPECT_THROW(QuoteIdent("db", bad), Error) << bad;
    EXPECT_THROW(QuoteIdent(bad, "t"), Error) << bad;
    EXPECT_THROW(QuoteDatabase(bad), Error) << bad;
  }
  try {
    QuoteIdent("a`b");
    FAIL();
  } catch (const Error& e) {
    EXPECT_STREQ(e.what(), "nama objek database tidak valid: a`b");
  }
}

}  // namespace
}  // namespace rovalt::db
