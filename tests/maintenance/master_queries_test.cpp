/*
 * Pins the SQL statements that set up the reporting database: how many there are, in what order,
 * and how they are rewritten before use. BuildMasterQueries and CoreQueries yield lists of
 * statements, and PrepareMasterQuery turns one statement into its final text or into nothing if it
 * is to be skipped. The tests check only these strings and need no database. The counts are exact,
 * so adding or removing a statement means adjusting the sums here.
 */
#include <gtest/gtest.h>

#include <algorithm>

#include "modules/maintenance/patch_master_queries.h"

namespace rovalt::service::patch {
namespace {

// The prefix must be in upper case with single spaces, since it is compared with the normalized
// statement.
size_t CountPrefix(const std::vector<std::string>& list, std::string_view prefix) {
  return static_cast<size_t>(std::count_if(list.begin(), list.end(), [&](const std::string& s) {
    return NormalizeQuery(s).starts_with(prefix);
  }));
}

TEST(MasterQueries, ListLengthsFollowTheExistenceAnswers) {
  // The flags act independently: the first removes 1 statement and the second 30, so both together
  // give 1260 - 31 = 1229.
  EXPECT_EQ(BuildMasterQueries("bank", false, false).size(), 1260u);
  EXPECT_EQ(BuildMasterQueries("bank", true, true).size(), 1229u);
  EXPECT_EQ(BuildMasterQueries("bank", true, false).size(), 1259u);
  EXPECT_EQ(BuildMasterQueries("bank", false, true).size(), 1230u);
}

TEST(MasterQueries, PlaceholderReplacedAndListFiveRepeatsObox) {
  const auto list = BuildMasterQueries("bank", false, false);
  EXPECT_EQ(list[0], "CREATE DATABASE IF NOT EXISTS `bank_pelaporan`");
  for (const auto& s : list) EXPECT_EQ(s.find("__TARGET_DB__"), std::string::npos);
  // list 1 (30) + 2 (1) + 3 (16) + 4 (30) = 77, then LTBPR 155, OBOX again 55, SCV 973.
  EXPECT_EQ(list[77], "DROP TABLE IF EXISTS ltbpr_A0301");
  // The repeated run is entries 22 to 76, which is 55 statements, and its copy fills 232 to 286.
  // Only the two ends are compared.
  EXPECT_EQ(list[77 + 155], list[22]);
  EXPECT_EQ(list[77 + 155 + 55 - 1], list[76]);
  EXPECT_TRUE(NormalizeQuery(list[77 + 155 + 55]).starts_with("CREATE TABLE IF NOT EXISTS SCV_NASABAH"));
  EXPECT_EQ(CountPrefix(list, "INSERT IGNORE INTO OBX_MAPPING"), 56u);
  EXPECT_EQ(CountPrefix(list, "INSERT IGNORE INTO SCV_REF_KOTAKAB"), 552u);
  // The rows are written with two different verbs, so only the sum is fixed.
  EXPECT_EQ(CountPrefix(list, "INSERT IGNORE INTO SCV_REF_TINGKAT_BUNGA_LPS") +
                CountPrefix(list, "REPLACE INTO SCV_REF_TINGKAT_BUNGA_LPS"),
            157u);
}

TEST(MasterQueries, FortyFourDropsAreSkipped) {
  const auto list = BuildMasterQueries("bank", false, false);
  size_t skipped = 0;
  // An empty result means skip, which leaves 1,216 of the 1,260 statements to run.
  for (const auto& s : list) skipped += PrepareMasterQuery(s) ? 0 : 1;
  EXPECT_EQ(skipped, 44u);
}

TEST(MasterQueries, CoreListHasEighteenStatements) {
  // Takes the full database name, whereas BuildMasterQueries takes "bank" and adds the suffix
  // itself.
  const auto core = CoreQueries("bank_pelaporan");
  ASSERT_EQ(core.size(), 18u);
  EXPECT_EQ(core[0], "CREATE DATABASE IF NOT EXISTS `bank_pelaporan`");
  EXPECT_TRUE(core[17].starts_with("CREATE TABLE IF NOT EXISTS `bank_pelaporan`.status_pelaporan"));
}

TEST(MasterQueries, NormalizeCollapsesSpaceAndUpperCases) {
  EXPECT_EQ(NormalizeQuery("drop\n\t table   if exists obx_x"), "DROP TABLE IF EXISTS OBX_X");
}

TEST(MasterQueries, PrepareRules) {
  struct Case {
    const char* in;
    const char* want;  // nullptr: skipped
  };
  // Drops of obx_ and scv_ref_ tables are skipped and their creates gain IF NOT EXISTS, while
  // ltbpr_ statements pass unchanged. Odd spacing and case must not defeat the match. utf8mb4 is
  // replaced as a whole word; swapping a part would leave "utf8mb4" or a broken name.
  const Case cases[] = {
      {"drop table if exists obx_cr_006", nullptr},
      {"DROP TABLE OBX_LQ_003", nullptr},
      {"DROP TABLE IF EXISTS scv_ref_fraud", nullptr},
      {"DROP  TABLE\nscv_ref_fraud", nullptr},
      {"DROP TABLE IF EXISTS ltbpr_E0100", "DROP TABLE IF EXISTS ltbpr_E0100"},
      {"CREATE TABLE obx_x (id int)", "CREATE TABLE IF NOT EXISTS obx_x (id int)"},
      {"create  table scv_ref_y (id int)", "CREATE TABLE IF NOT EXISTS scv_ref_y (id int)"},
      {"CREATE TABLE IF NOT EXISTS obx_x (id int)", "CREATE TABLE IF NOT EXISTS obx_x (id int)"},
      {"CREATE TABLE ltbpr_z (id int)", "CREATE TABLE ltbpr_z (id int)"},
      {"CREATE TABLE t (id int) ENGINE = MyISAM", "CREATE TABLE t (id int) ENGINE=InnoDB"},
      {"CREATE TABLE t (id int) engine=myisam", "CREATE TABLE t (id int) ENGINE=InnoDB"},
      {"CREATE TABLE t (id int) DEFAULT CHARSET=latin1", "CREATE TABLE t (id int) DEFAULT CHARSET=utf8"},
      {"CREATE TABLE t (id int) DEFAULT CHARSET=utf8mb4", "CREATE TABLE t (id int) DEFAULT CHARSET=utf8"},
  };
  for (const auto& c : cases) {
    const auto got = PrepareMasterQuery(c.in);
    if (!c.want) {
      EXPECT_FALSE(got) << c.in;
    } else {
      // Stops here on an empty result, because the next line dereferences it.
      ASSERT_TRUE(got) << c.in;
      EXPECT_EQ(*got, c.want);
    }
  }
}

}  // namespace
}  // namespace rovalt::service::patch
