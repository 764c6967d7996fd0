#pragma once
// What the report fillers share: the period read off the prefix, the pools and names of the core
// and reporting databases, and the deterministic per-row choice that picks the odd rows.

#include <re2/re2.h>

#include <cstdint>
#include <memory>
#include <string>

#include "options.h"
#include "pkg/database/database.h"
#include "pkg/utils/error.h"

namespace rovalt::demobank {

// A deterministic choice per row: the bucket of a key under this seed, 0..modulo-1.
inline std::string Pick(const std::string& key, uint64_t seed, int modulo) {
  return "MOD(CRC32(CONCAT(" + key + ", '#" + std::to_string(seed) + "')), " +
         std::to_string(modulo) + ")";
}

struct FillTarget {
  std::shared_ptr<db::Pool> pool;
  std::string core;         // the core database, quoted
  std::string reporting;    // `<main>_pelaporan`, unquoted
  std::string month_start;  // the period's first day, YYYY-MM-01
  std::string month_end;    // SQL of the period's last day
  std::string baki;         // the loan balance column of this core generation, as `k.<column>`

  // A core table, quoted with its database.
  std::string Core(const char* table) const { return core + "." + db::QuoteIdent(table); }
};

// Reads YYYYMM off `prefix` (which must match `pattern`, capturing year and month) and connects.
// Throws rovalt::Error "prefix tidak valid: <prefix>".
inline FillTarget OpenFill(const Target& target, const std::string& prefix, const RE2& pattern) {
  std::string yyyy, mm;
  if (!RE2::FullMatch(prefix, pattern, &yyyy, &mm)) throw Error("prefix tidak valid: " + prefix);
  FillTarget t;
  t.pool = db::Pool::Create(target.server);
  t.core = db::QuoteDatabase(target.main_db);
  t.reporting = target.main_db + "_pelaporan";
  t.month_start = yyyy + "-" + mm + "-01";
  t.month_end = "LAST_DAY('" + t.month_start + "')";
  // The balance column differs between core generations.
  const bool has_baki = !t.pool->Query("SELECT 1 FROM information_schema.COLUMNS WHERE "
                                       "TABLE_SCHEMA = ? AND TABLE_NAME = 'kredit' AND "
                                       "COLUMN_NAME = 'baki_debet'",
                                       {target.main_db})
                             .rows.empty();
  t.baki = has_baki ? "k.baki_debet" : "k.saldo_bank";
  return t;
}

}  // namespace rovalt::demobank
