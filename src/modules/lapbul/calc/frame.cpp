/*
 * Holds the steps the form calculators share, from reading values to committing rows. Text from
 * the core is turned into digits, dates, cents or whole rupiah, with an empty optional where a
 * date or cent amount cannot be read. Table names are built from a checked prefix, and column
 * probes let queries adapt to differing schemas. Rows then go through FormWriter, which batches
 * them into multi-row inserts on the connection that InJobTransaction opens, commits or rolls
 * back. A writer has to be flushed inside that transaction, or its last rows are not written.
 */
#include "modules/lapbul/calc/frame.h"

#include <cctype>
#include <cstdio>
#include <exception>
#include <map>
#include <mutex>
#include <utility>

#include "modules/common/sysparam_service.h"
#include "modules/lapbul/worker_helper.h"
#include "modules/lapbul/worker_service.h"
#include "pkg/logger/logger.h"
#include "pkg/utils/error.h"
#include "pkg/utils/global_helper.h"
#include "pkg/utils/strings.h"

namespace rovalt::lapbul::calc {
namespace {

// Compared by range rather than with isalnum, so the locale plays no part and bytes above 127 are
// simply refused.
bool IsAsciiAlnum(char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9');
}
bool IsDigit(char c) { return c >= '0' && c <= '9'; }

bool IsLeap(int y) { return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0; }
// Expects a month from 1 to 12, as it indexes the table directly; callers check the month first.
int DaysIn(int y, int m) {
  static constexpr int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  return m == 2 && IsLeap(y) ? 29 : kDays[m - 1];
}

}  // namespace

// Letters outside ASCII vanish with the punctuation, as each of their UTF-8 bytes fails the test:
// "12-34 A" becomes "1234A".
std::string CleanTextNum(std::string_view s) {
  std::string out;
  out.reserve(s.size());
  for (char c : s)
    if (IsAsciiAlnum(c)) out += c;
  return out;
}

std::string CleanDigitsOnly(std::string_view s) {
  std::string out;
  for (char c : s)
    if (IsDigit(c)) out += c;
  return out;
}

// Takes the first eight digits wherever they stand, so "2024-01-31 00:00:00" gives "20240131". The
// text must lead with a four-digit year and two-digit month and day; the calendar itself is not
// checked.
std::optional<std::string> NormalizeDate(std::string_view s) {
  std::string d = CleanDigitsOnly(s);
  if (d.size() < 8) return std::nullopt;
  d.resize(8);
  if (d == "18991230") return std::nullopt;
  return d;
}

// Text that is not exactly eight digits comes back unchanged, so a date already in ISO form passes
// through.
std::string IsoFromYmd(std::string_view ymd) {
  if (ymd.size() != 8) return std::string(ymd);
  for (char c : ymd)
    if (!IsDigit(c)) return std::string(ymd);
  return std::string(ymd.substr(0, 4)) + "-" + std::string(ymd.substr(4, 2)) + "-" +
         std::string(ymd.substr(6, 2));
}

std::optional<std::string> AddOneYear(std::string_view ymd) {
  if (ymd.size() != 8) return std::nullopt;
  for (char c : ymd)
    if (!IsDigit(c)) return std::nullopt;
  int y = std::stoi(std::string(ymd.substr(0, 4)));
  int m = std::stoi(std::string(ymd.substr(4, 2)));
  int d = std::stoi(std::string(ymd.substr(6, 2)));
  // The order of the tests matters: DaysIn is reached only with a month it can index.
  if (m < 1 || m > 12 || d < 1 || d > DaysIn(y, m)) return std::nullopt;
  ++y;
  if (d > DaysIn(y, m)) {  // 29 February of a leap year: the day after 28 February
    d = 1;
    ++m;
  }
  char buf[40];
  std::snprintf(buf, sizeof buf, "%04d%02d%02d", y, m, d);
  return std::string(buf);
}

bool IsYa(std::string_view value, bool trim) {
  return EqualFold(trim ? utils::TrimSpace(value) : value, "YA");
}

// The second generation wins over the hints; otherwise the first hint is passed on, or an empty
// text without hints. The result is meant for IsGen2Variant.
std::string VariantText(const db::PoolPtr& pool, const std::string& main_db,
                        const std::vector<std::string>& hints) {
  if (utils::IsQXBGen2(pool, main_db, hints)) return std::string(kGen2);
  return hints.empty() ? std::string() : hints.front();
}

bool IsGen2Variant(std::string_view variant) { return EqualFold(variant, kGen2); }

// The prefix becomes part of table names, so an empty one or any character but ASCII letters,
// digits and underscore stops the run before a statement is built.
void CheckPrefix(std::string_view prefix) {
  bool ok = !prefix.empty();
  for (char c : prefix)
    if (!IsAsciiAlnum(c) && c != '_') ok = false;
  if (!ok) throw Error("prefix tabel tidak valid: " + std::string(prefix));
}

std::string FormTable(const Target& t, std::string_view prefix, std::string_view suffix) {
  CheckPrefix(prefix);
  return db::QuoteIdent(t.reporting_name, std::string(prefix) + "_" + std::string(suffix));
}

std::string SnapshotDb(const Target& t, std::string_view metode) {
  return EqualFold(metode, "RE Folder") ? t.main_name + "_re" : t.main_name;
}

std::string SnapshotTable(const std::string& db, std::string_view base, std::string_view yymmdd) {
  return db::QuoteIdent(db, std::string(base) + "_" + std::string(yymmdd));
}

// Keeps the select list the same width and the same labels whether or not the column exists, so
// readers can go by position. The constant is inserted as SQL text: a string literal has to bring
// its own quotes.
std::string ColumnOr(const Context& ctx, db::Pool& pool, const std::string& schema,
                     const std::string& table, std::string_view qual, const std::string& column,
                     std::string_view constant, const std::string& label) {
  // The alias goes into the statement unquoted, hence the check.
  for (char c : qual)
    if (!IsAsciiAlnum(c)) throw Error("alias tabel tidak valid: " + std::string(qual));
  if (CheckColumnExists(ctx, pool, schema, table, column))
    return (qual.empty() ? std::string() : std::string(qual) + ".") + db::QuoteIdent(column) +
           " AS " + db::QuoteIdent(label);
  return std::string(constant) + " AS " + db::QuoteIdent(label);
}

bool ColumnSet::Has(std::string_view column) const {
  return names_ && IsListed(*names_, column);
}

ColumnSet TableColumns(const Context& ctx, db::Pool& pool, const std::string& schema,
                       const std::string& table) {
  return ColumnSet(ListColumns(ctx, pool, schema, table));
}

// Belongs before the run's write transaction: ALTER TABLE waits for open transactions that have
// used the table. Only columns listed in kAddable are added; any other missing one is an error.
void EnsureFormColumns(const Job& job, std::string_view suffix,
                       const std::vector<std::string>& columns) {
  // Columns later versions added to the masters, as the patch defines them.
  static const std::map<std::string, std::string, std::less<>> kAddable = {
      {"no_rekening_cbs", "varchar(30) DEFAULT NULL"},
  };
  const Target& t = *job.target;
  CheckPrefix(job.prefix);
  const std::string name = job.prefix + "_lbi_2018_" + std::string(suffix);
  const std::string table = db::QuoteIdent(t.reporting_name, name);
  ColumnSet have = TableColumns(job.ctx, *t.pool, t.reporting_name, name);
  if (have.empty()) {
    // Checked first, so that a listing left empty by a stopped job is not reported as a missing
    // table.
    job.ctx.Check();
    throw Error("tabel " + name + " tidak ditemukan: buat ulang laporan " + job.prefix);
  }
  bool altered = false;
  for (const std::string& c : columns) {
    if (have.Has(c)) continue;
    const auto add = kAddable.find(c);
    if (add == kAddable.end())
      throw Error("kolom " + c + " tidak ada di tabel " + name +
                  ": jalankan Patch Database, lalu hapus dan buat ulang laporan " + job.prefix);
    try {
      BoundConn conn = job.Acquire();
      conn->Exec("ALTER TABLE " + table + " ADD COLUMN " + db::QuoteIdent(c) + " " + add->second);
    } catch (const db::DbError& e) {
      job.ctx.Check();
      // Added meanwhile by another run of the report (duplicate column): there now.
      if (e.code() != 1060) throw Error("kolom " + c + " tidak dapat ditambahkan ke " + name + ": " + e.what());
    }
    ROVALT_LOG("🔧 [LAPBUL] Kolom {} ditambahkan ke {}", c, name);
    altered = true;
  }
  // The column listings the calculators probe were read before the column was there.
  if (altered) utils::ClearSchemaProbeCaches();
}

// Reads a plain decimal without floating point, rounding on the third decimal away from zero:
// "-12.345" gives 1234, then 1235, then -1235. ".5" gives 50 and "12." gives 1200. Empty text,
// exponents and thousands separators give no value, which callers must tell apart from zero.
std::optional<int64_t> DecimalCents(std::string_view text) {
  std::string_view s = utils::TrimSpace(text);
  if (s.empty()) return std::nullopt;
  bool neg = false;
  if (s.front() == '-' || s.front() == '+') {
    neg = s.front() == '-';
    s.remove_prefix(1);
  }
  const size_t dot = s.find('.');
  std::string_view whole = s.substr(0, dot);
  std::string_view frac = dot == std::string_view::npos ? std::string_view() : s.substr(dot + 1);
  if (whole.empty() && frac.empty()) return std::nullopt;
  // Sixteen digits times 100 stay below 10^18, within the 64-bit range.
  if (whole.size() > 16) return std::nullopt;  // beyond what a 64-bit cent count holds safely
  for (char c : whole)
    if (!IsDigit(c)) return std::nullopt;
  for (char c : frac)
    if (!IsDigit(c)) return std::nullopt;
  int64_t cents = 0;
  for (char c : whole) cents = cents * 10 + (c - '0');
  cents *= 100;
  if (!frac.empty()) cents += (frac[0] - '0') * 10;
  if (frac.size() > 1) cents += frac[1] - '0';
  if (frac.size() > 2 && frac[2] >= '5') ++cents;
  return neg ? -cents : cents;
}

int64_t RupiahOf(std::string_view text) {
  if (utils::TrimSpace(text).empty()) return 0;
  const std::optional<int64_t> c = DecimalCents(text);
  // Text the exact reader refuses, such as an exponent or more than sixteen whole digits, falls
  // back to floating point.
  if (!c) return RoundAmount(ParseFloat(text));
  // Rounded on the absolute value, since the remainder of a negative number is negative in C++:
  // 149.50 gives 150 and -149.50 gives -150.
  const int64_t a = *c < 0 ? -*c : *c;
  const int64_t r = a / 100 + (a % 100 >= 50 ? 1 : 0);
  return *c < 0 ? -r : r;
}

std::string CutUtf8(std::string_view s, size_t max_bytes) {
  if (s.size() <= max_bytes) return std::string(s);
  // s[n] is the first byte left out and exists, as the text is longer than the limit. With "aé"
  // and a limit of 2 it is the second byte of "é", so the cut moves back to 1 and leaves "a".
  size_t n = max_bytes;
  // Step back over continuation bytes to the lead byte of the character that would be split.
  while (n > 0 && (static_cast<unsigned char>(s[n]) & 0xC0) == 0x80) --n;
  return std::string(s.substr(0, n));
}

// Only an absent value becomes NULL; an empty string stays an empty string.
db::Value OptText(const std::optional<std::string>& v) {
  if (!v) return db::Null{};
  return *v;
}

db::Value DateValue(std::string_view ymd) {
  if (ymd.empty()) return db::Null{};
  return IsoFromYmd(ymd);
}

// Without a parameter service each setting reads as empty. The lookup runs on the background
// context, not on the job's own.
std::string Setting(const Job& job, std::string_view key) {
  if (!job.sysparam) return "";
  return job.sysparam->GetVal(Context::Background(), key);
}

std::vector<std::string> Settings(const Job& job, const std::vector<std::string_view>& keys) {
  if (!job.sysparam) return std::vector<std::string>(keys.size());
  return job.sysparam->GetVals(Context::Background(), keys);
}

// The parts of the statement that do not vary are built once. MySQL allows 65,535 placeholders in
// a prepared statement, so chunk times columns should stay below that; 1000 rows of 12 columns
// make 12,000.
FormWriter::FormWriter(db::Conn& conn, std::string table, std::vector<std::string> columns,
                       size_t chunk, std::string error_prefix, bool ahead)
    : conn_(conn),
      table_(std::move(table)),
      columns_(std::move(columns)),
      chunk_(chunk == 0 ? 1 : chunk),
      error_prefix_(std::move(error_prefix)),
      ahead_(ahead) {
  head_ = "INSERT INTO " + table_ + " (";
  group_ = "(";
  for (size_t i = 0; i < columns_.size(); ++i) {
    head_ += (i ? ", " : "") + db::QuoteIdent(columns_[i]);
    group_ += i ? ",?" : "?";
  }
  head_ += ") VALUES ";
  group_ += ")";
}

// The width is checked before anything is moved, as one short row would shift every later value in
// the flat argument list.
void FormWriter::Add(std::vector<db::Value> row) {
  if (row.size() != columns_.size())
    throw Error(error_prefix_ + "baris berisi " + std::to_string(row.size()) + " nilai, bukan " +
                std::to_string(columns_.size()));
  for (db::Value& v : row) pending_.push_back(std::move(v));
  if (++rows_ >= chunk_) Send();
}

// A batch in flight uses this object and its connection, so it has to end before either goes. Rows
// still pending are not sent from here.
FormWriter::~FormWriter() {
  try {
    Wait();
  } catch (const std::exception&) {
    // The caller is already failing (a Flush would have thrown it); the batch is rolled back
    // with the caller's transaction.
  }
}

// Until this returns, the last batch may be unsent or still running, its failure untold and its
// rows not in written().
void FormWriter::Flush() {
  Send();
  Wait();
}

void FormWriter::Send() {
  if (rows_ == 0) return;
  std::string sql = head_;
  sql.reserve(head_.size() + rows_ * (group_.size() + 1));
  for (size_t i = 0; i < rows_; ++i) {
    if (i) sql += ',';
    sql += group_;
  }
  // Emptied before the write, so a failed batch is not sent twice and, in ahead mode, new rows can
  // gather while this batch runs.
  const size_t rows = std::exchange(rows_, 0);
  std::vector<db::Value> args = std::exchange(pending_, {});
  if (!ahead_) {
    Write(sql, args, rows);
    return;
  }
  Wait();  // one batch at a time, in order
  // From here to the next Wait the connection belongs to the background thread; the caller must
  // not run its own statements on it meanwhile.
  flight_ = std::async(std::launch::async,
                       [this, sql = std::move(sql), args = std::move(args), rows] {
                         Write(sql, args, rows);
                       });
}

// get() rethrows the batch's failure and spends the future, so each failure is told once and a
// second Wait returns at once.
void FormWriter::Wait() {
  if (flight_.valid()) flight_.get();
}

// May run on the background thread. The counters move only after the statement succeeds, and the
// caller sees them once Wait has joined the batch.
void FormWriter::Write(const std::string& sql, const std::vector<db::Value>& args, size_t rows) {
  try {
    conn_.Exec(sql, args);
  } catch (const std::exception& e) {
    throw Error(error_prefix_ + e.what());
  }
  written_ += rows;
  ++statements_;
}

// Sends all rows in a single statement without splitting them, so it suits small sets; FormWriter
// is the one that batches. A row of the wrong width throws before anything is sent.
void InsertRows(db::Conn& conn, const std::string& table, const std::vector<std::string>& columns,
                const std::vector<std::vector<db::Value>>& rows) {
  if (rows.empty()) return;
  std::string sql = "INSERT INTO " + table + " (";
  std::string group = "(";
  for (size_t i = 0; i < columns.size(); ++i) {
    sql += (i ? ", " : "") + db::QuoteIdent(columns[i]);
    group += i ? ",?" : "?";
  }
  sql += ") VALUES ";
  group += ")";
  std::vector<db::Value> args;
  args.reserve(rows.size() * columns.size());
  for (size_t r = 0; r < rows.size(); ++r) {
    if (rows[r].size() != columns.size())
      throw Error("baris berisi " + std::to_string(rows[r].size()) + " nilai, bukan " +
                  std::to_string(columns.size()));
    if (r) sql += ',';
    sql += group;
    args.insert(args.end(), rows[r].begin(), rows[r].end());
  }
  conn.Exec(sql, args);
}

// Only statements on the connection handed to the work belong to the transaction; what it runs on
// another connection is not undone here.
void InJobTransaction(const Job& job, const std::function<void(db::Conn&)>& work) {
  BoundConn c = job.Acquire();
  c->Begin();
  try {
    work(*c);
    // Looked at once more before the commit, so a job stopped during the work is rolled back
    // rather than half reported.
    job.ctx.Check();
    c->Commit();
  } catch (...) {
    try {
      c->Rollback();
    } catch (const std::exception&) {
      // A killed or lost connection is closed rather than pooled; the server rolls back then.
    }
    // The original failure goes on to the caller, even when the rollback failed too.
    throw;
  }
}

// Entries of one call stay together; between threads the order is that of taking the lock.
void AuditCollector::Add(std::vector<service::AuditAdjustmentEntry> entries) {
  std::lock_guard lk(mu_);
  for (auto& e : entries) entries_.push_back(std::move(e));
}

// Hands over what has gathered and leaves the collector empty, so no entry is returned twice.
std::vector<service::AuditAdjustmentEntry> AuditCollector::Take() {
  std::lock_guard lk(mu_);
  return std::exchange(entries_, {});
}

}  // namespace rovalt::lapbul::calc
