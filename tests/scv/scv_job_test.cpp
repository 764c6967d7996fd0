// The step contract's small rules: what a stopped run reports and what its writes do.
#include <gtest/gtest.h>

#include <stdexcept>
#include <stop_token>
#include <string>
#include <vector>

#include "modules/scv/scv_job.h"

namespace rovalt::scv {
namespace {

// Checks how a job turns a failure into an error text and how it passes progress on. The job sees
// a stop through the token in its context: before the stop, Failure joins the step's text and the
// cause, and CheckStop does nothing; afterwards Failure gives "dibatalkan" whatever the cause, and
// CheckStop throws.
TEST(ScvJob, AFailureNamesItsCauseUntilTheRunIsStopped) {
  std::stop_source stop;
  ScvJob job;
  job.ctx = Context(stop.get_token());
  const std::runtime_error cause("tabel hilang");
  EXPECT_EQ(std::string(job.Failure("Error query nasabah", cause).what()),
            "Error query nasabah: tabel hilang");
  EXPECT_NO_THROW(job.CheckStop());
  stop.request_stop();
  EXPECT_EQ(std::string(job.Failure("Error query nasabah", cause).what()), "dibatalkan");
  EXPECT_THROW(job.CheckStop(), Error);
}

TEST(ScvJob, ProgressGoesThroughTheFramesRecorder) {
  std::vector<std::string> seen;
  ScvJob job;
  job.Report(5, "mulai");  // no recorder: nothing to do, no crash
  // Report supplies the status "processing" itself, while Record passes on the one it is given.
  // The status arrives as a view, so it is copied into a string before being kept.
  job.record = [&](std::string_view status, int percent, const std::string& message) {
    seen.push_back(std::string(status) + "|" + std::to_string(percent) + "|" + message);
  };
  job.Report(50, "Diproses: 2000 nasabah...");
  job.Record("error", 100, "❌ Error query nasabah: x");
  EXPECT_EQ(seen, (std::vector<std::string>{"processing|50|Diproses: 2000 nasabah...",
                                            "error|100|❌ Error query nasabah: x"}));
}

}  // namespace
}  // namespace rovalt::scv
