#pragma once
// The business-plan module as the composition root builds it: the service over the main pool,
// its handler, the start-up creation of the master tables and the reconnect step. The route
// table is rbb_routes.cpp.

#include <string>

#include "http/router.h"
#include "modules/rbb/rbb_engine.h"
#include "modules/rbb/rbb_handler.h"
#include "modules/rbb/rbb_service.h"
#include "pkg/database/database.h"

namespace rovalt::rbb {

class RbbModule {
 public:
  // `main_name`: the configured core-banking database ("bpr_db" when empty); `settings` reads a
  // setting; `writer_name` the session's writer, recorded as a report's creator.
  RbbModule(db::PoolPtr main, const std::string& main_name, RbbService::SettingFn settings,
            WriterNameFn writer_name)
      : service_(std::move(main), main_name, settings),
        handler_(service_, std::move(settings), std::move(writer_name)) {
    handler_.SetCascade(EngineCascade(service_));
  }

  // Creates, upgrades and seeds the master tables before the window opens; a failure is only
  // logged (the report steps run it again).
  void Start();
  // The reconnect listener's step: pool and names re-pointed together, the checked set emptied.
  void OnReconnect(const db::PoolPtr& main, const std::string& main_name);
  // The one route table under /rbb of the /api group.
  void RegisterRoutes(http::Router& api);

  // The other modules' readers the realisation pulls use (any may stay null).
  void SetPullSources(const PullSources& src) { handler_.SetPullSources(src); }

  RbbService& service() { return service_; }
  RbbHandler& handler() { return handler_; }

 private:
  RbbService service_;
  RbbHandler handler_;
};

}  // namespace rovalt::rbb
