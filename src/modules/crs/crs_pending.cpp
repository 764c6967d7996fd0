// Operations still to come: each answers that it is not there yet.
#include "modules/crs/crs_service.h"

namespace rovalt::crs {
namespace {
// [[noreturn]] lets the operations below that return a value end in this call without a return
// statement.
[[noreturn]] void Pending() { throw Error("belum tersedia"); }
}  // namespace

// Returns a default record instead of throwing, so its callers go on: HitungInternasional hands it
// straight to RequireNpwp, before it touches a table.
CrsConfig CrsService::GetConfig(const Context&) { return {}; }
void CrsService::SaveConfig(const Context&, const CrsConfig&) { Pending(); }
std::vector<CrsLaporan> CrsService::ListLaporan(const Context&) { Pending(); }
CrsLaporan CrsService::CreateLaporan(const Context&, CrsLaporan) { Pending(); }
void CrsService::DeleteLaporan(const Context&, const std::string&) { Pending(); }
CrsSummaryResponse CrsService::GetSummary(const Context&, const std::string&) { Pending(); }
DomestikResult CrsService::HitungDomestik(const Context&, const std::string&, bool) { Pending(); }
// Builds the whole list at once; the handler's ListDomestik streams through OpenDomestik and does
// not come here.
std::vector<CrsDomestikItem> CrsService::ListDomestik(const Context&, const std::string&) { Pending(); }
void CrsService::UpdateDomestikItem(const Context&, const CrsDomestikItem&) { Pending(); }
std::vector<CrsInternasionalItem> CrsService::ListInternasional(const Context&, const std::string&) { Pending(); }
void CrsService::UpdateInternasionalItem(const Context&, const CrsInternasionalItem&) { Pending(); }
void CrsService::SaveControllingPerson(const Context&, const CrsControllingPerson&) { Pending(); }
void CrsService::DeleteControllingPerson(const Context&, int64_t) { Pending(); }
// An empty list, not a failure: the listing endpoint answers success with no rows once RequireMain
// has passed.
std::vector<CrsNasabahExt> CrsService::ListNasabahExt(const Context&) { return {}; }
void CrsService::SaveNasabahExt(const Context&, const CrsNasabahExt&) { Pending(); }
void CrsService::DeleteNasabahExt(const Context&, const std::string&) { Pending(); }
std::vector<NasabahLookup> CrsService::LookupNasabahByCIF(const Context&, const std::string&) { Pending(); }
// Tests the length and the all-zero number only, so d must already be reduced to digits, as
// cleanDigits does; 15 digits are refused.
bool npwpUsable(const std::string& d) { return d.size() == 16 && d != "0000000000000000"; }

}  // namespace rovalt::crs
