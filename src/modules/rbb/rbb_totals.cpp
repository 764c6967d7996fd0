// Totals of forms 0320, 0310, 0620 and 0630, the row loaders and the six-column writer. Every
// total is rounded once at the end, built from the unrounded sums it depends on, so a stored
// figure never carries the rounding of another stored figure.

#include <array>
#include <cmath>
#include <initializer_list>

#include "modules/rbb/rbb_catalog.h"
#include "modules/rbb/rbb_engine.h"
#include "modules/rbb/rbb_engine_codes.h"
#include "modules/rbb/rbb_names.h"
#include "pkg/database/database.h"
#include "pkg/utils/strings.h"
#include "pkg/utils/cat.h"

namespace rovalt::rbb {
namespace {

using Codes = std::initializer_list<std::string_view>;

// Accepts a braced list of codes, as the 5106110000 and 0620 sums pass it, and hands it to
// codes::Sum. The parameter does not hide the namespace of the same name, because a name before ::
// is never matched against variables.
template <class Rows>
double Sum(const Rows& rows, Codes codes, int col) {
  return codes::Sum(rows, codes, col);
}
using codes::Sum;

// Rows summed into operating income. 4201020000, 4202020000 and 4203000000 are counted here and
// are absent from kNonOpIncome; a code present in both lists would enter the result before tax
// twice.
constexpr auto kOtherOpIncome = std::to_array<std::string_view>({"4102010000", "4102020000", "4102030000", "4102040000",
                                  "4102050000", "4102060000", "4102070000", "4201020000",
                                  "4203000000", "4202020000", "4102990000"});
constexpr auto kImpairment = std::to_array<std::string_view>({"5103010000", "5103020000", "5103030100",
                               "5103030200", "5103040000", "5103050000"});
constexpr auto kNonOpIncome = std::to_array<std::string_view>({"4201010000", "4202010000", "4202030000",
                                "4204000000", "4205000000", "4299000000"});
constexpr auto kNonOpExpense = std::to_array<std::string_view>({"5201010000", "5202010000", "5202030000",
                                 "5203000000", "5204000000", "5299000000"});
constexpr auto kOci = std::to_array<std::string_view>({"7101010000", "7101990000", "7101980000",
                        "7102010000", "7102990000", "7102980000"});

// The asset total is this list less kAssetsSub, so a deduction row holding a positive amount
// lowers it: 1102000000 at 100 with 1102010000 at 3 contributes 97.
constexpr auto kAssetsAdd = std::to_array<std::string_view>({"1101010000", "1101020000", "1102000000", "1103010000", "1104010100",
                              "1104010300", "1105000000", "1201000000", "1205000000", "1202010000",
                              "1203010000", "1204000000", "1206000000", "1299000000"});
constexpr auto kAssetsSub = std::to_array<std::string_view>({"1102010000", "1103020000", "1104010200", "1104010400",
                              "1104010500", "1104020000", "1105010000", "1202020000",
                              "1203020000", "1206010000"});
constexpr auto kLiabAdd = std::to_array<std::string_view>({"2101000000", "2102010100", "2102020100", "2103010000",
                            "2201010000", "2202000000", "2203000000", "2299000000"});
constexpr auto kLiabSub = std::to_array<std::string_view>({"2102010200", "2102020200", "2103020000", "2201020000", "2201030000"});
// ComputeForm0310Totals handles the pair 3101010000 and 3101020000 and the profit row 3105020000
// itself, so listing them here as well would count them a second time.
constexpr auto kEquityAdd = std::to_array<std::string_view>({"3102010000", "3102020000", "3102030000", "3102990000",
                              "3103010000", "3103020000", "3103990000", "3103980000",
                              "3104010000", "3104020000", "3105010000"});

struct Table {
  std::string quoted;  // `reporting`.`<prefix>_<master>`
  bool exists = false;
};

// No pool, a prefix refused by IsValidPrefix and a table absent from the reporting database all
// come back as exists = false with an empty name. The prefix becomes part of an identifier, which
// a placeholder cannot bind, so it is tested before a name is built from it.
Table Resolve(RbbService& svc, const Context& ctx, std::string_view prefix,
              std::string_view master) {
  Table t;
  if (!svc.Pool() || !IsValidPrefix(prefix)) return t;
  const std::string reporting = svc.GetDbNamePelaporan();
  if (!svc.tableExists(ctx, reporting, ReportTableName(prefix, master))) return t;
  t.quoted = FormTable(reporting, prefix, master, kKodeRbb);
  t.exists = true;
  return t;
}

// NULL and text that does not start with a number count as 0. strtod stops at the first character
// it cannot use, so "12abc" gives 12.
double Num(const std::optional<std::string>& v) {
  if (!v) return 0;
  char* end = nullptr;
  const double d = std::strtod(v->c_str(), &end);
  return end == v->c_str() ? 0 : d;
}

// N ties the column list to the width of each row's array. False means a missing table or a failed
// read; a table that was read but holds no rows gives true, so callers test for emptiness
// separately.
template <size_t N>
bool LoadRows(RbbService& svc, const Context& ctx, std::string_view prefix, std::string_view master,
              const std::array<std::string_view, N>& cols,
              std::map<std::string, std::array<double, N>, std::less<>>& out) {
  const Table t = Resolve(svc, ctx, prefix, master);
  if (!t.exists) return false;
  std::string sql = "SELECT TRIM(sandi)";
  for (std::string_view c : cols) sql += ", `" + std::string(c) + "`";
  // Rows whose trimmed codes are equal share one map key and the later one overwrites the earlier,
  // so this order makes the highest id win.
  sql += " FROM " + t.quoted + " ORDER BY id";
  try {
    ctx.Check();
    db::ResultSet rs = svc.Pool()->Query(sql);
    for (const db::Row& r : rs.rows) {
      if (!r[0] || r[0]->empty()) continue;
      std::array<double, N> a{};
      for (size_t i = 0; i < N; ++i) a[i] = Num(r[i + 1]);
      out[*r[0]] = a;
    }
  } catch (const std::exception&) {
    // Rows read before the failure are dropped, since totals built from half a form would look
    // like real ones.
    out.clear();
    return false;
  }
  return true;
}

}  // namespace

// A code without a row counts as zeros, so totals can still be computed for a form that lacks some
// rows.
Amounts6 At(const RowSet6& rows, std::string_view sandi) {
  auto it = rows.find(sandi);
  return it == rows.end() ? Amounts6{} : it->second;
}
Amounts4 At(const RowSet4& rows, std::string_view sandi) {
  auto it = rows.find(sandi);
  return it == rows.end() ? Amounts4{} : it->second;
}

double RoundHalfAway(double x) { return std::round(x); }

// Percentage with two decimals: 1 of 3 becomes 3333.33, rounds to 3333 and ends as 33.33. A zero
// denominator gives 0 instead of infinity or NaN.
double RatioPct(double num, double den) {
  if (den == 0) return 0;
  return std::round(num / den * 10000.0) / 100.0;
}

// Works through the six columns independently, from detail rows to net profit, and rounds only on
// assignment. With operating income 100.4 and expense 50.6 the stored rows are 100 and 51, while
// 3104040100 holds 50, from 49.8, and not the 49 that the two stored figures would give.
RowSet6 ComputeForm0320Totals(const RowSet6& r) {
  RowSet6 out;
  // Each listed code gets a row up front. A code in kTotals0320 that the loop does not assign
  // would be written as zeros, so the list and the loop must be kept in step.
  for (std::string_view c : codes::kTotals0320) out[std::string(c)] = Amounts6{};
  for (int i = 0; i < 6; ++i) {
    const double op_income = Sum(r, kOtherOpIncome, i) +
                             (Sum(r, codes::kInterestIncome, i) - Sum(r, codes::kInterestDeduct, i));
    const double expense = Sum(r, codes::kOpExpense, i);
    const double op = op_income - expense;
    const double non_op = Sum(r, kNonOpIncome, i) - Sum(r, kNonOpExpense, i);
    const double pbt = op + non_op;
    // With 100 before tax, 20 in 5300000000, 5 in 4400000000 and 3 in 5400000000, the result is
    // 82.
    const double np = ((pbt - At(r, "5300000000")[i]) + At(r, "4400000000")[i]) -
                      At(r, "5400000000")[i];
    const double oci = Sum(r, kOci, i);
    out["4100000000"][i] = RoundHalfAway(op_income);
    out["5103000000"][i] = RoundHalfAway(Sum(r, kImpairment, i));
    out["5106110000"][i] = RoundHalfAway(Sum(r, {"5106111000", "5106112000"}, i));
    out["5100000000"][i] = RoundHalfAway(expense);
    out["3104040100"][i] = RoundHalfAway(op);
    out["4200000000"][i] = RoundHalfAway(Sum(r, kNonOpIncome, i));
    out["5200000000"][i] = RoundHalfAway(Sum(r, kNonOpExpense, i));
    out["3104040200"][i] = RoundHalfAway(non_op);
    out["3104040300"][i] = RoundHalfAway(pbt);
    out["3104040400"][i] = RoundHalfAway(np);
    out["3104040500"][i] = RoundHalfAway(oci);
    out["3104040600"][i] = RoundHalfAway(oci + np);
  }
  return out;
}

// A given profit replaces row 3105020000; without one the row's own loaded amount is used, and
// either way it enters equity. Nothing here forces assets to equal 4000000000: a difference is
// stored as computed, and CheckPlan reports it when it exceeds 1.
RowSet6 ComputeForm0310Totals(const RowSet6& r, const std::optional<Amounts6>& profit) {
  RowSet6 out;
  for (std::string_view c : {"3105020000", "1000000000", "2000000000", "3000000000", "4000000000"})
    out[std::string(c)] = Amounts6{};
  for (int i = 0; i < 6; ++i) {
    const double p = profit ? RoundHalfAway((*profit)[i]) : At(r, "3105020000")[i];
    const double as = Sum(r, kAssetsAdd, i) - Sum(r, kAssetsSub, i);
    const double li = Sum(r, kLiabAdd, i) - Sum(r, kLiabSub, i);
    const double eq =
        Sum(r, kEquityAdd, i) + (At(r, "3101010000")[i] - At(r, "3101020000")[i]) + p;
    out["3105020000"][i] = RoundHalfAway(p);
    out["1000000000"][i] = RoundHalfAway(as);
    out["2000000000"][i] = RoundHalfAway(li);
    out["3000000000"][i] = RoundHalfAway(eq);
    out["4000000000"][i] = RoundHalfAway(eq + li);
  }
  return out;
}

// CheckPlan compares row 0620 with the sum of these same six codes, which do not include 0623.
// Changing one list without the other makes freshly computed totals fail that check.
Amounts4 ComputeForm0620Totals(const RowSet4& r) {
  Amounts4 t{};
  for (int i = 0; i < 4; ++i)
    t[i] = RoundHalfAway(Sum(r, {"0621", "0622", "0624", "0625", "0626", "0627"}, i));
  return t;
}

Form0630Totals ComputeForm0630Totals(const RowSet4& r) {
  Form0630Totals out;
  static constexpr auto kSizes = std::to_array<std::string_view>({"0631", "0632", "0633", "0634"});
  for (int i = 0; i < 4; ++i) out.totals[i] = RoundHalfAway(Sum(r, kSizes, i));
  for (std::string_view c : kSizes) {
    if (out.totals[0] > 0) out.share_nov[std::string(c)] = RatioPct(At(r, c)[0], out.totals[0]);
    if (out.totals[3] > 0) out.share_des[std::string(c)] = RatioPct(At(r, c)[3], out.totals[3]);
  }
  if (out.totals[0] > 0) out.share_nov["0630"] = 100;
  if (out.totals[3] > 0) out.share_des["0630"] = 100;
  return out;
}

Loaded6 load6ColTableBySandi(RbbService& svc, const Context& ctx, std::string_view prefix,
                             std::string_view master) {
  Loaded6 out;
  out.found = LoadRows(svc, ctx, prefix, master, k6Cols, out.rows);
  return out;
}

Loaded4 load0620Or0630BySandi(RbbService& svc, const Context& ctx, std::string_view prefix,
                              std::string_view master) {
  Loaded4 out;
  out.found = LoadRows(svc, ctx, prefix, master, k4Cols, out.rows);
  return out;
}

// Writes the given rows in one UPDATE, with a CASE on the code for each column. Codes that have no
// row in the table are not inserted. An empty set or a missing table returns 0 without running a
// statement.
uint64_t write6ColUpdatesBySandi(RbbService& svc, const Context& ctx, std::string_view prefix,
                                 std::string_view master, const RowSet6& rows,
                                 int64_t modal_inti) {
  if (rows.empty()) return 0;
  const Table t = Resolve(svc, ctx, prefix, master);
  if (!t.exists) return 0;
  const bool three = HasThreeYears(modal_inti);
  std::string sql = "UPDATE " + t.quoted + " SET ";
  std::vector<db::Value> args;
  // Upper bound for one row: a code and an amount for each of six columns, plus its code in the
  // WHERE list. When the last two columns are set to NULL only nine are used.
  args.reserve(rows.size() * 13);
  for (size_t c = 0; c < k6Cols.size(); ++c) {
    if (c) sql += ", ";
    const std::string col = utils::Cat({"`", k6Cols[c], "`"});
    // Without a third year the columns from index 4 on are cleared. The loop moves on before
    // adding arguments, because this part of the SQL has no placeholders.
    if (c >= 4 && !three) {
      sql += col + " = NULL";
      continue;
    }
    sql += col + " = CASE TRIM(sandi)";
    // Placeholders bind by position, so args has to grow in the same order as the SQL text.
    // Walking the same map each time keeps codes and amounts aligned.
    for (const auto& [code, a] : rows) {
      sql += " WHEN ? THEN ?";
      args.emplace_back(code);
      args.emplace_back(a[c]);
    }
    sql += " ELSE " + col + " END";
  }
  // Without this limit the NULL assignments would also clear those columns in the detail rows.
  sql += " WHERE TRIM(sandi) IN (" + db::Placeholders(rows.size()) + ")";
  for (const auto& entry : rows) args.emplace_back(entry.first);
  ctx.Check();
  uint64_t affected = 0;
  svc.Pool()->WithTx([&](db::Conn& conn) { affected = conn.Exec(sql, args).affected_rows; });
  return affected;
}

// Load, compute, write, then lay the totals over the loaded rows so that the caller gets the
// updated form without a second read. A missing, unreadable or empty form returns recalculated =
// false and nothing is written. The returned totals keep all six computed columns, also where the
// table received NULL.
Step6 RecalculateForm0320(RbbService& svc, const Context& ctx, std::string_view prefix,
                          int64_t modal_inti) {
  Step6 out;
  Loaded6 loaded = load6ColTableBySandi(svc, ctx, prefix, "rbb_0320");
  if (!loaded.found || loaded.rows.empty()) return out;
  const RowSet6 totals = ComputeForm0320Totals(loaded.rows);
  write6ColUpdatesBySandi(svc, ctx, prefix, "rbb_0320", totals, modal_inti);
  for (const auto& [code, a] : totals) loaded.rows[code] = a;
  out.recalculated = true;
  out.rows = std::move(loaded.rows);
  return out;
}

// Needs form 0320 recalculated first, with its rows passed in. When the pointer is null or the
// rows lack 3104040400, the profit stays empty and the form keeps the 3105020000 it was loaded
// with.
Step6 RecalculateForm0310(RbbService& svc, const Context& ctx, std::string_view prefix,
                          int64_t modal_inti, const RowSet6* rows0320) {
  Step6 out;
  Loaded6 loaded = load6ColTableBySandi(svc, ctx, prefix, "rbb_0310");
  if (!loaded.found || loaded.rows.empty()) return out;
  std::optional<Amounts6> profit;
  if (rows0320) {
    auto it = rows0320->find("3104040400");
    if (it != rows0320->end()) profit = it->second;
  }
  const RowSet6 totals = ComputeForm0310Totals(loaded.rows, profit);
  write6ColUpdatesBySandi(svc, ctx, prefix, "rbb_0310", totals, modal_inti);
  for (const auto& [code, a] : totals) loaded.rows[code] = a;
  out.recalculated = true;
  out.rows = std::move(loaded.rows);
  return out;
}

bool RecalculateForm0620(RbbService& svc, const Context& ctx, std::string_view prefix) {
  const Loaded4 loaded = load0620Or0630BySandi(svc, ctx, prefix, "rbb_0620");
  if (!loaded.found || loaded.rows.empty()) return false;
  const Amounts4 t = ComputeForm0620Totals(loaded.rows);
  const Table tab = Resolve(svc, ctx, prefix, "rbb_0620");
  ctx.Check();
  // The values go in by position, so the column order of k4Cols, which filled the arrays, must
  // match the order of this SET list.
  svc.Pool()->Exec("UPDATE " + tab.quoted +
                       " SET baki_debet_nov = ?, baki_debet_des_prev = ?, proyeksi_jun = ?, "
                       "proyeksi_des = ? WHERE TRIM(sandi) = '0620'",
                   {t[0], t[1], t[2], t[3]});
  return true;
}

Step4 RecalculateForm0630(RbbService& svc, const Context& ctx, std::string_view prefix) {
  Step4 out;
  const Table tab = Resolve(svc, ctx, prefix, "rbb_0630");
  if (!tab.exists) return out;
  svc.ensureTableSchema(ctx, svc.GetDbNamePelaporan(), ReportTableName(prefix, "rbb_0630"),
                        "rbb_0630");
  Loaded4 loaded = load0620Or0630BySandi(svc, ctx, prefix, "rbb_0630");
  if (!loaded.found || loaded.rows.empty()) return out;
  const Form0630Totals t = ComputeForm0630Totals(loaded.rows);
  // A share is absent when its total is not positive. Writing 0 then replaces a percentage left
  // from an earlier calculation.
  auto share = [](const std::map<std::string, double, std::less<>>& m, std::string_view c) {
    auto it = m.find(c);
    return it == m.end() ? 0.0 : it->second;
  };
  ctx.Check();
  // The total row first and then the shares, in this order: a failure leaves the rows before it
  // written, which the next recalculation rewrites whole.
  svc.Pool()->Exec("UPDATE " + tab.quoted +
                       " SET baki_debet_nov = ?, baki_debet_nov_persen = ?, baki_debet_des_prev = "
                       "?, proyeksi_jun = ?, proyeksi_des = ?, proyeksi_des_persen = ? WHERE "
                       "TRIM(sandi) = '0630'",
                   {t.totals[0], share(t.share_nov, "0630"), t.totals[1], t.totals[2],
                    t.totals[3], share(t.share_des, "0630")});
  for (std::string_view c : {"0631", "0632", "0633", "0634"})
    svc.Pool()->Exec("UPDATE " + tab.quoted +
                         " SET baki_debet_nov_persen = ?, proyeksi_des_persen = ? WHERE "
                         "TRIM(sandi) = ?",
                     {share(t.share_nov, c), share(t.share_des, c), std::string(c)});
  loaded.rows["0630"] = t.totals;
  out.recalculated = true;
  out.rows = std::move(loaded.rows);
  return out;
}

// An empty list turns into JSON null, not into an empty array.
nlohmann::ordered_json ListOrNull(const std::vector<std::string>& items) {
  if (items.empty()) return nullptr;
  return items;
}

}  // namespace rovalt::rbb
