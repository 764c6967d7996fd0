#pragma once
// Where the module's shared tables and templates live, for the calculators and endpoints of this
// folder that need them before the register's own resolver is at hand: `<main>_obx` first, then
// `<main>`, then `<main>_pelaporan`; none of them holding it gives the bare name, which lands in
// the pool's default (core-banking) database. The probes are the process-wide cached table
// checks, so a table made later in a schema found lacking is seen after a restart.

#include <string>
#include <string_view>

#include "pkg/database/database.h"
#include "pkg/utils/global_helper.h"

namespace rovalt::obox::local {

// The back-quoted, qualified name. Throws rovalt::Error when `main` or `name` is no valid name.
inline std::string ResolveSharedTable(const db::PoolPtr& pool, const std::string& main,
                                      std::string_view name) {
  if (pool)
    for (const std::string& schema : {main + "_obx", main, main + "_pelaporan"})
      if (utils::CheckTableExists(pool, schema, name)) return db::QuoteIdent(schema, name);
  return db::QuoteIdent(name);
}

}  // namespace rovalt::obox::local
