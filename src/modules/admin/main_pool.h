#pragma once
// The main pool every administration statement runs on; the system database is reached through
// names qualified with its configured name.

#include "pkg/database/database.h"
#include "pkg/utils/error.h"

namespace rovalt::repository {

// The connected main pool. Throws rovalt::Error "database Main tidak tersedia" when there is none.
inline db::PoolPtr MainPool(const db::DBPool& pool) {
  db::PoolPtr main = pool.GetMain();
  if (!main) throw Error("database Main tidak tersedia");
  return main;
}

}  // namespace rovalt::repository
