// The paid-off exclusion rule on a scratch core and reporting database.

#include <gtest/gtest.h>

#include "modules/slik/pipeline/lunas_exclusion.h"
#include "pkg/utils/global_helper.h"
#include "slik_fixture.h"

namespace rovalt::testing {
namespace {

using slik::pipeline::BuildSnapshotBakiDebetExclusionClause;
using slik::pipeline::GetAllSlikLunasAccounts;
using slik::pipeline::IsAccountExcluded;

// Tests two ways of leaving accounts out of a report, each on a database of its own. The first
// gathers the account numbers of paid-off reports into a set, which IsAccountExcluded then
// consults for a pair of numbers. The second builds an SQL condition with its parameters, which
// the caller appends to a WHERE clause to drop accounts that still owe on a given day. An empty
// set or an empty condition means that nothing is left out, and both ways answer so when they are
// given no pool.
TEST(LunasExclusionSet, GathersBothNumbersRawAndCleanedOfEveryPaidOffReport) {
  SlikBank bank;
  auto pool = db::Pool::Create(TestDatabase(bank.core()));
  const std::string ddl = " (no_rekening VARCHAR(40), no_rekening_cbs VARCHAR(40))";
  // Only the first of these reports gets tables below. A listed report without tables must add
  // nothing and must not make the gathering fail.
  bank.Exec("INSERT INTO status_pelaporan (kode_laporan, nama_laporan, periode, prefix_table) "
            "VALUES ('SLIK_LUNAS','x','202511','20251101_20251130_LUNAS'),"
            "('SLIK_LUNAS','x','202510','20251001_20251031_LUNAS'),"  // tables deleted
            "('SLIK_LUNAS','x','202509','a`b_LUNAS'),"                  // never an identifier
            "('SLIK','x','202512','202512_0')");
  bank.Exec("CREATE TABLE " + bank.Q("20251101_20251130_LUNAS_slik_f01") + ddl);
  // '001-234.5' is to be kept as written and also as 0012345. The padded ' CBS9 ' counts only in
  // its trimmed form, and the NULL and empty values add no entry.
  bank.Exec("INSERT INTO " + bank.Q("20251101_20251130_LUNAS_slik_f01") +
            " VALUES ('001-234.5', '  CBS9 '), (NULL, '')");
  // F06 carries no core account number of its own.
  bank.Exec("CREATE TABLE " + bank.Q("20251101_20251130_LUNAS_slik_f06") +
            " (no_rekening VARCHAR(40))");
  // The query for this table must cope with the missing no_rekening_cbs column and still deliver
  // 777.
  bank.Exec("INSERT INTO " + bank.Q("20251101_20251130_LUNAS_slik_f06") + " VALUES ('777')");
  // Known only by its table name.
  bank.Exec("CREATE TABLE " + bank.Q("x_lunas_y_slik_f06") + ddl);
  // No row of status_pelaporan names this table, so 555 can only be found through the "lunas" in
  // its name.
  bank.Exec("INSERT INTO " + bank.Q("x_lunas_y_slik_f06") + " VALUES ('555', NULL)");
  // A routine report's F01 is no source.
  bank.Exec("CREATE TABLE " + bank.Q("202512_0_slik_f01") + ddl);
  bank.Exec("INSERT INTO " + bank.Q("202512_0_slik_f01") + " VALUES ('888', NULL)");

  const auto set = GetAllSlikLunasAccounts(Context(), pool, bank.core(), bank.Reporting());
  EXPECT_EQ(set, (slik::pipeline::ExclusionSet{"001-234.5", "0012345", "CBS9", "777", "555"}));

  // A match on either number is enough. The input is cleaned too: " 001.234-5 " becomes 0012345,
  // though its raw form is not in the set. Leading zeros count here, so 12345 does not match
  // 0012345, and two empty numbers match nothing.
  struct Case {
    const char* a;
    const char* b;
    bool excluded;
  } cases[] = {{"0012345", "", true},  {" 001.234-5 ", "", true}, {"", "777", true},
               {"CBS9", "", true},     {"555", "x", true},        {"888", "", false},
               {"12345", "", false},   {"", "", false}};
  for (const Case& c : cases) EXPECT_EQ(IsAccountExcluded(set, c.a, c.b), c.excluded) << c.a;
  EXPECT_FALSE(IsAccountExcluded({}, "0012345", ""));
  EXPECT_TRUE(GetAllSlikLunasAccounts(Context(), nullptr, bank.core(), bank.Reporting()).empty());
}

TEST(LunasExclusionClause, SecondGenerationUsesTheLastDaysHistory) {
  SlikBank bank;
  // Drops remembered answers about tables and columns, so that those of an earlier test do not
  // decide for this newly set up database.
  utils::ClearSchemaProbeCaches();
  auto pool = db::Pool::Create(TestDatabase(bank.core()));
  // With this list the balances come from kredit_history; "QXB Gen 1" in the next test leads to a
  // dated table instead.
  const std::vector<std::string> gen2 = {"QXB Gen 2", "", ""};
  bank.Exec("CREATE TABLE kredit (no_rekening VARCHAR(20))");
  bank.Exec("INSERT INTO kredit VALUES ('0001'), ('2'), ('3')");
  EXPECT_TRUE(BuildSnapshotBakiDebetExclusionClause(Context(), pool, bank.core(), "2025-11-30",
                                                    gen2).sql.empty());
  // Created after the first build and without clearing the caches again, so the later builds have
  // to notice a table that was absent before.
  bank.Exec("CREATE TABLE kredit_history (no_rekening VARCHAR(20), tanggal DATE,"
            " baki_debet DECIMAL(20,2))");
  // Each row tests one condition: '1' owes 50 on the day asked for, ' 2' owes nothing, and '3'
  // owes 10 but on the day before. Only the first may lead to an exclusion.
  bank.Exec("INSERT INTO kredit_history VALUES ('1', '2025-11-30', 50), (' 2', '2025-11-30', 0),"
            " ('3', '2025-11-29', 10)");
  // The history holds no rows for this day. The result is no condition at all, not one that
  // compares against an empty day.
  auto none = BuildSnapshotBakiDebetExclusionClause(Context(), pool, bank.core(), "2025-11-28",
                                                    gen2);
  EXPECT_TRUE(none.sql.empty());
  auto c = BuildSnapshotBakiDebetExclusionClause(Context(), pool, bank.core(), "2025-11-30", gen2);
  // The text has to begin with AND, since callers append it directly after an existing condition.
  ASSERT_EQ(c.sql.rfind("AND", 0), 0u) << c.sql;
  // One value is bound, so the parameters must travel with the text into the query.
  ASSERT_EQ(c.params.size(), 1u);
  // '0001' still owes on the last day (matched without leading zeros): left out.
  auto rs = pool->Query("SELECT GROUP_CONCAT(k.no_rekening ORDER BY k.no_rekening) FROM kredit k"
                        " WHERE 1=1 " + c.sql, c.params);
  EXPECT_EQ(rs.rows.at(0).at(0).value_or(""), "2,3");
}

TEST(LunasExclusionClause, FirstGenerationFindsTheDatedSnapshot) {
  SlikBank bank;
  utils::ClearSchemaProbeCaches();
  auto pool = db::Pool::Create(TestDatabase(bank.core()));
  const std::vector<std::string> gen1 = {"QXB Gen 1"};
  bank.Exec("CREATE TABLE kredit (no_rekening VARCHAR(20))");
  bank.Exec("INSERT INTO kredit VALUES ('1'), ('2')");
  EXPECT_TRUE(BuildSnapshotBakiDebetExclusionClause(Context(), pool, bank.core(), "2025-01-15",
                                                    gen1).sql.empty());
  // The name carries the day as two digits each for year, month and day: 2025-01-15 gives
  // kredit_250115.
  bank.Exec("CREATE TABLE kredit_250115 (no_rekening VARCHAR(20), pokok_saldo_akhir DECIMAL(20,2),"
            " saldo_bank DECIMAL(20,2))");
  // Account '1' is dropped for its saldo_bank of 5 although pokok_saldo_akhir is 0. For '2' the
  // NULL must count as nothing owed, so it stays.
  bank.Exec("INSERT INTO kredit_250115 VALUES ('1', 0, 5), ('2', 0, NULL)");
  auto c = BuildSnapshotBakiDebetExclusionClause(Context(), pool, bank.core(), "2025-01-15", gen1);
  // The day is part of the table name, and a name cannot be a bound parameter, so nothing is left
  // to bind.
  EXPECT_TRUE(c.params.empty());
  auto rs = pool->Query("SELECT GROUP_CONCAT(no_rekening) FROM kredit k WHERE 1=1 " + c.sql);
  EXPECT_EQ(rs.rows.at(0).at(0).value_or(""), "2");
  // Seven digits name no snapshot.
  EXPECT_TRUE(BuildSnapshotBakiDebetExclusionClause(Context(), pool, bank.core(), "2025-01-1",
                                                    gen1).sql.empty());
  // The snapshot for this day exists by now, so only the missing pool explains the empty result.
  EXPECT_TRUE(BuildSnapshotBakiDebetExclusionClause(Context(), nullptr, bank.core(), "2025-01-15",
                                                    gen1).sql.empty());
}

}  // namespace
}  // namespace rovalt::testing
