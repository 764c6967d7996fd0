#include "modules/tks/tks_module.h"

#include "modules/tks/tks_workpaper_handler.h"

namespace rovalt::tks {

void TksModule::Wire() {
  handler_.AddRoutes([this](http::Router& r) { RegisterWorkpaperRoutes(r, workpaper_); });
  // A loaded report without a stored work paper carries the one its LAPBUL report fills
  // (unstored: only a save of the work paper writes it).
  service_.SetWorkpaperSource([this](const Context& ctx, const std::string& periode)
                                  -> std::optional<json::OrderedJson> {
    return ToJson(workpaper_.SyncRasioWorkpaperFromLapbul(ctx, periode, false));
  });
  service_.AddTableCheck([this](const Context& ctx) { workpaper_.ensureRasioWorkpaperColumn(ctx); });
  service_.AddTableCheck([this](const Context& ctx) { workpaper_.EnsureTksMappingTable(ctx); });
}

void TksModule::Start() {
  try {
    service_.EnsureTables(Context());
  } catch (const std::exception&) {
    // EnsureTables logged it; list and save try again.
  }
}

void TksModule::RegisterRoutes(http::Router& api) {
  api.Group("/tks", [this](http::Router& r) { handler_.RegisterRoutes(r); });
  api.Group("/v1/tks", [this](http::Router& r) { handler_.RegisterRoutes(r); });
}

}  // namespace rovalt::tks
