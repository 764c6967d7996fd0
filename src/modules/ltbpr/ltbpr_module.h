#pragma once
// The LTBPR module as the composition root builds it: the pool-and-names record, the register
// service and its handler, the settings lookup the later endpoints read, the reconnect step, and
// the route table (ltbpr_routes.cpp) of /api/ltbpr.

#include <functional>
#include <memory>
#include <string>

#include "config/config.h"
#include "http/router.h"
#include "modules/common/report_module.h"
#include "modules/ltbpr/ltbpr_archive.h"
#include "modules/ltbpr/ltbpr_excel.h"
#include "modules/ltbpr/ltbpr_handler.h"
#include "modules/ltbpr/ltbpr_narrative.h"
#include "modules/common/raw_table_handler.h"
#include "modules/ltbpr/ltbpr_service.h"
#include "pkg/database/database.h"

namespace rovalt::ltbpr {

class LtbprModule : public service::ReportModule {
 public:
  using SettingFn = std::function<std::string(const std::string&)>;

  // Starts on the pool set's main pool and the configured core name (trimmed; "bpr_db" when
  // empty). `lapbul` and `tks` outlive the module.
  LtbprModule(Manager& cfg, db::DBPool& pool, SettingFn settings, lapbulsync::Service* lapbul,
              tks::TksService* tks, WriterNameFn writer_name);

  // The reconnect listener's step: pool and names in one swap, the name when it is not empty.
  void OnReconnect(const db::PoolPtr& main, const std::string& main_name);
  // Mounts the route table on the /api group: fixed paths before /{formName}.
  void RegisterRoutes(http::Router& api);

  LtbprService& service() { return service_; }

 private:
  SettingFn settings_;
  LtbprService service_;
  LtbprHandler handler_;
  NplNarrativeHandler narrative_;
  LtbprArchiveHandler archive_;
  LtbprExcelHandler excel_;
  service::RawTableHandler raw_;
};

}  // namespace rovalt::ltbpr
