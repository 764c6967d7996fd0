#pragma once
// The default normalisation step ("UpdateDefault"): fills the SLIK code columns of the core
// tables nasabah, kredit, kre_agunan, kre_kode_jenis_agunan and sid_ref_sektor_ekonomi that the
// segment builders read, with the statements of update_default_statements.h in their order.
//
// Each statement is one set-based UPDATE committed on its own (no enclosing transaction on the
// live core tables), except that statements setting one column each of the same table, with
// nothing between them that reads or writes what they touch, run as one UPDATE (a pass, see
// PlanDefaultPasses): a fresh core's rows are then written once a pass instead of once a
// statement. A statement that fails is logged and passed over (a pass that fails, statement by
// statement); a stop ends the step at
// once, cutting the statement in flight (KILL QUERY), and nothing is written after it, neither a
// statement nor a progress message. Every key a fallback default is about to change gets its
// audit entry, made by the server itself from the table (one INSERT … SELECT committed before
// the UPDATE; where the server refuses that, the keys are read as a stream and written in
// batches of at most 500 committed together). One that changes at most kKeyedRows rows reads
// their keys once, into a temporary table the entries are made from and the UPDATE joins: its
// table is scanned once instead of twice, and no row it leaves is locked. One that changes more
// (up to kHeldKeys) reads its keys the same way and updates through them while its entries are
// made from the table on a second connection (reading it as last committed, before the UPDATE);
// the entries are committed first, the UPDATE right after them, neither when the other failed
// to be made or was cut by a stop. On every path an UPDATE that fails or is stopped keeps no
// entry: the entries stay uncommitted until the UPDATE is done. A statement that would
// change no row runs no UPDATE: an audited one when its snapshot found nothing, the others when
// a plain read finds no row it would change (an UPDATE that changes nothing still locks every
// row it scans).

#include <chrono>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "modules/slik/pipeline/slik_step.h"
#include "modules/slik/pipeline/update_default_statements.h"
#include "pkg/database/cancellable_conn.h"
#include "pkg/database/database.h"

namespace rovalt::slik::pipeline {

class UpdateDefaultWorker : public SlikStep {
 public:
  // Called on the step's task before each statement, with the statement's number (for a pass,
  // for each of its statements right before the pass runs); a test holds the step there. It may
  // block until the context is stopped.
  using StatementHook = std::function<void(std::string_view number, const Context& ctx)>;

  // Audit entries carry at most this many keys per LogBatch call.
  static constexpr size_t kAuditChunk = 500;
  // An audited default changing at most this many rows is written through its keys (see
  // KeyedSnapshot); one changing more scans its table for the entries and again for the UPDATE.
  static constexpr size_t kKeyedRows = 5000;
  // An audited default changing more rows than kKeyedRows, up to this many, has its keys read
  // first and its entries made beside its UPDATE; one changing more is written by its scans.
  static constexpr size_t kHeldKeys = 500000;

  // REQUIRES: args.sys_param and args.store set; args.audit may be null (no audit entries).
  explicit UpdateDefaultWorker(const StepArgs& args);

  void SetStatementHook(StatementHook hook) { hook_ = std::move(hook); }
  // Lowers (or raises) kKeyedRows for this worker; 0 writes every audited default by its scans.
  void SetKeyedRows(size_t rows) { keyed_rows_ = rows; }
  // false: every statement runs as an UPDATE of its own (see PlanDefaultPasses); for comparing.
  void SetPasses(bool on) { passes_ = on; }

  // Throws rovalt::Error "proses dibatalkan" once stopped (also when the stop cut a statement);
  // otherwise returns normally, whatever single statements failed.
  void Run(const Context& ctx) override;

  // Writes one audit entry for every non-empty distinct key of `table` rows meeting `condition`
  // (alias t) whose audited field does not already hold the new value: the rows `audit`'s
  // default is about to change. Failures are logged and passed over; a stop is thrown. Returns
  // the number of entries written.
  size_t logDefaultBatchPerRecord(const Context& ctx, const DefaultAudit& audit,
                                  std::string_view table, const std::string& condition);

  const std::string& DbUtama() const { return db_utama_; }

 private:
  // Inputs and settings of one run, each read when the first statement needing it is reached.
  struct RunInputs {
    std::optional<std::string> ktp, penjamin, kota, bank, kab, variant, init, independen;
  };

  // What one audit snapshot found.
  struct AuditSnapshot {
    bool read = false;   // the key read ran to its end
    size_t rows = 0;     // keys read, empty ones too (each a row about to change)
    size_t written = 0;  // entries written
    // The keys are held, their entries not yet made: UpdateWithEntries makes them.
    bool deferred = false;
    // The entries are written but not committed, so that they go with the UPDATE they describe
    // or not at all: in the keyed connection's own transaction (the UPDATE then runs in it), or
    // in the transaction of `entries`.
    bool keyed_open = false;
    std::unique_ptr<db::CancellableConn> entries;
  };
  AuditSnapshot Snapshot(const Context& ctx, const DefaultAudit& audit, std::string_view table,
                         const std::string& condition);
  // The entries made on the server; nothing when the server refused (then the stream is used).
  std::optional<AuditSnapshot> ServerSnapshot(const Context& ctx, const DefaultAudit& audit,
                                              std::string_view table, const std::string& condition);
  AuditSnapshot StreamSnapshot(const Context& ctx, const DefaultAudit& audit,
                               std::string_view table, const std::string& condition);
  // One scan for an audited default that changes few rows: the keys of the rows it changes are
  // read into a temporary table of `conn` (kept open for the UPDATE, which then joins them
  // instead of scanning and locking the whole table), their entries made from that table. Past
  // kKeyedRows rows the keys are only held for the UPDATE (deferred: its entries are made beside
  // it, from the table).
  // Nothing when the rows are more than kHeldKeys, a key is NULL, the key has no index or the
  // server refused: then `conn` is empty and the scans are used.
  std::optional<AuditSnapshot> KeyedSnapshot(const Context& ctx, const DefaultAudit& audit,
                                             std::string_view table, const std::string& condition,
                                             std::optional<db::CancellableConn>& conn);
  // Runs `sql` (the UPDATE through the keys `keys` holds) on `keys` while the entries of the
  // rows meeting `condition` are made from the table on a connection of their own; commits the
  // entries, then the UPDATE. Returns false, with nothing of either kept, when the server
  // refused the entries (the caller then writes them another way before the UPDATE); a failed
  // UPDATE is logged and keeps no entry.
  bool UpdateWithEntries(const Context& ctx, const DefaultStatement& s, const DefaultAudit& audit,
                         const std::string& condition, const std::string& sql,
                         const std::vector<db::Value>& args, db::CancellableConn& keys);
  // INSERT … SELECT list and source of the entries of the rows `audit`'s default changes, read
  // from `table` itself; its bound values go to `args`.
  std::string TableEntries(const DefaultAudit& audit, std::string_view table,
                           const std::string& condition, std::vector<db::Value>& args) const;
  // Logs a finished UPDATE (its rows and time) or, once its failure is known, that failure; a
  // failure while stopped throws the stop.
  void LogUpdate(const Context& ctx, const DefaultStatement& s, uint64_t rows,
                 std::chrono::steady_clock::time_point started);
  void LogUpdateFailure(const Context& ctx, const DefaultStatement& s, const std::exception& e);
  // Whether `column` leads an index of the core table `table` (asked once a run and table).
  bool KeyIndexed(const Context& ctx, std::string_view table, std::string_view column);
  // Whether a row meets `where` (the statement's FROM, join and WHERE, bound with `args`); a
  // failed read counts as yes (the UPDATE then runs and reports its own failure).
  bool AnyRow(const Context& ctx, const std::string& from_where,
              const std::vector<db::Value>& args);

  void RunStatement(const Context& ctx, const DefaultStatement& s, RunInputs& in);
  // The statements of one pass of PlanDefaultPasses as one UPDATE; refused, one by one.
  void RunPass(const Context& ctx, const std::vector<const DefaultStatement*>& members,
               RunInputs& in);
  // Whether the server evaluates an UPDATE's assignments one after the other (its sql_mode).
  bool LeftToRight(const Context& ctx);
  void Progress(const Context& ctx, int percent, std::string_view message);
  std::string InputOf(const Context& ctx, DefaultInput input, RunInputs& in);
  bool GuardHolds(DefaultGuard guard, const std::string& input, RunInputs& in);
  const std::string& InitSetting(RunInputs& in);
  // The first column of the first row of `sql`, "" for none or NULL; a failure is logged and
  // reads as "" (a stop is thrown).
  std::string FirstValue(const Context& ctx, const std::string& sql, const char* what);

  StepArgs args_;
  std::string db_utama_;
  std::string db_quoted_;
  StatementHook hook_;
  bool stream_audit_ = false;  // the server refused an INSERT … SELECT of entries this run
  size_t keyed_rows_ = kKeyedRows;
  bool passes_ = true;
  std::map<std::string, bool> key_indexed_;  // "table.column" -> KeyIndexed
};

// The factory under which the runner knows the step.
std::unique_ptr<SlikStep> NewUpdateDefaultWorker(const StepArgs& args);

}  // namespace rovalt::slik::pipeline
