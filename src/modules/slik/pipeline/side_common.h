#pragma once
// What the calculation's side phases share: the run's inputs, the streamed read that hands each
// row to the builders, the batched insert into a working table and the builder calls of a row
// that is reported outside the main stream.
//
// The side phases run one after another on the step's own task, after the worker pool stopped.
// Their rows go into the writers' open transactions like the main stream's, so a stop or a
// failure here leaves the segment tables as the last complete calculation left them. A failure
// that would leave the report incomplete throws rovalt::Error; lookups that only narrow the
// selection pass over their failures (logged).

#include <functional>
#include <string>
#include <vector>

#include "modules/slik/pipeline/function_slik.h"
#include "modules/slik/pipeline/lunas_exclusion.h"
#include "modules/slik/pipeline/pipeline_text.h"
#include "modules/slik/pipeline/slik_step.h"
#include "pkg/database/database.h"
#include "pkg/utils/context.h"
#include "pkg/utils/date_util.h"

namespace rovalt::slik::pipeline {

// The run's values every side phase reads; the pointers outlive the phase.
struct SideArgs {
  StepArgs step;                 // pool, names, period, prefix, settings, store
  FunctionSlik* fs = nullptr;
  std::string db_utama;          // core-banking database
  std::string head;              // `<reporting db>.<prefix>_`
  utils::DateTime period_end;
  std::string f06_ke_f01;        // SYS_SLIK_F06_INSERT_KE_F01
  std::string insert_m01;        // SLIK_INSERT_M01
  std::string deed;              // the four deed columns, ", "-ended
  const ExclusionSet* exclusion = nullptr;
  // The step's log (its progress entry's log lines).
  std::function<void(const std::string&)> log;

  std::string Setting(const std::string& key) const;
  void Log(const std::string& text) const;
  // `db`.`<prefix>_<suffix>` of the reporting database, back-quoted.
  std::string Rep(const std::string& suffix) const;
  std::string Core(const std::string& table) const;
  std::string EndText() const;  // period end as YYYY-MM-DD
};

bool SideIsYa(const std::string& v);
bool SideIsTidak(const std::string& v);

// `from` replaced once in `text`; throws rovalt::Error when `from` is absent, so a changed
// column list cannot go unnoticed.
std::string ReplaceOnce(std::string text, const std::string& from, const std::string& to);

// The main query's columns up to its deed columns with `slik_kode_kondisi` taken from
// `kondisi` (an SQL expression).
std::string SideHeadColumns(const Context& ctx, const SideArgs& a, const std::string& kondisi);
// The debtor columns that open every closing column list (", "-ended).
inline constexpr const char* kSideClosingDebtor =
    "n.go_public, n.rating_debitur, n.slik_kode_lembaga_pemeringkat, n.tanggal_pemeringkat, "
    "n.nama_group_debitur, ";

// Streams `sql` on a connection of its own, bound to the stop: `on_columns` once, then every row
// as the driver hands it (reused for the next row) to `on_row`. Throws the run's stop error once
// stopped and rovalt::Error "<what>: <cause>" when the query fails.
void StreamRawRows(const Context& ctx, const db::PoolPtr& pool, const std::string& what,
                   const std::string& sql, const std::vector<db::Value>& params,
                   const std::function<void(const std::vector<db::Column>&)>& on_columns,
                   const std::function<void(const db::Row&)>& on_row);

// The same with every row, as a row map, handed to `fn` (a row that cannot be read goes to `unreadable` instead, when given). Throws the
// run's stop error once stopped and rovalt::Error "<what>: <cause>" when the query fails.
void StreamRows(const Context& ctx, const db::PoolPtr& pool, const std::string& what,
                const std::string& sql, const std::vector<db::Value>& params,
                const std::function<void(SlikRow&)>& fn,
                const std::function<void()>& unreadable = nullptr);

// INSERT IGNORE of `rows` into `table` (back-quoted) in statements of 500 rows, so the first
// row of a key wins. Throws rovalt::Error "<what>: <cause>".
void InsertIgnoreBatches(const Context& ctx, const db::PoolPtr& pool, const std::string& what,
                         const std::string& table, const std::vector<std::string>& columns,
                         const std::vector<std::vector<db::Value>>& rows);

// Whether `schema`.`table` exists; a failed check counts as missing.
bool TableExists(const Context& ctx, const db::PoolPtr& pool, const std::string& schema,
                 const std::string& table);

// A date cell as YYYY-MM-DD, nullopt when empty or unreadable.
std::optional<utils::DateTime> SideDate(const std::string& text);

// The builder calls of one reported row: the debtor (K01, D02 and M01 for a business, else
// D01), the facility row in `facility` ("F01" or "F06"), P01 and the collateral in
// `collateral`; each with its own paid-off flag.
struct PaidOffFlags {
  bool debtor = false, facility = false, collateral = false;
};
void BuildReportedRow(const Context& ctx, const SideArgs& a, SlikRow& row,
                      const std::string& status, const std::string& facility,
                      const std::string& collateral, PaidOffFlags lunas, double balance);

}  // namespace rovalt::slik::pipeline
