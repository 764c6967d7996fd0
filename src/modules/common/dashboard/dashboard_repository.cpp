/*
 * Runs the dashboard's SQL against the main database, with request values bound to placeholders.
 * Apart from EnsureTables, the public methods obtain the pool through Main(), check the context so
 * that a stopped request sends no statement, and then run a single statement. No transaction spans
 * two calls: the look-then-write sequence of a status update is put together by the service from
 * separate methods.
 */
#include "modules/common/dashboard/dashboard_repository.h"

namespace rovalt::repository {
namespace {

// Unwraps a column that must have a value; a NULL periode throws "kolom periode bernilai NULL",
// which names the column to look at in the table.
std::string Need(const std::optional<std::string>& v, const char* column) {
  if (!v) throw Error(std::string("kolom ") + column + " bernilai NULL");
  return *v;
}

}  // namespace

// Turns an absent pool into an exception, so callers dereference the result without a test of
// their own.
db::PoolPtr DashboardRepository::Main() const {
  db::PoolPtr main = pool_.GetMain();
  if (!main) throw Error("koneksi database utama (core banking) belum aktif");
  return main;
}

// Asks the pool set directly and not through Main(), because a missing main database is no error
// here. Repeated calls are harmless, but a table that already exists keeps its columns: a change
// to this definition does not reach it.
void DashboardRepository::EnsureTables(const Context& ctx) {
  db::PoolPtr main = pool_.GetMain();
  if (!main) return;
  ctx.Check();
  // The text columns allow NULL, which is why GetCustomReports passes them through Need.
  main->Exec(
      "CREATE TABLE IF NOT EXISTS pelaporan_custom ("
      "id INT AUTO_INCREMENT PRIMARY KEY, "
      "nama_laporan VARCHAR(255), "
      "periode VARCHAR(100), "
      "deadline DATE, "
      "status VARCHAR(50) DEFAULT 'Belum Lapor', "
      "tanggal_update TIMESTAMP DEFAULT CURRENT_TIMESTAMP ON UPDATE CURRENT_TIMESTAMP)");
}

// The fields are read by position, so the select list and the r[0] to r[5] below must change
// together.
std::vector<CustomReportRow> DashboardRepository::GetCustomReports(const Context& ctx) {
  db::PoolPtr main = Main();
  ctx.Check();
  // The instant of the TIMESTAMP, whatever the session's zone; the deadline as its calendar day.
  const db::ResultSet rs = main->Query(
      "SELECT id, nama_laporan, periode, DATE_FORMAT(deadline, '%Y-%m-%d'), status, "
      "UNIX_TIMESTAMP(tanggal_update) FROM pelaporan_custom");
  std::vector<CustomReportRow> out;
  out.reserve(rs.rows.size());
  for (const db::Row& r : rs.rows) {
    CustomReportRow c;
    c.id = std::stoll(Need(r[0], "id"));
    c.name = Need(r[1], "nama_laporan");
    c.periode = Need(r[2], "periode");
    c.deadline = r[3];
    c.status = Need(r[4], "status");
    // The seconds arrive as text and may carry a fraction: "1700000000.5" becomes the instant half
    // a second after 1700000000. NULL leaves the field empty, and the handler then writes null.
    if (r[5]) {
      const double secs = std::stod(*r[5]);
      c.tanggal_update = std::chrono::system_clock::time_point(
          std::chrono::duration_cast<std::chrono::system_clock::duration>(
              std::chrono::duration<double>(secs)));
    }
    out.push_back(std::move(c));
  }
  return out;
}

// The status literal repeats the column's default in EnsureTables; keep the two alike. NOW() takes
// the time from the database server, not from this process.
void DashboardRepository::AddCustomReport(const Context& ctx, const std::string& name,
                                          const std::string& periode,
                                          const std::string& deadline) {
  db::PoolPtr main = Main();
  ctx.Check();
  main->Exec(
      "INSERT INTO pelaporan_custom (nama_laporan, periode, deadline, status, tanggal_update) "
      "VALUES (?, ?, ?, 'Belum Lapor', NOW())",
      {name, periode, deadline});
}

void DashboardRepository::DeleteCustomReport(const Context& ctx, int64_t id) {
  db::PoolPtr main = Main();
  ctx.Check();
  main->Exec("DELETE FROM pelaporan_custom WHERE id = ?", {id});
}

// The number of changed rows is not looked at, so the caller cannot tell an unknown id from an
// updated one.
void DashboardRepository::UpdateCustomStatus(const Context& ctx, int64_t id,
                                             const std::string& status) {
  db::PoolPtr main = Main();
  ctx.Check();
  main->Exec("UPDATE pelaporan_custom SET status = ?, tanggal_update = NOW() WHERE id = ?",
             {status, id});
}

// Both id and code must match: when row 12 belongs to SLIK, asking for 12 with OBOX gives false,
// which keeps a status off another report's row.
bool DashboardRepository::RegisterRowExists(const Context& ctx, int64_t id,
                                            const std::string& kode) {
  db::PoolPtr main = Main();
  ctx.Check();
  return !main
              ->Query("SELECT id FROM status_pelaporan WHERE id = ? AND kode_laporan = ? LIMIT 1",
                      {id, kode})
              .rows.empty();
}

// Filters by id alone and relies on the caller having confirmed the code with RegisterRowExists.
void DashboardRepository::UpdateRegisterRow(const Context& ctx, int64_t id,
                                            const std::string& status) {
  db::PoolPtr main = Main();
  ctx.Check();
  main->Exec("UPDATE status_pelaporan SET status_lapor = ?, tanggal_update = NOW() WHERE id = ?",
             {status, id});
}

// An empty result or a NULL count reads as 0, which the service takes as "no row yet".
int64_t DashboardRepository::CountRegisterRows(const Context& ctx, const std::string& kode,
                                               const std::string& periode) {
  db::PoolPtr main = Main();
  ctx.Check();
  const db::ResultSet rs = main->Query(
      "SELECT COUNT(*) FROM status_pelaporan WHERE kode_laporan = ? AND periode = ?",
      {kode, periode});
  return rs.rows.empty() || !rs.rows[0][0] ? 0 : std::stoll(*rs.rows[0][0]);
}

// The bound values follow the placeholders, so status comes first although it is the last
// parameter.
void DashboardRepository::UpdateRegisterRows(const Context& ctx, const std::string& kode,
                                             const std::string& periode,
                                             const std::string& status) {
  db::PoolPtr main = Main();
  ctx.Check();
  main->Exec(
      "UPDATE status_pelaporan SET status_lapor = ?, tanggal_update = NOW() "
      "WHERE kode_laporan = ? AND periode = ?",
      {status, kode, periode});
}

// `kode` is bound twice, for the code and for the name. Nothing here looks for an existing row of
// the same code and period; the service counts them beforehand.
void DashboardRepository::InsertRegisterRow(const Context& ctx, const std::string& kode,
                                            const std::string& periode,
                                            const std::string& status) {
  db::PoolPtr main = Main();
  ctx.Check();
  main->Exec(
      "INSERT INTO status_pelaporan (kode_laporan, nama_laporan, periode, status_lapor, "
      "tanggal_update) VALUES (?, ?, ?, ?, NOW())",
      {kode, kode, periode, status});
}

}  // namespace rovalt::repository
