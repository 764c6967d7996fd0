#include "modules/scv/scv_row_read.h"

#include <cmath>

namespace rovalt::scv {

std::string ReadText(const utils::RowMap& row, std::string_view column) {
  const auto it = row.find(column);
  if (it == row.end()) return "";
  return utils::GetString(utils::NormalizeRawBytes(it->second));
}

double ReadNumber(const utils::RowMap& row, std::string_view column) {
  // A text value (not bytes) is what ToFloat64 trims and strips of ",".
  return utils::ToFloat64(utils::DbValue::Text(ReadText(row, column)));
}

int64_t RoundWhole(double v) { return std::llround(v); }

}  // namespace rovalt::scv
