/*
 * Converts one database cell to JSON by its column's kind, falling back to the cell's text when a
 * number cannot be read.
 */
#include "pkg/utils/cell_json.h"

namespace rovalt::utils {

json::OrderedJson CellJson(const db::Column& column, const std::optional<std::string>& cell) {
  if (!cell) return nullptr;
  switch (column.kind) {
    case db::ColumnKind::kInteger:
      try {
        // Digits beyond int64_t, such as 18446744073709551615, make stoll throw and stay text.
        return static_cast<int64_t>(std::stoll(*cell));
      } catch (const std::exception&) {
        return *cell;
      }
    case db::ColumnKind::kFloat:
      try {
        return std::stod(*cell);
      } catch (const std::exception&) {
        return *cell;
      }
    case db::ColumnKind::kDate:
      return cell->substr(0, 10);
    default:
      return *cell;
  }
}

}  // namespace rovalt::utils
