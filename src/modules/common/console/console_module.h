#pragma once
// The SQL console and the table comparison as the composition root builds them: created once,
// their routes on the /api group. Sessions and menu rights come in as functions, so the module
// needs nothing of the administration module.

#include "config/config.h"
#include "http/router.h"
#include "modules/common/console/compare_handler.h"
#include "modules/common/console/compare_service.h"
#include "modules/common/console/global_handler.h"
#include "modules/common/console/global_service.h"
#include "modules/common/console/raw_query_repository.h"
#include "pkg/database/database.h"

namespace rovalt::http {

class ConsoleModule {
 public:
  // `role_of` gives the role and token of a request's live session; `can_view` tells whether a
  // role may open one of the menus. Both are thread-safe and outlive the module. `gate` bounds
  // the statements of one session.
  ConsoleModule(Manager& cfg, db::DBPool& pools, SessionRole role_of,
                service::MenuRightCheck can_view, console::GateLimits gate = {})
      : repo(pools),
        service(cfg, pools, repo, std::move(can_view), gate),
        handler(service, std::move(role_of)),
        compare(pools, cfg),
        compare_handler(compare) {}

  // POST /raw-query, /raw-query-sys, /raw-query-scv and /compare/summary-allcols.
  // REQUIRES: the module outlives the router.
  void RegisterRoutes(Router& api);

  repository::RawQueryRepository repo;
  service::GlobalService service;
  GlobalHandler handler;
  service::CompareService compare;
  CompareHandler compare_handler;
};

}  // namespace rovalt::http
