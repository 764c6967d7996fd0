/*
 * Turns parsed backup rows into SQL for one table and replaces that table's content in a way that
 * can be backed out. DescribeTable learns the columns and engine, RowInserter resolves the first
 * row's keys against them, and RestoreValue shapes each value on its way into a batched INSERT.
 * Rows queued by Add reach the server when a limit is hit or Flush is called, so a last Flush must
 * come before the commit or swap. TableRefill chooses between a transaction and a scratch copy,
 * which SwapIn can then put in place.
 */
#include "modules/maintenance/backup_table_writer.h"

#include <ctime>
#include <random>
#include <regex>
#include <utility>

#include "pkg/utils/error.h"
#include "pkg/utils/strings.h"

namespace rovalt::service {
namespace {

using db::kErrNoSuchTable;

using utils::Lower;

// The empty text is not a number here, hence the size test after the loop.
bool AllDigits(std::string_view s) {
  for (char c : s)
    if (c < '0' || c > '9') return false;
  return !s.empty();
}

// Tests the shape alone, digits with dashes at positions 4 and 7; month and day are not checked
// against the calendar.
bool StartsWithDate(std::string_view s) {
  if (s.size() < 10) return false;
  for (size_t i = 0; i < 10; ++i) {
    const bool dash = i == 4 || i == 7;
    if (dash ? s[i] != '-' : (s[i] < '0' || s[i] > '9')) return false;
  }
  return true;
}

// The month is checked before it indexes kDays. February gains a day in leap years: 2000-02-29
// passes (divisible by 400), 1900-02-29 does not.
bool RealDate(int y, int m, int d) {
  static constexpr int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  if (m < 1 || m > 12 || d < 1) return false;
  const bool leap = (y % 4 == 0 && y % 100 != 0) || y % 400 == 0;
  return d <= kDays[m - 1] + (m == 2 && leap ? 1 : 0);
}

// Expects 13 digits, which fit a long long. The division drops the milliseconds, so 1700000000123
// becomes second 1700000000, which is then written in the process's time zone.
std::string LocalFromMillis(std::string_view digits, bool with_time) {
  const std::time_t secs = static_cast<std::time_t>(std::stoll(std::string(digits)) / 1000);
  std::tm tm{};
  localtime_r(&secs, &tm);
  char buf[32];
  std::strftime(buf, sizeof buf, with_time ? "%Y-%m-%d %H:%M:%S" : "%Y-%m-%d", &tm);
  return buf;
}

}  // namespace

const TargetColumn* TargetTable::Find(std::string_view name) const {
  const std::string want = Lower(name);
  for (const auto& c : columns)
    if (Lower(c.name) == want) return &c;
  return nullptr;
}

TargetColumn::Kind ColumnKindOf(std::string_view type) {
  const std::string t = Lower(type);
  auto starts = [&](std::string_view p) { return t.rfind(p, 0) == 0; };
  // The longer names must be tested first, because "datetime" also starts with "date" and
  // "timestamp" with "time".
  if (starts("datetime") || starts("timestamp")) return TargetColumn::Kind::kDateTime;
  if (starts("date")) return TargetColumn::Kind::kDate;
  if (starts("time")) return TargetColumn::Kind::kTime;
  for (std::string_view p : {"char", "varchar", "tinytext", "text", "mediumtext", "longtext", "enum",
                             "set", "binary", "varbinary", "tinyblob", "blob", "mediumblob",
                             "longblob", "json"}) {
    // The type name must end there or be followed by '(' or a space, so "varchar(20)" matches
    // "varchar" but not "char".
    if (starts(p) && (t.size() == p.size() || t[p.size()] == '(' || t[p.size()] == ' '))
      return TargetColumn::Kind::kText;
  }
  return TargetColumn::Kind::kOther;
}

TargetTable DescribeTable(db::Conn& conn, const std::string& db, const std::string& table) {
  TargetTable t;
  t.db = db;
  t.table = table;
  db::ResultSet cols;
  try {
    cols = conn.Query("SHOW COLUMNS FROM " + db::QuoteIdent(db, table));
  } catch (const db::DbError& e) {
    if (e.code() == kErrNoSuchTable) return t;
    throw;
  }
  t.exists = true;
  const int field = cols.ColumnIndex("Field"), type = cols.ColumnIndex("Type"),
            extra = cols.ColumnIndex("Extra");
  for (const auto& row : cols.rows) {
    TargetColumn c;
    c.name = row[field].value_or("");
    c.kind = ColumnKindOf(row[type].value_or(""));
    const std::string x = Lower(extra >= 0 ? row[extra].value_or("") : "");
    c.generated = x.find("generated") != std::string::npos ||
                  x.find("persistent") != std::string::npos || x.find("virtual") != std::string::npos;
    t.columns.push_back(std::move(c));
  }
  const auto info = conn.Query(
      "SELECT ENGINE, TABLE_TYPE FROM information_schema.TABLES WHERE TABLE_SCHEMA = ? AND "
      "TABLE_NAME = ?",
      {db, table});
  // Without a row here transactional stays false, which sends TableRefill::Start down the scratch
  // copy path.
  if (!info.rows.empty()) {
    t.transactional = Lower(info.rows[0][0].value_or("")) == "innodb";
    t.is_view = info.rows[0][1].value_or("") == "VIEW";
  }
  return t;
}

std::optional<std::string> RestoreValue(const BackupScalar& value, TargetColumn::Kind kind) {
  using K = TargetColumn::Kind;
  if (value.kind == BackupScalar::Kind::kNull) return std::nullopt;
  if (value.kind == BackupScalar::Kind::kString && value.text.empty()) {
    if (kind == K::kText) return std::string();
    return std::nullopt;
  }
  // Outside the date kinds the text goes through untrimmed.
  if (kind != K::kDate && kind != K::kDateTime) return value.text;
  const std::string_view t = utils::TrimSpace(value.text);
  if (t.size() == 13 && AllDigits(t)) return LocalFromMillis(t, kind == K::kDateTime);
  if (t.size() == 8 && AllDigits(t)) {
    const int y = std::stoi(std::string(t.substr(0, 4))), m = std::stoi(std::string(t.substr(4, 2))),
              d = std::stoi(std::string(t.substr(6, 2)));
    // "20240229" becomes "2024-02-29", while "20230230" is no real date and goes on as those eight
    // digits, leaving the verdict to the server.
    if (RealDate(y, m, d)) {
      return std::string(t.substr(0, 4)) + "-" + std::string(t.substr(4, 2)) + "-" +
             std::string(t.substr(6, 2));
    }
    return std::string(t);
  }
  if (StartsWithDate(t)) return std::string(kind == K::kDate ? t.substr(0, 10) : t);
  return value.text;
}

size_t MaxStatementBytes(db::Conn& conn) {
  const auto rs = conn.Query("SELECT @@max_allowed_packet");
  // 16 MiB is assumed when the server gives no value. A packet limit of 67108864 yields statements
  // of up to 33554432 bytes.
  size_t packet = 16u << 20;
  if (!rs.rows.empty() && rs.rows[0][0]) packet = std::stoull(*rs.rows[0][0]);
  return packet / 2;
}

RowInserter::RowInserter(db::Conn& conn, const TargetTable& target, size_t max_statement)
    : conn_(conn), target_(target), max_statement_(max_statement) {}

void RowInserter::Add(const BackupRow& row) {
  if (!started_) {
    started_ = true;
    head_ = "INSERT INTO " + db::QuoteIdent(target_.db, target_.table) + " (";
    bool first = true;
    for (const auto& [key, value] : row) {
      const TargetColumn* c = target_.Find(key);
      if (!c) throw Error("kolom " + key + " tidak ada di tabel " + target_.table);
      // list_ keeps pointers into target_.columns, so the TargetTable must outlive this inserter
      // and its columns must not change meanwhile. A generated column stays in the list as nullptr
      // to keep positions aligned with the row's keys.
      list_.emplace_back(key, c->generated ? nullptr : c);
      if (c->generated) continue;
      if (!first) head_ += ',';
      first = false;
      head_ += db::QuoteIdent(c->name);
    }
    head_ += ") VALUES ";
    if (first) head_.clear();  // nothing writable: rows go in with their defaults
  }
  row_text_.assign(1, '(');
  bool first = true;
  for (size_t i = 0; i < list_.size(); ++i) {
    const TargetColumn* c = list_[i].second;
    if (!c) continue;
    // Rows of one file nearly always share the first row's key order.
    const BackupScalar* v = nullptr;
    if (i < row.size() && row[i].first == list_[i].first) {
      v = &row[i].second;
    } else {
      for (const auto& [key, value] : row)
        if (key == list_[i].first) {
          v = &value;
          break;
        }
    }
    if (!first) row_text_ += ',';
    first = false;
    const std::optional<std::string> bound = v ? RestoreValue(*v, c->kind) : std::nullopt;
    if (bound) {
      row_text_ += conn_.Bind("?", {db::Value(*bound)});
    } else {
      row_text_ += "NULL";
    }
  }
  row_text_ += ')';
  // No writable column means there is no value list to batch, so such a row is sent at once and
  // still counted.
  if (head_.empty()) {
    conn_.Exec("INSERT INTO " + db::QuoteIdent(target_.db, target_.table) + " () VALUES ()");
    ++rows_;
    return;
  }
  // The 1 is the joining comma: with a limit of 100, 90 bytes queued and a 10-byte row make 101,
  // so the queue goes out first. Testing batch_ lets an oversized row go alone instead of flushing
  // nothing.
  if (batch_ > 0 && stmt_.size() + 1 + row_text_.size() > max_statement_) Flush();
  if (batch_ == 0) {
    stmt_ = head_;
  } else {
    stmt_ += ',';
  }
  stmt_ += row_text_;
  ++batch_;
  ++rows_;
  if (batch_ >= kBatchRows) Flush();
}

void RowInserter::Flush() {
  if (batch_ == 0) return;
  // Cleared before Exec so that a statement that throws is not sent again by a later Flush; the
  // next Add starts over from head_.
  batch_ = 0;
  conn_.Exec(stmt_);
  stmt_.clear();
  if (stmt_.capacity() > (4u << 20)) stmt_.shrink_to_fit();  // one huge row must not stay held
}

// Uses the low 48 bits of the random number, four per digit. The form must stay in step with the
// pattern in IsScratchName, or leftover copies would no longer be recognised.
std::pair<std::string, std::string> ScratchNames() {
  static constexpr char kHex[] = "0123456789abcdef";
  thread_local std::mt19937_64 rng{std::random_device{}()};
  uint64_t r = rng();
  std::string base = "rvrs_";
  for (int i = 0; i < 12; ++i, r >>= 4) base += kHex[r & 15];
  return {base + "_n", base + "_o"};
}

bool IsScratchName(std::string_view name) {
  static const std::regex kScratch("rvrs_[0-9a-f]{12}_[no]");
  return std::regex_match(name.begin(), name.end(), kScratch);
}

bool IsWorkTableName(std::string_view name) {
  // The SLIK calculation's phase tables, the LAPBUL parallel runs' work copies, the run journal.
  static const std::regex kWork(
      "[A-Za-z0-9_]{1,42}_slik_temp_(debius|hapus_tagih)|[0-9]{6}_[0-9]_kalk_lbi_2018_[0-9_]{2,5}"
      "|sys_job_run");
  return IsScratchName(name) || std::regex_match(name.begin(), name.end(), kWork);
}

void SwapIn(db::Conn& conn, const std::string& db, const std::string& scratch,
            const std::string& target, const std::string& old_name, bool old_exists,
            bool old_is_view) {
  if (!old_exists) {
    conn.Exec("RENAME TABLE " + db::QuoteIdent(db, scratch) + " TO " + db::QuoteIdent(db, target));
    return;
  }
  // The pairs are renamed left to right in one atomic statement: the first frees the target name
  // for the second, and a failure leaves both objects as they were.
  conn.Exec("RENAME TABLE " + db::QuoteIdent(db, target) + " TO " + db::QuoteIdent(db, old_name) +
            ", " + db::QuoteIdent(db, scratch) + " TO " + db::QuoteIdent(db, target));
  // By now the new content is in place, so a failing drop throws but loses nothing; the old object
  // stays under old_name.
  conn.Exec(std::string(old_is_view ? "DROP VIEW " : "DROP TABLE ") + db::QuoteIdent(db, old_name));
}

std::string TableRefill::Start(db::Conn& conn, const std::string& db, const std::string& table,
                               bool transactional) {
  if (transactional) {
    conn.Begin();
    // Set after Begin succeeded and before the DELETE, so Abandon rolls back a failed DELETE but
    // not a transaction that did not start. The transaction is left open for the caller to commit.
    in_tx = true;
    conn.Exec("DELETE FROM " + db::QuoteIdent(db, table));
    return table;
  }
  // MyISAM and Aria cannot roll back.
  std::tie(scratch, old) = ScratchNames();
  // The names are stored before this statement, so Abandon can clean up whether or not the table
  // was created. LIKE copies the definition without rows, and the real table stays untouched.
  conn.Exec("CREATE TABLE " + db::QuoteIdent(db, scratch) + " LIKE " + db::QuoteIdent(db, table));
  return scratch;
}

// The rollback comes first because DROP implicitly commits an open transaction. Each marker is
// cleared before its statement runs, so a second call does not repeat a step that threw.
void TableRefill::Abandon(db::Conn& conn, const std::string& db) {
  if (in_tx) {
    in_tx = false;
    conn.Rollback();
  }
  if (!scratch.empty()) {
    const std::string s = std::exchange(scratch, {});
    conn.Exec(std::string(std::exchange(scratch_is_view, false) ? "DROP VIEW IF EXISTS "
                                                                 : "DROP TABLE IF EXISTS ") +
              db::QuoteIdent(db, s));
  }
}

}  // namespace rovalt::service
