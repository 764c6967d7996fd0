#pragma once
// What the SLIK route benchmarks share: the module on the bench bank (ROVALT_BENCH_DB) mounted
// on a router of its own, its routes served in process (so a run's peak memory is the module's
// own), and the measured report made anew before a run.

#include <iostream>
#include <map>
#include <string>
#include <utility>

#include "bank_settings.h"
#include "bench_env.h"
#include "http/router.h"
#include "modules/slik/slik_module.h"
#include "pkg/database/database.h"

namespace rovalt::bench {

struct SlikBench {
  SlikBench()
      : main_db(Env("ROVALT_BENCH_DB", "rovalt_bench_slik")),
        rep(main_db + "_pelaporan"),
        pool(db::Pool::Create(Account(main_db))),
        module(pool, settings, main_db, [](const http::Request&) { return "Bench"; }) {
    root.Group("/api", [&](http::Router& api) { module.RegisterRoutes(api); });
  }
  SlikBench(const SlikBench&) = delete;
  SlikBench& operator=(const SlikBench&) = delete;

  // One request through the routes; a streamed reply is written into `sink` when one is given.
  http::Response Serve(const std::string& method, const std::string& path,
                       std::multimap<std::string, std::string> query = {},
                       const std::string& body = "", CountingSink* sink = nullptr) {
    http::Request q;
    q.method = method;
    q.path = q.raw_path = path;
    q.query_params = std::move(query);
    q.body = body;
    http::Response r;
    root.Serve(q, r);
    if (sink && r.stream()) (*r.stream())(*sink);
    return r;
  }

  // The register (in both databases) and report `prefix` recreated through the create route
  // with `body`; prints the route's reply and answers the process's exit status.
  int CreateReport(const std::string& prefix, const std::string& body) {
    pool->Exec("CREATE DATABASE IF NOT EXISTS `" + rep + "`");
    pool->Exec(std::string("CREATE TABLE IF NOT EXISTS status_pelaporan ") + kRegisterTable);
    pool->Exec("CREATE TABLE IF NOT EXISTS `" + rep + "`.status_pelaporan " + kRegisterTable);
    auto old = pool->Query("SELECT id FROM status_pelaporan WHERE prefix_table = ?", {prefix});
    for (const auto& r : old.rows) module.service.DeleteLaporan({}, std::stoll(*r[0]));
    auto r = Serve("POST", "/api/slik/create-laporan", {}, body);
    std::cout << "setup: " << r.body();
    return r.status() == 200 ? 0 : 1;
  }

  const std::string main_db;
  const std::string rep;
  db::PoolPtr pool;
  NoSysParams settings;
  slik::SlikModule module;
  http::Router root;
};

}  // namespace rovalt::bench
