#pragma once
// The data update step ("UpdateData"), the last of a SLIK run: corrects the instance's segment
// tables in place so that they pass the regulator's validation (completed and normalised
// values, new and unchanged debtors, office codes, shared collateral, duplicate and orphaned
// rows, the ceiling), and audits each automatic correction.
//
// The schema work comes first (the debtor history table, the `id` column of the nine tables),
// because DDL would end a transaction; then every data change runs in one READ COMMITTED
// transaction on one connection, in the phase order, and is committed after the last
// deduplication. A statement that fails is undone alone and passed over (logged with its phase
// or correction number); a stop cuts the statement in flight, rolls the whole step back and
// ends it with the stop's error. Audit entries are collected while the step reads the rows they
// describe and written only after the commit, in chunks of at most 500.
//
// Corrections that each set one column of the same table with no join, and that may run there
// with the same result, run as one UPDATE (a pass, see PlanPasses); a pass the server refuses
// runs its corrections one by one.
//
// Values the process computes row by row go to the tables through per-run temporary tables and
// one UPDATE … JOIN each; the trimmed or unpadded key matches run over indexed temporary key
// tables, never as a nested loop over trimmed columns.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "modules/common/audit_service.h"
#include "modules/slik/pipeline/slik_step.h"
#include "modules/slik/pipeline/update_data_statements.h"

namespace rovalt::slik::pipeline {

inline constexpr const char* kUpdateDataCode = "UpdateData";

class UpdateDataWorker : public SlikStep {
 public:
  // Called on the step's task right after each phase's progress is written, with its percent;
  // a test holds the step there. It may block until the context is stopped.
  using PhaseHook = std::function<void(int percent, const Context& ctx)>;

  // The twelve numbers of the final summary line.
  struct Summary {
    int64_t f01 = 0, f01_c = 0, f01_u = 0, k00 = 0, k02 = 0, k03 = 0, lain = 0;
    int64_t f06 = 0;
    int64_t d01 = 0, d01_c = 0, d01_u = 0, d01_t = 0;
  };

  // REQUIRES: args.pool, args.sys_param and args.store set; args.audit may be null.
  explicit UpdateDataWorker(const StepArgs& args);

  void SetPhaseHook(PhaseHook hook) { hook_ = std::move(hook); }
  // false: the office maps built one key form a statement, and built even when no office
  // changes its code, and every correction an UPDATE of its own; for comparing.
  void SetPasses(bool on) { passes_ = on; }

  // Throws rovalt::Error "proses dibatalkan" once stopped (nothing of the step stays), and an
  // error when the transaction cannot be opened or committed; otherwise returns normally,
  // whatever single statements failed.
  void Run(const Context& ctx) override;

  const Summary& LastSummary() const { return summary_; }
  // How many statements failed and were passed over in the last run, and how many ran so far.
  int FailedStatements() const { return failed_; }
  int StatementCount() const { return statements_; }
  // Each statement and read of the last run with its time, in the order they ran.
  struct Timing {
    std::string label;
    double ms;
  };
  const std::vector<Timing>& Timings() const { return timings_; }

  static std::string SummaryLine(const Summary& s);

 private:
  struct Row4 {
    std::string a, b, c, d;
  };

  // Schema probes (information_schema, bound names); a failed read counts as false.
  bool tableExists(const Context& ctx, const std::string& schema, const std::string& table);
  bool columnExists(const Context& ctx, const std::string& schema, const std::string& table,
                    const std::string& column);

  void updateOperasiDataDebiturBaru(const Context& ctx);
  // The office codes of the nine tables: the loan-key maps, then updateKodeKantor of each.
  void MapOffices(const Context& ctx);
  void BuildOfficeKeys(const Context& ctx);
  void updateKodeKantor(const Context& ctx, const std::string& segment);
  void updateTanggalMacet(const Context& ctx);
  void ensureIdAutoIncrement(const Context& ctx, const std::string& full_name);
  void deduplicateM01A01(const Context& ctx);
  void batchUpdates(const Context& ctx);
  void updateProsentaseParipasu(const Context& ctx);
  void updateOpDarDebiturLunas(const Context& ctx);
  void performRelationalCleanup(const Context& ctx);
  void logOrphanAudit(const Context& ctx, std::string_view form_code, std::string_view table,
                      std::string_view field, const std::string& orphan_query,
                      std::string_view tipe, std::string_view text);
  void processPlafond(const Context& ctx);
  void checkDemographicNoChange(const Context& ctx);

  // One batch entry: its guard, its prep, then the statement or the audit read.
  void RunCorrection(const Context& ctx, const UdStatement& s);
  bool GuardHolds(const UdStatement& s) const;
  // Whether `s` may share a pass (see PlanPasses): a plain UPDATE of one column.
  bool JoinsPass(const UdStatement& s) const;
  // The corrections of one pass as one UPDATE; refused, one by one.
  void RunPass(const Context& ctx, const std::vector<const UdStatement*>& members);
  // The values of the "?" of `sql`, a text of `s`.
  std::vector<db::Value> Binds(const UdStatement& s, const std::string& sql) const;
  void CleanD01Texts(const Context& ctx);
  void CleanNoAkad(const Context& ctx);
  // The keys of `sources` (segment, column), with the `extra` columns of their rows, in one
  // temporary table `name`: k1 the trimmed key, k2 the key without its leading zeros, each
  // indexed.
  void BuildKeys(const Context& ctx, const std::string& name,
                 const std::vector<std::pair<std::string, std::string>>& sources,
                 const std::string& extra);
  // The condition "`column` equals one of the keys of BuildKeys' `keys` after trimming, or
  // after removing leading zeros, on a key row (alias f) meeting `condition`".
  static std::string KeyMatch(const std::string& keys, const std::string& column,
                              const std::string& condition);

  void Progress(const Context& ctx, int percent, std::string_view message);
  // Runs one statement of the transaction: a failure is logged with `label` and passed over
  // (false); a stop, or a failure that ended the transaction, is thrown.
  // Runs `work`: a failure is logged and counted (false); a stop or a deadlock is thrown.
  template <class F>
  bool Guarded(const Context& ctx, const std::string& label, std::string_view what, F&& work);
  bool Stmt(const Context& ctx, const std::string& label, const std::string& sql,
            const std::vector<db::Value>& args = {}, uint64_t* affected = nullptr);
  std::optional<db::ResultSet> Read(const Context& ctx, const std::string& label,
                                    const std::string& sql, const std::vector<db::Value>& args = {});
  // Drops `name` when it exists and creates it with `create_sql` (CREATE TEMPORARY TABLE …).
  bool Temp(const Context& ctx, const std::string& label, const std::string& name,
            const std::string& create_sql, const std::vector<db::Value>& args = {});
  // Inserts `rows` into `table` (`columns`) 500 rows a statement; `tail` follows each INSERT.
  bool InsertRows(const Context& ctx, const std::string& label, const std::string& table,
                  const std::string& columns, const std::vector<std::vector<db::Value>>& rows,
                  const std::string& tail = "");
  // Sets `columns` of the segment's rows by `key` from `rows` (key, then one value a column)
  // through one temporary table and one UPDATE … JOIN.
  void ApplyRows(const Context& ctx, const std::string& label, const std::string& segment,
                 const std::string& key, const std::vector<std::string>& columns,
                 const std::vector<std::vector<db::Value>>& rows);
  void AddAudit(std::string_view form_code, std::string_view table, std::string record,
                std::string_view field, std::string_view tipe, std::string nilai_awal,
                std::string nilai_baru, std::string keterangan);
  // Replaces the report's earlier entries of this step's kinds by the run's, on the step's
  // connection before its commit; throws (the run is then rolled back) when that fails.
  void WriteAudit(const Context& ctx);
  // The tipe_penyesuaian codes of this step's entries.
  static std::vector<std::string> AuditTypes();
  void ReadSummary(const Context& ctx);

  std::string T(std::string_view segment) const;  // the quoted segment table
  std::string Expand(std::string_view fragment) const;

  StepArgs args_;
  std::string db_utama_;
  UdSqlContext sql_;
  std::string report_date_, month_start_;
  PhaseHook hook_;
  db::Conn* conn_ = nullptr;  // the step's one connection, during Run
  std::set<std::string> temps_;
  std::vector<service::AuditAdjustmentEntry> audit_;
  std::string bank_code_;
  bool akad_ok_ = false, rest_ok_ = false, history_ya_ = false;
  bool passes_ = true;
  Summary summary_;
  int failed_ = 0;
  int statements_ = 0;
  std::vector<Timing> timings_;
};

// The factory under which the runner knows the step.
std::unique_ptr<SlikStep> NewUpdateDataWorker(const StepArgs& args);

}  // namespace rovalt::slik::pipeline
