#pragma once
// The part of a calculation job every report module hands its steps alike: the report's target,
// the run's stop, and the connections bound to that stop. A module's job adds its own fields and
// its own way of reporting progress.
//
// The pool is that of the start; a reconnect only affects later jobs.

#include <chrono>
#include <exception>
#include <memory>
#include <string_view>

#include "modules/common/report_target.h"
#include "pkg/database/cancellable_conn.h"
#include "pkg/utils/context.h"
#include "pkg/utils/error.h"

namespace rovalt::service {

struct JobConnections {
  std::shared_ptr<const ReportTarget> target;
  Context ctx;  // stopped by the frame's Stop

  bool Stopped() const { return ctx.Stopped(); }
  // Throws rovalt::Error "dibatalkan" once stopped.
  void CheckStop() const {
    if (ctx.Stopped()) throw Error("dibatalkan");
  }
  // A connection of the start's pool bound to the job's stop (at most 30 s to get one); a stop
  // cuts the statement under way by KILL QUERY. Throws what db::CancellableConn throws.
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
};

}  // namespace rovalt::service
