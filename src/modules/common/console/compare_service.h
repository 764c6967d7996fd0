#pragma once
// The summary comparison of a core-banking table with a reporting table: both row counts and the
// columns they share. Only tables the information schema lists are touched, and only under the
// exact name it lists, back-quoted.

#include <optional>
#include <string>
#include <vector>

#include "config/config.h"
#include "pkg/database/database.h"
#include "pkg/response/json.h"
#include "pkg/utils/context.h"

namespace rovalt::service {

// No connected main pool.
struct MainPoolMissing : Error {
  MainPoolMissing() : Error("koneksi database utama tidak aktif") {}
};

class CompareService {
 public:
  CompareService(db::DBPool& pools, Manager& cfg) : pools_(pools), cfg_(cfg) {}

  // The CompareSummaryResponse: totalRowsA, totalRowsB, totalAdded, totalRemoved, totalChanged,
  // commonColumns (tableB's columns, in its order and spelling, whose lower-cased name tableA
  // has too, without the excluded ones, "id" and "flag_detail"; null when none), excludeColumns
  // (as given, null when absent), keyColumn ("no_rekening" when empty), diffColsDetail {}, added,
  // removed, changed []. Throws MainPoolMissing, InvalidInput for a table that `<main>` (A) or
  // `<main>_pelaporan` (B) does not hold or whose name fails QuoteIdent. A count or column read
  // that fails gives 0 or no columns. Thread-safe.
  json::OrderedJson Compare(const Context& ctx, const std::string& table_a,
                            const std::string& table_b, const std::string& key_column,
                            const std::optional<std::vector<std::string>>& exclude);

 private:
  db::DBPool& pools_;
  Manager& cfg_;
};

}  // namespace rovalt::service
