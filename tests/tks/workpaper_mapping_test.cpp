// The prefix summation of the core fill.
#include <gtest/gtest.h>

#include "modules/tks/tks_mapping.h"

namespace rovalt::tks {
namespace {

// A prefix takes in every account beneath it: "101" gives 100 + 30 + 5 = 135, and "-10199" removes
// 30 + 5. Entries are summed independently, so "105;10599" counts 10599 twice: 7 + 2 + 2 = 11.
// Semicolons, commas and spaces all separate.
TEST(TksMapping, PrefixListsAddSubtractAndOverlap) {
  const BalanceByAccount bal = {{"10101", 100}, {"10199", 30}, {"1019901", 5}, {"105", 7}, {"10599", 2}, {"2", 1000}};
  struct Case {
    const char* list;
    double sum;
  } cases[] = {{"101", 135},       {"101;-10199", 100}, {"105;10599", 11}, {" 101 , 105 ", 144},
               {"", 0},            {"-", 0},            {"9", 0},          {"101 -1019901", 130}};
  for (const Case& c : cases) EXPECT_DOUBLE_EQ(sumSaldoByPrefix(c.list, bal), c.sum) << c.list;
  EXPECT_EQ(DefaultMappingSeeds().size(), 31u);
  EXPECT_EQ(DefaultMappingSeeds().front().pos_key, "KAS");
  EXPECT_EQ(DefaultMappingSeeds().back().pos_key, "BEBAN_NON_OPS");
}

}  // namespace
}  // namespace rovalt::tks
