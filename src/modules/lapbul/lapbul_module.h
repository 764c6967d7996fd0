#pragma once
// The LAPBUL report register as the composition root builds it: one service and one handler on
// a shared pool-and-names record, the reconnect step that re-points both, and the /api/lapbul
// routes. Other modules reach LAPBUL reports through service() and lapbul_catalogue.h.

#include <functional>
#include <memory>
#include <string>

#include "config/config.h"
#include "http/router.h"
#include "modules/lapbul/lapbul_handler.h"
#include "modules/lapbul/lapbul_service.h"
#include "modules/lapbul/lapbul_target.h"
#include "pkg/database/database.h"

namespace rovalt::http {

class LapbulModule {
 public:
  // Starts on the pool set's main pool and the configured core name (trimmed; "bpr_db" when
  // empty). `writer_name` gives the signed-in user's name for the reports a request creates.
  LapbulModule(Manager& cfg, db::DBPool& pool, lapbul::WriterNameFn writer_name);

  // The reconnect listener's step: the new pool, and the name when it is not empty.
  void OnReconnect(const db::PoolPtr& main, const std::string& main_name);

  // The route table under /lapbul of the /api group; `extra` receives the /lapbul sub-router
  // first (the calculation routes).
  void RegisterRoutes(Router& api, const std::function<void(Router&)>& extra = {});

  lapbul::LapbulService& service() { return service_; }
  lapbul::LapbulHandler& handler() { return handler_; }

 private:
  std::shared_ptr<lapbul::TargetHolder> target_;
  lapbul::LapbulService service_;
  lapbul::LapbulHandler handler_;
};

}  // namespace rovalt::http
