#pragma once
// The three step endpoints under /api/slik/hitung/{kode}: start, progress, stop. Every reply is
// 200 with a JSON object, a refusal included. Stateless apart from the runner; thread-safe.

#include <functional>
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

// Whether the main register holds a SLIK report (routine or paid-off) of `prefix`; a register
// that cannot be read counts as none, so no step starts on a report that cannot be confirmed.
using ReportCheck = std::function<bool(const std::string& prefix)>;

// The check against `worker`'s current pool and main database.
ReportCheck RegisterReportCheck(WorkerService& worker);

class SlikHitungHandler {
 public:
  explicit SlikHitungHandler(WorkerService& worker)
      : worker_(worker), report_exists_(RegisterReportCheck(worker)) {}

  // Replaces the register check (tests of the runner without a database).
  void SetReportCheck(ReportCheck check) { report_exists_ = std::move(check); }

  // Start refuses, before anything runs or any progress entry is made: a code that is no step
  // (400), inputs that fail CheckStartInputs, a prefix without a report in the register, a
  // running code, and a code of a report whose other step runs ("Langkah <running> laporan ini
  // masih berjalan"); those refusals answer 200 with `success` false.

  void Start(http::Request& req, http::Response& res);
  void Progress(http::Request& req, http::Response& res);
  void Stop(http::Request& req, http::Response& res);

 private:
  WorkerService& worker_;
  ReportCheck report_exists_;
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
