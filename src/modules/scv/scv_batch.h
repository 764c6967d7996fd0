#pragma once
// What the SCV steps that stream a source query into a table share: the many-row INSERT, the
// writer that inserts batches beside the reading, the counted progress lines, the way a step
// ends with its own prefixed error line, and the test hook that holds a run after a batch.

#include <cstddef>
#include <functional>
#include <mutex>
#include <stop_token>
#include <vector>
#include <span>
#include <string>
#include <string_view>

#include "modules/scv/scv_job.h"
#include "pkg/database/batch_writer.h"
#include "pkg/database/database.h"

namespace rovalt::scv {

// The server refuses a statement with more bound values than this.
inline constexpr size_t kMaxBoundValues = 65535;

// "INSERT INTO <table> (<c1>,…) VALUES (?,…),(?,…)" for `rows` rows; `table` already quoted.
std::string MultiRowInsert(std::string_view table, std::span<const std::string_view> columns,
                           size_t rows);

// How many batches may wait between a step's reader and its writer.
inline constexpr size_t kQueueBatches = 10;

// Rows of one many-row INSERT, values in column order; `kind` tells a step's tables apart.
struct RowBatch {
  int kind = 0;
  std::vector<db::Value> values;
  size_t rows = 0;
};

// One thread that writes the batches a reader hands it, in the order handed, while the reader
// goes on reading: the source query and the inserts overlap instead of taking turns. At most
// `max_queued` batches wait between them. The first batch `write` fails (it throws) ends the
// writing: what is queued and whatever comes later is dropped, and Finish names the cause. A
// stop of `stop` drops the queue as well. `write` runs on the writer's thread only.
class BatchWriter : public db::BatchWriter<RowBatch> {
 public:
  BatchWriter(std::stop_token stop, size_t max_queued, Write write)
      : db::BatchWriter<RowBatch>(1, max_queued, std::move(stop), std::move(write)) {}
};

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
