#pragma once
// The dashboard's rules over its repository: which report codes exist, when a status change
// may write the register, and what a custom report's deadline must be. Failures are
// rovalt::Error with the text the reply shows. Thread-safe (no state of its own).

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "modules/common/dashboard/dashboard_repository.h"
#include "pkg/utils/context.h"

namespace rovalt::service {

// The code of the custom reports (exact case); the others are the six fixed reports.
inline constexpr std::string_view kCustomCode = "CUSTOM";

// "LAPBUL", "OBOX", "SLIK", "SCV", "LTBPR", "RBB" or "CUSTOM", exact case.
bool IsKnownReportCode(std::string_view kode);

// A calendar date written YYYY-MM-DD, years 1000 to 9999 (the DATE column's range).
bool IsCalendarDate(std::string_view text);

class DashboardService {
 public:
  explicit DashboardService(repository::DashboardRepository& repo) : repo_(repo) {}

  // Forwards to the repository.
  void EnsureTables(const Context& ctx) { repo_.EnsureTables(ctx); }

  std::vector<repository::CustomReportRow> GetCustomReports(const Context& ctx);
  // "Format deadline tidak valid (YYYY-MM-DD)" unless IsCalendarDate(deadline): a lax server
  // would keep 0000-00-00 and the report would never fall due.
  void AddCustomReport(const Context& ctx, const std::string& name, const std::string& periode,
                       const std::string& deadline);
  void DeleteCustomReport(const Context& ctx, int64_t id);

  // "CUSTOM": the custom report `id` (required: "ID dibutuhkan untuk laporan custom").
  // A fixed code: the register row `id` of that code when there is one (id above 0); else every
  // row of the code and `periode_code` ("Periode dibutuhkan untuk laporan fixed" when empty).
  // A code and period without a row is written only for "RBB", whose rows the dashboard alone
  // keeps; a module's report is made in its module ("Laporan <K> periode <P> belum dibuat di
  // modulnya"), since a row made here would block that module's own creation of the report.
  // Unknown codes: "Kode laporan tidak dikenal: <kode>".
  void UpdateStatusPelaporan(const Context& ctx, const std::string& kode,
                             const std::string& status, std::optional<int64_t> id,
                             const std::string& periode_code);

 private:
  repository::DashboardRepository& repo_;
};

}  // namespace rovalt::service
