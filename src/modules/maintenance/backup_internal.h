#pragma once
// Pieces the backup and the two restores share (internal to the module).

#include <chrono>
#include <string>
#include <string_view>

#include "modules/maintenance/backup_file_writer.h"
#include "pkg/database/database.h"
#include "pkg/utils/strings.h"

namespace rovalt::service::backup_detail {

using db::kErrNoSuchTable;

using utils::Lower;

inline int64_t NowMillis() {
  return std::chrono::duration_cast<std::chrono::milliseconds>(
             std::chrono::system_clock::now().time_since_epoch())
      .count();
}

// Writes the rows of `db`.`table` as an array. A table that does not exist gives [] and false;
// any other failure throws rovalt::Error "gagal membaca tabel <label>: <cause>".
// REQUIRES: `conn` has no other result open.
bool WriteTableRows(db::Conn& conn, BackupJsonWriter& w, const std::string& db,
                    const std::string& table, const std::string& label);

// A pool of its own on the reporting database, so that SHOW CREATE and a `ddl` see it as the
// current database (MariaDB then writes and reads names unqualified). Opens nothing yet.
db::PoolPtr ReportingPool(const db::PoolPtr& main, const std::string& reporting_name);

// The file's size; throws rovalt::Error "berkas backup melebihi batas <bound>" past `limit`.
void CheckFileSize(const std::string& path, uint64_t limit);

}  // namespace rovalt::service::backup_detail
