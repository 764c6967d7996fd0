#pragma once
// What the SCV steps that stream a source query into a table share: the many-row INSERT, the
// counted progress lines, the way a step ends with its own prefixed error line, and the test
// hook that holds a run after a batch.

#include <cstddef>
#include <functional>
#include <mutex>
#include <span>
#include <string>
#include <string_view>

#include "modules/scv/scv_job.h"

namespace rovalt::scv {

// The server refuses a statement with more bound values than this.
inline constexpr size_t kMaxBoundValues = 65535;

// "INSERT INTO <table> (<c1>,…) VALUES (?,…),(?,…)" for `rows` rows; `table` already quoted.
std::string MultiRowInsert(std::string_view table, std::span<const std::string_view> columns,
                           size_t rows);

// `fmt` with one %llu filled by n ("Diproses: %llu nasabah...").
std::string CountLine(const char* fmt, size_t n);

// Records "<what><cause>" as the step's own "error" line and hands the frame the bare cause; a
// failure that a stop caused is the stop.
[[noreturn]] void FailStep(const ScvJob& job, std::string_view what, const std::string& cause);

// A hook a test sets to hold or stop a run after its n-th written batch; empty in production.
class BatchHook {
 public:
  void Set(std::function<void(int batch)> hook);
  void Call(int batch) const;

 private:
  mutable std::mutex mu_;
  std::function<void(int)> hook_;
};

}  // namespace rovalt::scv
