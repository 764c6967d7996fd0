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
#include <future>
#include <memory>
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
  // The accounts with a pay-off, possibly still being read: the first account that needs them
  // waits for them (none: no account has one).
  std::shared_future<std::unordered_set<std::string>> pelunasan;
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

// The account query sent ahead of its stream: on a connection of its own, bound to the stop,
// the server joins and sorts while the run loads its caches and sets; the first rows wait in the
// socket until Run. The reader (its own thread) builds no row map: it copies each row as the
// driver hands it, picks the worker by the debtor's row key and queues it; the workers make the
// row maps (and free them where they were made), giving the copies back to be reused.
class AccountStream {
 public:
  // Throws rovalt::Error "Gagal mengeksekusi query SLIK: database belum terhubung" without a
  // pool, ctx's error once stopped. `ctx` outlives the object.
  AccountStream(const Context& ctx, db::PoolPtr pool, std::string sql);
  // Not run: the query is cut and given up; waits for the reader.
  ~AccountStream();
  AccountStream(const AccountStream&) = delete;
  AccountStream& operator=(const AccountStream&) = delete;

  // Streams the rows through the workers, at most once. Throws rovalt::Error "Gagal
  // mengeksekusi query SLIK: …" when the query fails, and ctx's error once stopped (queued
  // accounts are dropped, every worker has stopped before it returns).
  StreamCounters Run(FunctionSlik& fs, const StreamConfig& cfg);

 private:
  struct State;
  std::unique_ptr<State> st_;
};

// AccountStream made and run at once.
StreamCounters StreamAccounts(const Context& ctx, const db::PoolPtr& pool, const std::string& sql,
                              FunctionSlik& fs, const StreamConfig& cfg);

}  // namespace rovalt::slik::pipeline
