#pragma once
// The "TablePrep" step: rebuilds a report instance's working tables in the reporting database
// from the core-banking loans: `<prefix>_slik_nomi` (one row per reported loan),
// `<prefix>_slik_debius` (write-offs with a balance left) and `<prefix>_slik_rest`
// (restructuring transactions up to the month end). A routine report also rebuilds the two
// tables of the month before (`<previous YYYYMM>_0`), which the calculation reads.
//
// Source rows are streamed from one query on one connection while 500-row INSERTs go out on a
// second one, all rows of one working table inside one transaction: a failure leaves the table
// empty, never half filled. Every progress write goes to the store's "TablePrep" entry, whoever
// calls; none is written once the run is stopped.
//
// One worker per run, used by one thread at a time. Table names come from the configured
// database names and a prefix that passed the start request's check; each is back-quoted.

#include <optional>
#include <string>

#include "modules/slik/pipeline/lunas_exclusion.h"
#include "modules/slik/pipeline/slik_step.h"
#include "modules/slik/pipeline/tableprep_rows.h"

namespace rovalt::slik::pipeline {

// The step code every progress write of this step goes to.
inline constexpr const char* kTablePrepCode = "TablePrep";

class TablePrepWorker : public SlikStep {
 public:
  explicit TablePrepWorker(const StepArgs& args);

  void SetLunasDates(const std::string& mulai, const std::string& selesai) override;

  // The whole step: previous and report month (routine) or the paid-off range, then the
  // restructuring table. Throws rovalt::Error; "proses dibatalkan" once stopped.
  void Run(const Context& ctx) override;

  // Rebuilds the nominative and write-off tables of `prefix` from the loans of `periode`
  // (history of the month end's latest day on Gen 2, else the dated snapshot). A period without
  // history or snapshot leaves both tables empty (logged, no error). Throws on a failed create,
  // row query or insert ("Gagal menyimpan data nominatif SLIK: <cause>").
  void processPeriode(const Context& ctx, const std::string& periode, const std::string& prefix);

  // Rebuilds the two tables of a paid-off report with the loans paid off between `mulai` and
  // `selesai` (YYYY-MM-DD). `periode` is not used. Throws like processPeriode.
  void processPeriodeLunasSaja(const Context& ctx, const std::string& periode,
                               const std::string& prefix, const std::string& mulai,
                               const std::string& selesai);

  // Drops and re-creates `<prefix>_slik_nomi` and `<prefix>_slik_debius`. Throws on a failed
  // create.
  void prepareTempTables(const Context& ctx, const std::string& prefix);

  // Fills `<prefix>_slik_debius` with the write-offs dated up to `tanggal` that still have a
  // balance, leaving out accounts that are keys of `exclusion` (exact). Failures only log;
  // throws only the run's stop.
  void insertDebiusData(const Context& ctx, const std::string& prefix, const std::string& tanggal,
                        const ExclusionSet* exclusion);

  // Rebuilds `<prefix_table>_slik_rest` for the worker's own prefix and period. Throws on a
  // failed create; a failed copy only logs.
  void processRestrukturisasi(const Context& ctx);

  // Counters of the latest nominative build, as its "📊" log line writes them.
  using Counters = tableprep::RowCounters;
  const Counters& LastCounters() const { return counters_; }

 private:
  // Write progress or a log line unless the run is stopped (then throw its error instead).
  void Progress(const Context& ctx, const std::string& status, int percent,
                const std::string& message);
  void Log(const Context& ctx, const std::string& text);
  // Built on the first use of the run and kept: one read of every paid-off report per run.
  const ExclusionSet& Exclusion(const Context& ctx);
  std::string Setting(const std::string& key) const;
  std::string ReportTable(const std::string& prefix, const char* suffix) const;
  void MapOfficeCodes(const Context& ctx, const std::string& table);
  // The paid-off range of the first register row (by id) of `qualified` whose `key_column`
  // equals the prefix; nullopt when there is no such row, table or column. The kind likewise.
  std::optional<std::pair<std::string, std::string>> RegisterDates(const std::string& qualified,
                                                                   const std::string& key_column);
  std::optional<std::string> RegisterKode(const std::string& qualified);

  StepArgs args_;
  std::string db_utama_;
  std::string tgl_lunas_mulai_, tgl_lunas_selesai_;
  std::optional<ExclusionSet> exclusion_;
  Counters counters_;
};

// The step table's entry for "TablePrep" (it takes the paid-off dates).
std::unique_ptr<SlikStep> NewTablePrepWorker(const StepArgs& args);

}  // namespace rovalt::slik::pipeline
