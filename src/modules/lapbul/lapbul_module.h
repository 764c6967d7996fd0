#pragma once
// The LAPBUL report register as the composition root builds it: one service and one handler on
// a shared pool-and-names record, the reconnect step that re-points both, and the /api/lapbul
// routes. Other modules reach LAPBUL reports through service() and lapbul_catalogue.h.

#include <functional>
#include <memory>
#include <string>

#include "config/config.h"
#include "http/router.h"
#include "modules/lapbul/lapbul_exchange_handler.h"
#include "modules/lapbul/lapbul_handler.h"
#include "modules/lapbul/lapbul_hitung_handler.h"
#include "modules/lapbul/lapbul_service.h"
#include "modules/lapbul/lapbul_target.h"
#include "modules/lapbul/lapbul_txt_export.h"
#include "modules/lapbul/worker_service.h"
#include "pkg/database/database.h"

namespace rovalt::http {

class LapbulModule {
 public:
  // Starts on the pool set's main pool and the configured core name (trimmed; "bpr_db" when
  // empty). `writer_name` gives the signed-in user's name for the reports a request creates.
  LapbulModule(Manager& cfg, db::DBPool& pool, lapbul::WriterNameFn writer_name);

  // The reconnect listener's step: the new pool, and the name when it is not empty.
  void OnReconnect(const db::PoolPtr& main, const std::string& main_name);

  // The route table under /lapbul of the /api group, the calculation routes included; `extra`
  // receives the /lapbul sub-router first.
  void RegisterRoutes(Router& api, const std::function<void(Router&)>& extra = {});

  lapbul::LapbulService& service() { return service_; }
  lapbul::LapbulHandler& handler() { return handler_; }
  // The one calculation engine of the process; it follows the same pool and names.
  lapbul::WorkerService& worker() { return worker_; }
  // The settings reader the upload package takes the bank code from (before serving).
  void SetSettings(lapbul::SettingFn settings) { txt_export_.SetSettings(std::move(settings)); }

 private:
  std::shared_ptr<lapbul::TargetHolder> target_;
  lapbul::LapbulService service_;
  lapbul::LapbulHandler handler_;
  lapbul::WorkerService worker_;
  lapbul::LapbulHitungHandler hitung_;
  lapbul::LapbulTxtExport txt_export_;
  lapbul::LapbulExchangeHandler exchange_;
};

}  // namespace rovalt::http
