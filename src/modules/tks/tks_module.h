#pragma once
// The soundness-rating module as the composition root builds it: the report service over the
// main pool, its route handler, the start-up table check and the reconnect step.

#include <string>

#include "http/router.h"
#include "modules/tks/tks_handler.h"
#include "modules/tks/tks_service.h"
#include "modules/tks/tks_vozav_handler.h"
#include "modules/tks/tks_workpaper_service.h"
#include "pkg/database/database.h"

namespace rovalt::tks {

class TksModule {
 public:
  // `main_name`: the configured core-banking database ("bpr_db" when empty).
  TksModule(db::PoolPtr main, const std::string& main_name, TksService::SettingFn settings)
      : service_(std::move(main), main_name, settings),
        handler_(service_),
        workpaper_(service_),
        vozav_(service_, std::move(settings)) {
    Wire();
    handler_.AddRoutes([this](http::Router& r) { vozav_.RegisterRoutes(r); });
  }

  // Creates the report table before the window opens; a failure is only logged.
  void Start();
  // The reconnect listener's step: pool and name swapped together.
  void OnReconnect(const db::PoolPtr& main, const std::string& main_name) { service_.SetDB(main, main_name); }
  // The one route table under /tks and /v1/tks of the /api group.
  void RegisterRoutes(http::Router& api);

  TksService& service() { return service_; }
  TksHandler& handler() { return handler_; }
  // The ratio work paper; its sources are set by the composition root before serving.
  TksWorkpaperService& workpaper() { return workpaper_; }
  // The upload files' routes.
  VozavHandler& vozav() { return vozav_; }

 private:
  // The work paper's routes and its reconnect checks.
  void Wire();

  TksService service_;
  TksHandler handler_;
  TksWorkpaperService workpaper_;
  VozavHandler vozav_;
};

}  // namespace rovalt::tks
