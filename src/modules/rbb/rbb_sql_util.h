#pragma once
// What the module's SQL steps share: the pool a step cannot run without, and a result cell read
// as text. Internal to the module.

#include <string>

#include "modules/rbb/rbb_service.h"
#include "pkg/database/database.h"
#include "pkg/utils/error.h"

namespace rovalt::rbb {

// The service's pool; rovalt::Error "koneksi database belum siap" when there is none.
inline db::PoolPtr NeedPool(const RbbService& svc) {
  db::PoolPtr pool = svc.Pool();
  if (!pool) throw Error("koneksi database belum siap");
  return pool;
}

// Cell `i` of a row; "" for NULL or a missing cell.
inline std::string CellText(const db::Row& row, size_t i) {
  return i < row.size() && row[i] ? *row[i] : std::string();
}

}  // namespace rovalt::rbb
