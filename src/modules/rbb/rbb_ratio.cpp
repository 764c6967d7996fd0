// Form 0400: its component rows taken from the other forms of the plan and its 25 ratios. The
// component rows are refilled only with the cross-form flag, so that rows typed into 0400 or
// imported survive a recalculation of 0400 alone.

#include <algorithm>
#include <initializer_list>

#include "modules/rbb/rbb_catalog.h"
#include "modules/rbb/rbb_engine.h"
#include "modules/rbb/rbb_engine_codes.h"
#include "modules/rbb/rbb_names.h"
#include "modules/rbb/rbb_refs.h"
#include "pkg/database/database.h"

namespace rovalt::rbb {
namespace {

// One ratio row and the two component rows it is divided from, all by their code in form 0400.
struct RatioDef {
  std::string_view ratio, num, den;
};
// The gross NPL ratio's denominator is 0441242, as the regulator numbers it.
constexpr RatioDef kRatios[] = {
    {"0421110", "0421111", "0421112"}, {"0421120", "0421121", "0421122"},
    {"0421130", "0421131", "0421132"}, {"0421230", "0421231", "0421232"},
    {"0421240", "0421241", "0441242"}, {"0421250", "0421251", "0421252"},
    {"0402900", "0402901", "0402902"}, {"0402903", "0402904", "0402905"},
    {"0402906", "0402907", "0402908"}, {"0402909", "0402910", "0402911"},
    {"0402912", "0402913", "0402914"}, {"0402917", "0402918", "0402919"},
    {"0402920", "0402921", "0402922"}, {"0402923", "0402924", "0402925"},
    {"0421310", "0421311", "0421312"}, {"0421320", "0421321", "0421322"},
    {"0421330", "0421331", "0421332"}, {"0421410", "0421411", "0421412"},
    {"0421420", "0421421", "0421422"}, {"0421430", "0421431", "0421432"},
    {"0422100", "0422110", "0422120"}, {"0422210", "0422211", "0422212"},
    {"0422220", "0422221", "0422222"}, {"0422300", "0422310", "0422320"},
    {"0422400", "0422410", "0422420"}};

using Codes = std::initializer_list<std::string_view>;
using codes::Sum;

// NULL and text that does not start with a number both read as 0.
double Num(const std::optional<std::string>& v) {
  return v ? std::strtod(v->c_str(), nullptr) : 0.0;
}

}  // namespace

// Works on a copy and touches no database. Columns 0 to 5 are November X-1, December X-1, June X,
// December X, December X+1 and December X+2. Without `cross` only the ratio rows change; with it
// the component rows are refilled first, since the ratios divide whatever those rows then hold.
RowSet6 ComputeForm0400(const RowSet6& rows0400, bool cross, const Form0400CrossInputs& in) {
  RowSet6 r = rows0400;
  auto get = [&](std::string_view c, int i) { return At(r, c)[i]; };
  // Amounts are rounded as they are stored, so a later get in the same run reads the rounded
  // figure.
  auto put = [&](std::string_view c, int i, double v) {
    r[std::string(c)][i] = RoundHalfAway(v);
  };
  if (cross) {
    const RowSet6 none6;
    const RowSet4 none4;
    const RowSet6& f0310 = in.rows0310 ? *in.rows0310 : none6;
    const RowSet6& f0320 = in.rows0320 ? *in.rows0320 : none6;
    const RowSet4& f0630 = in.rows0630 ? *in.rows0630 : none4;
    Amounts6 total_assets{}, productive{};
    for (int i = 0; i < 6; ++i) {
      auto s = [&](std::string_view c) { return At(f0310, c)[i]; };
      const double credit = s("1104010100");
      const double prod = s("1102000000") + s("1103010000") + credit;
      const double assets = s("1000000000");
      const double liquid = s("1101010000") + s("1101020000") + s("1103010000");
      const double deposits = s("2102010100") + s("2102020100");
      const double current = s("2101000000") + deposits;
      const double non_core = s("2103010000") + s("2201010000");
      const double funding = deposits + non_core;
      const double foreclosed = s("1201000000");
      const double allowance = s("1104020000");
      total_assets[i] = assets;
      productive[i] = prod;
      // The rows from here to 0422420 are written without a condition: a typed amount gives way to
      // form 0310 even when that holds zero. The blocks after them write only when their source
      // has something.
      for (std::string_view c : {"0421232", "0441242", "0421251", "0402905", "0402908", "0402914",
                                 "0421421", "0422120", "0422320"})
        put(c, i, credit);
      for (std::string_view c : {"0421252", "0402901", "0402911"}) put(c, i, prod);
      for (std::string_view c : {"0402902", "0421432"}) put(c, i, assets);
      for (std::string_view c : {"0402918", "0421411", "0421431"}) put(c, i, liquid);
      for (std::string_view c : {"0402922", "0421422"}) put(c, i, deposits);
      for (std::string_view c : {"0402919", "0421412"}) put(c, i, current);
      put("0402924", i, non_core);
      put("0402925", i, funding);
      for (std::string_view c : {"0422310", "0422420"}) put(c, i, foreclosed);

      // Core capital is the numerator of 0421120 and 0421130, total capital the numerator of
      // 0421110 and the denominator of 0421120. A zero from form 0700 leaves the typed rows
      // standing.
      if (in.modal_inti_0700[i] > 0) {
        put("0421121", i, in.modal_inti_0700[i]);
        put("0421131", i, in.modal_inti_0700[i]);
      }
      if (in.modal_tot_0700[i] > 0) {
        put("0421111", i, in.modal_tot_0700[i]);
        put("0421122", i, in.modal_tot_0700[i]);
      }
      // Fills only a zero row, from gross 0421241 less the allowance, never below 0. It must come
      // before the 0421132 step, which copies it: gross 500 and allowance 120 give 380 in both
      // rows, while allowance 600 gives 0 and leaves 0421132 alone.
      if (get("0421231", i) == 0 && get("0421241", i) > 0)
        put("0421231", i, std::max(0.0, get("0421241", i) - allowance));
      if (get("0402910", i) == 0 && get("0421241", i) > 0) put("0402910", i, get("0421241", i));
      if (get("0421132", i) == 0 && get("0421231", i) > 0) put("0421132", i, get("0421231", i));

      // Flows to November cover eleven months, to June six: both are annualised.
      const double factor = i == 0 ? 12.0 / 11.0 : i == 2 ? 2.0 : 1.0;
      auto q = [&](std::string_view c) { return At(f0320, c)[i]; };
      const double pbt = q("3104040300");
      // Net interest: income less the deducting codes less interest expense, for this column.
      const double nii = Sum(f0320, codes::kInterestIncome, i) -
                         Sum(f0320, codes::kInterestDeduct, i) -
                         Sum(f0320, codes::kInterestExpense, i);
      const double op_exp = q("5100000000");
      const double op_inc = q("4100000000");
      // All three at zero is taken as a column form 0320 does not fill, so the rows keep their
      // amounts. Otherwise even a zero profit is written. With the factor, 1100 to November
      // becomes 1200, and 600 to June becomes 1200.
      if (pbt != 0 || op_inc != 0 || op_exp != 0) {
        put("0421311", i, pbt * factor);
        put("0421321", i, nii * factor);
      }
      // Not annualised: both sides of 0421330 cover the same months, so the factor would cancel
      // out.
      if (op_exp != 0 || op_inc != 0) {
        put("0421331", i, op_exp);
        put("0421332", i, op_inc);
      }
      // Forms 0630 and 0610 carry four columns only; the last two projection years would index
      // past their arrays.
      if (i <= 3) {
        const double umkm = At(f0630, "0631")[i] + At(f0630, "0632")[i] + At(f0630, "0633")[i];
        if (umkm > 0) put("0422110", i, umkm);
        if (in.top_sektor_0610[i] > 0) put("0402907", i, in.top_sektor_0610[i]);
      }
    }
    // Each column averages with the year-end before it; November with December X-1.
    auto avg = [](const Amounts6& v, int i) {
      // Averages only when both ends are above 0, else takes the later one: 800 and 1000 give 900,
      // 0 and 1000 give 1000.
      auto pair = [&](int a, int b) {
        return v[a] > 0 && v[b] > 0 ? (v[a] + v[b]) / 2 : v[b];
      };
      switch (i) {
        case 0: return v[0];
        case 1: return pair(0, 1);
        case 2: return pair(1, 2);
        // December X pairs with December X-1 (column 1), not with June beside it, because June is
        // not a year-end.
        case 3: return pair(1, 3);
        case 4: return pair(3, 4);
        default: return pair(4, 5);
      }
    };
    // A second pass, since an average may need a column that the first loop had not yet reached.
    for (int i = 0; i < 6; ++i) {
      const double a = avg(total_assets, i), p = avg(productive, i);
      if (a > 0) put("0421312", i, a);
      if (p > 0) put("0421322", i, p);
    }
    // The denominator of 0422210 is the staff cost of the year before: June and December X take
    // December X-1, X+1 takes X, X+2 takes X+1. If that year has none, December X-1 stands in. The
    // first two columns have no earlier year here and stay as they are.
    for (int i = 2; i < 6; ++i) {
      const int src = i <= 3 ? 1 : i == 4 ? 3 : 4;
      auto staff = [&](int c) {
        return Sum(f0320, Codes{"5106010100", "5106010200", "5106019900"}, c);
      };
      double cost = staff(src);
      if (cost == 0) cost = staff(1);
      if (cost > 0) put("0422212", i, cost);
    }
    // A training budget of 900 puts 450 in June, only if June's 0422211 is still zero, and 900 in
    // December X in any case. Row 0422222 follows the same figures.
    if (in.budget_sdm_0822 > 0) {
      if (get("0422211", 2) == 0) {
        put("0422211", 2, in.budget_sdm_0822 / 2);
        put("0422222", 2, in.budget_sdm_0822 / 2);
      }
      put("0422211", 3, in.budget_sdm_0822);
      put("0422222", 3, in.budget_sdm_0822);
    }
  }
  // Runs last and in both modes. The result is assigned directly, not through put, so RatioPct's
  // figure is not rounded again.
  for (const RatioDef& d : kRatios) {
    Amounts6 v{};
    for (int i = 0; i < 6; ++i) v[i] = RatioPct(get(d.num, i), get(d.den, i));
    r[std::string(d.ratio)] = v;
  }
  return r;
}

Form0400CrossInputs loadForm0400CrossInputs(RbbService& svc, const Context& ctx,
                                            std::string_view prefix,
                                            std::optional<RowSet6> rows0310,
                                            std::optional<RowSet6> rows0320,
                                            std::optional<RowSet4> rows0630) {
  Form0400CrossInputs in;
  in.rows0310 = std::move(rows0310);
  in.rows0320 = std::move(rows0320);
  in.rows0630 = std::move(rows0630);
  // The prefix becomes part of the table names in the SQL below, so a name that breaks the rule
  // stops here. The row sets handed in are still returned, with the other inputs at zero.
  if (!svc.Pool() || !IsValidPrefix(prefix)) return in;
  const std::string reporting = svc.GetDbNamePelaporan();
  auto exists = [&](std::string_view master) {
    return svc.tableExists(ctx, reporting, ReportTableName(prefix, master));
  };
  auto table = [&](std::string_view master) {
    return FormTable(reporting, prefix, master, kKodeRbb);
  };
  // A missing or unreadable input form gives zeros, which leave the conditional rows alone.
  if (exists("rbb_0700")) {
    svc.ensureTableSchema(ctx, reporting, ReportTableName(prefix, "rbb_0700"), "rbb_0700");
    try {
      const db::ResultSet rs = svc.Pool()->Query(
          "SELECT jenis_modal, kinerja_posisi_terakhir, kinerja_proyeksi_des_prev, proyeksi_jun, "
          "proyeksi_des, proyeksi_des_next1, proyeksi_des_next2 FROM " +
          table("rbb_0700") + " ORDER BY id");
      for (const db::Row& row : rs.rows) {
        // The cell may hold "01 - label" or just the code, with or without its leading zero. Every
        // row counts in the total, kinds 01 and 02 also in core: 700, 200 and 100 for kinds 01, 02
        // and 03 give total 1000, core 900.
        const std::string kind = StripRefCode(row[0].value_or(""));
        const bool core = kind == "01" || kind == "02" || kind == "1" || kind == "2";
        for (int i = 0; i < 6; ++i) {
          const double v = Num(row[i + 1]);
          in.modal_tot_0700[i] += v;
          if (core) in.modal_inti_0700[i] += v;
        }
      }
    } catch (const std::exception&) {
      // Clears both sums together, so a failure midway cannot leave a partial total.
      in.modal_tot_0700 = {};
      in.modal_inti_0700 = {};
    }
  }
  if (exists("rbb_0610")) {
    try {
      // Each column takes its own maximum, so the largest sector may differ from column to column.
      // An empty table answers one row of NULLs, which Num reads as 0.
      const db::ResultSet rs = svc.Pool()->Query(
          "SELECT MAX(COALESCE(baki_debet_nov, 0)), MAX(COALESCE(baki_debet_des_prev, 0)), "
          "MAX(COALESCE(proyeksi_jun, 0)), MAX(COALESCE(proyeksi_des, 0)) FROM " +
          table("rbb_0610"));
      if (!rs.rows.empty())
        for (int i = 0; i < 4; ++i) in.top_sektor_0610[i] = Num(rs.rows[0][i]);
    } catch (const std::exception&) {
      in.top_sektor_0610 = {};
    }
  }
  if (exists("rbb_0822")) {
    try {
      const db::ResultSet rs = svc.Pool()->Query("SELECT COALESCE(SUM(biaya), 0) FROM " +
                                                 table("rbb_0822"));
      if (!rs.rows.empty()) in.budget_sdm_0822 = Num(rs.rows[0][0]);
    } catch (const std::exception&) {
      in.budget_sdm_0822 = 0;
    }
  }
  return in;
}

// Row sets passed in win over the stored ones, so a caller can hand over figures it already has.
// The stored forms are loaded only for `cross`, and only where none was given. Returns false,
// writing nothing, when 0400 is missing or empty.
bool RecalculateForm0400(RbbService& svc, const Context& ctx, std::string_view prefix,
                         int64_t modal_inti, bool cross, const RowSet6* rows0310,
                         const RowSet6* rows0320, const RowSet4* rows0630) {
  const Loaded6 own = load6ColTableBySandi(svc, ctx, prefix, "rbb_0400");
  if (!own.found || own.rows.empty()) return false;
  std::optional<RowSet6> r0310, r0320;
  std::optional<RowSet4> r0630;
  if (rows0310) r0310 = *rows0310;
  if (rows0320) r0320 = *rows0320;
  if (rows0630) r0630 = *rows0630;
  if (cross) {
    if (!r0310) r0310 = load6ColTableBySandi(svc, ctx, prefix, "rbb_0310").rows;
    if (!r0320) r0320 = load6ColTableBySandi(svc, ctx, prefix, "rbb_0320").rows;
    if (!r0630) r0630 = load0620Or0630BySandi(svc, ctx, prefix, "rbb_0630").rows;
  }
  const Form0400CrossInputs in = loadForm0400CrossInputs(
      svc, ctx, prefix, std::move(r0310), std::move(r0320), std::move(r0630));
  write6ColUpdatesBySandi(svc, ctx, prefix, "rbb_0400", ComputeForm0400(own.rows, cross, in),
                          modal_inti);
  return true;
}

}  // namespace rovalt::rbb
