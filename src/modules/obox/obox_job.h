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

#include <chrono>
#include <exception>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "modules/common/report_target.h"
#include "pkg/database/cancellable_conn.h"
#include "pkg/utils/context.h"
#include "pkg/utils/error.h"

namespace rovalt::service {
class AccService;
class SysParamService;
}  // namespace rovalt::service

namespace rovalt::obox {

struct ObxJob {
  std::string code;     // job code, lower case ("cr006")
  std::string periode;  // the report date as the start was handed it (yyyymmdd)
  std::string prefix;   // the report's checked table prefix
  std::shared_ptr<const service::ReportTarget> target;
  Context ctx;          // stopped by the frame's Stop
  service::SysParamService* sysparam = nullptr;  // may be absent in tests
  service::AccService* acc = nullptr;            // LQ005/LQ006 only; may be absent
  // Set by the frame: writes "processing", percent, message under the job's code unless the job
  // has been stopped or superseded.
  std::function<void(int percent, const std::string& message)> report;

  void Report(int percent, const std::string& message) const {
    if (report) report(percent, message);
  }
  bool Stopped() const { return ctx.Stopped(); }
  // Throws rovalt::Error "dibatalkan" once stopped.
  void CheckStop() const {
    if (ctx.Stopped()) throw Error("dibatalkan");
  }
  // A connection of the start's pool bound to the job's stop (at most 30 s to get one). Throws
  // what db::CancellableConn throws.
  std::unique_ptr<db::CancellableConn> Acquire() const {
    return std::make_unique<db::CancellableConn>(
        target ? target->pool : db::PoolPtr{}, ctx.stop_token(),
        ctx.DeadlineWithin(std::chrono::seconds(30)));
  }
  // The error of a failure while `what`: "dibatalkan" once stopped (a statement cut by the stop
  // ends in a server error; the stop is what the run reports), else "<what>: <cause>".
  Error Failure(std::string_view what, const std::exception& e) const {
    return Stopped() ? Error("dibatalkan") : Wrap(what, e);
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
