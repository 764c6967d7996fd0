#pragma once
// What an OBOX form calculator is handed, and what it owes the job frame.
//
// A calculator runs one form of one report: it reports "processing" progress through Report,
// checks Stopped (or CheckStop) at the points its form names, runs every statement on a
// connection from Acquire (a stop cuts the statement under way), and returns normally for
// success or throws rovalt::Error with the failure's text ("dibatalkan" once stopped). The
// states "done", "error" and "stopped" are the frame's to write, never the calculator's.
//
// The pool and names are those of the start; a reconnect only affects later jobs.

#include <exception>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "modules/common/job_connections.h"

namespace rovalt::service {
class AccService;
class SysParamService;
}  // namespace rovalt::service

namespace rovalt::obox {

struct ObxJob : service::JobConnections {
  std::string code;     // job code, lower case ("cr006")
  std::string periode;  // the report date as the start was handed it (yyyymmdd)
  std::string prefix;   // the report's checked table prefix
  service::SysParamService* sysparam = nullptr;  // may be absent in tests
  service::AccService* acc = nullptr;            // LQ005/LQ006 only; may be absent
  // Set by the frame: writes "processing", percent, message under the job's code unless the job
  // has been stopped or superseded.
  std::function<void(int percent, const std::string& message)> report;

  void Report(int percent, const std::string& message) const {
    if (report) report(percent, message);
  }
  // Acquire, a failure thrown as Failure("gagal mengambil koneksi database").
  std::unique_ptr<db::CancellableConn> Connect() const {
    try {
      return Acquire();
    } catch (const std::exception& e) {
      throw Failure("gagal mengambil koneksi database", e);
    }
  }
};

// A form calculator: returns for success, throws rovalt::Error for failure.
using ObxWorker = std::function<void(const ObxJob&)>;

}  // namespace rovalt::obox
