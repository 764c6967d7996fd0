#pragma once
// What every account-level LAPBUL calculator shares: text cleaners, the core's date rule, the
// "YA" flag test, the core-variant text, the names of the tables a form reads and writes,
// probe-or-constant select items, exact amounts from DECIMAL texts, UTF-8-safe cuts, and the form
// writer that inserts a form's rows in multi-row batches inside the caller's transaction.
//
// Everything here is stateless and thread-safe except FormWriter and AuditCollector (see there).

#include <cstddef>
#include <cstdint>
#include <functional>
#include <future>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "modules/common/audit_service.h"
#include "modules/lapbul/lapbul_target.h"
#include "pkg/database/database.h"
#include "pkg/utils/context.h"
#include "pkg/utils/strings.h"

namespace rovalt::lapbul {
struct Job;
}

namespace rovalt::lapbul::calc {

// Only the ASCII letters and digits of `s`, in order (non-ASCII letters dropped too).
std::string CleanTextNum(std::string_view s);
// Only the ASCII digits of `s`.
std::string CleanDigitsOnly(std::string_view s);

// The core's date rule: the ASCII digits of `s`; present when at least eight remain and the first
// eight are not "18991230" (the core's empty date), and then those eight (YYYYMMDD).
std::optional<std::string> NormalizeDate(std::string_view s);
// "YYYYMMDD" → "YYYY-MM-DD"; any other text is returned as it came.
std::string IsoFromYmd(std::string_view ymd);
// "YYYYMMDD" plus one calendar year; 29 February gives 1 March. nullopt for a text that is not
// a real date.
std::optional<std::string> AddOneYear(std::string_view ymd);

// A flag is on when its value is "YA" in any letter case; `trim` first removes surrounding blanks
// (only where a form trims its flag).
bool IsYa(std::string_view value, bool trim = false);
using utils::EqualFold;

inline constexpr std::string_view kGen2 = "QXB Gen 2";
// The variant text handed to a form's loaders: "QXB Gen 2" when IsQXBGen2 answers yes for the
// pool, the core database and the hints (empty hints skipped), else the first hint as it came.
std::string VariantText(const db::PoolPtr& pool, const std::string& main_db,
                        const std::vector<std::string>& hints);
bool IsGen2Variant(std::string_view variant);

// Throws rovalt::Error "prefix tabel tidak valid: <prefix>" unless the prefix is one or more ASCII
// letters, digits and underscores. Called before any statement that names a report table.
void CheckPrefix(std::string_view prefix);
// `<main>_pelaporan`.`<prefix>_lbi_2018_<suffix>`, back-quoted; checks the prefix first.
std::string FormTable(const Target& t, std::string_view prefix, std::string_view suffix);
// The database of a dated snapshot: `<main>_re` for LBI_METODE_PERHITUNGAN "RE Folder" (any
// letter case), `<main>` for any other value.
std::string SnapshotDb(const Target& t, std::string_view metode);
// `<db>`.`<base>_<YYMMDD>`, back-quoted (`kredit_251231`).
std::string SnapshotTable(const std::string& db, std::string_view base, std::string_view yymmdd);

// A select item that does not depend on an optional column: "<qual>.`col` AS `label`" when
// `schema`.`table` has the column, else "<constant> AS `label`". `qual` is a table alias (letters
// only) or empty.
std::string ColumnOr(const Context& ctx, db::Pool& pool, const std::string& schema,
                     const std::string& table, std::string_view qual, const std::string& column,
                     std::string_view constant, const std::string& label);

// The columns of one table, from one listing of information_schema: where a form probes several
// columns of a table, one statement instead of one per column. Names compare ignoring ASCII
// letter case, as the server's do. Cheap to copy.
class ColumnSet {
 public:
  ColumnSet() = default;
  explicit ColumnSet(std::shared_ptr<const std::set<std::string>> names) : names_(std::move(names)) {}
  bool Has(std::string_view column) const;
  // No column listed (a missing table, or a listing that failed).
  bool empty() const { return !names_ || names_->empty(); }

 private:
  std::shared_ptr<const std::set<std::string>> names_;  // lower-cased
};
// The columns of `schema`.`table` (none for a missing table): the listing ListColumns keeps,
// which the single-column probes of the table share; a listing that failed, or ran while the
// job was being stopped, is answered (as none) but not kept.
ColumnSet TableColumns(const Context& ctx, db::Pool& pool, const std::string& schema,
                       const std::string& table);

// A DECIMAL text as exact integer cents, the third and later decimals rounded half away from
// zero ("12.345" → 1235, "-0.005" → -1). Blanks allowed around; NULL, empty or not a plain
// decimal gives nullopt.
std::optional<int64_t> DecimalCents(std::string_view text);
// Whole rupiah of a DECIMAL text, half away from zero on the exact cents ("2.50" → 3, "-2.5" →
// -3); texts that are no plain decimal go through ParseFloat and RoundAmount; empty gives 0.
int64_t RupiahOf(std::string_view text);

// The longest prefix of `s` of at most `max_bytes` bytes that ends on a whole UTF-8 character.
std::string CutUtf8(std::string_view s, size_t max_bytes);

// A bound value: NULL for nullopt, else the text.
db::Value OptText(const std::optional<std::string>& v);
// A date for a DATE column: NULL when absent or empty (the column refuses ""), else YYYY-MM-DD.
db::Value DateValue(std::string_view ymd);

// A setting read through the job's settings service with a background context; "" without one.
std::string Setting(const Job& job, std::string_view key);
// Setting of each key, in order, those not cached yet read in one statement; all "" without a
// settings service.
std::vector<std::string> Settings(const Job& job, const std::vector<std::string_view>& keys);

// Writes a form's rows with one multi-row INSERT per `chunk` rows on the caller's connection,
// inside whatever transaction the caller holds (a pair's own, or a single form's). A failed
// batch throws rovalt::Error "<error_prefix><cause>".
// With `ahead`, each full batch is written on a thread of its own while the caller goes on
// (reading its next rows on another connection): one batch at a time, in the order added, so the
// rows are the same; a failed batch then throws from the next Add or from Flush. The caller must
// leave `conn` alone until Flush has returned.
// Not thread-safe: one writer belongs to one task.
class FormWriter {
 public:
  FormWriter(db::Conn& conn, std::string table, std::vector<std::string> columns, size_t chunk,
             std::string error_prefix, bool ahead = false);
  // Waits for a batch still being written (its failure is the caller's no more).
  ~FormWriter();
  FormWriter(const FormWriter&) = delete;
  FormWriter& operator=(const FormWriter&) = delete;
  // REQUIRES: row.size() == the number of columns.
  void Add(std::vector<db::Value> row);
  // Writes what is pending (nothing when nothing is) and waits until every batch is written.
  void Flush();
  size_t written() const { return written_; }
  size_t statements() const { return statements_; }

 private:
  db::Conn& conn_;
  std::string table_;
  std::vector<std::string> columns_;
  size_t chunk_;
  std::string error_prefix_;
  std::string head_;   // "INSERT INTO t (c1, …) VALUES "
  std::string group_;  // "(?, …, ?)"
  std::vector<db::Value> pending_;
  size_t rows_ = 0;
  size_t written_ = 0;
  size_t statements_ = 0;
  bool ahead_ = false;
  std::future<void> flight_;  // the batch being written ahead

  // Starts writing what is pending (ahead: on its own thread, after the batch before it).
  void Send();
  void Wait();
  void Write(const std::string& sql, const std::vector<db::Value>& args, size_t rows);
};

// Writes `rows` in one multi-row INSERT (nothing for an empty list); throws the database's error.
void InsertRows(db::Conn& conn, const std::string& table, const std::vector<std::string>& columns,
                const std::vector<std::vector<db::Value>>& rows);

// Makes sure the report's form table `<prefix>_lbi_2018_<suffix>` has every column in `columns`
// (the columns the calculator writes or reads there) before the run goes on: a report keeps the
// columns its masters had when it was created. A missing column the module knows how to define
// is added to the table (the form tables are the module's own); any other missing column, or a
// missing table, throws rovalt::Error naming it and what to do.
void EnsureFormColumns(const Job& job, std::string_view suffix,
                       const std::vector<std::string>& columns);

// Runs `work` on one connection of the job inside one transaction and commits; any failure
// (a stop included) rolls back and is thrown on. The connection is bound to the job's stop.
void InJobTransaction(const Job& job, const std::function<void(db::Conn&)>& work);

// The audit entries of one parallel run: pairs add theirs, the coordinator writes them in the
// transaction that publishes the rows. Thread-safe.
class AuditCollector {
 public:
  void Add(std::vector<service::AuditAdjustmentEntry> entries);
  std::vector<service::AuditAdjustmentEntry> Take();

 private:
  std::mutex mu_;
  std::vector<service::AuditAdjustmentEntry> entries_;
};

}  // namespace rovalt::lapbul::calc
