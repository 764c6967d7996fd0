/*
 * Answers which tables a backup of a given type covers. Most lists are written out here, while
 * "full" is derived from the LAPBUL column rows. All of them are built together on the first
 * request and then shared read-only by later calls.
 */
#include <map>

#include "pkg/tablemap/registry_data.h"
#include "pkg/tablemap/table_map.h"
#include "pkg/utils/error.h"

namespace rovalt::tablemap {
namespace {

using TableList = std::vector<std::string>;

// The LAPBUL rows are kept in form order, which is the order a full backup walks.
TableList LapbulTablesInOrder() {
  TableList tables;
  for (const detail::ColumnRow& row : detail::LapbulSource().rows) {
    // Only the last name is compared, so the rows of one table must stand together: rows a, a, b
    // give a, b, but a, b, a would list a twice.
    if (tables.empty() || tables.back() != row.table) tables.emplace_back(row.table);
  }
  return tables;
}

const std::map<std::string, TableList, std::less<>>& BackupLists() {
  // Lists may overlap: lbi_2018_00_15 is in both "pokok" and "mapping", so joining those two
  // yields it twice.
  static const std::map<std::string, TableList, std::less<>> lists = {
      {"full", LapbulTablesInOrder()},
      {"pokok",
       {"lbi_2018_00", "lbi_2018_00_1", "lbi_2018_00_2", "lbi_2018_00_3", "lbi_2018_00_4",
        "lbi_2018_00_5", "lbi_2018_00_6", "lbi_2018_00_7", "lbi_2018_00_8", "lbi_2018_00_9",
        "lbi_2018_00_10", "lbi_2018_00_11", "lbi_2018_00_12", "lbi_2018_00_13", "lbi_2018_00_15",
        "lbi_2018_00_16", "lbi_2018_00_17", "lbi_2018_00_18", "lbi_2018_00_19", "lbi_2018_00_20",
        "lbi_2018_00_21"}},
      {"mapping",
       {"lbi_2018_01", "lbi_2018_01_1", "lbi_2018_02", "lbi_2018_09", "lbi_2018_10", "lbi_2018_14",
        "lbi_2018_00_15"}},
      {"slik",
       {"slik_d01", "slik_d02", "slik_f01", "slik_f02", "slik_f06", "slik_p01", "slik_k01",
        "slik_m01", "slik_a01"}},
      {"scv", {"scv_nasabah", "scv_kewajiban", "scv_simpanan", "scv_simpanan_joint"}},
      {"obox",
       {"obx_cr_006", "obx_cr_007", "obx_cr_008", "obx_cr_009", "obx_lq_003", "obx_lq_004",
        "obx_lq_005", "obx_lq_006", "obx_op_001", "obx_op_002", "obx_op_003"}},
      // Every table of an annual report, also those that never become text files.
      {"ltbpr",
       {"ltbpr_A0301", "ltbpr_A0304", "ltbpr_A0305", "ltbpr_A0400", "ltbpr_A0502", "ltbpr_A0503",
        "ltbpr_A0504", "ltbpr_A0506", "ltbpr_A05072", "ltbpr_C0100", "ltbpr_D0000", "ltbpr_E0100",
        "ltbpr_E0201", "ltbpr_E0202", "ltbpr_E0203", "ltbpr_E0204", "ltbpr_E0302", "ltbpr_E0303",
        "ltbpr_E0401", "ltbpr_E0402", "ltbpr_E0500", "ltbpr_E0600", "ltbpr_E0701", "ltbpr_E0702",
        "ltbpr_E0800", "ltbpr_E0900", "ltbpr_E1000", "ltbpr_E1100", "ltbpr_F0000"}},
  };
  return lists;
}

}  // namespace

const std::vector<std::string>& BackupTablesByType(std::string_view type) {
  const auto& lists = BackupLists();
  const auto it = lists.find(utils::Lower(type));
  // An unknown type throws instead of giving an empty list, so a mistyped name cannot pass for a
  // backup with nothing to do.
  if (it == lists.end()) throw Error("tipe backup tidak dikenal: " + std::string(type));
  // The reference stays valid until the process exits, because the map is static and never
  // changed.
  return it->second;
}

}  // namespace rovalt::tablemap
