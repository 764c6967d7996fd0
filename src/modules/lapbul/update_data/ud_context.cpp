/*
 * Runs the statements of the update-data steps and converts amounts between database text and
 * integer cents. Exec and Query go through Tolerate, which checks for a stop, runs the statement,
 * feeds the trace and turns a missing table or column into a warning. InTransaction commits a
 * correction together with its audit entries. SideWork carries a second body of work on another
 * connection under the step's session settings; its log lines collect in `held` until Beside joins
 * the thread, writes them out and throws on the earlier failure.
 */
#include "modules/lapbul/update_data/ud_context.h"

#include <atomic>
#include <cmath>
#include <cstdlib>
#include <exception>
#include <thread>
#include <utility>

#include "modules/lapbul/calc/frame.h"
#include "modules/lapbul/worker_helper.h"
#include "pkg/logger/logger.h"
#include "pkg/utils/error.h"

namespace rovalt::lapbul::update_data {

namespace {

constexpr unsigned kErrNoSuchTable = 1146;  // ER_NO_SUCH_TABLE
constexpr unsigned kErrBadField = 1054;     // ER_BAD_FIELD_ERROR

// Works on integers alone, so no cent is lost to floating point: -5 gives magnitude 5, fraction
// "5" padded to "05", and "-0.05". Zero counts as not negative, so it reads "+0.00" when a sign is
// asked for.
std::string CentsText(int64_t cents, bool sign) {
  const bool neg = cents < 0;
  // Magnitude as unsigned so that the lowest value does not overflow.
  const uint64_t a = neg ? 0 - static_cast<uint64_t>(cents) : static_cast<uint64_t>(cents);
  std::string frac = std::to_string(a % 100);
  if (frac.size() < 2) frac.insert(0, "0");
  std::string out = neg ? "-" : (sign ? "+" : "");
  return out + std::to_string(a / 100) + "." + frac;
}

}  // namespace

std::string UdStep::Table(std::string_view suffix) const {
  // `stem` opens a backtick before the prefix and leaves it open; the one added here closes it.
  return stem + "_lbi_2018_" + std::string(suffix) + "`";
}

bool UdStep::HasColumn(std::string_view suffix, const std::string& column) const {
  // The probe runs through the pool, not on the step's connection, and takes bare names without
  // the backticks that Table adds. Without a pool the answer is false, the same as for an absent
  // column.
  if (!job.target || !job.target->pool) return false;
  return CheckColumnExists(job.ctx, *job.target->pool, job.target->reporting_name,
                           job.prefix + "_lbi_2018_" + std::string(suffix), column);
}

void UdStep::Log(std::string_view text) const {
  // Held lines must not reach the logs yet: a side thread appends to its own vector only, and
  // Beside replays it after the join.
  if (held) {
    held->push_back({false, std::string(text)});
    return;
  }
  if (job.store) job.store->AppendLog(job.code, text);
}

void UdStep::Warn(std::string_view form, std::string_view cause) const {
  const std::string line =
      "⚠️ [" + std::string(name) + "] " + std::string(form) + ": " + std::string(cause);
  if (held) {
    held->push_back({true, line});
    return;
  }
  ROVALT_LOG("{}", line);
  Log(line);
}

void UdStep::Finding(std::string_view finding) const {
  const std::string line = "⚠️ [" + std::string(name) + "] " + std::string(finding);
  if (held) {
    // A side step has no notes, so the untagged finding travels with the line and Beside files it
    // in the owning step's notes.
    held->push_back({true, line, std::string(finding)});
    return;
  }
  ROVALT_LOG("{}", line);
  Log(line);
  if (notes) notes->findings.emplace_back(finding);
}

namespace {

// The session settings a step's statements may rely on beyond what every connection of the pool
// is opened with; numeric ones are bound as numbers, as SET takes no text for them.
struct SessionSetting {
  const char* name;
  bool numeric;
};
// ReadSession and WriteSession match values to names by index, so both follow this order.
// collation_connection stays after character_set_connection, because setting the latter resets the
// collation to the character set's default.
constexpr SessionSetting kSessionSettings[] = {
    {"time_zone", false},
    {"sql_mode", false},
    {"innodb_lock_wait_timeout", true},
    {"lock_wait_timeout", true},
    {"character_set_client", false},
    {"character_set_connection", false},
    {"character_set_results", false},
    {"collation_connection", false},
};

db::Row ReadSession(db::Conn& c) {
  std::string sql = "SELECT ";
  for (const SessionSetting& v : kSessionSettings)
    sql += std::string(sql.size() > 7 ? ", " : "") + "@@SESSION." + v.name;
  db::ResultSet rs = c.Query(sql);
  // WriteSession indexes the row without bounds checks, so a result of another shape is refused
  // here.
  if (rs.rows.size() != 1 || rs.rows[0].size() != std::size(kSessionSettings))
    throw Error("pengaturan sesi database tidak terbaca");
  return rs.rows[0];
}

// Gives the session of `c`, which holds `have`, the values of `want`; false when nothing differed.
bool WriteSession(db::Conn& c, const db::Row& want, const db::Row& have) {
  // Differing settings are gathered into one SET statement, with arguments in the order of their
  // names. If only sql_mode and lock_wait_timeout differ, the text is "SET SESSION sql_mode = ?,
  // lock_wait_timeout = ?", the second bound as a number.
  std::string sql;
  std::vector<db::Value> args;
  for (size_t i = 0; i < std::size(kSessionSettings); ++i) {
    if (want[i] == have[i]) continue;
    sql += (sql.empty() ? "SET SESSION " : ", ") + std::string(kSessionSettings[i].name) + " = ?";
    if (!want[i])
      args.emplace_back(db::Null{});
    else if (kSessionSettings[i].numeric)
      args.emplace_back(int64_t{std::stoll(*want[i])});
    else
      args.emplace_back(*want[i]);
  }
  if (sql.empty()) return false;
  c.Exec(sql, args);
  return true;
}

}  // namespace

// Shared by the SideWork and its thread. `held` and `error` have no lock: the thread fills them
// and the other side reads them only after joining. Only the atomics may be looked at while the
// work runs.
struct SideWork::State {
  const UdStep* owner = nullptr;
  std::thread thread;
  std::vector<UdStep::HeldLine> held;
  std::exception_ptr error;
  std::atomic<bool> failed{false};
  // Which side failed first: 0 neither yet, 1 the step's own work, 2 the work beside.
  std::atomic<int> first{0};
  std::function<void(UdStep&)> in_turn;  // the work, when it runs on the step's connection
};

SideWork::SideWork(UdStep& s, std::function<void(UdStep&)> work) : st_(std::make_shared<State>()) {
  st_->owner = &s;
  if (!s.job.target || !s.job.target->pool || !s.job.conns) {
    // A step handed a connection of a job without a pool has no second one to take: the work
    // runs after the step's own, on its connection.
    st_->in_turn = std::move(work);
    return;
  }
  // Settings are read and the connection is acquired on the calling thread, before the new thread
  // exists, so the step's connection is not used from two threads and a failure here reaches the
  // caller directly.
  db::Row want = ReadSession(s.conn);
  BoundConn conn = s.job.Acquire();
  st_->thread = std::thread([st = st_, conn = std::move(conn), want = std::move(want),
                             work = std::move(work), stem = s.stem, office = s.office]() mutable {
    const UdStep& s = *st->owner;
    // `stem` and `office` are copies taken before the thread started, while the job and the office
    // lists are still references through the step, which therefore has to outlive the thread.
    UdStep side{s.job, *conn, stem, s.kantor01, s.registered, s.name, office};
    side.held = &st->held;
    db::Row own;
    bool changed = false;
    try {
      own = ReadSession(*conn);
      changed = WriteSession(*conn, want, own);
      work(side);
    } catch (...) {
      st->error = std::current_exception();
      // A stop may cut a statement that is none of the work's (the settings): still the stop.
      try {
        s.Check();
      } catch (...) {
        st->error = std::current_exception();
      }
      int none = 0;
      // `first` is settled before `failed` is raised. If the step's own work gives up on seeing
      // Failed(), its exception finds `first` already at 2, and Beside reports the real cause
      // instead of the giving up.
      st->first.compare_exchange_strong(none, 2);
      st->failed = true;
    }
    // Reached after a failure of the work too, so changed settings are put back either way.
    if (!changed) return;
    try {
      WriteSession(*conn, own, want);
    } catch (const std::exception&) {
      // A connection that cannot take this statement is not kept by its pool either.
    }
  });
}

SideWork::~SideWork() {
  // Destroying a std::thread that is still joinable ends the process, and the work still refers to
  // the step.
  if (st_->thread.joinable()) st_->thread.join();
}

bool SideWork::Failed() const { return st_->failed; }

void SideWork::Beside(const std::function<void()>& own) {
  std::exception_ptr own_error;
  try {
    own();
  } catch (...) {
    own_error = std::current_exception();
    int none = 0;
    // Takes effect only while `first` is 0, so a failure of the work beside that came earlier
    // keeps its place.
    st_->first.compare_exchange_strong(none, 1);
  }
  if (st_->thread.joinable()) st_->thread.join();
  const UdStep& s = *st_->owner;
  // Skipped when the step's own part failed, just as later statements on one connection would be.
  if (st_->in_turn && !own_error) {
    UdStep side = s;
    side.notes = nullptr;
    side.held = &st_->held;
    try {
      st_->in_turn(side);
    } catch (...) {
      st_->error = std::current_exception();
      st_->first = 2;
    }
  }
  for (UdStep::HeldLine& l : st_->held) {
    // A step that is itself held passes the lines up to its own holder rather than to the logs.
    if (s.held) {
      s.held->push_back(std::move(l));
      continue;
    }
    if (l.warn) ROVALT_LOG("{}", l.text);
    s.Log(l.text);
    if (!l.finding.empty() && s.notes) s.notes->findings.push_back(std::move(l.finding));
  }
  st_->held.clear();
  // Lines are written before either error is thrown, so warnings survive a failure. With both
  // sides failed, `first` decides: 1 throws the step's own error, 2 the one from beside.
  if (st_->error && (st_->first == 2 || !own_error)) std::rethrow_exception(st_->error);
  if (own_error) std::rethrow_exception(own_error);
}

namespace {
// Per thread, so Tolerate on a side thread finds no trace and does not query the step's connection
// while it is in use.
thread_local StatementTrace* g_trace = nullptr;
}  // namespace

std::unique_ptr<StatementTrace> StatementTrace::FromEnv(db::Conn& conn) {
  const char* path = std::getenv("ROVALT_UD_TRACE");
  if (!path || !*path) return nullptr;
  std::FILE* f = std::fopen(path, "a");
  if (!f) return nullptr;
  std::unique_ptr<StatementTrace> t(new StatementTrace(conn, f));
  conn.Exec("SET SESSION profiling_history_size = 100");
  conn.Exec("SET SESSION profiling = 1");
  // Made current only once profiling is on; if a SET throws, the destructor closes the file and no
  // dangling pointer is left.
  g_trace = t.get();
  return t;
}

StatementTrace* StatementTrace::Current() { return g_trace; }

StatementTrace::StatementTrace(db::Conn& conn, std::FILE* file) : conn_(conn), file_(file) {}

StatementTrace::~StatementTrace() {
  if (g_trace == this) g_trace = nullptr;
  try {
    conn_.Exec("SET SESSION profiling = 0");
  } catch (const std::exception&) {
    // The connection goes back to its pool with the run; a broken one is not kept.
  }
  std::fclose(file_);
}

void StatementTrace::Flush(std::string_view step) {
  db::ResultSet rs;
  try {
    rs = conn_.Query("SHOW PROFILES");
  } catch (const std::exception&) {
    return;  // a stopped run's connection; the trace is no reason to fail
  }
  long long lost = 0;
  for (const db::Row& r : rs.rows) {
    if (r.size() < 3 || !r[0]) continue;
    const long long id = std::stoll(*r[0]);
    if (id <= last_) continue;
    // Ids run on by one, so a jump means statements dropped from the profile. With last_ at 40 and
    // 43 as the next id, 41 and 42 are lost and 2 is added. The first id seen has nothing to
    // compare with.
    if (last_ > 0 && id > last_ + 1) lost += id - last_ - 1;
    last_ = id;
    std::string sql = r[2].value_or("");
    // Tabs and newlines are the separators of the trace file, so each statement is flattened to
    // one field.
    for (char& c : sql)
      if (c == '\n' || c == '\t') c = ' ';
    std::fprintf(file_, "%.*s\t%s\t%s\n", static_cast<int>(step.size()), step.data(),
                 r[1].value_or("0").c_str(), sql.c_str());
  }
  if (lost > 0)
    std::fprintf(file_, "%.*s\t0\t(lost) %lld\n", static_cast<int>(step.size()), step.data(), lost);
  std::fflush(file_);
}

bool IsMissingObject(const std::exception& e) {
  const auto* d = dynamic_cast<const db::DbError*>(&e);
  return d && (d->code() == kErrNoSuchTable || d->code() == kErrBadField);
}

bool Tolerate(UdStep& s, std::string_view form, const std::function<void()>& statement) {
  s.Check();
  StatementTrace* trace = StatementTrace::Current();
  try {
    statement();
    if (trace) trace->Flush(s.name);
    return true;
  } catch (const std::exception& e) {
    if (trace) trace->Flush(s.name);
    // Checked before the error is classified, so a statement cut by a stop ends as a cancellation.
    s.Check();
    if (!IsMissingObject(e)) throw;
    s.Warn(form, e.what());
    return false;
  }
}

std::optional<db::ExecResult> Exec(UdStep& s, std::string_view form, std::string_view sql,
                                   const std::vector<db::Value>& args) {
  // An empty optional means passed over, which differs from a statement that ran and touched no
  // rows.
  std::optional<db::ExecResult> out;
  Tolerate(s, form, [&] { out = s.conn.Exec(sql, args); });
  return out;
}

std::optional<db::ResultSet> Query(UdStep& s, std::string_view form, std::string_view sql,
                                   const std::vector<db::Value>& args) {
  std::optional<db::ResultSet> out;
  Tolerate(s, form, [&] { out = s.conn.Query(sql, args); });
  return out;
}

void InTransaction(UdStep& s, const std::function<void(AuditEntries&)>& work) {
  s.Check();
  AuditEntries entries;
  // Begin stands outside the try, so a transaction that did not start is not rolled back.
  s.conn.Begin();
  try {
    work(entries);
    // Uses the step's connection, inside the open transaction; a failure to log therefore undoes
    // the correction as well.
    if (s.audit() && !entries.empty()) s.audit()->LogBatch(s.ctx(), s.conn, entries);
    s.conn.Commit();
  } catch (...) {
    try {
      s.conn.Rollback();
    } catch (const std::exception& e) {
      // A failed rollback is only logged, so that the error that caused it is the one thrown on.
      ROVALT_LOG("⚠️ [LAPBUL updatedata] Rollback gagal: {}", e.what());
    }
    s.Check();
    throw;
  }
}

void LogAuditSelisih(const UdStep& s, AuditEntries& out, const std::string& form_code,
                     int64_t old_cents, int64_t new_cents, int64_t diff_cents,
                     const std::string& table_name, const std::string& record_id,
                     const std::string& field_name, const std::string& keterangan) {
  if (!s.audit()) return;
  service::AuditAdjustmentEntry e;
  e.modul = "LAPBUL";
  e.periode = s.periode();
  e.prefix_table = s.prefix();
  e.form_code = form_code;
  e.table_name = table_name;
  e.record_id = record_id;
  e.field_name = field_name;
  e.tipe_penyesuaian = "PENYESUAIAN_SELISIH";
  e.nilai_awal = Amount(old_cents);
  e.nilai_baru = Amount(new_cents);
  // The difference is used as passed, not computed from the old and new values: -700 appends "
  // (-7.00)".
  e.keterangan = keterangan + " (" + SignedAmount(diff_cents) + ")";
  out.push_back(std::move(e));
}

int64_t Cents(const std::optional<std::string>& text) {
  if (!text) return 0;
  // The exact decimal reading comes first, since a double cannot hold every cent of a large
  // amount. Only text it refuses is read as a number: "1.5e+3" becomes 1500.0 and then 150000
  // cents.
  if (const std::optional<int64_t> c = calc::DecimalCents(*text)) return *c;
  const double v = ParseFloat(*text);
  if (!std::isfinite(v)) return 0;
  return static_cast<int64_t>(std::llround(v * 100.0));
}

std::string Amount(int64_t cents) { return CentsText(cents, false); }
std::string SignedAmount(int64_t cents) { return CentsText(cents, true); }
db::Value CentsValue(int64_t cents) { return db::Value(Amount(cents)); }

}  // namespace rovalt::lapbul::update_data
