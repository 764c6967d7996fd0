#pragma once
// The paid-off exclusion rule: a loan that a paid-off report (register code "SLIK_LUNAS") has
// reported in F01 or F06 does not come back in a monthly report while its balance is zero or
// below, and a paid-off selection leaves out loans that the range's last-day snapshot still
// shows with a positive balance.
//
// None of these keeps state; the set returned is read-only once built and may be read by many
// threads without a lock.

#include <string>
#include <unordered_set>
#include <vector>

#include "pkg/database/database.h"
#include "pkg/utils/context.h"

namespace rovalt::slik::pipeline {

using ExclusionSet = std::unordered_set<std::string>;

// The account numbers (`no_rekening`, `no_rekening_cbs`; trimmed, and each cleaned form beside
// it) of the F01 and F06 tables of every paid-off report whose tables exist. Prefixes come from
// the register (core, reporting, core by name) and from the reporting database's table names;
// a prefix that is not ^[A-Za-z0-9_]+$ is skipped (logged). A failed read only narrows the set.
// Throws only ctx's error once the run is stopped. No pool: empty.
ExclusionSet GetAllSlikLunasAccounts(const Context& ctx, const db::PoolPtr& pool,
                                     const std::string& core_db, const std::string& reporting_db);

// Whether either number, trimmed or cleaned, is in the set. Callers apply it only to balances of
// zero or below.
bool IsAccountExcluded(const ExclusionSet& set, const std::string& no_rekening,
                       const std::string& no_rekening_slik);

struct SqlClause {
  std::string sql;                 // "" or "AND NOT EXISTS (…)", referring to the loan as `k`
  std::vector<db::Value> params;   // follow the caller's own
};

// The condition that leaves out loans with a positive balance in the snapshot of `last_date`
// (YYYY-MM-DD): Gen 2 reads `kredit_history` of that day, Gen 1 the dated `kredit_YYMMDD` /
// `kredit_YYYYMMDD` table of `<core>_re`, `<core>` or `<core>_backup` (in that order of
// preference). Empty when no snapshot applies. `variants`: LBI_VARIAN_QXB, SYS_KODE_VARIAN_QXB,
// OBX_VARIAN_QXB in that order.
SqlClause BuildSnapshotBakiDebetExclusionClause(const Context& ctx, const db::PoolPtr& pool,
                                                const std::string& core_db,
                                                const std::string& last_date,
                                                const std::vector<std::string>& variants);

// ^[A-Za-z0-9_]+$: the only prefixes and names read from the database that become identifiers.
bool IsSafeName(const std::string& name);

}  // namespace rovalt::slik::pipeline
