// The calculation helpers: month ends, number reading, rounding, cached schema probes, and the
// table and office operations the calculators share.
#include <cmath>
#include <cstdint>
#include <limits>
#include <optional>

#include "lapbul_fixture.h"
#include "modules/lapbul/worker_helper.h"
#include "modules/lapbul/worker_service.h"
#include "pkg/utils/global_helper.h"

namespace rovalt::testing {
namespace {

// Valid months are checked in all three renderings of the result, and refused input by the exact
// text of the exception.
TEST(LapbulHelper, EndOfMonth) {
  struct Case {
    const char* in;
    const char* ymd;
    const char* iso;
    const char* yymmdd;
  };
  // Blanks around the input are ignored. February follows the Gregorian rule: 2024 is a leap year
  // and ends on the 29th, while 2100 divides by 100 but not by 400 and ends on the 28th. With a
  // two-digit year that last one reads 000228.
  const Case ok[] = {
      {"202402", "20240229", "2024-02-29", "240229"},
      {" 202412 ", "20241231", "2024-12-31", "241231"},
      {"202511", "20251130", "2025-11-30", "251130"},
      {"210002", "21000228", "2100-02-28", "000228"},
  };
  for (const Case& c : ok) {
    const auto e = lapbul::ParseEndOfMonth(c.in);
    EXPECT_EQ(e.ymd, c.ymd) << c.in;
    EXPECT_EQ(e.iso, c.iso) << c.in;
    EXPECT_EQ(e.yymmdd, c.yymmdd) << c.in;
  }
  struct Bad {
    const char* in;
    const char* message;
  };
  // Length is judged before content, and each has its own message: "2024" and the empty text fail
  // on length. "-20251" has six characters, so it passes that check and fails as a malformed
  // period, as months 00 and 13 do.
  const Bad bad[] = {
      {"2024", "periode harus format YYYYMM (6 digit), didapat: 2024"},
      {"2024AB", "format periode tidak valid: 2024AB"},
      {"202400", "format periode tidak valid: 202400"},
      {"202513", "format periode tidak valid: 202513"},
      {"-20251", "format periode tidak valid: -20251"},
      {"", "periode harus format YYYYMM (6 digit), didapat: "},
  };
  for (const Bad& b : bad) {
    try {
      lapbul::ParseEndOfMonth(b.in);
      // Reached only when the parse did not throw; without it, input wrongly accepted would pass
      // unnoticed.
      ADD_FAILURE() << b.in;
    } catch (const std::exception& e) {
      EXPECT_EQ(std::string(e.what()), b.message);
    }
  }
}

TEST(LapbulHelper, ParseFloatAndRounding) {
  struct Case {
    const char* in;
    double want;
  };
  // With both separators present the last one marks the decimals, so "1.234,56" and "1,234.56"
  // both read 1234.56. A lone comma is a decimal comma. Text that is no plain decimal number,
  // including hex and "inf", reads 0 rather than throwing.
  const Case cases[] = {
      {"", 0},        {"   ", 0},         {" 7,25 ", 7.25},      {"12,5", 12.5},
      {"abc", 0},     {"1.234,56", 1234.56}, {"1,234.56", 1234.56}, {"-1.5", -1.5},
      {"14.2", 14.2}, {"0x10", 0},       {"inf", 0},            {"1.234.567,5", 1234567.5},
  };
  for (const Case& c : cases) EXPECT_DOUBLE_EQ(lapbul::ParseFloat(c.in), c.want) << c.in;
  // Overflow is not treated as unreadable: 1e999 is past the largest double and comes back as
  // infinity, although the word "inf" reads 0.
  EXPECT_EQ(lapbul::ParseFloat("1e999"), std::numeric_limits<double>::infinity());
  // Halves round away from zero; rounding to even would give 2 and -2 here.
  EXPECT_EQ(lapbul::RoundAmount(2.5), 3);
  EXPECT_EQ(lapbul::RoundAmount(-2.5), -3);
  EXPECT_EQ(lapbul::RoundAmount(1234.49), 1234);
}

// Runs the helpers directly against a real report, 202511_0, without starting a job through the
// worker.
class LapbulWorkerHelper : public LapbulBank {
 protected:
  // The base goes first because the worker is built on the inherited target_.
  void SetUp() override {
    LapbulBank::SetUp();
    worker_ = std::make_unique<lapbul::WorkerService>(target_);
    CreateReport("2025", "11", "0");
  }
  // The worker goes before the base takes down what it was built on.
  void TearDown() override {
    worker_.reset();
    LapbulBank::TearDown();
  }
  // Fills by hand the job a helper expects. The store pointer leads into worker_, so a job must
  // not outlive the fixture's worker; the tests keep it as a local.
  lapbul::Job MakeJob() {
    lapbul::Job j;
    j.code = "01";
    j.periode = "202511";
    j.prefix = "202511_0";
    j.target = target_->Get();
    j.store = &worker_->store();
    j.conns = std::make_shared<lapbul::JobConns>();
    return j;
  }
  // The quoted name of a form's table in the report made by SetUp: T("05") ends in
  // 202511_0_lbi_2018_05. The prefix must stay the same as in SetUp and MakeJob.
  std::string T(const std::string& form) { return "`" + rep_ + "`.`202511_0_lbi_2018_" + form + "`"; }
  std::unique_ptr<lapbul::WorkerService> worker_;
};

TEST_F(LapbulWorkerHelper, ProbesAreCachedUntilTheGenerationMoves) {
  Context ctx;
  Exec("CREATE TABLE `" + main_ + "`.probe_t (a INT)");
  EXPECT_TRUE(lapbul::CheckColumnExists(ctx, *pool_, main_, "probe_t", "a"));
  EXPECT_FALSE(lapbul::CheckColumnExists(ctx, *pool_, main_, "probe_t", "b"));
  EXPECT_FALSE(lapbul::CheckTableExists(ctx, *pool_, main_, "probe_u"));
  EXPECT_FALSE(lapbul::CheckTableHasData(ctx, *pool_, main_, "probe_t"));
  Exec("ALTER TABLE `" + main_ + "`.probe_t ADD COLUMN b INT");
  Exec("CREATE TABLE `" + main_ + "`.probe_u (a INT)");
  Exec("INSERT INTO `" + main_ + "`.probe_t (a) VALUES (1)");
  // Column b and table probe_u exist by now, but the earlier "no" is still served: negative
  // answers are cached too. Code that alters the schema has to clear the caches to see its own
  // change.
  EXPECT_FALSE(lapbul::CheckColumnExists(ctx, *pool_, main_, "probe_t", "b"));
  EXPECT_FALSE(lapbul::CheckTableExists(ctx, *pool_, main_, "probe_u"));
  // Whether a table has rows is asked afresh, so this turns true without a clear.
  EXPECT_TRUE(lapbul::CheckTableHasData(ctx, *pool_, main_, "probe_t"));
  EXPECT_FALSE(lapbul::CheckTableHasData(ctx, *pool_, main_, "no_such_table"));
  utils::ClearSchemaProbeCaches();
  EXPECT_TRUE(lapbul::CheckColumnExists(ctx, *pool_, main_, "probe_t", "b"));
  EXPECT_TRUE(lapbul::CheckTableExists(ctx, *pool_, main_, "probe_u"));

  // A probe asked by a stopped job is answered "no" but not kept.
  std::stop_source stop;
  stop.request_stop();
  // This column exists and was not probed before, so the "no" can only come from the stop. Were it
  // kept, the live probe on the next line would fail.
  EXPECT_FALSE(lapbul::CheckColumnExists(Context(stop.get_token()), *pool_, main_, "probe_u", "a"));
  EXPECT_TRUE(lapbul::CheckColumnExists(ctx, *pool_, main_, "probe_u", "a"));
}

// SafeTruncate reports failure as returned text, not as an exception; an empty string means the
// table was emptied.
TEST_F(LapbulWorkerHelper, SafeTruncateFallsBackAndReportsItsFailure) {
  Exec("INSERT INTO " + T("05") + " (sandi_kantor, keterangan) VALUES ('001', 'a'), ('002', 'b')");
  const lapbul::Job job = MakeJob();
  {
    // Another session holds the table: neither TRUNCATE nor DELETE gets it.
    db::Conn holder = pool_->Acquire();
    holder.Exec("LOCK TABLES " + T("05") + " WRITE");
    const std::string failure = lapbul::SafeTruncate(job, T("05"));
    EXPECT_NE(failure.find("gagal mengosongkan tabel"), std::string::npos) << failure;
    // Table locks belong to the session, so they are released before the connection returns to the
    // pool; the counts below would otherwise wait on them.
    holder.Exec("UNLOCK TABLES");
  }
  EXPECT_EQ(Count("SELECT COUNT(*) FROM " + T("05")), 2);
  EXPECT_EQ(lapbul::SafeTruncate(job, T("05")), "");
  EXPECT_EQ(Count("SELECT COUNT(*) FROM " + T("05")), 0);
  // No connection of the pool keeps the short lock wait.
  for (int i = 0; i < 3; ++i) EXPECT_NE(Scalar("SELECT @@SESSION.lock_wait_timeout"), "3");
}

// The sources are filled from the lowest rank up, and each new one hides those before it: the
// office master, then the 00_4 table of the main schema, then the report's own 00_4.
TEST_F(LapbulWorkerHelper, OfficeListSourcesAndCleanup) {
  const lapbul::Job job = MakeJob();
  // No 00_4 rows and no office master: nothing.
  EXPECT_TRUE(lapbul::GetKantorList(job).empty());
  Exec("CREATE TABLE `" + main_ + "`.app_kode_kantor (kode_kantor VARCHAR(5), sandi_cabang VARCHAR(5))");
  // Codes come back trimmed and sorted, with empty and NULL ones dropped: ' 001' was inserted
  // second yet is listed first.
  Exec("INSERT INTO `" + main_ + "`.app_kode_kantor VALUES ('K02', '002'), ('K01', ' 001'), ('X', ''), ('Y', NULL)");
  EXPECT_EQ(lapbul::GetKantorList(job), (std::vector<std::string>{"001", "002"}));
  Exec("INSERT INTO `" + main_ + "`.lbi_2018_00_4 (sandi_kantor) VALUES ('003')");
  EXPECT_EQ(lapbul::GetKantorList(job), (std::vector<std::string>{"003"}));
  Exec("INSERT INTO " + T("00_4") + " (sandi_kantor) VALUES ('002'), ('001'), ('001'), (' '), (NULL)");
  EXPECT_EQ(lapbul::GetKantorList(job), (std::vector<std::string>{"001", "002"}));

  Exec("DELETE FROM " + T("01"));
  Exec("INSERT INTO " + T("01") + " (sandi_kantor, sandi_pos) VALUES ('', 'a'), ('000', 'b'), "
       "('001', 'c'), ('002', 'd'), ('009', 'e'), (NULL, 'f')");
  Exec("INSERT INTO " + T("06") + " (sandi_kantor) VALUES ('009'), ('001')");
  // An empty office list deletes nothing. Taken literally it would make every office unregistered
  // and empty the forms.
  lapbul::CleanupUnregisteredKantor(job, {});
  EXPECT_EQ(Count("SELECT COUNT(*) FROM " + T("01")), 6);
  // Only office 009 goes, from both forms. Rows with an empty, '000' or NULL office stay although
  // the list does not name them.
  lapbul::CleanupUnregisteredKantor(job, {"001", "002"});
  EXPECT_EQ(Scalar("SELECT GROUP_CONCAT(sandi_pos ORDER BY sandi_pos) FROM " + T("01")), "a,b,c,d,f");
  EXPECT_EQ(Scalar("SELECT GROUP_CONCAT(sandi_kantor) FROM " + T("06")), "001");
}

// A keyed set update as the statements one row at a time: the key compared as "=" does (blanks
// at its end ignored), the later entry of a key winning also across statements of 500, other
// rows and rows outside `where` untouched; names other than letters, digits and "_" refused.
TEST_F(LapbulWorkerHelper, UpdateByKeyAsStatementsInOrder) {
  const std::string t = "`" + main_ + "`.keyed";
  Exec("CREATE TABLE " + t + " (id INT PRIMARY KEY, k VARCHAR(10), office VARCHAR(3), a BIGINT, "
       "b VARCHAR(20))");
  Exec("INSERT INTO " + t + " VALUES (1, 'p1', '001', 0, 'x'), (2, 'p1', '002', 0, 'x'), "
       "(3, 'p2', '001', 0, 'x'), (4, 'p3', '001', 0, 'x'), (5, 'p1', '001', 0, 'x')");
  db::Conn c = pool_->Acquire();
  // Rows 1 and 5 take the third entry, the later one for p1; row 2 has the same key but another
  // office. "p2 " with its blank still reaches row 3, and row 4 has no entry.
  lapbul::UpdateByKey(c, t, "k", {"a", "b"}, "office = '001'",
                      {{std::string("p1"), {int64_t{1}, std::string("one")}},
                       {std::string("p2 "), {int64_t{2}, std::string("two")}},
                       {std::string("p1"), {int64_t{3}, std::string("three")}}});
  EXPECT_EQ(Scalar("SELECT GROUP_CONCAT(CONCAT(id, ':', a, ':', b) ORDER BY id) FROM " + t),
            "1:3:three,2:0:x,3:2:two,4:0:x,5:3:three");
  // Over one statement: 1,200 entries of id 3, then 4; the last of each wins.
  std::vector<lapbul::KeyedValues> many;
  // Odd numbers go to id 3 and even ones to id 4, so the last values are 1199 and 1200.
  for (int64_t i = 1; i <= 1200; ++i) many.push_back({int64_t{i % 2 ? 3 : 4}, {i}});
  lapbul::UpdateByKey(c, t, "id", {"a"}, "", many);
  EXPECT_EQ(Scalar("SELECT GROUP_CONCAT(a ORDER BY id) FROM " + t), "3,0,1199,1200,3");
  lapbul::UpdateByKey(c, t, "id", {"a"}, "", {});
  EXPECT_THROW(lapbul::UpdateByKey(c, t, "id", {"a`; DROP TABLE x; --"}, "", many), Error);
  EXPECT_THROW(lapbul::UpdateByKey(c, t, "k k", {"a"}, "", many), Error);
  // Two columns are named but each entry carries one value, which is refused.
  EXPECT_THROW(lapbul::UpdateByKey(c, t, "id", {"a", "b"}, "", many), Error);
  EXPECT_EQ(Scalar("SELECT GROUP_CONCAT(a ORDER BY id) FROM " + t), "3,0,1199,1200,3");
}

// The one-statement reset and keyed update leaves a table as the reset of every row followed by
// UpdateByKey does: unmatched rows 0 or kept, zeroed columns 0 everywhere, the later entry of a
// key winning also past 500 entries; nothing is written when a name or an entry is bad.
TEST_F(LapbulWorkerHelper, ResetAndUpdateByKeyAsAResetThenTheKeyedUpdate) {
  const std::string t = "`" + main_ + "`.reset_one", u = "`" + main_ + "`.reset_two";
  for (const std::string& x : {t, u}) {
    Exec("CREATE TABLE " + x + " (id INT PRIMARY KEY, k VARCHAR(10), a BIGINT, b VARCHAR(20), "
         "z DECIMAL(10,2))");
    Exec("INSERT INTO " + x + " VALUES (1, 'p1', 5, 'x', 1.5), (2, 'p2', 6, 'y', 2.5), "
         "(3, 'p3 ', 7, 'z', 3.5), (4, NULL, 8, 'w', 4.5)");
  }
  // Table t gets the single statement and u the two steps it must equal. Column b is listed as
  // kept, so unmatched rows hold on to it, while z and a are zeroed; a is also a set column, so
  // matched rows take the entry's value instead.
  auto both = [&](const std::vector<lapbul::KeyedValues>& entries) {
    db::Conn c = pool_->Acquire();
    lapbul::ResetAndUpdateByKey(c, t, "k", {"a", "b"}, {"b"}, {"z", "a"}, entries);
    c.Exec("UPDATE " + u + " SET a = 0, z = 0");
    lapbul::UpdateByKey(c, u, "k", {"a", "b"}, "", entries);
    const std::string sql = "SELECT GROUP_CONCAT(CONCAT_WS(':', id, a, b, z) ORDER BY id) FROM ";
    EXPECT_EQ(Scalar(sql + t), Scalar(sql + u));
    return Scalar(sql + t);
  };
  // Row 3 is stored as 'p3 ' and still matches "p3". Row 4 has a NULL key, which matches no entry,
  // so it is only reset.
  EXPECT_EQ(both({{std::string("p1"), {int64_t{1}, std::string("one")}},
                  {std::string("p3"), {int64_t{3}, std::string("three")}},
                  {std::string("p1"), {int64_t{4}, std::string("four")}}}),
            "1:4:four:0.00,2:0:y:0.00,3:3:three:0.00,4:0:w:0.00");
  std::vector<lapbul::KeyedValues> many;
  for (int64_t i = 1; i <= 1200; ++i)
    many.push_back({std::string(i % 2 ? "p2" : "p1"), {i, std::to_string(i)}});
  EXPECT_EQ(both(many), "1:1200:1200:0.00,2:1199:1199:0.00,3:0:three:0.00,4:0:w:0.00");
  // Without entries the reset still happens: a falls to 0 in every row, while b keeps the texts of
  // the previous calls.
  EXPECT_EQ(both({}), "1:0:1200:0.00,2:0:1199:0.00,3:0:three:0.00,4:0:w:0.00");

  // The 9s serve as a marker. The short entry comes last, after 1,200 good ones, so finding every
  // 9 intact shows that all entries and names are checked before the first write, the reset
  // included.
  Exec("UPDATE " + t + " SET a = 9");
  db::Conn c = pool_->Acquire();
  many.push_back({std::string("p1"), {int64_t{1}}});  // the last entry lacks a value
  EXPECT_THROW(lapbul::ResetAndUpdateByKey(c, t, "k", {"a", "b"}, {}, {}, many), Error);
  EXPECT_THROW(lapbul::ResetAndUpdateByKey(c, t, "k", {"a"}, {}, {"z`; DROP TABLE x; --"}, {}),
               Error);
  EXPECT_EQ(Scalar("SELECT GROUP_CONCAT(a ORDER BY id) FROM " + t), "9,9,9,9");
}

// The whole text must be the number: blanks, a plus sign, a fraction or an exponent give an empty
// result. The lowest 64-bit value is accepted, and one past the highest is refused rather than
// wrapped.
TEST(LapbulHelper, WholeNumbers) {
  EXPECT_EQ(lapbul::WholeNumber("340"), 340);
  EXPECT_EQ(lapbul::WholeNumber("-12"), -12);
  EXPECT_EQ(lapbul::WholeNumber("-9223372036854775808"), INT64_MIN);
  for (const char* bad : {"", " 1", "1 ", "+1", "1.5", "9223372036854775808", "1e3", "abc"})
    EXPECT_FALSE(lapbul::WholeNumber(bad)) << bad;
}

// The ranges cover the span end to end, lowest first, without a gap or an overlap, and the
// work runs whole where a split would not serve.
TEST_F(LapbulWorkerHelper, KeyRangesCoverTheSpanInEqualParts) {
  const std::string t = "`" + main_ + "`.ranges_t";
  Exec("CREATE TABLE " + t + " (id BIGINT PRIMARY KEY, d DECIMAL(10,1))");
  db::Conn c = pool_->Acquire();
  // Writes the ranges as "from..to;" with both ends included. An empty text means no split, and
  // the caller runs the work whole.
  auto ranges = [&](int parts, uint64_t min_span, const char* column = "id") {
    std::string out;
    for (const lapbul::KeyRange& r : lapbul::KeyRanges(c, t, column, parts, min_span))
      out += std::to_string(r.from) + ".." + std::to_string(r.to) + ";";
    return out;
  };
  EXPECT_EQ(ranges(4, 4), "");  // empty table
  Exec("INSERT INTO " + t + " VALUES (5, 1.5), (10, 2.5), (2000, 3.5)");
  // Keys 5 to 2000 are 1996 values, so four parts of 499. The split goes by key value, not by
  // rows: the two middle ranges hold none.
  EXPECT_EQ(ranges(4, 1000), "5..503;504..1002;1003..1501;1502..2000;");
  EXPECT_EQ(ranges(2, 1000), "5..1002;1003..2000;");
  EXPECT_EQ(ranges(4, 2000), "");  // span 1995 below the least
  EXPECT_EQ(ranges(4, 1000, "d"), "");  // not whole numbers
  Exec("INSERT INTO " + t + " VALUES (-9223372036854775808, 0), (9223372036854775807, 0)");
  // The distance between these keys is 2^64 - 1, more than a signed 64-bit number holds; the
  // halves must still meet at -1 and 0.
  EXPECT_EQ(ranges(2, 1000), "-9223372036854775808..-1;0..9223372036854775807;");
  EXPECT_EQ(lapbul::IntegerPrimaryKey(c, main_, "ranges_t"), std::optional<std::string>("id"));
  Exec("CREATE TABLE `" + main_ + "`.ranges_u (k VARCHAR(5) PRIMARY KEY)");
  // A text key and a table that does not exist both give an empty result, not an exception.
  EXPECT_FALSE(lapbul::IntegerPrimaryKey(c, main_, "ranges_u"));
  EXPECT_FALSE(lapbul::IntegerPrimaryKey(c, main_, "ranges_none"));
}

}  // namespace
}  // namespace rovalt::testing
