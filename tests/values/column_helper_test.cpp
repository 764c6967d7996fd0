/*
 * Runs DbColumnHelper and LapbulTanggalAkadAkhirCache against scratch databases on a real MariaDB.
 * The helper answers a question about a table's columns with a piece of SQL, either a column name
 * or a fallback literal, and keeps that answer until SetDB or ClearSchemaProbeCaches. The date
 * cache works the other way round: Get only looks at what an earlier Preload stored under the same
 * key. Because both serve remembered answers, the order of schema changes, loads and clears in
 * these tests is what they check.
 */
#include <gtest/gtest.h>

#include "pkg/utils/db_column_helper.h"
#include "pkg/utils/global_helper.h"
#include "pkg/utils/lapbul_cache.h"
#include "scratch_db.h"

namespace rovalt::utils {
namespace {

// The fallbacks are SQL text to be placed in a query, so "''" is two quote characters, an empty
// SQL string, and not an empty C++ string. GetColumnNameOrDefault gives back the caller's own
// default.
TEST(DbColumnHelper, WithoutAPoolEveryAnswerIsTheFallback) {
  DbColumnHelper helper(nullptr);
  EXPECT_EQ(helper.GetColumnNameOrDefault("s", "t", "c", "NULL", "t"), "NULL");
  EXPECT_EQ(helper.GetJointAccountColumnName("s", "t"), "''");
  EXPECT_EQ(helper.GetSaldoBlokirColumnName("s", "t", "t"), "0");
  EXPECT_EQ(helper.GetGolDebiturColumnName("s", "t", "t"), "''");
}

TEST(DbColumnHelper, PicksTheFirstCandidateTheTableHas) {
  testing::PooledScratchDb db;
  db.Exec("CREATE TABLE tabung (nominal_blokir INT, join_account CHAR(1), kode_gol_debitur INT)");
  // This table has each candidate, so it shows their priority: saldo_blokir beats nominal_blokir
  // and gol_debitur beats the other two, although the winners are declared later. Declaration
  // order therefore does not decide.
  db.Exec(
      "CREATE TABLE deposito (nominal_blokir INT, saldo_blokir INT, joint_account CHAR(1), "
      "kode_gol_debitur INT, slik_kode_gol_debitur INT, gol_debitur INT)");
  db.Exec("CREATE TABLE nasabah (slik_kode_gol_debitur INT, kode_gol_debitur INT)");
  db.Exec("CREATE TABLE polos (id INT)");
  DbColumnHelper helper(db.pool());
  const std::string s = db.name();
  struct Case {
    const char* table;
    const char* alias;
    const char* saldo;
    const char* gol;
    // GetJointAccountColumnName takes no alias, so a hit carries the prefix "t." even in the rows
    // where the other two methods use "d" or no alias.
    const char* joint;
  };
  // An empty alias drops the dot as well as the name. The last row names a table that does not
  // exist, which must answer like a table without a matching column.
  const Case cases[] = {
      {"tabung", "t", "t.nominal_blokir", "t.kode_gol_debitur", "t.join_account"},
      {"tabung", "", "nominal_blokir", "kode_gol_debitur", "t.join_account"},
      {"deposito", "d", "d.saldo_blokir", "d.gol_debitur", "t.joint_account"},
      {"nasabah", "n", "0", "n.slik_kode_gol_debitur", "''"},
      {"polos", "t", "0", "''", "''"},
      {"tidak_ada", "t", "0", "''", "''"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(helper.GetSaldoBlokirColumnName(s, c.table, c.alias), c.saldo) << c.table;
    EXPECT_EQ(helper.GetGolDebiturColumnName(s, c.table, c.alias), c.gol) << c.table;
    EXPECT_EQ(helper.GetJointAccountColumnName(s, c.table), c.joint) << c.table;
  }
  // The column as the caller spelled it; the default when it is missing.
  EXPECT_EQ(helper.GetColumnNameOrDefault(s, "tabung", "NOMINAL_BLOKIR", "0", "x"),
            "x.NOMINAL_BLOKIR");
  // The default comes back untouched: the alias "x" is put before a real column only, never before
  // an expression.
  EXPECT_EQ(helper.GetColumnNameOrDefault(s, "tabung", "saldo", "COALESCE(0)", "x"),
            "COALESCE(0)");
}

TEST(DbColumnHelper, CachesUntilSetDBOrASchemaClear) {
  testing::PooledScratchDb db;
  db.Exec("CREATE TABLE tabung (saldo_blokir INT, joint_account CHAR(1))");
  const std::string s = db.name();
  DbColumnHelper helper(db.pool());
  // These three calls must run before the ALTER, since they fill the cache whose stale answers are
  // expected below.
  ASSERT_EQ(helper.GetSaldoBlokirColumnName(s, "tabung", "t"), "t.saldo_blokir");
  ASSERT_EQ(helper.GetJointAccountColumnName(s, "tabung"), "t.joint_account");
  // A miss is remembered like a hit: baru stays "''" for this default and alias even after the
  // column has been added.
  ASSERT_EQ(helper.GetColumnNameOrDefault(s, "tabung", "baru", "''", "t"), "''");
  db.Exec("ALTER TABLE tabung DROP COLUMN saldo_blokir, DROP COLUMN joint_account, "
          "ADD COLUMN baru INT");
  EXPECT_EQ(helper.GetSaldoBlokirColumnName(s, "tabung", "t"), "t.saldo_blokir");
  EXPECT_EQ(helper.GetJointAccountColumnName(s, "tabung"), "t.joint_account");
  EXPECT_EQ(helper.GetColumnNameOrDefault(s, "tabung", "baru", "''", "t"), "''");
  // Another default or alias is another question.
  EXPECT_EQ(helper.GetColumnNameOrDefault(s, "tabung", "baru", "0", "t"), "t.baru");

  // Setting the same pool again is enough to drop the answers; the pool need not differ.
  helper.SetDB(db.pool());
  EXPECT_EQ(helper.GetSaldoBlokirColumnName(s, "tabung", "t"), "0");
  EXPECT_EQ(helper.GetColumnNameOrDefault(s, "tabung", "baru", "''", "t"), "t.baru");
  EXPECT_EQ(helper.GetJointAccountColumnName(s, "tabung"), "''");

  db.Exec("ALTER TABLE tabung ADD COLUMN join_account CHAR(1)");
  // The "''" given just before SetDB's effect was checked is now the cached answer, so the new
  // join_account stays unseen until the clear.
  EXPECT_EQ(helper.GetJointAccountColumnName(s, "tabung"), "''");
  // This free function is not handed the helper, yet the helper must ask the server again after
  // it.
  ClearSchemaProbeCaches();
  EXPECT_EQ(helper.GetJointAccountColumnName(s, "tabung"), "t.join_account");

  // Without a pool the answer is the fallback again, although join_account still exists and was
  // found a moment ago.
  helper.SetDB(nullptr);
  EXPECT_EQ(helper.GetJointAccountColumnName(s, "tabung"), "''");
}

TEST(LapbulTanggalAkadAkhirCache, PreloadGetAndClear) {
  testing::PooledScratchDb db;
  // Preload is given only the front of the table name: key "202403_0" reads
  // `202403_0_lbi_2018_06`. The same key is then needed for Get and Clear.
  db.Exec(
      "CREATE TABLE `202403_0_lbi_2018_06` (id INT AUTO_INCREMENT PRIMARY KEY, "
      "no_rekening VARCHAR(20), tanggal_akad_akhir VARCHAR(10))");
  // Account 001 appears twice to show which row wins. The row with a NULL account has a date,
  // which must not turn up under the empty account.
  db.Exec(
      "INSERT INTO `202403_0_lbi_2018_06` (no_rekening, tanggal_akad_akhir) VALUES "
      "('001', '2024-01-31'), ('002', NULL), ('003', ''), (NULL, '2024-05-01'), "
      "('001', '2025-02-28'), ('004', '20240315')");
  LapbulTanggalAkadAkhirCache cache;
  EXPECT_FALSE(cache.Get("202403_0", "001"));

  cache.Preload(db.pool(), db.name(), "202403_0");
  struct Case {
    const char* account;
    std::optional<std::string> want;
  };
  const Case cases[] = {
      {"001", "2025-02-28"},  // a later row of the account wins
      {"004", "20240315"},    // as stored
      {"002", std::nullopt},
      {"003", std::nullopt},
      {"", std::nullopt},
      {"999", std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(cache.Get("202403_0", c.account), c.want) << c.account;
  EXPECT_FALSE(cache.Get("202404_0", "001"));

  cache.Clear("202403_0");
  EXPECT_FALSE(cache.Get("202403_0", "001"));
}

TEST(LapbulTanggalAkadAkhirCache, AFailedOrRefusedPreloadLeavesAnEmptyEntry) {
  testing::PooledScratchDb db;
  db.Exec("CREATE TABLE `x_lbi_2018_06` (no_rekening VARCHAR(20), tanggal_akad_akhir DATE)");
  db.Exec("INSERT INTO `x_lbi_2018_06` VALUES ('001', '2024-01-31')");
  // A witness table: the names tried below contain a DROP of it, so its survival shows that this
  // text was not executed.
  db.Exec("CREATE TABLE korban (id INT)");
  LapbulTanggalAkadAkhirCache cache;
  cache.Preload(db.pool(), db.name(), "x");
  // Proves the entry was filled, without which the empty result after the failing preload would
  // mean nothing.
  ASSERT_EQ(cache.Get("x", "001"), "2024-01-31");

  // A later preload that fails replaces what was there.
  cache.Preload(db.pool(), db.name() + "_hilang", "x");
  EXPECT_FALSE(cache.Get("x", "001"));

  cache.Preload(db.pool(), db.name(), "y");  // no such table
  EXPECT_FALSE(cache.Get("y", "001"));

  // Names that are no plain identifiers never reach the SQL.
  const std::string attacks[][2] = {
      {db.name(), "x_lbi_2018_06` UNION SELECT 1,2; DROP TABLE korban; -- "},
      {db.name() + "; DROP TABLE korban", "x"},
      {db.name() + "`.`x_lbi_2018_06", "x"},
  };
  for (const auto& a : attacks) {
    cache.Preload(db.pool(), a[0], a[1]);
    EXPECT_FALSE(cache.Get(a[1], "001")) << a[0] << " / " << a[1];
  }
  // The table is first asked about here, so the answer comes from the server and not from an
  // earlier cached probe.
  EXPECT_TRUE(CheckTableExists(db.pool(), db.name(), "korban"));
  cache.Preload(nullptr, db.name(), "x");
  EXPECT_FALSE(cache.Get("x", "001"));
}

}  // namespace
}  // namespace rovalt::utils
