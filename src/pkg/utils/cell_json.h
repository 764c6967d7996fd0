#pragma once
// One result cell as the data tables' rows carry it in JSON: whole numbers as numbers, FLOAT and
// DOUBLE as numbers, DECIMAL and texts as their text (exact), dates "YYYY-MM-DD", date-times as
// the server writes them, NULL null. Never throws.

#include <optional>
#include <string>

#include "pkg/database/database.h"
#include "pkg/response/json.h"

namespace rovalt::utils {

json::OrderedJson CellJson(const db::Column& column, const std::optional<std::string>& cell);

}  // namespace rovalt::utils
