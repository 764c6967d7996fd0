#pragma once
// What an SCV calculation step is handed, and what it owes the job frame.
//
// A step runs one code of one report: it reports "processing" progress through Report, checks
// Stopped (or CheckStop) between batches and between its phases, runs every statement on a
// connection from Acquire (a stop cuts the statement under way by KILL QUERY), and
//  - returns its summary ("✅ Selesai! 12 nasabah disimpan.") for success: the frame writes it
//    as "done", 100;
//  - throws rovalt::Error with the bare cause for failure, after writing its own prefixed line
//    through Record("error", 100, "...") when the step words its failures so: the frame then
//    writes the bare cause as "error", 100, so both stay in the log;
//  - throws rovalt::Error "dibatalkan" once stopped: the frame's stop has already written
//    "stopped", and nothing the step writes after the stop lands.
// A step never leaves a half-written table: its rewrite is one transaction, rolled back on a
// stop or a failure.
//
// The pool and names are those of the start; a reconnect only affects later runs.

#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "modules/common/job_connections.h"

namespace rovalt::service {
class SysParamService;
class AuditService;
}  // namespace rovalt::service

namespace rovalt::utils {
class DbColumnHelper;
class RefMappingManager;
}  // namespace rovalt::utils

namespace rovalt::scv {

class QueryGenerator;
class DepositoHelper;

struct ScvJob : service::JobConnections {
  std::string code;     // exact case: "DN", "DK", "DS", "updateData"
  std::string periode;  // yyyymm, checked
  std::string prefix;   // the report's checked table prefix (yyyymm_k)
  service::SysParamService* sysparam = nullptr;   // may be absent in tests
  utils::RefMappingManager* refmap = nullptr;     // DN, DK, updateData
  utils::DbColumnHelper* columns = nullptr;
  const QueryGenerator* queries = nullptr;
  service::AuditService* audit = nullptr;         // updateData; may be absent
  DepositoHelper* deposits = nullptr;             // DS: the process's one deposit helper
  // Set by the frame: writes status, percent, message under the job's code unless the run has
  // been stopped or superseded.
  std::function<void(std::string_view status, int percent, const std::string& message)> record;

  void Record(std::string_view status, int percent, const std::string& message) const {
    if (record) record(status, percent, message);
  }
  void Report(int percent, const std::string& message) const {
    Record("processing", percent, message);
  }
};

// A step: returns its "done" summary, throws rovalt::Error for failure.
using ScvStep = std::function<std::string(const ScvJob&)>;

}  // namespace rovalt::scv
