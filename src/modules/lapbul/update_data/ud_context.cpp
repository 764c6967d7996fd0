#include "modules/lapbul/update_data/ud_context.h"

#include <cmath>
#include <cstdlib>
#include <exception>

#include "modules/lapbul/calc/frame.h"
#include "modules/lapbul/worker_helper.h"
#include "pkg/logger/logger.h"
#include "pkg/utils/error.h"

namespace rovalt::lapbul::update_data {

namespace {

constexpr unsigned kErrNoSuchTable = 1146;  // ER_NO_SUCH_TABLE
constexpr unsigned kErrBadField = 1054;     // ER_BAD_FIELD_ERROR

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
  return stem + "_lbi_2018_" + std::string(suffix) + "`";
}

bool UdStep::HasColumn(std::string_view suffix, const std::string& column) const {
  if (!job.target || !job.target->pool) return false;
  return CheckColumnExists(job.ctx, *job.target->pool, job.target->reporting_name,
                           job.prefix + "_lbi_2018_" + std::string(suffix), column);
}

void UdStep::Log(std::string_view text) const {
  if (job.store) job.store->AppendLog(job.code, text);
}

void UdStep::Warn(std::string_view form, std::string_view cause) const {
  const std::string line =
      "⚠️ [" + std::string(name) + "] " + std::string(form) + ": " + std::string(cause);
  ROVALT_LOG("{}", line);
  Log(line);
}

namespace {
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
    if (last_ > 0 && id > last_ + 1) lost += id - last_ - 1;
    last_ = id;
    std::string sql = r[2].value_or("");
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
    s.Check();
    if (!IsMissingObject(e)) throw;
    s.Warn(form, e.what());
    return false;
  }
}

std::optional<db::ExecResult> Exec(UdStep& s, std::string_view form, std::string_view sql,
                                   const std::vector<db::Value>& args) {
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
  s.conn.Begin();
  try {
    work(entries);
    if (s.audit() && !entries.empty()) s.audit()->LogBatch(s.ctx(), s.conn, entries);
    s.conn.Commit();
  } catch (...) {
    try {
      s.conn.Rollback();
    } catch (const std::exception& e) {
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
  e.keterangan = keterangan + " (" + SignedAmount(diff_cents) + ")";
  out.push_back(std::move(e));
}

int64_t Cents(const std::optional<std::string>& text) {
  if (!text) return 0;
  if (const std::optional<int64_t> c = calc::DecimalCents(*text)) return *c;
  const double v = ParseFloat(*text);
  if (!std::isfinite(v)) return 0;
  return static_cast<int64_t>(std::llround(v * 100.0));
}

std::string Amount(int64_t cents) { return CentsText(cents, false); }
std::string SignedAmount(int64_t cents) { return CentsText(cents, true); }
db::Value CentsValue(int64_t cents) { return db::Value(Amount(cents)); }

std::string Placeholders(size_t n) {
  std::string out;
  for (size_t i = 0; i < n; ++i) out += i ? ", ?" : "?";
  return out;
}

}  // namespace rovalt::lapbul::update_data
