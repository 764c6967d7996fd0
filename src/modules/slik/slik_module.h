#pragma once
// The SLIK module as the composition root builds it: one service and one handler for the whole
// process, its routes mounted under /api/slik, re-pointed by the reconnect listener.

#include <memory>
#include <string>

#include "http/router.h"
#include "modules/common/sysparam_service.h"
#include "modules/slik/pipeline/perhitungan_worker.h"
#include "modules/slik/pipeline/slik_hitung_handler.h"
#include "modules/slik/pipeline/tableprep_worker.h"
#include "modules/slik/pipeline/update_data_worker.h"
#include "modules/slik/pipeline/update_default_worker.h"
#include "modules/slik/pipeline/worker_service.h"
#include "modules/slik/slik_handler.h"
#include "modules/slik/slik_service.h"
#include "pkg/database/database.h"

namespace rovalt::slik {

class SlikModule {
 public:
  // `sys_param` outlives the module; `main_name` empty means "bpr_db".
  SlikModule(db::PoolPtr main, service::SysParamGetter& sys_param, const std::string& main_name,
             SlikHandler::WriterNameFn writer_name)
      : service(main, sys_param, main_name),
        handler(service, std::move(writer_name)),
        worker(main, sys_param, main_name),
        hitung(worker) {
    worker.AddStep(pipeline::kTablePrepCode, pipeline::NewTablePrepWorker, true);
    worker.AddStep("UpdateDefault", pipeline::NewUpdateDefaultWorker, false);
    worker.AddStep(pipeline::kPerhitunganCode,
                   pipeline::PerhitunganFactory(worker.function_slik()), true);
    worker.AddStep(pipeline::kUpdateDataCode, pipeline::NewUpdateDataWorker, false);
  }

  // The reconnect listener's step (the names only change when `main_name` is not empty).
  void OnReconnect(const db::PoolPtr& main, const std::string& main_name) {
    service.Repoint(main, main_name);
    worker.SetDB(main);
    const auto b = main_name.find_first_not_of(" \t\r\n");
    if (b != std::string::npos)
      worker.SetDBName(main_name.substr(b, main_name.find_last_not_of(" \t\r\n") - b + 1));
  }

  // Mounts the route table on the /api group.
  void RegisterRoutes(http::Router& api);

  SlikService service;
  SlikHandler handler;
  pipeline::WorkerService worker;
  pipeline::SlikHitungHandler hitung;
};

}  // namespace rovalt::slik
