#pragma once
// The LAPBUL report register as the composition root builds it: one service and one handler on
// a shared pool-and-names record, the reconnect step that re-points both, and the /api/lapbul
// routes. Other modules reach LAPBUL reports through service() and lapbul_catalogue.h.

#include <functional>
#include <memory>
#include <string>

#include "config/config.h"
#include "http/router.h"
#include "modules/lapbul/lapbul_check_handler.h"
#include "modules/lapbul/lapbul_checks.h"
#include "modules/lapbul/lapbul_data_service.h"
#include "modules/lapbul/lapbul_exchange_handler.h"
#include "modules/lapbul/lapbul_handler.h"
#include "modules/lapbul/lapbul_hitung_handler.h"
#include "modules/lapbul/lapbul_import_handler.h"
#include "modules/lapbul/lapbul_resume.h"
#include "modules/lapbul/lapbul_service.h"
#include "modules/lapbul/lapbul_sync_handler.h"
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
  // receives the /lapbul sub-router first. The data endpoints go under /v1/lapbul-sync and
  // /lapbul-sync of the same group (/api/v1/lapbul-sync, /api/lapbul-sync).
  void RegisterRoutes(Router& api, const std::function<void(Router&)>& extra = {});

  lapbul::LapbulService& service() { return service_; }
  // The data service other modules read a report through (lapbul_data_service.h).
  lapbulsync::Service& data_service() { return sync_; }
  lapbul::LapbulHandler& handler() { return handler_; }
  // The one calculation engine of the process; it follows the same pool and names.
  lapbul::WorkerService& worker() { return worker_; }
  // The settings reader the upload package takes the bank code from (before serving).
  // The text import checks the bank code by the same reader.
  void SetSettings(lapbul::SettingFn settings) {
    service_.SetSettings(settings);
    sync_.SetSettings(settings);
    txt_export_.SetSettings(std::move(settings));
  }

 private:
  std::shared_ptr<lapbul::TargetHolder> target_;
  lapbul::LapbulService service_;
  lapbul::LapbulHandler handler_;
  lapbul::WorkerService worker_;
  lapbul::LapbulHitungHandler hitung_;
  lapbul::LapbulTxtExport txt_export_;
  lapbul::LapbulExchangeHandler exchange_;
  lapbul::LapbulImportHandler import_;
  lapbul::ValidasiKomparasiService checks_;
  lapbul::LapbulResumeService resume_;
  lapbul::LapbulCheckHandler check_handler_;
  // The read-only data service for other modules' screens, with its endpoints.
  lapbulsync::Service sync_;
  lapbulsync::Handler sync_handler_;
};

}  // namespace rovalt::http
