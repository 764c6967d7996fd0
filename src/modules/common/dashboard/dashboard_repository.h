#pragma once
// The dashboard's data in the core-banking database, on the main pool taken from the pool set on
// each call: the custom reports (`pelaporan_custom`, which the dashboard owns) and the status of
// the fixed reports in the report register `status_pelaporan`. Only the core register is written,
// never its mirror in the reporting database. Every call throws rovalt::Error with the database's
// message, or "koneksi database utama (core banking) belum aktif". Thread-safe (no state).

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "pkg/database/database.h"
#include "pkg/utils/context.h"

namespace rovalt::repository {

// One row of `pelaporan_custom`.
struct CustomReportRow {
  int64_t id = 0;
  std::string name;
  std::string periode;
  std::optional<std::string> deadline;  // YYYY-MM-DD; "0000-00-00" as the server keeps it
  std::string status;
  std::optional<std::chrono::system_clock::time_point> tanggal_update;
};

class DashboardRepository {
 public:
  explicit DashboardRepository(db::DBPool& pool) : pool_(pool) {}

  // Creates `pelaporan_custom` where missing. Without a main pool it does nothing. The register
  // is the schema patcher's (one definition), so it is not made here.
  void EnsureTables(const Context& ctx);

  // Every custom report in the order the database returns them. A row with NULL in
  // nama_laporan, periode or status fails the list.
  std::vector<CustomReportRow> GetCustomReports(const Context& ctx);
  // REQUIRES: `deadline` a calendar date YYYY-MM-DD. Status "Belum Lapor", updated now.
  void AddCustomReport(const Context& ctx, const std::string& name, const std::string& periode,
                       const std::string& deadline);
  // Deleting an id that no row has is no failure.
  void DeleteCustomReport(const Context& ctx, int64_t id);
  // Sets the status of the custom report `id` (no row: nothing happens).
  void UpdateCustomStatus(const Context& ctx, int64_t id, const std::string& status);

  // Whether the register has the row `id` with this code.
  bool RegisterRowExists(const Context& ctx, int64_t id, const std::string& kode);
  // Sets status_lapor and tanggal_update of the register row `id`.
  void UpdateRegisterRow(const Context& ctx, int64_t id, const std::string& status);
  // The register rows of this code and period.
  int64_t CountRegisterRows(const Context& ctx, const std::string& kode,
                            const std::string& periode);
  // Sets status_lapor and tanggal_update of every register row of this code and period.
  void UpdateRegisterRows(const Context& ctx, const std::string& kode, const std::string& periode,
                          const std::string& status);
  // One register row of the code and period alone (nama_laporan the code), the rest defaults.
  void InsertRegisterRow(const Context& ctx, const std::string& kode, const std::string& periode,
                         const std::string& status);

 private:
  db::PoolPtr Main() const;

  db::DBPool& pool_;
};

}  // namespace rovalt::repository
