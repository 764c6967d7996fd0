#pragma once
// The plan's realisation pulls: November and December X-1 from the bank's monthly reports
// (positions of 0310/0320/0330, the detail forms 0610, 0620, 0630, 0700 and the components of
// 0400), and 0400's components from the rating's stored work paper. Other modules are read only
// through their public readers, so no SQL here names their tables; the plan's columns are written
// by one bound CASE per form and column, and the two rebuilt forms in one transaction each.

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "modules/lapbul/lapbul_data_service.h"
#include "modules/rbb/rbb_service.h"
#include "pkg/utils/context.h"

namespace rovalt::lapbul {
class LapbulService;
}
namespace rovalt::tks {
class TksWorkpaperService;
}

namespace rovalt::rbb {

// The readers the pulls use; any may be null (the pull it feeds then finds nothing).
struct PullSources {
  lapbulsync::Service* data = nullptr;
  lapbul::LapbulService* lapbul = nullptr;
  tks::TksWorkpaperService* tks = nullptr;
};

struct TarikLapbulRequest {
  std::string prefix_table, prefix_alias, periode, kode_laporan;
  int64_t tahun_rbb = 0, tahun_alias = 0;
};
// Prefix from its alias, the year from its alias, then `periode`, then the prefix.
void Normalize(TarikLapbulRequest& r);

struct TarikLapbulResult {
  std::string message, periode_nov, periode_des;
  int64_t updated_rows = 0;
  std::vector<std::string> updated_forms;
};
nlohmann::ordered_json ToJson(const TarikLapbulResult& r);

// Throws InvalidInput "prefixTable laporan RBB wajib disertakan" / "tahun pelaporan RBB tidak
// valid"; everything else is logged and counted.
TarikLapbulResult TarikDataLapbul(RbbService& svc, const PullSources& src, const Context& ctx,
                                  TarikLapbulRequest req);

// One source month of the detail forms: its prefix, period and Form 06 aggregates (read once for
// every step that needs them).
struct LapbulSource {
  std::string prefix, periode;
  std::optional<lapbulsync::Service::Loans06> loans;
};

int64_t syncLapbul0610(RbbService& svc, const Context& ctx, std::string_view plan,
                       const LapbulSource& nov, const LapbulSource& des);
int64_t syncLapbul0620(RbbService& svc, const Context& ctx, std::string_view plan,
                       const LapbulSource& nov, const LapbulSource& des);
int64_t syncLapbul0630(RbbService& svc, const Context& ctx, std::string_view plan,
                       const LapbulSource& nov, const LapbulSource& des);
int64_t syncLapbul0700(RbbService& svc, const PullSources& src, const Context& ctx,
                       std::string_view plan, const LapbulSource& nov, const LapbulSource& des);
int64_t syncLapbul0400(RbbService& svc, const PullSources& src, const Context& ctx,
                       std::string_view plan, const LapbulSource& nov, const LapbulSource& des);

// "01", "02" or "03" from a LAPBUL capital kind.
std::string mapLapbulJenisModalToRBB(std::string_view jenis_modal);
// "YYYY-MM-DD" of the month's last day for "YYYYMM"; "" otherwise.
std::string endOfMonthDateString(std::string_view periode);
// The report's first capital-adequacy ratio in Form 00_8 (id order), else the rating's history
// of the month end; 0 when neither has one above 0.
double lookupHistoricalKpmmPct(const PullSources& src, const Context& ctx,
                               const std::string& prefix, const std::string& periode);

// For the rebuild's failure case: when set, the rebuild of a form builds the row it is handed
// (1-based position) so that the server refuses it.
void SetRebuildRowFailureForTest(int row);

struct SyncTksRasioResult {
  std::string periode_tks, message;
  std::vector<std::string> updated_sandis;
  std::map<std::string, double> values;
};
nlohmann::ordered_json ToJson(const SyncTksRasioResult& r);
// Throws Error with the messages of the stored paper's lookup.
SyncTksRasioResult SyncForm0400FromTks(RbbService& svc, const PullSources& src, const Context& ctx,
                                       std::string_view prefix, const std::string& periode);

}  // namespace rovalt::rbb
