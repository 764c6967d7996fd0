// Operations still to come: each answers that it is not there yet.
#include "modules/crs/crs_service.h"

namespace rovalt::crs {
namespace {
[[noreturn]] void Pending() { throw Error("belum tersedia"); }
}  // namespace

DomestikResult CrsService::HitungDomestik(const Context&, const std::string&, bool) { Pending(); }
std::vector<CrsDomestikItem> CrsService::ListDomestik(const Context&, const std::string&) { Pending(); }
void CrsService::UpdateDomestikItem(const Context&, const CrsDomestikItem&) { Pending(); }
std::vector<CrsInternasionalItem> CrsService::ListInternasional(const Context&, const std::string&) { Pending(); }
void CrsService::UpdateInternasionalItem(const Context&, const CrsInternasionalItem&) { Pending(); }
void CrsService::SaveControllingPerson(const Context&, const CrsControllingPerson&) { Pending(); }
void CrsService::DeleteControllingPerson(const Context&, int64_t) { Pending(); }
std::vector<CrsNasabahExt> CrsService::ListNasabahExt(const Context&) { return {}; }
void CrsService::SaveNasabahExt(const Context&, const CrsNasabahExt&) { Pending(); }
void CrsService::DeleteNasabahExt(const Context&, const std::string&) { Pending(); }
std::vector<NasabahLookup> CrsService::LookupNasabahByCIF(const Context&, const std::string&) { Pending(); }

}  // namespace rovalt::crs
