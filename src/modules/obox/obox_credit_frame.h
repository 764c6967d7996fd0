#pragma once
// The run every OBOX credit form (CR006 to CR009) follows, and the pieces they share: the
// settings and generation of a run, the candidate query, the rows staged in the form's work
// table T, and the one transaction that replaces the working table W.
//
// W is never emptied at the start: the run fills T (emptied first), then on the run's one
// connection and in one transaction deletes W's rows, copies the top N of T into it, runs the
// form's closing statements on W and commits. A stop, a failure or a crash before the COMMIT
// leaves W exactly as it was.
//
// Every statement runs on the job's cancellable connection, so a stop cuts the one in flight;
// whatever fails once the job is stopped ends the run with "dibatalkan".
//
// Not thread-safe: one frame belongs to one run.

#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "modules/obox/obox_common.h"
#include "modules/obox/obox_forms.h"
#include "modules/obox/obox_job.h"
#include "pkg/utils/column_fit.h"
#include "pkg/utils/global_helper.h"

namespace rovalt::obox {

// N from OBX_JUMLAH_DATA: a plain whole number of 1 or more (digits only, no blanks), else 100.
int ParseJumlahData(std::string_view value);

// One account's first collateral as the collateral query gives it.
struct AgunanRow {
  std::string jenis;      // jenis_agunan_detail
  std::string ikatan;     // ikatan_agunan_detail
  std::string sandi_ojk;  // the regulator's binding code ("" when NULL)
  std::optional<double> nilai;  // slik_nilai_agunan_wajar (nullopt when NULL)
};

struct AgunanResult {
  std::string code;
  int64_t value = 0;
};

// The collateral rule of CR006 and CR009: the code from the collateral's type and binding (single
// character types only; the binding lower-cased), the value from the collateral or the loan's
// counted value `x` as the value-source flag prefers. No collateral: empty code, x rounded.
AgunanResult ApplyAgunanRule(const std::optional<AgunanRow>& row, double x, bool value_from_agunan,
                             bool type5_unbound_213);

// The first collateral of each of `accounts` (one query per 1,000 accounts), keyed by the account
// number as given. Throws the database's error.
std::unordered_map<std::string, AgunanRow> LookupAgunan(db::Conn& conn, const db::PoolPtr& pool,
                                                        std::string_view schema,
                                                        std::string_view variant,
                                                        std::string_view version,
                                                        const std::vector<std::string>& accounts);

// One account's collateral code and value (the single-account query, then the rule); a failed
// query counts as no collateral, except a stopped job's interruption, which it lets through.
AgunanResult GetAgunan(db::Conn& conn, const db::PoolPtr& pool, std::string_view schema,
                       std::string_view variant, std::string_view version,
                       std::string_view account, double x, bool value_from_agunan,
                       bool type5_unbound_213);

// The core's quality letters as digits: "L" 1, "DP"/"DPK" 2, "KL" 3, "D" 4, "M" 5, else "0"
// (trimmed, letter case significant).
std::string MapKolekToNum(std::string_view kolek);

// A date value as it is, a text "yyyy-mm-dd" or "yyyy-mm-dd hh:mm:ss" read; anything else nullopt.
std::optional<utils::CellDateTime> ParseDateAny(const utils::DbValue& v);

// The first generation's loan snapshot of day `d`: `<schema>`.`kredit_<yymmdd>`, the schema being
// `main` for the method "RE Gabung" (letter case ignored) and `<main>_re` otherwise. Without that
// table the live `<main>`.`kredit` only when `d` is today (Asia/Jakarta); else throws
// rovalt::Error "tabel snapshot <schema>.kredit_<yymmdd> tidak ditemukan".
std::string ResolveKreRETable(const db::PoolPtr& pool, std::string_view main,
                              std::string_view metode, std::chrono::sys_days d);

// The settings every credit form reads.
struct CreditSettings {
  int n = 100;               // OBX_JUMLAH_DATA
  std::string variant;       // "QXB Gen 2", or LBI_VARIAN_QXB in the first generation
  bool gen2 = false;
  bool channeling_only = false;  // OBX_CHANELLING_TIDAK_MASUK_LAPORAN
  std::string metode;            // LBI_METODE_PERHITUNGAN
  std::string versi_agunan;      // LBI_VERSI_AGUNAN
  bool value_from_agunan = false;  // OBX_SETTING_NILAI_AGUNAN_DARI_NILAI_NJOP_HAL_SLIK
  bool type5_unbound_213 = false;  // APP_SETTING_JENIS_AGUNAN_5_TANPA_IKATAN_213
  bool type500 = false;            // OBX_TYPE_500_MASUK_CR006
  bool first_realisation_only = false;  // OBX_CR006_HANYA_REALISASI_AWAL
};

// A row for T by column name; columns the row does not name are written NULL.
using CreditRow = std::unordered_map<std::string, db::Value>;

// A candidate row's column (NULL when the row lacks it), as text, as trimmed text.
const utils::DbValue& RowCell(const utils::RowMap& row, std::string_view key);
std::string RowText(const utils::RowMap& row, std::string_view key);
std::string RowTrimmed(const utils::RowMap& row, std::string_view key);

// The loan's counted collateral value from the loan `b` (on_loan) and the snapshot `alias`
// (on_snapshot) as far as they have the column, yielding jaminan_diperhitungkan.
std::string CountedCollateral(std::string_view alias, bool on_loan, bool on_snapshot);
// The interest-calculation code: the loan type's code, "11"/"21" as "12"/"22" for type_kolek
// "004".
std::string InterestCode(std::string code, std::string_view type_kolek);
// The columns every credit form takes alike from a candidate row: flag_detail, sandi_kantor,
// nama_debitur, no_cif, no_id, no_rekening (from `account` unless the row has its regulator's
// number), jenis_debitur, sektor_ekonomi.
void DebtorColumns(db::Conn& conn, const utils::RowMap& r, const std::string& account,
                   CreditRow& out);
// jenis_agunan and nilai_agunan of the collateral rule's result (no value without a code NULL).
void CollateralColumns(const AgunanResult& a, CreditRow& out);

// The debtor groups of kre_kode_kelompok_debitur, code as stored to description; rows with an
// empty code or a NULL are left out, and a core without the table has none. Throws a failed
// read's error.
using DebtorGroups = std::unordered_map<std::string, std::string>;
DebtorGroups ReadDebtorGroups(db::Conn& conn, const db::PoolPtr& pool, std::string_view main);
// A loan's group as written: "" for an empty code or "9999", the description when there is a
// non-empty one, else the code as read.
std::string DebtorGroupOf(const DebtorGroups& groups, const std::string& code);

class CreditFrame {
 public:
  // Throws rovalt::Error for an unknown form code or a job without a pool.
  CreditFrame(const ObxJob& job, std::string_view code);
  ~CreditFrame();

  // Progress 10: the job's connection taken, W and T made when missing, T emptied; the report
  // date read ("periode tidak valid: <periode>" when it names no real date); progress 15: the
  // settings read, the generation decided, the optional-column expressions taken.
  void Prepare();

  const ObxJob& job() const { return job_; }
  db::Conn& conn() { return **conn_; }
  const db::PoolPtr& pool() const { return job_.target->pool; }
  const std::string& main() const { return job_.target->main_name; }
  const CreditSettings& settings() const { return settings_; }
  // The expressions of GetCrFallbackColumns.
  const std::vector<std::string>& fallback() const { return fallback_; }
  std::chrono::sys_days report_day() const { return d_; }   // D
  std::chrono::sys_days window_start() const { return s_; } // D - 13
  std::string tag() const;  // "[OBOX Form CR006]"

  // Runs the candidate query and holds its rows; a failure throws `failure_prefix` + cause
  // ("dibatalkan" once stopped). Progress 30 "Memproses %d rekening...".
  std::vector<utils::RowMap> Candidates(const std::string& sql, const std::vector<db::Value>& args,
                                        std::string_view failure_prefix);

  // LookupAgunan of `accounts` under the settings' variant and collateral version; a failed read
  // (not a stop, which throws "dibatalkan") is logged and gives none, as a failed single lookup
  // does: the loans then carry their own counted value.
  std::unordered_map<std::string, AgunanRow> Agunan(const std::vector<std::string>& accounts);

  // Stages one computed row (texts longer than their column cut, logged); written to T in
  // multi-row inserts of 2,000. `account` names the row in a refusal: "gagal menyimpan baris
  // <account>: <cause>". Checks the stop.
  void Add(CreditRow row, std::string account);
  // Writes what is staged.
  void Flush();
  // Progress 30 + span × j ÷ max(1, n) after every `every`th row and after the last.
  void RowProgress(size_t j, size_t n, int span, size_t every);

  // The closing transaction: DELETE FROM W, INSERT INTO W every column of T's rows passing
  // `where` ("" for all) in `order_by`, at most N, then `closing` on W (each may name W as
  // "{W}"), COMMIT. Progress 88 `message` first. A failure rolls back and throws "gagal menyimpan Form
  // <FORM>: <cause>"; a stop rolls back and throws "dibatalkan".
  void Publish(std::string_view where, std::string_view order_by,
               const std::vector<std::string>& closing,
               std::string_view message = "🔄 Menyimpan data ke tabel utama...");

  // Widens each count `column` of W (and T when `temp_too`) to DECIMAL(5,2) DEFAULT 0.00 where
  // it is narrower (the template's DECIMAL(3,2) stops at 9.99); wide enough columns are left
  // alone, so W's rows are untouched. Runs before the closing transaction (an ALTER commits);
  // throws "gagal menyiapkan tabel <name>: <cause>".
  void WidenCounts(const std::vector<std::string>& columns, bool temp_too = true);

  // `expr`, a text of W's, in the character set and collation of the core's `table`.`column`
  // when that column is utf8mb4 (of which W's utf8mb3 is a part, so nothing is lost): compared
  // with the column, the W side then keys a derived table instead of being converted at every
  // pair. Any other column, or one the schema does not answer, gives `expr` as it is.
  std::string AsCoreText(std::string_view table, std::string_view column, const std::string& expr);

  // Qualified names of W and T.
  const std::string& work_table() const { return w_; }
  const std::string& temp_table() const { return t_; }

 private:
  // Rethrows `e` as "dibatalkan" when the job is stopped, else as `context` + cause.
  [[noreturn]] void Fail(std::string_view context, const std::exception& e) const;
  void InsertBatch(size_t from, size_t to);

  const ObxJob& job_;
  const ObxForm* form_;
  std::unique_ptr<db::CancellableConn> conn_;
  std::string w_, t_, w_name_, t_name_;
  std::chrono::sys_days d_{}, s_{};
  CreditSettings settings_;
  std::vector<std::string> fallback_;
  std::shared_ptr<const utils::TableTypes> types_;
  std::vector<std::string> insert_cols_;  // T's columns but id and status_uns, in order
  std::vector<const utils::ColumnType*> insert_types_;
  std::vector<std::vector<db::Value>> staged_;
  std::vector<std::string> staged_accounts_;
};

}  // namespace rovalt::obox
