#pragma once
// The account-code groups the totals, the ratios and the summary all read, kept once so that a
// correction of a group reaches every figure built on it. Internal to the engine's files.

#include <array>
#include <string_view>

#include "modules/rbb/rbb_engine.h"

namespace rovalt::rbb::codes {

using SV = std::string_view;

// Interest income of form 0320, its deducted transaction costs and correction, and interest
// expense.
inline constexpr std::array<SV, 9> kInterestIncome = {
    "4101010100", "4101010201", "4101010202", "4101010203", "4101010204",
    "4101010301", "4101010302", "4101020100", "4101020200"};
inline constexpr std::array<SV, 4> kInterestDeduct = {"4101030100", "4101030201", "4101030202",
                                                      "4101040000"};
inline constexpr std::array<SV, 10> kInterestExpense = {
    "5101010100", "5101010200", "5101010300", "5101010401", "5101010402",
    "5101010403", "5101010404", "5101019900", "5101020100", "5101020200"};

// The 40 rows of operating expense: the block without its two subtotals (their details are
// summed instead), with the two foreclosed-collateral losses counted as operating.
inline constexpr std::array<SV, 40> kOpExpense = {
    "5101010100", "5101010200", "5101010300", "5101010401", "5101010402", "5101010403",
    "5101010404", "5101019900", "5101020100", "5101020200", "5102000000", "5103010000",
    "5103020000", "5103030100", "5103030200", "5103040000", "5103050000", "5104000000",
    "5105000000", "5106010100", "5106010200", "5106019900", "5106020000", "5106030100",
    "5106039900", "5106040000", "5106050000", "5106060000", "5106070000", "5106080000",
    "5106100000", "5106111000", "5106112000", "5106090000", "5199010000", "5199020000",
    "5199030000", "5201020000", "5202020000", "5199990000"};

// The twelve derived rows of form 0320 and the plug rows of form 0310.
inline constexpr std::array<SV, 12> kTotals0320 = {
    "4100000000", "5103000000", "5106110000", "5100000000", "3104040100", "4200000000",
    "5200000000", "3104040200", "3104040300", "3104040400", "3104040500", "3104040600"};
inline constexpr SV kPlugAsset = "1103010000";
inline constexpr SV kPlugLiability = "2201010000";
inline constexpr SV kProfit0320 = "3104040400";

template <class Rows, class Codes>
double Sum(const Rows& rows, const Codes& codes, int col) {
  double s = 0;
  for (SV c : codes) s += At(rows, c)[col];
  return s;
}

}  // namespace rovalt::rbb::codes
