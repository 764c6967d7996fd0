/*
 * Stores, replaces, clears and pages the audit entries of data adjustments in one MySQL table. An
 * operation copies the current pool and table name under the lock and then works without it, so a
 * repoint midway does not split its work between two databases. Writes go through a wrapper that
 * creates a missing table and runs the work a second time, which is why the work passed to it has
 * to be repeatable. Overloads taking a connection write inside the caller's transaction. Write
 * errors reach the caller, while reading falls back to other tables and in the end to an empty
 * page.
 */
#include "modules/common/audit_service.h"

#include <algorithm>
#include <cctype>
#include <charconv>

#include "pkg/logger/logger.h"
#include "pkg/utils/error.h"
#include "pkg/utils/strings.h"
#include "pkg/utils/cat.h"

namespace rovalt::service {
namespace {

constexpr const char* kTable = "sys_audit_adjustment";
// A multi-row INSERT is closed at 500 rows or before it would pass 4 MiB (4,194,304 bytes),
// whichever comes first; the server refuses a statement larger than its packet limit.
constexpr size_t kChunkEntries = 500;
constexpr size_t kChunkBytes = size_t{4} << 20;
using db::kErrNoSuchTable;

// The order is shared with ValuesOf and with the SELECT handed to LogSelected, as values are
// matched by position. id and created_at are left to the table's defaults.
constexpr const char* kColumns =
    "(modul, periode, prefix_table, form_code, table_name, record_id, field_name, "
    "tipe_penyesuaian, nilai_awal, nilai_baru, keterangan)";

// `table` goes into the statement as it is, so it must arrive quoted. A table that already exists
// is left as it stands: a column added here does not reach it.
std::string CreateSql(const std::string& table) {
  return "CREATE TABLE IF NOT EXISTS " + table +
         " (id BIGINT AUTO_INCREMENT PRIMARY KEY, modul VARCHAR(20) NOT NULL, periode VARCHAR(10) "
         "NOT NULL, prefix_table VARCHAR(50) DEFAULT '', form_code VARCHAR(50) NOT NULL, "
         "table_name VARCHAR(100) NOT NULL, record_id VARCHAR(100) DEFAULT '', field_name "
         "VARCHAR(50) NOT NULL, tipe_penyesuaian VARCHAR(50) NOT NULL, nilai_awal TEXT, "
         "nilai_baru TEXT, keterangan TEXT, created_at TIMESTAMP NOT NULL DEFAULT "
         "CURRENT_TIMESTAMP, INDEX idx_modul_periode (modul, periode), INDEX idx_table_record "
         "(table_name, record_id), INDEX idx_prefix (prefix_table)) ENGINE=InnoDB DEFAULT "
         "CHARSET=utf8";
}

// Eleven values for eleven placeholders. Swapping two of them raises no error, it stores text
// under the wrong column.
std::vector<db::Value> ValuesOf(const AuditAdjustmentEntry& e) {
  return {e.modul,      e.periode,          e.prefix_table, e.form_code,  e.table_name, e.record_id,
          e.field_name, e.tipe_penyesuaian, e.nilai_awal,   e.nilai_baru, e.keterangan};
}

using utils::Upper;

using utils::Lower;

// "1" becomes "01", "12" stays as it is and an empty text becomes "00".
std::string PadTwo(const std::string& s) {
  return s.size() < 2 ? std::string(2 - s.size(), '0') + s : s;
}

// "01" becomes "1" and "10" stays; a text of zeros only becomes empty.
std::string NoLeadingZeros(const std::string& s) {
  const size_t b = s.find_first_not_of('0');
  return b == std::string::npos ? std::string() : s.substr(b);
}

// Empty pieces are kept: "1." gives "1" and "". A text containing the separator thus has at least
// two parts, which FormAliases counts on when it reads parts[1].
std::vector<std::string> Split(const std::string& s, char sep) {
  std::vector<std::string> parts;
  size_t start = 0;
  while (true) {
    const size_t end = s.find(sep, start);
    parts.push_back(s.substr(start, end == std::string::npos ? std::string::npos : end - start));
    if (end == std::string::npos) return parts;
    start = end + 1;
  }
}

// The whole text has to be the number: "12a", " 12", an empty text and a value beyond int64_t all
// give nullopt.
std::optional<int64_t> Int(const std::optional<std::string>& text) {
  if (!text) return std::nullopt;
  int64_t v = 0;
  auto [end, ec] = std::from_chars(text->data(), text->data() + text->size(), v);
  if (ec != std::errc() || end != text->data() + text->size()) return std::nullopt;
  return v;
}

// UNIX_TIMESTAMP text ("1732950000" or "1732950000.123456").
std::optional<std::chrono::system_clock::time_point> TimeOf(
    const std::optional<std::string>& text) {
  if (!text || text->empty()) return std::nullopt;
  const size_t dot = text->find('.');
  auto secs = Int(text->substr(0, dot));
  if (!secs) return std::nullopt;
  int64_t micros = 0;
  if (dot != std::string::npos) {
    // The fraction is cut or padded on the right to six digits, so that it reads as microseconds:
    // "5" becomes "500000" and "1234567" becomes "123456".
    std::string frac = text->substr(dot + 1).substr(0, 6);
    frac.append(6 - frac.size(), '0');
    auto f = Int(frac);
    if (!f) return std::nullopt;
    micros = *f;
  }
  return std::chrono::system_clock::time_point(std::chrono::seconds(*secs) +
                                               std::chrono::microseconds(micros));
}

}  // namespace

// Lists the spellings under which one form may be recorded, so that a search by any of them finds
// its entries. "F01.1" gives itself, "f01.1", "form0101", "form011", "lbi_2018_01_1" and "0101". A
// blank form gives an empty list, which GetAdjustments takes as no filter on the form.
std::vector<std::string> FormAliases(std::string_view form) {
  const std::string f(utils::TrimSpace(form));
  std::vector<std::string> out;
  if (f.empty()) return out;
  auto add = [&](const std::string& a) {
    // Duplicates are dropped with the order kept; "F01" equals its own upper case and is listed
    // once.
    if (std::find(out.begin(), out.end(), a) == out.end()) out.push_back(a);
  };
  add(f);
  add(Lower(f));
  add(Upper(f));
  const std::string upper = Upper(f);
  constexpr std::string_view kLbi = "lbi_2018_";
  if (upper.starts_with('F')) {
    const std::string r = upper.substr(1);
    // Without a sub-number the form counts as number 00: "F1" gives "form0100", "0100" and
    // "lbi_2018_01".
    if (r.find('.') == std::string::npos) {
      const std::string w = PadTwo(r);
      add("form" + w + "00");
      add(w + "00");
      add("lbi_2018_" + w);
    } else {
      const auto parts = Split(r, '.');
      const std::string w = PadTwo(parts[0]);
      const std::string& n = parts[1];
      add("form" + w + "0" + n);
      add("form" + w + n);
      add("lbi_2018_" + w + "_" + n);
      add(w + "0" + n);
    }
  } else if (f.starts_with(kLbi)) {
    // The way back from a table name: "lbi_2018_01" gives "form0100", "0100" and "F1", and
    // "lbi_2018_01_1" gives "form0101", "form011" and "F1.1".
    const std::string r = f.substr(kLbi.size());
    if (r.find('_') == std::string::npos) {
      add("form" + r + "00");
      add(r + "00");
      add("F" + NoLeadingZeros(r));
    } else {
      const auto parts = Split(r, '_');
      const std::string& p = parts[0];
      const std::string& n = parts[1];
      add("form" + p + "0" + n);
      add("form" + p + n);
      add(utils::Cat({"F", NoLeadingZeros(p), ".", n}));
    }
  }
  return out;
}

// --- target ------------------------------------------------------------------------------------

AuditService::Target AuditService::Current() const {
  Target t;
  {
    // Pool and name are copied under one lock, so the pair that Repoint sets is seen either wholly
    // old or wholly new.
    std::lock_guard lock(mu_);
    t.pool = pool_;
    t.db = reporting_db_;
  }
  // Without a reporting database the bare table name is used, which the server resolves in the
  // connection's default database.
  t.table = t.db.empty() ? db::QuoteIdent(kTable) : db::QuoteIdent(t.db, kTable);
  return t;
}

void AuditService::SetDB(db::PoolPtr pool) {
  // A null pool keeps the former one; this call cannot switch auditing off.
  if (!pool) return;
  std::lock_guard lock(mu_);
  pool_ = std::move(pool);
}

void AuditService::SetDBName(const std::string& core_name) {
  const std::string name(utils::TrimSpace(core_name));
  if (name.empty()) return;
  std::lock_guard lock(mu_);
  // A core database "bank" has its audit table in "bank_pelaporan". A blank name returned above
  // and left the former one in place.
  reporting_db_ = name + "_pelaporan";
}

// Sets both under one lock. SetDB followed by SetDBName would let an operation in between pair the
// new pool with the old database. A null pool or a blank name leaves its half unchanged.
void AuditService::Repoint(db::PoolPtr pool, const std::string& core_name) {
  const std::string name(utils::TrimSpace(core_name));
  std::lock_guard lock(mu_);
  if (pool) pool_ = std::move(pool);
  if (!name.empty()) reporting_db_ = name + "_pelaporan";
}

std::string AuditService::ReportingDb() const {
  std::lock_guard lock(mu_);
  return reporting_db_;
}

// Creates the table in the reporting database and, when one is named, also the bare table. The
// first failure is held back so that the second table is still tried. The statements go to the
// pool and not to a caller's connection, because in MySQL a CREATE TABLE commits the transaction
// open on its connection.
void AuditService::EnsureOn(db::Pool& pool, const Target& t) {
  std::exception_ptr failure;
  try {
    pool.Exec(CreateSql(t.table));
  } catch (const std::exception&) {
    failure = std::current_exception();
  }
  if (!t.db.empty()) {
    try {
      pool.Exec(CreateSql(db::QuoteIdent(kTable)));
    } catch (const std::exception&) {
      // T0 is only read as a fallback; T's outcome is the answer.
    }
  }
  if (failure) std::rethrow_exception(failure);
}

template <class Work>
void AuditService::WithTable(db::Pool& pool, const Target& t, Work&& work) {
  try {
    work();
    return;
  } catch (const db::DbError& e) {
    if (e.code() != kErrNoSuchTable) throw;
    // Taken before the inner try: inside its handler the current exception would be the one from
    // the CREATE.
    std::exception_ptr first = std::current_exception();
    try {
      EnsureOn(pool, t);
    } catch (const std::exception&) {
      // The reporting database itself is missing: the write's own error says more.
      std::rethrow_exception(first);
    }
  }
  // Reached only after the tables were created. It stands outside the try, so a second failure
  // goes to the caller and does not start another round.
  work();
}

void AuditService::EnsureTable(const Context& ctx) {
  const Target t = Current();
  if (!t.pool) return;
  ctx.Check();
  EnsureOn(*t.pool, t);
}

// --- writing -----------------------------------------------------------------------------------

void AuditService::InsertChunks(const Context& ctx, db::Conn& conn, const std::string& table,
                                const std::vector<AuditAdjustmentEntry>& entries) {
  // The connection renders each row to finished text, so the statement's real size is known before
  // the row is added. 1200 short entries go out as 500, 500 and 200 rows. An empty list sends
  // nothing, which lets the replacing methods serve as a plain clearing.
  const std::string head = "INSERT INTO " + table + " " + kColumns + " VALUES ";
  std::string stmt;
  size_t rows = 0;
  auto flush = [&] {
    if (rows == 0) return;
    ctx.Check();
    conn.Exec(stmt);
    stmt.clear();
    rows = 0;
  };
  for (const AuditAdjustmentEntry& e : entries) {
    const std::string group = conn.Bind("(?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)", ValuesOf(e));
    // Tested before the row is appended; the 1 is the comma. Because rows must be above 0, a
    // single row larger than the limit is sent alone and no empty statement goes out.
    if (rows == kChunkEntries || (rows > 0 && stmt.size() + 1 + group.size() > kChunkBytes)) {
      flush();
    }
    if (rows == 0) {
      // Room for a full chunk is estimated from its first row and capped at the byte limit, which
      // spares repeated copying while the text grows.
      stmt.reserve(std::min(kChunkBytes, head.size() + group.size() * kChunkEntries));
      stmt = head;
    } else {
      stmt += ',';
    }
    stmt += group;
    ++rows;
  }
  // Sends the last, partly filled chunk.
  flush();
}

// Writes one entry as its own statement on the pool. Without a pool nothing is written and no
// error is raised; a failed write is logged and thrown on.
void AuditService::LogAdjustment(const Context& ctx, const AuditAdjustmentEntry& e) {
  Target t;
  try {
    t = Current();
    if (!t.pool) return;
    ctx.Check();
    WithTable(*t.pool, t, [&] {
      t.pool->Exec(
          "INSERT INTO " + t.table + " " + kColumns + " VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)",
          ValuesOf(e));
    });
  } catch (const std::exception& err) {
    ROVALT_LOG("❌ [AUDIT] Gagal menyimpan log adjustment ({} {} {}): {}", e.modul, e.form_code,
               e.record_id, err.what());
    throw;
  }
}

void AuditService::LogBatch(const Context& ctx, const std::vector<AuditAdjustmentEntry>& entries) {
  if (entries.empty()) return;
  try {
    const Target t = Current();
    if (!t.pool) return;
    // WithTx runs the chunks again should the server end the transaction on a deadlock.
    WithTable(*t.pool, t, [&] {
      // The transaction sits inside WithTable, not around it: on a missing table it ends first,
      // the table is created, and then the whole batch runs again from its first chunk.
      t.pool->WithTx([&](db::Conn& conn) { InsertChunks(ctx, conn, t.table, entries); });
    });
  } catch (const std::exception& err) {
    ROVALT_LOG("❌ [AUDIT] Gagal menyimpan {} batch log adjustment: {}", entries.size(), err.what());
    throw;
  }
  ROVALT_LOG("📝 [AUDIT] Berhasil mencatat {} penyesuaian data ({} {})", entries.size(),
             entries[0].modul, entries[0].form_code);
}

// Writes on the caller's connection, so the entries are committed or rolled back with the caller's
// own changes.
void AuditService::LogBatch(const Context& ctx, db::Conn& conn,
                            const std::vector<AuditAdjustmentEntry>& entries) {
  if (entries.empty()) return;
  ReplaceOn(ctx, conn, nullptr, entries);
}

void AuditService::ReplaceOn(const Context& ctx, db::Conn& conn,
                             const std::function<void(const std::string&)>& clear,
                             const std::vector<AuditAdjustmentEntry>& entries) {
  // A savepoint keeps the batch whole inside the caller's transaction: a failing chunk takes the
  // earlier ones (and the clearing) back with it, and the caller's own statements stay as they
  // were.
  auto whole = [&](const Target& t) {
    // Set inside `whole`, so a second run after the table was created gets a savepoint of its own.
    conn.Exec("SAVEPOINT rovalt_audit_batch");
    try {
      if (clear) clear(t.table);
      InsertChunks(ctx, conn, t.table, entries);
    } catch (const std::exception&) {
      // A failing rollback is swallowed so that the throw below still passes on the batch's own
      // error. WithTable needs that error with its code to recognise a missing table.
      try {
        conn.Exec("ROLLBACK TO SAVEPOINT rovalt_audit_batch");
      } catch (const std::exception&) {
        // A deadlock has already rolled the whole transaction back, savepoint included.
      }
      throw;
    }
    // Releasing commits nothing: the rows stay part of the caller's transaction, and a later
    // rollback there removes them too.
    conn.Exec("RELEASE SAVEPOINT rovalt_audit_batch");
  };
  try {
    const Target t = Current();
    if (t.pool) {
      WithTable(*t.pool, t, [&] { whole(t); });
    } else {
      // Without a pool the batch still runs on the caller's connection, but a missing table cannot
      // be created and its error goes to the caller.
      whole(t);
    }
  } catch (const std::exception& err) {
    ROVALT_LOG("❌ [AUDIT] Gagal menyimpan {} batch log adjustment: {}", entries.size(), err.what());
    throw;
  }
  // An empty list is a pure clearing, and entries[0] below would not exist.
  if (!entries.empty())
    ROVALT_LOG("📝 [AUDIT] Berhasil mencatat {} penyesuaian data ({} {})", entries.size(),
               entries[0].modul, entries[0].form_code);
}

// Copies rows inside the server with INSERT … SELECT, without fetching them. `select` becomes part
// of the SQL text and must yield the eleven columns in the order of kColumns; values belong in
// `args`, bound to its placeholders. Returns the number of rows written.
uint64_t AuditService::LogSelected(const Context& ctx, db::Conn& conn, const std::string& select,
                                   const std::vector<db::Value>& args, std::string_view modul,
                                   std::string_view form_code) {
  uint64_t written = 0;
  try {
    const Target t = Current();
    const std::string sql = "INSERT INTO " + t.table + " " + kColumns + " " + select;
    // One statement is whole by itself: no savepoint is needed to keep the caller's work apart.
    auto insert = [&] {
      ctx.Check();
      // Assigned and not added up, so a second run does not count twice.
      written = conn.Exec(sql, args).affected_rows;
    };
    if (t.pool) {
      WithTable(*t.pool, t, insert);
    } else {
      insert();
    }
  } catch (const std::exception& err) {
    ROVALT_LOG("❌ [AUDIT] Gagal menyimpan log adjustment ({} {}): {}", modul, form_code,
               err.what());
    throw;
  }
  if (written > 0)
    ROVALT_LOG("📝 [AUDIT] Berhasil mencatat {} penyesuaian data ({} {})", written, modul,
               form_code);
  return written;
}

namespace {

// DELETE … WHERE of ClearByPeriode.
std::string ClearSql(const std::string& table, const std::string& prefix_table,
                     const std::string& tipe, const std::string& form_prefix,
                     std::vector<db::Value>& args) {
  // `args` must already hold modul and periode, in this order; each condition appends its values
  // as it appends its placeholders. An empty filter leaves its condition out and so widens the
  // delete.
  std::string sql = "DELETE FROM " + table + " WHERE modul = ? AND periode = ?";
  if (!prefix_table.empty()) {
    sql += " AND prefix_table = ?";
    args.emplace_back(prefix_table);
  }
  if (!tipe.empty()) {
    sql += " AND tipe_penyesuaian = ?";
    args.emplace_back(tipe);
  }
  if (!form_prefix.empty()) {
    // LEFT rather than LIKE: a "_" or "%" of the prefix means itself.
    sql += " AND LEFT(form_code, CHAR_LENGTH(?)) = ?";
    // Bound twice, once for the length and once for the comparison: the prefix "F01" matches "F01"
    // and "F01.1".
    args.emplace_back(form_prefix);
    args.emplace_back(form_prefix);
  }
  return sql;
}

}  // namespace

// Deletes in a statement of its own on the pool, independent of a caller's transaction. Only modul
// and periode always restrict it: with the three other filters empty, the whole period of the
// module goes.
void AuditService::ClearByPeriode(const Context& ctx, const std::string& modul,
                                  const std::string& periode, const std::string& prefix_table,
                                  const std::string& tipe, const std::string& form_prefix) {
  const Target t = Current();
  if (!t.pool) return;
  ctx.Check();
  std::vector<db::Value> args = {modul, periode};
  const std::string sql = ClearSql(t.table, prefix_table, tipe, form_prefix, args);
  WithTable(*t.pool, t, [&] { t.pool->Exec(sql, args); });
}

// The same delete inside the caller's transaction, so a rollback there brings the entries back. It
// also runs without a pool, then with no table creation.
void AuditService::ClearByPeriode(const Context& ctx, db::Conn& conn, const std::string& modul,
                                  const std::string& periode, const std::string& prefix_table,
                                  const std::string& tipe, const std::string& form_prefix) {
  const Target t = Current();
  ctx.Check();
  std::vector<db::Value> args = {modul, periode};
  const std::string sql = ClearSql(t.table, prefix_table, tipe, form_prefix, args);
  if (t.pool) {
    WithTable(*t.pool, t, [&] { conn.Exec(sql, args); });
  } else {
    conn.Exec(sql, args);
  }
}

// Clears and writes in one transaction, so a failing insert restores the old entries. The clearing
// covers all adjustment types, and all prefixes when prefix_table is empty. An empty list only
// clears.
void AuditService::ReplaceByPeriode(const Context& ctx, const std::string& modul,
                                    const std::string& periode, const std::string& prefix_table,
                                    const std::vector<AuditAdjustmentEntry>& entries) {
  try {
    const Target t = Current();
    if (!t.pool) return;
    ctx.Check();
    // Built outside the lambdas, because ClearSql appends to `args` and the transaction may run
    // more than once; appending on each run would leave more values than placeholders.
    std::vector<db::Value> args = {modul, periode};
    const std::string sql = ClearSql(t.table, prefix_table, "", "", args);
    WithTable(*t.pool, t, [&] {
      t.pool->WithTx([&](db::Conn& conn) {
        conn.Exec(sql, args);
        InsertChunks(ctx, conn, t.table, entries);
      });
    });
  } catch (const std::exception& err) {
    if (!entries.empty()) {
      ROVALT_LOG("❌ [AUDIT] Gagal menyimpan {} batch log adjustment: {}", entries.size(),
                 err.what());
    }
    throw;
  }
  if (!entries.empty()) {
    ROVALT_LOG("📝 [AUDIT] Berhasil mencatat {} penyesuaian data ({} {})", entries.size(),
               entries[0].modul, entries[0].form_code);
  }
}

// Replaces only the named adjustment types, within the caller's transaction. The prefix is always
// compared here: an empty one selects rows with an empty prefix, where ClearByPeriode would drop
// the condition.
void AuditService::ReplaceTypes(const Context& ctx, db::Conn& conn, const std::string& modul,
                                const std::string& periode, const std::string& prefix_table,
                                const std::vector<std::string>& tipes,
                                const std::vector<AuditAdjustmentEntry>& entries) {
  ctx.Check();
  // IN () with no values is a syntax error in MySQL, so with no types nothing is deleted and the
  // entries are only added.
  if (tipes.empty()) return ReplaceOn(ctx, conn, nullptr, entries);
  ReplaceOn(
      ctx, conn,
      [&](const std::string& table) {
        // Built anew on every call, as the clearing runs again when the table had to be created
        // first.
        std::vector<db::Value> args = {modul, periode, prefix_table};
        for (const auto& t : tipes) args.emplace_back(t);
        conn.Exec("DELETE FROM " + table +
                      " WHERE modul = ? AND periode = ? AND prefix_table = ? AND "
                      "tipe_penyesuaian IN (" + db::Placeholders(tipes.size()) + ")",
                  args);
      },
      entries);
}

// --- reading -----------------------------------------------------------------------------------

AuditPage AuditService::GetAdjustments(const Context& ctx, const std::string& modul,
                                       const std::string& periode, const std::string& prefix_table,
                                       const std::string& form_code, int64_t limit,
                                       int64_t offset) {
  AuditPage page;
  Target t;
  try {
    t = Current();
  } catch (const std::exception&) {
    return page;
  }
  if (!t.pool || ctx.Done()) return page;

  std::string where = " WHERE 1=1";
  std::vector<db::Value> args;
  // An empty value means no restriction. Only the column name enters the SQL text and it comes
  // from the literals below; the value is bound.
  auto equal = [&](const char* column, const std::string& value) {
    if (value.empty()) return;
    where += std::string(" AND ") + column + " = ?";
    args.emplace_back(value);
  };
  equal("modul", modul);
  equal("periode", periode);
  equal("prefix_table", prefix_table);
  const std::vector<std::string> aliases = FormAliases(form_code);
  if (!aliases.empty()) {
    const std::string list = db::Placeholders(aliases.size());
    where += " AND (form_code IN (" + list + ") OR table_name IN (" + list + "))";
    // The alias list stands in the condition twice, so its values are bound twice: six aliases
    // take twelve placeholders.
    for (int pass = 0; pass < 2; ++pass) {
      for (const auto& a : aliases) args.emplace_back(a);
    }
  }
  // The limit ends up between 1 and 1000 whatever the caller passes: 0 becomes 100 and 5000
  // becomes 1000.
  if (limit < 1) limit = 100;
  if (limit > 1000) limit = 1000;
  if (offset < 0) offset = 0;
  const std::string t0 = db::QuoteIdent(kTable);

  auto count = [&](const std::string& table) {
    db::ResultSet rs = t.pool->Query("SELECT COUNT(*) FROM " + table + where, args);
    return Int(rs.rows.at(0).at(0)).value_or(0);
  };
  auto read = [&](const std::string& table) {
    // Works on a copy, as the read may be tried on several tables; appending to `args` itself
    // would add another limit and offset each time.
    std::vector<db::Value> page_args = args;
    page_args.emplace_back(limit);
    page_args.emplace_back(offset);
    // Newest entries come first, and the unique id keeps the order definite between pages. The
    // time is fetched as seconds since the epoch, so no time zone is needed to read it back.
    return t.pool->Query(
        "SELECT id, modul, periode, prefix_table, form_code, table_name, record_id, field_name, "
        "tipe_penyesuaian, IFNULL(nilai_awal, ''), IFNULL(nilai_baru, ''), IFNULL(keterangan, "
        "''), UNIX_TIMESTAMP(created_at) FROM " +
            table + where + " ORDER BY id DESC LIMIT ? OFFSET ?",
        page_args);
  };
  // Tries the target table, then the bare one, and gives `fallback` when both fail.
  auto first_of = [&](auto&& fn, auto fallback) {
    try {
      return fn(t.table);
    } catch (const std::exception&) {
    }
    try {
      return fn(t0);
    } catch (const std::exception&) {
    }
    return fallback;
  };

  // -1 marks a count that neither table could give, as opposed to a true 0.
  page.total = first_of(count, int64_t{-1});
  std::optional<db::ResultSet> rows =
      first_of([&](const std::string& table) { return std::optional<db::ResultSet>(read(table)); },
               std::optional<db::ResultSet>());
  if (!rows) {
    // Neither table could be read: create T (a fresh installation) and read it once more.
    try {
      EnsureOn(*t.pool, t);
      page.total = count(t.table);
      rows = read(t.table);
    } catch (const std::exception&) {
      // Even the newly created table could not be read: the caller gets an empty page and no
      // exception.
      page.total = 0;
      return page;
    }
  }
  // The count failed although the rows were read; the mark must not leave this method.
  if (page.total < 0) page.total = 0;
  for (const db::Row& r : rows->rows) {
    if (r.size() < 13) continue;
    auto id = Int(r[0]);
    auto created = TimeOf(r[12]);
    // A row needs a readable id and time and eleven non-null texts, as the assignments below
    // dereference them unchecked. An incomplete row is left out of the page but still counted in
    // the total.
    bool complete = id && created;
    for (int i = 1; i <= 11 && complete; ++i) complete = r[i].has_value();
    if (!complete) continue;
    AuditAdjustmentEntry e;
    e.id = *id;
    e.modul = *r[1];
    e.periode = *r[2];
    e.prefix_table = *r[3];
    e.form_code = *r[4];
    e.table_name = *r[5];
    e.record_id = *r[6];
    e.field_name = *r[7];
    e.tipe_penyesuaian = *r[8];
    e.nilai_awal = *r[9];
    e.nilai_baru = *r[10];
    e.keterangan = *r[11];
    e.created_at = *created;
    page.entries.push_back(std::move(e));
  }
  return page;
}

}  // namespace rovalt::service
