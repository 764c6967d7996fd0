#pragma once
// The composition root: builds every handler once, installs the middleware chain, registers the
// reconnect listener and mounts the routes. Each module adds one block to new_router.cpp.

#include <chrono>
#include <functional>
#include <string>
#include <vector>

#include "config/config.h"
#include "http/http_types.h"
#include "http/router.h"
#include "pkg/database/database.h"

namespace rovalt::http {

// Adds routes to the /api group, behind the same sign-in and rights checks as every module's
// routes. Called once, after the modules have registered theirs; `cfg` and `pool` are the ones
// NewRouter got and outlive the routes.
using RouteMounter = std::function<void(Router& api, Manager& cfg, db::DBPool& pool)>;

struct RouterOptions {
  // The port the REST server listens on (the page's own origins are allowed on it and on 44593).
  int listen_port = 44593;
  // Request time-out of the chain (30 minutes; shorter in tests).
  std::chrono::milliseconds timeout = std::chrono::minutes(30);
  // How long a sign-in waits for the start-up patch task before it answers 503 (shorter in
  // tests).
  std::chrono::milliseconds login_ready_wait = std::chrono::seconds(30);
  // Route tables of test fixtures; the product passes none.
  std::vector<RouteMounter> mounters;
  // Asks the entry to restart the program from this executable once the reply is out (the
  // updater's restart). Must only schedule, never block. Unset: restarts are refused.
  std::function<void(const std::string& executable)> restart;
  // Shown the root router once every route is registered (tests walk the route table).
  std::function<void(const Router& root)> on_routes;
};

// REQUIRES: called once, on the start-up thread, after the pool set was connected and before the
// servers start. `cfg` and `pool` outlive the returned handler. The handler is thread-safe.
Handler NewRouter(Manager& cfg, db::DBPool& pool, const RouterOptions& opts = {});
// The same, and `body_bound` gets the route table's body bounds for the server
// (ServerOptions::body_bound): the route's own, else `http.body_limit_mib` of config.json (16 MiB).
Handler NewRouter(Manager& cfg, db::DBPool& pool, const RouterOptions& opts,
                  BodyBoundFn& body_bound);
// The same, and `share_key` gets the account behind a session's token for the server's shares
// (ServerOptions::share_key).
Handler NewRouter(Manager& cfg, db::DBPool& pool, const RouterOptions& opts,
                  BodyBoundFn& body_bound, ShareKeyFn& share_key);

}  // namespace rovalt::http
