#pragma once
// What every step of the update-data pipeline is handed, and the helpers the steps share: the
// report's table names, the "⚠️" pass-over of statements whose table or column this
// installation's template lacks, the step's transaction whose audit entries commit with its
// changes, and exact amounts in integer cents.
//
// The operations are declared in ud_steps.h and ud_reconcile.h and listed in the step table
// (ud_steps.cpp). This header only grows: nothing in it is renamed or removed.
//
// Every operation runs in the job's single task on the job's one connection, but for the work a
// step hands to a SideWork on a second one. Not thread-safe otherwise.

#include <cstdint>
#include <exception>
#include <cstdio>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "modules/common/audit_service.h"
#include "modules/lapbul/worker_service.h"
#include "pkg/database/database.h"
#include "pkg/database/set_clause.h"
#include "pkg/utils/context.h"

namespace rovalt::lapbul::update_data {

// What an earlier step of a run learnt of a detail form that a later step would otherwise pass
// over the form again for, kept up to date with the corrections in between. Only a pipeline run
// keeps them (UdStep::notes); a step handed none reads for itself. A step that writes one of
// these forms other than through the corrections that keep them must drop what it writes.
struct RunNotes {
  // A detail form as one pass of the reconciliations read it, over all its rows, in the shape of
  // the roll-up's reads: per group of sandi_kantor the office, MAX(office is neither '' nor
  // '000'), for Form 11 the ids of the rows whose jumlah is behind (NULL for the other forms),
  // then SUM(<columns[i]>) for each of `columns` (RollUpGroupItems). The form's corrections add
  // their amounts to their office's sums, and in Form 11 their row to its list.
  struct Pass {
    std::vector<std::string> columns;
    db::ResultSet groups;
  };
  std::map<std::string, Pass> passes;  // by the form's suffix ("06", "11")
  // Form 06's rows (by id) whose amounts a correction changed since every row last got its net
  // amount (kNettoLoans, lenient as the clean-ups run it); nullopt when that is not known.
  std::optional<std::vector<std::string>> loans_changed;
  // What the run leaves for the staff to settle, as its warnings read without the step's tag:
  // each correction held back because it would take a row below zero, and each office's
  // balance difference. The end message names them all.
  std::vector<std::string> findings;
};

// One run of a step. `office` is the office of a per-office step's current call, empty for a
// step that runs once.
struct UdStep {
  const Job& job;
  db::Conn& conn;     // the job's connection for the whole run, bound to its stop
  std::string stem;   // "`<reporting db>`.`<prefix>" (FormTableStem)
  // Form 01's offices as the preamble read them, descending ("000", when present, last), or the
  // registered offices followed by "000" when Form 01 had none.
  const std::vector<std::string>& kantor01;
  // The registered offices (GetKantorList), "001" when none was found.
  const std::vector<std::string>& registered;
  std::string_view name;  // the step's name as the progress messages show it
  std::string office;
  RunNotes* notes = nullptr;  // the run's, null for a step run alone
  // Where Log and Warn put their lines instead of the logs: a SideWork's, which writes them when
  // it is joined. Null: straight to the logs.
  struct HeldLine {
    bool warn;  // also in the process log
    std::string text;
    std::string finding = {};  // the run's finding the line tells (RunNotes::findings), or ""
  };
  std::vector<HeldLine>* held = nullptr;

  const std::string& periode() const { return job.periode; }
  const std::string& prefix() const { return job.prefix; }
  const Context& ctx() const { return job.ctx; }
  service::AuditService* audit() const { return job.audit_service; }

  // The report's table of a form: stem + "_lbi_2018_" + suffix + "`" ("01_1", "06", "00_7").
  // REQUIRES: suffix is letters, digits and "_" (the steps pass constants only).
  std::string Table(std::string_view suffix) const;
  // A line in the job's progress log; status and percentage stay.
  void Log(std::string_view text) const;
  // "⚠️ [<step name>] <form>: <cause>" in the progress log and the process log.
  void Warn(std::string_view form, std::string_view cause) const;
  // "⚠️ [<step name>] <finding>" as Warn writes it, and `finding` kept among the run's findings
  // (RunNotes::findings) for its end message; a step run alone only writes the line.
  void Finding(std::string_view finding) const;
  // Throws rovalt::Error "proses dibatalkan" once the job is stopped.
  void Check() const { job.ctx.Check(); }
  // Whether the report's table of a form has the column (cached schema probe); false when the
  // probe fails.
  bool HasColumn(std::string_view suffix, const std::string& column) const;
};

// The three group heads of Form 01 in roll-up order: the first digit of their group's
// positions, the head's position and the text a missing head row is created with.
struct GroupHead {
  const char* digit;
  const char* position;
  const char* label;
};
inline constexpr GroupHead kGroupHeads[] = {
    {"1", "1000000000", "JUMLAH ASET"},
    {"2", "2000000000", "JUMLAH LIABILITAS"},
    {"3", "3000000000", "JUMLAH EKUITAS"},
};

// Form 06's net loan amount as a SET clause: the clean-ups, the Form 01 roll-up and the review
// columns all write it by this one formula.
inline constexpr const char* kNettoLoans =
    "baki_debet_netto = COALESCE(baki_debet,0)-COALESCE(provisi_belum_diamor,0)"
    "+COALESCE(biaya_trans_blm_diamor,0)-COALESCE(pend_bunga_ditguhkan,0)"
    "-COALESCE(cad_kerugian_restruk,0)";

// With ROVALT_UD_TRACE naming a file, every statement of a run's connection is appended to it as
// "<step>\t<seconds>\t<statement>", from the session's own profile. The server keeps only the
// last 100 statements, so the profile is read after every statement Tolerate runs, every office
// of a per-office step and every step; statements that fell out of it before are counted on a
// line "(lost) <n>". Nothing is traced without the variable. One trace per thread at a time.
class StatementTrace {
 public:
  // The trace of the run on `conn`, the current one of this thread until it is destroyed; null
  // without the variable or when the file cannot be opened.
  static std::unique_ptr<StatementTrace> FromEnv(db::Conn& conn);
  static StatementTrace* Current();
  ~StatementTrace();
  StatementTrace(const StatementTrace&) = delete;
  StatementTrace& operator=(const StatementTrace&) = delete;
  // Writes the statements run since the last call under the step's name.
  void Flush(std::string_view step);

 private:
  StatementTrace(db::Conn& conn, std::FILE* file);
  db::Conn& conn_;
  std::FILE* file_;
  long long last_ = 0;
};

// Work of a step on a second connection of the job, beside what the step does on its own, for
// statements that share no table with it. The connection comes from Job::Acquire, so a stop
// cuts its statement as it cuts the step's, and has the step connection's session settings
// (time zone, character set, sql_mode, lock-wait limits) while the work runs; they are put back
// before it returns to the pool. Its Log and Warn lines are held and written when it is joined,
// so the log reads the same however the two sides interleave. It gets no run notes: those stay
// with the step's connection. Statements beside are not traced (StatementTrace is per thread).
class SideWork {
 public:
  // Starts `work` at once on a thread of its own with a step like `s` on the new connection.
  // Throws as Job::Acquire does, and when the step connection's settings cannot be read, before
  // anything runs.
  SideWork(UdStep& s, std::function<void(UdStep&)> work);
  // Joins the work when Beside did not (a failure then goes unreported: Beside is the way).
  ~SideWork();
  SideWork(const SideWork&) = delete;
  SideWork& operator=(const SideWork&) = delete;

  // Whether the work beside has failed; the step's own work may give up on seeing it.
  bool Failed() const;
  // Runs `own` on the calling thread, then waits for the work beside and writes its held lines.
  // The first failure of the two, in time, is thrown on; the other is dropped. Call once.
  void Beside(const std::function<void()>& own);

 private:
  struct State;
  std::shared_ptr<State> st_;
};

// A step's work: returns for success, throws rovalt::Error (or db::DbError) to end the run.
using UdOperation = void (*)(UdStep&);

// True for the failures that mean "this template lacks the table or column": 1146, 1054.
bool IsMissingObject(const std::exception& e);

// Runs `statement`. A missing table or column is passed over with a Warn line naming `form` and
// the cause, and gives false. Any other failure is thrown on as it came; when the job has been
// stopped, the cancellation is thrown instead (a stop cuts the running statement).
bool Tolerate(UdStep& s, std::string_view form, const std::function<void()>& statement);
// Shorthands of Tolerate for one statement on the step's connection; nullopt when passed over.
std::optional<db::ExecResult> Exec(UdStep& s, std::string_view form, std::string_view sql,
                                   const std::vector<db::Value>& args = {});
std::optional<db::ResultSet> Query(UdStep& s, std::string_view form, std::string_view sql,
                                   const std::vector<db::Value>& args = {});

// Audit entries gathered by a correction, written inside its transaction.
using AuditEntries = std::vector<service::AuditAdjustmentEntry>;

// Runs `work` in one transaction on the step's connection. The entries it adds are written with
// LogBatch(ctx, conn, entries) before the commit (only when the job has an audit service), so
// a change and its entries commit together or not at all. Any failure rolls back and is thrown
// on (a passed-over statement inside `work` is no failure).
void InTransaction(UdStep& s, const std::function<void(AuditEntries&)>& work);

// The entry of an automatic correction: module "LAPBUL", the job's period and prefix, type
// "PENYESUAIAN_SELISIH", old and new value "%.2f", description "<keterangan> (%+.2f)" of the
// difference. Appended to `out` only when the job has an audit service.
void LogAuditSelisih(const UdStep& s, AuditEntries& out, const std::string& form_code,
                     int64_t old_cents, int64_t new_cents, int64_t diff_cents,
                     const std::string& table_name, const std::string& record_id,
                     const std::string& field_name, const std::string& keterangan);

// An amount as the server sent it, in exact cents (third decimal half away from zero); NULL,
// empty or unreadable text is 0. Texts that are no plain decimal (a DOUBLE's "1e+20") are read
// as a number and rounded to the cent.
int64_t Cents(const std::optional<std::string>& text);
// "%.2f" and "%+.2f" of an amount in cents, exact ("-250.00", "+7.00").
std::string Amount(int64_t cents);
std::string SignedAmount(int64_t cents);
// An amount in cents bound as its exact decimal text, for DECIMAL columns.
db::Value CentsValue(int64_t cents);
using db::Placeholders;

// The SET list taken apart and its change condition (shared with other modules' updates).
using db::Assignment;
using db::ChangesAny;
using db::SplitSet;

}  // namespace rovalt::lapbul::update_data
