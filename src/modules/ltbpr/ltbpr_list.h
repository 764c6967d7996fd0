#pragma once
// The report list of the LTBPR screen: the core register's LTBPR rows, newest period first.
// Stateless: each call reads the pool and names it is given; thread-safe.

#include "http/http_types.h"
#include "modules/common/report_target.h"

namespace rovalt::ltbpr {

// GET /list-laporan: 200 "00" with every LTBPR row {id, kode_laporan, nama_laporan, periode,
// dibuat (YYYY-MM-DD), status_lapor, dibuat_oleh, jenis_pelaporan, no_surat, prefix_table}
// ([] when none); a database failure 500 "99".
void ListLaporan(const service::ReportTarget& t, http::Request& req, http::Response& res);

}  // namespace rovalt::ltbpr
