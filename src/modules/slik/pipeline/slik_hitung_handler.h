#pragma once
// The three step endpoints under /api/slik/hitung/{kode}: start, progress, stop. Every reply is
// 200 with a JSON object, a refusal included. Stateless apart from the runner; thread-safe.

#include <optional>
#include <string>

#include "http/http_types.h"
#include "http/router.h"
#include "modules/slik/pipeline/worker_service.h"

namespace rovalt::slik::pipeline {

// The start request's refusal of its inputs, "Parameter <name> tidak valid: <value>", or none.
// Prefix and period become parts of table names, so only the register's forms pass: prefix
// 1–42 of [A-Za-z0-9_] (the longest working table name then fits MariaDB's 64), period YYYYMM
// with month 01–12, each paid-off date empty or a real calendar date YYYY-MM-DD.
std::optional<std::string> CheckStartInputs(const std::string& prefix, const std::string& periode,
                                            const std::string& mulai, const std::string& selesai);

class SlikHitungHandler {
 public:
  explicit SlikHitungHandler(WorkerService& worker) : worker_(worker) {}

  void Start(http::Request& req, http::Response& res);
  void Progress(http::Request& req, http::Response& res);
  void Stop(http::Request& req, http::Response& res);

 private:
  WorkerService& worker_;
};

// One route of the step endpoints: method, path below /api/slik, handler.
struct SlikHitungRoute {
  const char* method;
  const char* path;
  void (SlikHitungHandler::*handle)(http::Request&, http::Response&);
};

extern const std::vector<SlikHitungRoute> kSlikHitungRoutes;

// Registers kSlikHitungRoutes on `slik` (the router of /api/slik), served by `handler`, which
// must outlive the router.
void MountSlikHitungRoutes(http::Router& slik, SlikHitungHandler& handler);

}  // namespace rovalt::slik::pipeline
