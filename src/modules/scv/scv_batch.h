#pragma once
// What the SCV steps that rewrite a working table share: the multi-row INSERT of a batch, the
// progress counts, the step's own failure line, and the test hook that holds a run between its
// batches.

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "modules/scv/scv_job.h"

namespace rovalt::scv {

// "INSERT INTO <table> (<columns>) VALUES (?,…),(?,…)…" for `rows` rows; `table` already quoted.
std::string MultiRowInsert(const std::string& table, const std::vector<std::string_view>& columns,
                           size_t rows);

// The message with its one "%llu" filled by `n`.
std::string FormatCount(const char* fmt, size_t n);

// Records the step's own line ("<what><cause>") and hands the frame the bare cause; a failure
// that a stop caused is the stop.
[[noreturn]] void FailStep(const ScvJob& job, std::string_view what, const std::string& cause);

// For tests: the hook a code's step calls after each full batch (1, 2, ...) on its thread;
// none in production.
void SetBatchHookForTest(std::string_view code, std::function<void(int batch)> hook);
void CallBatchHook(std::string_view code, int batch);

}  // namespace rovalt::scv
