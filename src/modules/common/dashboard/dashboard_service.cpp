/*
 * Holds the dashboard's rules between the HTTP handlers and the repository: which report codes and
 * deadlines are accepted, and which row a status change lands on. Listing and deleting pass
 * straight through. Refusals are thrown as Error, whose text the handler sends to the client.
 */
#include "modules/common/dashboard/dashboard_service.h"

#include <array>
#include <chrono>

namespace rovalt::service {
namespace {

// The custom code is listed too, since UpdateStatusPelaporan tests this list before it branches on
// that code. Keep the array size equal to the entries: a spare element would be an empty view and
// match an empty code.
constexpr std::array<std::string_view, 7> kCodes = {"LAPBUL", "OBOX", "SLIK", "SCV",
                                                    "LTBPR",  "RBB",  "CUSTOM"};
// The fixed report whose register rows belong to the dashboard itself.
constexpr std::string_view kOwnCode = "RBB";

}  // namespace

// The comparison is exact, so "slik" is unknown.
bool IsKnownReportCode(std::string_view kode) {
  for (std::string_view c : kCodes) {
    if (c == kode) return true;
  }
  return false;
}

// The length is tested first, which makes the fixed indexes below valid. "2028-02-29" passes,
// "2027-02-29" has the right shape but fails the calendar test.
bool IsCalendarDate(std::string_view t) {
  if (t.size() != 10 || t[4] != '-' || t[7] != '-') return false;
  int v[3] = {0, 0, 0};
  const std::array<std::pair<size_t, size_t>, 3> parts = {{{0, 4}, {5, 2}, {8, 2}}};
  for (size_t i = 0; i < 3; ++i) {
    // Each part is a start and a length; "2028-02-29" fills `v` with 2028, 2 and 29.
    for (size_t k = parts[i].first; k < parts[i].first + parts[i].second; ++k) {
      if (t[k] < '0' || t[k] > '9') return false;
      v[i] = v[i] * 10 + (t[k] - '0');
    }
  }
  // ok() alone would accept a year such as 0999.
  if (v[0] < 1000) return false;
  const std::chrono::year_month_day ymd{std::chrono::year(v[0]),
                                        std::chrono::month(static_cast<unsigned>(v[1])),
                                        std::chrono::day(static_cast<unsigned>(v[2]))};
  return ymd.ok();
}

std::vector<repository::CustomReportRow> DashboardService::GetCustomReports(const Context& ctx) {
  return repo_.GetCustomReports(ctx);
}

void DashboardService::AddCustomReport(const Context& ctx, const std::string& name,
                                       const std::string& periode, const std::string& deadline) {
  if (!IsCalendarDate(deadline)) throw Error("Format deadline tidak valid (YYYY-MM-DD)");
  repo_.AddCustomReport(ctx, name, periode, deadline);
}

void DashboardService::DeleteCustomReport(const Context& ctx, int64_t id) {
  repo_.DeleteCustomReport(ctx, id);
}

// Looks for the target from the most specific key to the least: a custom id, a register id with
// its code, then code and period. The first that fits is updated and ends the call.
void DashboardService::UpdateStatusPelaporan(const Context& ctx, const std::string& kode,
                                             const std::string& status, std::optional<int64_t> id,
                                             const std::string& periode_code) {
  if (!IsKnownReportCode(kode)) throw Error("Kode laporan tidak dikenal: " + kode);
  if (kode == kCustomCode) {
    if (!id) throw Error("ID dibutuhkan untuk laporan custom");
    repo_.UpdateCustomStatus(ctx, *id, status);
    return;
  }
  if (id && *id > 0) {
    bool found = false;
    try {
      found = repo_.RegisterRowExists(ctx, *id, kode);
    } catch (const std::exception&) {
      // A failed lookup falls through to the code and period, which reports its own failure.
    }
    if (found) {
      repo_.UpdateRegisterRow(ctx, *id, status);
      return;
    }
  }
  // Reached without a usable id or when the id found no row, so the period is required only now.
  if (periode_code.empty()) throw Error("Periode dibutuhkan untuk laporan fixed");
  if (repo_.CountRegisterRows(ctx, kode, periode_code) > 0) {
    repo_.UpdateRegisterRows(ctx, kode, periode_code, status);
    return;
  }
  // Other fixed reports need an existing register row; only kOwnCode may have one created from
  // here.
  if (kode != kOwnCode) {
    throw Error("Laporan " + kode + " periode " + periode_code + " belum dibuat di modulnya");
  }
  repo_.InsertRegisterRow(ctx, kode, periode_code, status);
}

}  // namespace rovalt::service
