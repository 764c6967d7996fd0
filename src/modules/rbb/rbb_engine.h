#pragma once
// The plan's calculation engine: the derived rows of the numeric forms (totals of 0310, 0320,
// 0620, 0630 and the ratios of 0400), the cascade that keeps them right after every change, the
// core-capital rule, the batch save, the quick projection, the balance-sheet plug and the
// projection summary.
//
// The computations are pure functions over row sets; the DB parts are free functions over an
// RbbService that read and write the report's tables through its main pool. Nothing here holds a
// lock: two requests on one plan both write and the later write stays. Errors are thrown as
// rovalt::Error (rovalt::InvalidInput for the caller's fault) with the database's cause
// unchanged where the writer failed.

#include <array>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "modules/rbb/rbb_rows.h"
#include "modules/rbb/rbb_service.h"
#include "modules/rbb/rbb_vozav.h"
#include "pkg/utils/context.h"

namespace rovalt::rbb {

// Below kModalIntiThreshold (strictly) a plan has no X+1/X+2 figures in forms 0310, 0320, 0330
// and 0400.
inline bool HasThreeYears(int64_t modal_inti) { return modal_inti >= kModalIntiThreshold; }

// The six period columns of 0310/0320/0330/0400 and the four of 0610/0620/0630, in order.
inline constexpr std::array<std::string_view, 6> k6Cols = {
    "saldo_nov",   "proyeksi_des_prev",  "proyeksi_jun",
    "proyeksi_des", "proyeksi_des_next1", "proyeksi_des_next2"};
inline constexpr std::array<std::string_view, 4> k4Cols = {"baki_debet_nov", "baki_debet_des_prev",
                                                           "proyeksi_jun", "proyeksi_des"};

using Amounts6 = std::array<double, 6>;
using Amounts4 = std::array<double, 4>;
// Keyed by the trimmed sandi; an absent code reads as zeros (At).
using RowSet6 = std::map<std::string, Amounts6, std::less<>>;
using RowSet4 = std::map<std::string, Amounts4, std::less<>>;

Amounts6 At(const RowSet6& rows, std::string_view sandi);
Amounts4 At(const RowSet4& rows, std::string_view sandi);

// Whole rupiah, halves away from zero.
double RoundHalfAway(double x);
// round(num / den × 10000) / 100; 0 for a zero denominator.
double RatioPct(double num, double den);

// ---- Totals (pure) ----

// Always the twelve total rows of 0320, rounded once each from unrounded parts.
RowSet6 ComputeForm0320Totals(const RowSet6& rows0320);
// The five rows 3105020000, 1000000000, 2000000000, 3000000000, 4000000000. With `profit` the
// current-year profit follows it (rounded); without it the stored 3105020000 counts.
RowSet6 ComputeForm0310Totals(const RowSet6& rows0310, const std::optional<Amounts6>& profit);
Amounts4 ComputeForm0620Totals(const RowSet4& rows0620);
struct Form0630Totals {
  std::map<std::string, double, std::less<>> share_nov, share_des;  // absent = not computed (0)
  Amounts4 totals{};
};
Form0630Totals ComputeForm0630Totals(const RowSet4& rows0630);

// ---- Ratios (pure) ----

struct Form0400CrossInputs {
  std::optional<RowSet6> rows0310, rows0320;
  std::optional<RowSet4> rows0630;
  Amounts6 modal_inti_0700{}, modal_tot_0700{};
  Amounts4 top_sektor_0610{};
  double budget_sdm_0822 = 0;
};
// Every given row, the derived rows filled when `cross`, the 25 ratio rows always recomputed.
RowSet6 ComputeForm0400(const RowSet6& rows0400, bool cross, const Form0400CrossInputs& in);

// ---- Projection (pure) ----

struct AutoProjectRequest {
  std::string prefix_table, kode_laporan = "RBBPRK27", base_period = "des_prev";
  bool overwrite_existing = false;
  double kredit_growth_pct = 0, dpk_growth_pct = 0, other_asset_pct = 0, pend_bunga_pct = 0,
         beban_bunga_pct = 0, beban_ops_pct = 0, modal_growth_pct = 0;
};
// Column 2: 0.5(1 + r) for flows, 1 + r/2 for balances; 3: 1 + r; 4: (1 + r)²; 5: (1 + r)³;
// others 1. A zero base stays 0. Rounded.
double ComputeAutoProjectedValue(int col, bool flow, double base, double growth_pct);
double growthRateFor0310Sandi(std::string_view sandi, const AutoProjectRequest& req);
double growthRateFor0320Sandi(std::string_view sandi, const AutoProjectRequest& req);

// ---- Summary (pure) ----

struct RbbPeriodMetrics {
  std::string period_key, period_label;
  double total_aset = 0, total_liabilitas = 0, total_ekuitas = 0, total_pasiva = 0;
  double selisih_neraca = 0;
  bool is_balanced = true;
  double kredit = 0, dpk = 0, tabungan = 0, deposito = 0, pend_bunga = 0, beban_bunga = 0,
         pend_bunga_netto = 0, beban_ops = 0, laba_operasional = 0, laba_tahun_berjalan = 0;
  double kpmm = 0, kap = 0, npl_gross = 0, npl_net = 0, roa = 0, roe = 0, bopo = 0,
         cash_ratio = 0, ldr = 0;
};
struct RbbProjectionSummary {
  int64_t modal_inti = 0;
  bool has_3_years = false;
  std::vector<RbbPeriodMetrics> periods;
  bool neraca_is_balanced = true;
};
RbbProjectionSummary ComputeProjectionSummary(int64_t modal_inti, const RowSet6& rows0310,
                                              const RowSet6& rows0320, const RowSet6& rows0400);
nlohmann::ordered_json ToJson(const RbbProjectionSummary& s);

// ---- DB: loaders and the writer ----

struct Loaded6 {
  RowSet6 rows;
  bool found = false;
};
struct Loaded4 {
  RowSet4 rows;
  bool found = false;
};
// Rows of `<prefix>_<master>` in `id` order (the last duplicate wins); found false for a bad
// prefix, no pool, a missing table or a failed read.
Loaded6 load6ColTableBySandi(RbbService& svc, const Context& ctx, std::string_view prefix,
                             std::string_view master);
Loaded4 load0620Or0630BySandi(RbbService& svc, const Context& ctx, std::string_view prefix,
                              std::string_view master);

// All six columns of the given rows in one UPDATE (a bound CASE per column over the codes) in one
// transaction; X+1/X+2 NULL below the threshold. Returns the affected rows; nothing for an empty
// set, no pool or a missing table. A failure rolls back and is thrown unchanged.
uint64_t write6ColUpdatesBySandi(RbbService& svc, const Context& ctx, std::string_view prefix,
                                 std::string_view master, const RowSet6& rows, int64_t modal_inti);

// ---- DB: recalculation steps ----

struct Step6 {
  bool recalculated = false;
  RowSet6 rows;  // the merged set when recalculated
};
Step6 RecalculateForm0320(RbbService& svc, const Context& ctx, std::string_view prefix,
                          int64_t modal_inti);
Step6 RecalculateForm0310(RbbService& svc, const Context& ctx, std::string_view prefix,
                          int64_t modal_inti, const RowSet6* rows0320);
bool RecalculateForm0620(RbbService& svc, const Context& ctx, std::string_view prefix);
struct Step4 {
  bool recalculated = false;
  RowSet4 rows;
};
Step4 RecalculateForm0630(RbbService& svc, const Context& ctx, std::string_view prefix);

Form0400CrossInputs loadForm0400CrossInputs(RbbService& svc, const Context& ctx,
                                            std::string_view prefix,
                                            std::optional<RowSet6> rows0310,
                                            std::optional<RowSet6> rows0320,
                                            std::optional<RowSet4> rows0630);
bool RecalculateForm0400(RbbService& svc, const Context& ctx, std::string_view prefix,
                         int64_t modal_inti, bool cross, const RowSet6* rows0310,
                         const RowSet6* rows0320, const RowSet4* rows0630);

// ---- DB: register, core-capital rule, cascade, batch save ----

struct ModalIntiInfo {
  std::string kode_laporan = "RBBPRK27";
  int64_t modal_inti = 0;
  bool has_row = false;
};
// The plan's own register row: RBBPRK27 (or the code the request names); a REB row counts only
// when the request names it or the prefix has no plan row. No row, or one without a bar: core
// capital 0. A read failure throws "gagal membaca register laporan: <cause>".
ModalIntiInfo lookupModalIntiAndKodeLaporan(RbbService& svc, const Context& ctx,
                                            std::string_view prefix,
                                            std::string_view requested_code = {});

// Below the threshold, X+1/X+2 of 0310, 0320, 0330, 0400 become NULL (missing tables skipped,
// failing statements passed over).
void EnforceModalIntiNulls(RbbService& svc, const Context& ctx, std::string_view prefix,
                           int64_t modal_inti);

struct CascadeResult {
  std::vector<std::string> forms;  // recalculated, in step order
  int64_t modal_inti = 0;
  std::optional<std::string> error;  // the failing step's error; the rule did not run then
};
CascadeResult RecalculateCascade(RbbService& svc, const Context& ctx, std::string_view prefix,
                                 std::string_view form_code, std::string_view requested_code = {});

struct BatchSaveRequest {
  std::string prefix_table, prefix_alias, kode_laporan, kode_alias, form_code, form_alias;
  nlohmann::json rows = nlohmann::json::array();
};
struct BatchSaveResult {
  bool success = false;
  std::string message;
  int64_t updated_rows = 0;
  std::vector<std::string> recalculated_forms;
  std::optional<std::string> error;  // set when success is false
};
// One transaction for all updates (one failure rolls the batch back), then the cascade.
BatchSaveResult BatchSaveFormRows(RbbService& svc, const Context& ctx, const BatchSaveRequest& req);

// ---- DB: projection, balance, summary ----

struct AutoProjectResult {
  std::string message;
  std::vector<std::string> updated_forms, recalculated_forms, balanced_cols;
  int64_t modal_inti = 0;
};
nlohmann::ordered_json ToJson(const AutoProjectResult& r);

AutoProjectResult AutoProject(RbbService& svc, const Context& ctx, AutoProjectRequest req);
AutoProjectResult AutoBalanceNeraca(RbbService& svc, const Context& ctx, std::string_view prefix);
RbbProjectionSummary GetProjectionSummary(RbbService& svc, const Context& ctx,
                                          std::string_view prefix);

// The row save's hook: the cascade for the saved form; its failure is thrown.
CascadeFn EngineCascade(RbbService& svc);

// JSON null for an empty list, else the list.
nlohmann::ordered_json ListOrNull(const std::vector<std::string>& items);

}  // namespace rovalt::rbb
