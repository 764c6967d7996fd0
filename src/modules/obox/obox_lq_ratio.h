#pragma once
// What the two weekly ratio forms (LQ005 cash ratio, LQ006 loan-to-deposit ratio) share: the run
// over the report date and the date a week before it, the dated balance tables of either core
// generation, the ledger balances of each date, the interbank module's net sums, and the one
// transaction that replaces the form.
//
// The rows (one per date) are computed in memory; the form is written only at the end, by
// Publish, with its derived columns computed by the form's closing statements inside the same
// transaction. A stop, a failure or a crash before the commit leaves the form as the previous
// run left it. Every failed statement ends the run with its cause; once the job is stopped,
// whatever fails ends it with "dibatalkan".
//
// Not thread-safe: one run owns one RatioRun (and its connection).

#include <chrono>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "modules/obox/obox_forms.h"
#include "modules/obox/obox_job.h"
#include "modules/obox/obox_mapping.h"
#include "pkg/database/database.h"

namespace rovalt::obox {

// One net sum of the interbank module: over the transactions of the accounts passing `where`
// (an SQL condition on the account, alias b, written by the form itself), the sum of `column`
// (of the transaction, alias t) of the transactions whose FLOOR(my_kode_trans / 100) is 1 minus
// that of those where it is 2.
struct NetSum {
  std::string_view column;
  std::string_view where;
};

// The SQL of a form's closing statement that stores `num` / `den` × 100 with two decimals in
// `col`, 0 when `den` is not above 0. A ratio past what the DECIMAL(6,2) column holds is stored
// at its bound: a tiny divisor must not cost the whole form.
std::string RatioUpdate(std::string_view table, std::string_view col, std::string_view num,
                        std::string_view den);

class RatioRun {
 public:
  // `code` is "lq005" or "lq006". Throws rovalt::Error without a pool or a balance service.
  RatioRun(const ObxJob& job, std::string_view code);
  ~RatioRun();

  // Progress 10 "🔄 Menyiapkan tabel...": takes the connection and makes the working table when
  // it is missing (the form's rows stay until Publish). Then progress `settings_percent`
  // "🔄 Membaca parameter sistem...": reads the shared settings and `extra` (in order, see
  // setting()), decides the generation and the dates. Throws for an unreadable report date.
  void Prepare(int settings_percent, const std::vector<std::string_view>& extra);

  // The form's dates: the report date, then (unless only the report date is asked for) the date
  // seven days before it.
  const std::vector<std::chrono::sys_days>& dates() const { return dates_; }
  // The i-th value of Prepare's `extra`.
  const std::string& setting(size_t i) const { return extra_.at(i); }
  bool gen2() const { return gen2_; }

  // The start of date i (0-based): the stop checked, progress (i × 50) / n + base_percent with
  // "🔄 Menghitung periode <i+1> dari <n>...", the first generation's dated tables of `tables`
  // ("kredit", "tabung", "deposito") and the ledger's snapshot (when the ledger is read from
  // one) checked, in that order, and the date's ledger balances loaded afresh. Throws
  // "tabel snapshot <schema>.<table> tidak ditemukan" for the first missing table.
  void BeginDate(size_t i, int base_percent, const std::vector<std::string_view>& tables);

  // The consolidated ledger balance of one account code at `d` (the code as GetSaldo reads it).
  double Saldo(std::string_view code, std::chrono::sys_days d) const;

  // The rounded sum of `column` of the day's balances of `base` ("tabung", "deposito",
  // "kredit"): `<base>_history` of that day, or the dated table of the first generation.
  double SumBalances(std::string_view base, std::string_view column, std::chrono::sys_days d);

  // The module's net sums over `trans` joined with `accounts` on no_rekening, for the
  // transactions dated up to `d`, each rounded, in the order of `sums`.
  std::vector<double> NetSums(std::string_view trans, std::string_view accounts,
                              const std::vector<NetSum>& sums, std::chrono::sys_days d);

  // The mapping rows of `group` in id order.
  std::vector<MappingRow> Mapping(std::string_view group);
  // Runs `sql` on the run's connection; its rows. A failure throws `what` + cause.
  db::ResultSet Query(const std::string& what, const std::string& sql,
                      const std::vector<db::Value>& args = {});

  // `main`.`table`, back-quoted.
  std::string Core(std::string_view table) const;
  // The working table, back-quoted and qualified.
  const std::string& work() const { return work_; }

  // The closing transaction: the rows (ids 1, 2... in the order given, so that a run over the
  // same data gives the same table), then `closing` (each "{W}" naming the working table), each
  // preceded by its progress report. Throws "gagal menyimpan Form <FORM>: <cause>".
  struct Step {
    int percent;
    std::string message;
    std::vector<std::string> statements;
  };
  void Publish(const std::vector<std::string>& columns, std::vector<std::vector<db::Value>> rows,
               const std::vector<Step>& closing);

  // Rethrows `e` as "dibatalkan" when the job is stopped, else as `what` + ": " + cause.
  [[noreturn]] void Fail(std::string_view what, const std::exception& e) const;

 private:
  // The first of `tables` missing from `schema` (by the server's own catalogue, never a cache:
  // a snapshot made during the day must be seen by the next run), "" when none is.
  std::string FirstMissing(const std::string& schema, const std::vector<std::string>& tables);

  const ObxJob& job_;
  const ObxForm* form_;
  std::unique_ptr<db::CancellableConn> conn_;
  std::string work_;
  bool gen2_ = false;
  std::string snapshot_schema_;         // first generation: where the dated balance tables live
  std::string ledger_snapshot_schema_;  // "" when the ledger is not read from a dated snapshot
  std::vector<std::chrono::sys_days> dates_;
  std::vector<std::string> extra_;
};

}  // namespace rovalt::obox
