#pragma once
// The "PerhitunganSlik" step: fills the eight segment tables of a report instance from the
// core-banking data. The writers (FunctionSlik) hold one transaction per segment table for the
// whole run, opened with the table emptied; the step commits all eight at its end, and a stop or
// an error rolls all eight back, so the tables keep the last complete calculation.
//
// One worker per run, used by the runner's task alone; the FunctionSlik it is given is the
// process's one builder state (the runner allows one calculation at a time).

#include <cstdint>
#include <functional>
#include <future>
#include <map>
#include <optional>
#include <string>
#include <unordered_set>

#include "modules/slik/pipeline/function_slik.h"
#include "modules/slik/pipeline/side_common.h"
#include "modules/slik/pipeline/side_debius.h"
#include "modules/slik/pipeline/slik_step.h"
#include "modules/slik/pipeline/slik_worker_pool.h"
#include "pkg/utils/date_util.h"

namespace rovalt::slik::pipeline {

// The step code every progress write of this step goes to.
inline constexpr const char* kPerhitunganCode = "PerhitunganSlik";

class PerhitunganWorker : public SlikStep {
 public:
  PerhitunganWorker(const StepArgs& args, FunctionSlik& fs);

  void SetLunasDates(const std::string& mulai, const std::string& selesai) override;

  // The whole step. Throws rovalt::Error; the run's stop error once stopped (every writer then
  // rolled back).
  void Run(const Context& ctx) override;

  // Missing indexes on the core tables the caches and lookups read by account and debtor.
  void EnsureSlikIndexes(const Context& ctx);

  // The latest write-off pay-off date (codes 91–99 and 900–999, positive principal) of the
  // account up to `date` (YYYY-MM-DD); nullopt when none.
  std::optional<utils::DateTime> getTglLunasDebius(const Context& ctx, const std::string& account,
                                                   const std::string& date);
  // The same for every account of `accounts_table` (back-quoted, column `no_rekening`) in one
  // grouped read; accounts without such a transaction are absent. A failed read gives an empty
  // map.
  std::map<std::string, utils::DateTime> getTglLunasDebiusAll(const Context& ctx,
                                                              const std::string& accounts_table,
                                                              const std::string& date);

  // The paid-off range (YYYY-MM-DD each; empty when unknown): the request's dates, else the
  // register's, else read from the prefix.
  std::pair<std::string, std::string> ResolveLunasDates();
  // Whether the instance is a paid-off range report (prefix or either register).
  bool IsLunasReport();

  // Test seams: the worker count (0: the machine's) and a hook after each account read.
  void SetWorkers(int n) { workers_ = n; }
  void SetAfterRow(std::function<void(int64_t)> fn) { after_row_ = std::move(fn); }
  const StreamCounters& Counters() const { return counters_; }

 private:
  void Progress(const Context& ctx, int percent, const std::string& message);
  void Log(const std::string& text);
  std::string Setting(const std::string& key) const;
  // "SELECT <col> … FROM <register> WHERE <key_col> = ? LIMIT 1"; nullopt without a row.
  std::optional<db::Row> RegisterRow(const std::string& register_table, const std::string& cols,
                                     const std::string& key_col);
  // The write-off and waiver accounts, the pay-off set and the account query of a monthly run,
  // read from the core alone: started as soon as the core's indexes stand, so that the slow
  // history read and the account query's sort overlap the cache loads (the query's rows wait
  // for the stream); a phase the run leaves out has no read.
  struct CoreReads {
    std::future<SideAccounts> debius, hapus_tagih;
    std::future<std::unordered_set<std::string>> pelunasan;
    std::optional<AccountStream> accounts;
  };
  void RunMonthly(const Context& ctx, const std::string& head, const utils::DateTime& end,
                  const std::string& insert_m01, const std::string& f06_ke_f01,
                  const std::string& deed, CoreReads& reads);
  void LogStoredCounts(const std::string& head);
  // What the side phases read of this run.
  SideArgs MakeSideArgs(const std::string& head, const utils::DateTime& end,
                        const std::string& insert_m01, const std::string& f06_ke_f01,
                        const std::string& deed, const ExclusionSet* exclusion);

  StepArgs args_;
  FunctionSlik& fs_;
  std::string db_utama_;
  std::string tgl_lunas_mulai_, tgl_lunas_selesai_;
  int workers_ = 0;
  std::function<void(int64_t)> after_row_;
  StreamCounters counters_;
};

// The step table's entry for "PerhitunganSlik" (it takes the paid-off dates).
std::unique_ptr<SlikStep> NewPerhitunganWorker(const StepArgs& args, FunctionSlik& fs);
// The same as a factory of the step table, bound to the runner's builder state.
inline StepFactory PerhitunganFactory(FunctionSlik& fs) {
  return [&fs](const StepArgs& args) { return NewPerhitunganWorker(args, fs); };
}

}  // namespace rovalt::slik::pipeline
