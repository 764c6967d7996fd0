#pragma once
// What the pull files share: a plan table checked before it is named, and the one writer that
// sets columns of the rows given by their codes in a single bound statement. Internal.

#include <cmath>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "modules/rbb/rbb_service.h"
#include "pkg/database/database.h"
#include "pkg/utils/context.h"

namespace rovalt::rbb::pull {

struct PlanTable {
  std::string name;    // <prefix>_<master>, unquoted
  std::string quoted;  // `reporting`.`<prefix>_<master>`
  bool exists = false;
};
PlanTable Plan(RbbService& svc, const Context& ctx, std::string_view prefix,
               std::string_view master);

// code -> one value per column of `cols`.
using ColumnValues = std::map<std::string, std::vector<double>, std::less<>>;
// One UPDATE: each column a bound CASE over the trimmed codes (others keep their value), only
// the given codes touched. Answers the affected rows; nothing runs for an empty set.
uint64_t UpdateBySandi(db::Conn& conn, const std::string& quoted,
                       const std::vector<std::string_view>& cols, const ColumnValues& values);

inline double Round(double x) { return std::round(x); }  // halves away from zero

}  // namespace rovalt::rbb::pull
