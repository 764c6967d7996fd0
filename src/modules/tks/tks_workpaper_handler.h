#pragma once
// The work-paper routes of the soundness rating, added to every mount of the TKS route table
// (so behind the same session check): the formula catalogue, load, save, calculate, the two
// fills, the position mapping and the push to LAPBUL Form 00_8.

#include "http/router.h"
#include "modules/tks/tks_workpaper_service.h"

namespace rovalt::tks {

void RegisterWorkpaperRoutes(http::Router& r, TksWorkpaperService& svc);

}  // namespace rovalt::tks
