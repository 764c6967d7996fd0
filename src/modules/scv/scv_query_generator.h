#pragma once
// The SCV source queries over the core-banking data of either generation.
//
// Every builder takes the pool and names of the run that asks (the job's target), so a
// reconnect reaches the next run without re-pointing the generator. Builders only write SQL
// text: names go in back-quoted after their checks (a name that fails throws rovalt::Error),
// the dates D (YYYY-MM-DD) and S (YYMMDD) as literals after a strict shape check; the steps read
// the result rows by the aliases written here. A missing table or column that no fallback covers
// shows when the step runs the query.
//
// Thread-safe as far as the column helper and the settings service are: the generator itself
// holds nothing that changes.

#include <string>
#include <string_view>
#include <vector>

#include "pkg/database/database.h"

namespace rovalt::service {
class SysParamService;
}  // namespace rovalt::service

namespace rovalt::utils {
class DbColumnHelper;
}  // namespace rovalt::utils

namespace rovalt::scv {

// The generation hints in the order they decide: the first non-empty one that names a
// generation wins (see utils::IsQXBGen2).
inline constexpr const char* kVariantKeys[] = {"LBI_VARIAN_QXB", "SYS_KODE_VARIAN_QXB",
                                               "OBX_VARIAN_QXB", "SCV_VARIAN_QXB"};

// The extra condition that leaves channelled loans out of a source selection (`lead` is
// put before it, "  WHERE " or " AND "), "" when `setting` is "TIDAK" in any case and blanks.
std::string ChannellingClause(std::string_view setting, std::string_view alias,
                              std::string_view lead);

// The two dates of a period's month end: D "2024-02-29" and S "240229".
struct MonthEnd {
  std::string d;
  std::string s;
};
// Throws rovalt::InvalidInput as utils::EndOfMonth does.
MonthEnd MonthEndOf(std::string_view periode);

class QueryGenerator {
 public:
  // `sysparam` may be absent (tests): every setting reads as empty.
  QueryGenerator(utils::DbColumnHelper& columns, service::SysParamService* sysparam)
      : columns_(columns), sysparam_(sysparam) {}

  // Whether `main` runs the second core generation, by the hints of kVariantKeys, else by its
  // tables.
  bool isQXBGen2(const db::PoolPtr& pool, std::string_view main) const;
  // The database of the generation-1 month-end snapshots: `<main>` when only it holds
  // kredit_<S>, else `<main>_re` (also when none does, so the step reports the missing table).
  static std::string resolveDbRE(const db::PoolPtr& pool, std::string_view main,
                                 std::string_view s);

  // The customers holding, at the month end, a loan with a balance, a written-off loan with a
  // balance, or savings or a deposit with a positive balance: one row each, in key order.
  std::string BuildGen1QueryNasabah(std::string_view main, std::string_view re,
                                    std::string_view s) const;
  std::string BuildGen2QueryNasabah(std::string_view main, std::string_view d) const;
  // The generation-2 customer query reads each history's month end through an index by date
  // that carries the balances it tests (idx_kuvo_kre_hist_tgl_posisi, idx_kuvo_tab_hist_tgl,
  // idx_kuvo_dep_hist_tgl); this makes those missing on `main`, where the table and its columns
  // exist. Without them the query gives the same rows, only slower: a failure is logged, never
  // thrown.
  static void EnsureHistoryIndexes(const db::PoolPtr& pool, std::string_view main);

  // Outstanding loans, then written-off loans (UNION ALL), joined to their customer.
  std::string BuildGen1QueryKewajiban(std::string_view main, std::string_view re,
                                      std::string_view kredit_table, std::string_view s) const;
  std::string BuildGen2QueryKewajiban(std::string_view main, std::string_view history_table,
                                      std::string_view d) const;

  // Savings, then deposits (UNION ALL), with a positive month-end balance.
  std::string BuildGen1QuerySimpanan(std::string_view main, std::string_view re,
                                     std::string_view s) const;
  std::string BuildGen2QuerySimpanan(std::string_view main, std::string_view d) const;

  // Core customers named as joint holders in the report's joint table and missing from its
  // customer table.
  std::string BuildQueryCheckJoint(std::string_view main, std::string_view pelaporan,
                                   std::string_view prefix) const;

 private:
  std::string Setting(const char* key) const;
  // The customer columns of `main`.`nasabah` aliased c; `with_gol` adds gol_debitur.
  std::string CustomerColumns(std::string_view main, bool with_gol) const;
  // The union of the four id selections over the given sources (qualified, with their
  // conditions).
  std::string NasabahQuery(std::string_view main, const std::string& kredit_src,
                           const std::string& debius_src, const std::string& tabung_src,
                           const std::string& deposito_src, const std::string& date_cond) const;
  std::string KewajibanQuery(std::string_view main, const std::string& loan_src,
                             const std::string& writeoff_src, const std::string& agunan,
                             const std::string& date_cond) const;
  std::string SimpananQuery(std::string_view main, const std::string& tabung_src,
                            const std::string& deposito_src, const std::string& date_cond) const;

  utils::DbColumnHelper& columns_;
  service::SysParamService* sysparam_;
};

}  // namespace rovalt::scv
