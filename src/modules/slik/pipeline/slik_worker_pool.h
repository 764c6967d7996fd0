#pragma once
// The calculation's streaming phase: one reader streams the main query on its own connection and
// hands each account to the worker its debtor picks (by the debtor row's key, the cleaned SLIK
// customer number else the cleaned `nasabah_id`; per-worker queues, at most 1,000 accounts
// waiting in all), so every account of a debtor goes through one worker, in account order, and
// the debtor's row always comes from its first qualifying account. Each worker routes its
// accounts to the segment builders of FunctionSlik.
//
// Thread-safety: StreamAccounts is called by one thread and returns only after every worker it
// started has stopped; the builders guard their own state.

#include <cstdint>
#include <functional>
#include <string>
#include <unordered_set>

#include "modules/slik/pipeline/function_slik.h"
#include "modules/slik/pipeline/lunas_exclusion.h"
#include "pkg/database/database.h"
#include "pkg/progress/progress.h"
#include "pkg/utils/context.h"
#include "pkg/utils/date_util.h"

namespace rovalt::slik::pipeline {

// What the step hands to the phase; the pointers outlive the call.
struct StreamConfig {
  std::string table_head;  // `<reporting db>.<prefix>_`
  utils::DateTime period_end;
  std::string f06_ke_f01;  // SYS_SLIK_F06_INSERT_KE_F01
  std::string insert_m01;  // SLIK_INSERT_M01
  const ExclusionSet* exclusion = nullptr;
  const std::unordered_set<std::string>* pelunasan = nullptr;  // accounts with a pay-off
  progress::Store* store = nullptr;
  std::string progress_key = "PerhitunganSlik";
  int workers = 0;  // 0: the machine's processors, held to 4…16
  // Called by the reader after each queued account with the number read so far (tests pause or
  // stop a run at a known point with it).
  std::function<void(int64_t)> after_row;
};

// The phase's counters, in the order of its summary line.
struct StreamCounters {
  int64_t read = 0, scan_err = 0, processed = 0, excluded = 0, zero_skip = 0, f01 = 0, f06 = 0;
};

// The worker count for `requested` (0: the machine's processors), held to 4…16.
int WorkerCount(int requested);

// The business-debtor test of the step: owner or officer data for the debtor, else the plain
// test of slik_main_query.h.
bool IsBadanUsaha(const Context& ctx, FunctionSlik& fs, const SlikRow& row);

// Streams `sql` through the workers. Throws rovalt::Error "Gagal mengeksekusi query SLIK: …" when
// the query fails, and ctx's error once stopped (queued accounts are dropped, every worker has
// stopped before it returns).
StreamCounters StreamAccounts(const Context& ctx, const db::PoolPtr& pool, const std::string& sql,
                              FunctionSlik& fs, const StreamConfig& cfg);

}  // namespace rovalt::slik::pipeline
