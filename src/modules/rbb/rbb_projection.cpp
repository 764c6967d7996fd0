// The quick projection of the future columns, the balance-sheet plug and the projection summary.
// A balance the engine cannot make (no plug row) is refused, never reported as made.

#include <cmath>
#include <set>

#include "modules/rbb/rbb_catalog.h"
#include "modules/rbb/rbb_engine.h"
#include "modules/rbb/rbb_engine_codes.h"
#include "modules/rbb/rbb_names.h"
#include "pkg/database/database.h"
#include "pkg/logger/logger.h"
#include "pkg/utils/strings.h"

namespace rovalt::rbb {
namespace {

// substr clamps the length, so a code shorter than the prefix compares unequal instead of
// throwing.
bool Starts(std::string_view s, std::string_view p) { return s.substr(0, p.size()) == p; }

std::string Join(const std::vector<std::string>& items) {
  std::string out;
  for (const std::string& s : items) out += (out.empty() ? "" : ", ") + s;
  return out;
}

// Keeps the order of first insertion, which is the order the forms appear in the result message.
void AddOnce(std::vector<std::string>& list, std::string_view code) {
  for (const std::string& c : list)
    if (c == code) return;
  list.emplace_back(code);
}

// Returned rather than thrown, so both branches of PlugColumn can throw the same message.
Error MissingPlugRow() {
  return Error("baris penyeimbang " + std::string(codes::kPlugAsset) + "/" +
               std::string(codes::kPlugLiability) + " tidak ada di Form 0310");
}

// Indexes into the six period columns: 2 is June and 3 December of year X, 4 and 5 are December of
// X+1 and X+2. Columns 0 and 1 hold the realisation and are never projection targets.
std::vector<int> ProjectionCols(int64_t modal_inti) {
  return HasThreeYears(modal_inti) ? std::vector<int>{2, 3, 4, 5} : std::vector<int>{2, 3};
}

// The realisation column the growth starts from: the chosen one, the other when it is 0.
double BaseOf(double nov, double des, bool from_nov) {
  // With "nov" chosen, a November of 0 and a December of 80 give 80. The result is 0 only when
  // both columns are 0.
  if (from_nov) return nov != 0 ? nov : des;
  return des != 0 ? des : nov;
}

// Projects the columns `cols` of one row in place; true when any column was computed.
template <size_t N>
bool ProjectRow(std::array<double, N>& a, const std::vector<int>& cols, bool flow, double rate,
                const AutoProjectRequest& req) {
  // A row without any realisation is left alone, even with overwrite_existing set, so its
  // hand-entered projections are not replaced by zeros.
  const double base = BaseOf(a[0], a[1], req.base_period == "nov");
  if (base == 0) return false;
  bool changed = false;
  for (int c : cols) {
    // Without overwrite_existing, 0 means "not filled in" and any other value is kept. A row can
    // therefore be projected in some columns and keep its own figures in others.
    if (!req.overwrite_existing && a[c] != 0) continue;
    a[c] = ComputeAutoProjectedValue(c, flow, base, rate);
    changed = true;
  }
  return changed;
}

// One statement for all projected rows of a detail form: a bound CASE per column over the keys.
// A failure is logged and only keeps the form off the list, as these forms carry no totals.
bool UpdateByKey(RbbService& svc, const Context& ctx, std::string_view prefix,
                 std::string_view master, std::string_view key_expr,
                 const std::vector<std::pair<db::Value, std::vector<double>>>& rows,
                 const std::vector<std::string_view>& cols) {
  // With no rows the CASE would have no WHEN and the IN list would be empty, which is not valid
  // SQL.
  if (rows.empty()) return false;
  const std::string table = FormTable(svc.GetDbNamePelaporan(), prefix, master, kKodeRbb);
  std::string sql = "UPDATE " + table + " SET ";
  // The binding order must follow the text of the statement: key and value pairs column by column,
  // then the keys once more for the IN list. Two rows and two columns bind 2 x 2 x 2 + 2 = 10
  // values.
  std::vector<db::Value> args;
  for (size_t c = 0; c < cols.size(); ++c) {
    const std::string col = db::QuoteIdent(cols[c]);
    sql += (c ? ", " : "") + col + " = CASE " + std::string(key_expr);
    for (const auto& [key, vals] : rows) {
      sql += " WHEN ? THEN ?";
      args.push_back(key);
      args.emplace_back(vals[c]);
    }
    sql += " ELSE " + col + " END";
  }
  sql += " WHERE " + std::string(key_expr) + " IN (" + db::Placeholders(rows.size()) + ")";
  for (const auto& entry : rows) args.push_back(entry.first);
  try {
    // The deadline check sits inside the try, so an exception from it is logged and returned as
    // false like a failed statement.
    ctx.Check();
    svc.Pool()->Exec(sql, args);
    return true;
  } catch (const std::exception& e) {
    logger::Get()->warn("proyeksi {}_{} gagal disimpan: {}", prefix, master, e.what());
    return false;
  }
}

// Forms 0610 and 0700, read by id with their realisation and projection columns (NULL as 0).
bool ProjectById(RbbService& svc, const Context& ctx, std::string_view prefix,
                 std::string_view master, const std::array<std::string_view, 6>& cols,
                 size_t n_cols, const std::vector<int>& targets, double rate,
                 const AutoProjectRequest& req) {
  std::string sql = "SELECT id";
  for (size_t i = 0; i < n_cols; ++i) sql += ", COALESCE(" + db::QuoteIdent(cols[i]) + ", 0)";
  sql += " FROM " + FormTable(svc.GetDbNamePelaporan(), prefix, master, kKodeRbb) +
         " ORDER BY id";
  std::vector<std::pair<db::Value, std::vector<double>>> changed;
  try {
    const db::ResultSet rs = svc.Pool()->Query(sql);
    for (const db::Row& r : rs.rows) {
      if (!r[0]) continue;
      // Slots from n_cols on stay 0, so targets must only name columns below n_cols.
      Amounts6 a{};
      // Result column 0 is the id, so amount i is found at i + 1.
      for (size_t i = 0; i < n_cols; ++i) a[i] = r[i + 1] ? std::strtod(r[i + 1]->c_str(), nullptr) : 0;
      if (!ProjectRow(a, targets, false, rate, req)) continue;
      std::vector<double> vals;
      // Takes every target column, also those ProjectRow kept: UpdateByKey sets the same columns
      // for all rows, and a kept value is written back as it was.
      for (int c : targets) vals.push_back(a[c]);
      changed.emplace_back(db::Value(std::stoll(*r[0])), std::move(vals));
    }
  } catch (const std::exception& e) {
    logger::Get()->warn("proyeksi {}_{} tidak terbaca: {}", prefix, master, e.what());
    return false;
  }
  // Must list the columns in the same order as vals above, because UpdateByKey pairs them by
  // position.
  std::vector<std::string_view> names;
  for (int c : targets) names.push_back(cols[c]);
  return UpdateByKey(svc, ctx, prefix, master, "id", changed, names);
}

bool TableThere(RbbService& svc, const Context& ctx, std::string_view prefix,
                std::string_view master) {
  return svc.tableExists(ctx, svc.GetDbNamePelaporan(), ReportTableName(prefix, master));
}

// The plug into 1103010000 (or, when placements would turn negative, 2201010000) of column c.
// Returns false when the column already balances. Throws when the row to take the gap is absent.
bool PlugColumn(RowSet6& rows, const RowSet6& totals, int c) {
  // A positive gap means liabilities and equity exceed assets. Totals of 1200 against 1000 give
  // 200, and placements of 50 become 250.
  const double gap = RoundHalfAway(At(totals, "4000000000")[c] - At(totals, "1000000000")[c]);
  if (gap == 0) return false;
  auto p = rows.find(codes::kPlugAsset);
  const double placements = p == rows.end() ? 0 : p->second[c];
  // With a gap of -80 and placements of 50 the asset would fall to -30, so the borrowing row rises
  // by 80 instead and placements stay at 50. The whole gap goes to one row; it is never split. An
  // absent asset row counts as 0 here, so it only throws when the gap is positive.
  if (placements + gap >= 0) {
    if (p == rows.end()) throw MissingPlugRow();
    p->second[c] = RoundHalfAway(placements + gap);
  } else {
    auto b = rows.find(codes::kPlugLiability);
    if (b == rows.end()) throw MissingPlugRow();
    b->second[c] = RoundHalfAway(b->second[c] - gap);
  }
  return true;
}

}  // namespace

// With a base of 1000 and 10 percent growth, a balance becomes 1050 in June, 1100 in December,
// then 1210 and 1331 in the following years. A flow gives 550 in June, since half a year earns
// half the yearly amount, and the same figures as a balance afterwards.
double ComputeAutoProjectedValue(int col, bool flow, double base, double growth_pct) {
  if (base == 0) return 0;
  // The growth arrives in percent, so 10 means 0.10.
  const double r = growth_pct / 100.0;
  double f = 1;
  switch (col) {
    case 2: f = flow ? 0.5 * (1 + r) : 1 + r / 2; break;
    case 3: f = 1 + r; break;
    case 4: f = std::pow(1 + r, 2); break;
    case 5: f = std::pow(1 + r, 3); break;
    default: break;
  }
  return RoundHalfAway(base * f);
}

// Picks the growth rate of a profit and loss row by its code.
double growthRateFor0320Sandi(std::string_view s, const AutoProjectRequest& req) {
  if (Starts(s, "4101") || Starts(s, "4102") || Starts(s, "42") || s == "4400000000")
    return req.pend_bunga_pct;
  // Must stay ahead of the "51" test below, which also matches 5101 and would give interest
  // expense the operating cost rate.
  if (Starts(s, "5101")) return req.beban_bunga_pct;
  if (Starts(s, "51") || Starts(s, "52") || s == "5300000000" || s == "5400000000")
    return req.beban_ops_pct;
  // A rate of 0 does not skip the row: ProjectRow still carries the base forward unchanged, with
  // half of it in June because these rows are flows.
  return 0;
}

// Picks the growth rate of a balance sheet row by its code. Whatever no test matches, assets and
// liabilities alike, grows at other_asset_pct.
double growthRateFor0310Sandi(std::string_view s, const AutoProjectRequest& req) {
  if (Starts(s, "1104")) return req.kredit_growth_pct;
  if (Starts(s, "2102")) return req.dpk_growth_pct;
  if (s == "3101010000" || s == "3101020000" || Starts(s, "3102")) return req.modal_growth_pct;
  // These equity rows are held flat at their base. AutoProject does not ask for the rate of
  // 3105010000, as it builds that row from the profits.
  if (Starts(s, "3103") || Starts(s, "3104") || s == "3105010000" || s == "3105020000") return 0;
  return req.other_asset_pct;
}

nlohmann::ordered_json ToJson(const AutoProjectResult& r) {
  return {{"success", true},
          {"message", r.message},
          {"updatedForms", ListOrNull(r.updated_forms)},
          {"recalculatedForms", ListOrNull(r.recalculated_forms)},
          {"balancedCols", ListOrNull(r.balanced_cols)},
          {"modalInti", r.modal_inti}};
}

// Forms are projected in dependency order: 0320 first because its profit feeds the equity of 0310,
// then the remaining forms, and the cascade last so that it works on the new figures. When 0320
// has no rows, 0310 is not projected or balanced here either. The request is taken by value
// because base_period is normalised in place.
AutoProjectResult AutoProject(RbbService& svc, const Context& ctx, AutoProjectRequest req) {
  if (!svc.Pool()) throw Error("koneksi database belum siap");
  const std::string prefix(utils::TrimSpace(req.prefix_table));
  if (prefix.empty()) throw InvalidInput("prefixTable wajib disertakan");
  CheckPrefix(prefix);
  // ProjectRow compares with "nov" exactly, so " NOV " has to become "nov" here; any other value
  // starts from December.
  req.base_period = utils::Lower(utils::TrimSpace(req.base_period));
  const ModalIntiInfo info = lookupModalIntiAndKodeLaporan(svc, ctx, prefix, req.kode_laporan);
  if (IsRebCode(info.kode_laporan))
    throw InvalidInput("Proyeksi Cepat hanya berlaku untuk laporan RBB (RBBPRK27)");
  AutoProjectResult out;
  out.modal_inti = info.modal_inti;
  const std::vector<int> cols = ProjectionCols(info.modal_inti);
  const bool three = HasThreeYears(info.modal_inti);

  Loaded6 f0320 = load6ColTableBySandi(svc, ctx, prefix, "rbb_0320");
  if (f0320.found && !f0320.rows.empty()) {
    RowSet6 changed;
    for (auto& [code, a] : f0320.rows) {
      bool total = false;
      // Total rows are left out and come from the recalculation below; growing them separately
      // could make them differ from the sum of their rounded parts.
      for (std::string_view t : codes::kTotals0320) total = total || t == code;
      if (!total && ProjectRow(a, cols, true, growthRateFor0320Sandi(code, req), req))
        changed[code] = a;
    }
    write6ColUpdatesBySandi(svc, ctx, prefix, "rbb_0320", changed, info.modal_inti);
    if (!changed.empty()) AddOnce(out.updated_forms, "0320");
    // Runs after the write because it is given no rows, only the prefix. Its profit row is what
    // the equity and the plug of 0310 are built on.
    const Step6 recalc = RecalculateForm0320(svc, ctx, prefix, info.modal_inti);
    const Amounts6 profit = At(recalc.rows, codes::kProfit0320);

    Loaded6 f0310 = load6ColTableBySandi(svc, ctx, prefix, "rbb_0310");
    if (f0310.found && !f0310.rows.empty()) {
      RowSet6& rows = f0310.rows;
      // Collects the codes to write back, so untouched rows stay out of the update. std::less<>
      // allows a lookup by string_view without building a string.
      std::set<std::string, std::less<>> remembered;
      for (auto& [code, a] : rows) {
        if (IsProjectionSkipSandi(code) || code == "3105010000") continue;
        if (ProjectRow(a, cols, false, growthRateFor0310Sandi(code, req), req))
          remembered.insert(code);
      }
      // Taken before the balancing loop, which can add the plug row to the set itself. It must
      // tell only whether the projection above filled that row.
      const bool plug_projected = remembered.count(codes::kPlugAsset) > 0;
      // Retained earnings carry last year's profit; later years add each year's profit.
      if (auto re = rows.find("3105010000"); re != rows.end()) {
        Amounts6& a = re->second;
        // Last year's December profit as stored in 0310, or the one computed from 0320 when that
        // is 0.
        double p = At(rows, "3105020000")[1];
        if (p == 0) p = profit[1];
        // Retained earnings start from December, or from November when December is 0; base_period
        // has no say here.
        const double r = a[1] != 0 ? a[1] : a[0];
        bool set = false;
        auto put = [&](int c, double v) {
          if (!req.overwrite_existing && a[c] != 0) return;
          a[c] = RoundHalfAway(v);
          set = true;
        };
        // Retained earnings of 1000 and last year's profit of 300 give 1300 in June and December
        // of X. With profits of 400 in X and 500 in X+1, the next columns are 1700 and 2200.
        put(2, p + r);
        put(3, p + r);
        if (three) {
          // Column 5 reads the column 4 just set, so this order must stay. If put kept an existing
          // value, the next year builds on that value.
          put(4, a[3] + profit[3]);
          put(5, a[4] + profit[4]);
        }
        if (set) remembered.insert(re->first);
      }
      // Computed after retained earnings are set, as they are part of equity. Once is enough for
      // the loop: a plug changes only its own column, and each column is visited once.
      const RowSet6 totals = ComputeForm0310Totals(rows, profit);
      for (int c : cols) {
        const auto plug = rows.find(codes::kPlugAsset);
        // Without overwrite_existing, a plug amount that was there before this run is the user's
        // own figure, so that column is left as it is, balanced or not.
        if (!req.overwrite_existing && !plug_projected && plug != rows.end() &&
            plug->second[c] != 0)
          continue;
        // PlugColumn does not say which of the two rows took the gap, so copies from before the
        // call are compared afterwards to find the row to write.
        const Amounts6 before_p = At(rows, codes::kPlugAsset);
        const Amounts6 before_b = At(rows, codes::kPlugLiability);
        if (!PlugColumn(rows, totals, c)) continue;
        if (At(rows, codes::kPlugAsset) != before_p) remembered.insert(std::string(codes::kPlugAsset));
        if (At(rows, codes::kPlugLiability) != before_b)
          remembered.insert(std::string(codes::kPlugLiability));
        out.balanced_cols.emplace_back(k6Cols[c]);
      }
      RowSet6 write;
      // Every remembered code exists in rows: it came from the loop, from the retained earnings
      // row or from a plug row that was just changed. The [] therefore adds no empty row.
      for (const std::string& code : remembered) write[code] = rows[code];
      write6ColUpdatesBySandi(svc, ctx, prefix, "rbb_0310", write, info.modal_inti);
      if (!write.empty()) AddOnce(out.updated_forms, "0310");
    }
  }

  // Stands outside the 0320 block, so this form is projected even when the profit and loss form is
  // empty.
  Loaded6 f0330 = load6ColTableBySandi(svc, ctx, prefix, "rbb_0330");
  if (f0330.found) {
    RowSet6 changed;
    for (auto& [code, a] : f0330.rows) {
      // Codes under these three prefixes follow the credit growth; the rest of the form uses the
      // rate for other assets.
      const bool credit = Starts(code, "6102") || Starts(code, "62010101") ||
                          Starts(code, "62010201");
      if (ProjectRow(a, cols, false, credit ? req.kredit_growth_pct : req.other_asset_pct, req))
        changed[code] = a;
    }
    write6ColUpdatesBySandi(svc, ctx, prefix, "rbb_0330", changed, info.modal_inti);
    if (!changed.empty()) AddOnce(out.updated_forms, "0330");
  }

  // This form has only four period columns. The last two names merely fill the array, and n_cols
  // of 4 keeps ProjectById from reading them.
  const std::array<std::string_view, 6> cols0610 = {k4Cols[0], k4Cols[1], k4Cols[2],
                                                    k4Cols[3], "", ""};
  if (TableThere(svc, ctx, prefix, "rbb_0610") &&
      ProjectById(svc, ctx, prefix, "rbb_0610", cols0610, 4, {2, 3}, req.kredit_growth_pct, req))
    AddOnce(out.updated_forms, "0610");

  for (std::string_view form : {"0620", "0630"}) {
    const std::string master = "rbb_" + std::string(form);
    const Loaded4 f = load0620Or0630BySandi(svc, ctx, prefix, master);
    std::vector<std::pair<db::Value, std::vector<double>>> changed;
    // Copies each row, because f is const and ProjectRow works in place. The row whose code is the
    // form number itself is skipped.
    for (auto [code, a] : f.rows) {
      if (code == form) continue;
      if (ProjectRow(a, {2, 3}, false, req.kredit_growth_pct, req))
        changed.emplace_back(db::Value(code), std::vector<double>{a[2], a[3]});
    }
    // The key is trimmed in SQL so that codes stored with padding still match. The column order
    // must be that of the pair {a[2], a[3]} above.
    if (UpdateByKey(svc, ctx, prefix, master, "TRIM(sandi)", changed, {k4Cols[2], k4Cols[3]}))
      AddOnce(out.updated_forms, form);
  }

  if (TableThere(svc, ctx, prefix, "rbb_0700")) {
    // Comes before the query, since a column missing from the table would make the SELECT fail and
    // drop the form with only a log line.
    svc.ensureTableSchema(ctx, svc.GetDbNamePelaporan(), ReportTableName(prefix, "rbb_0700"),
                          "rbb_0700");
    // The capital plan always runs to X+2, whatever the core capital.
    const std::array<std::string_view, 6> cols0700 = {
        "kinerja_posisi_terakhir", "kinerja_proyeksi_des_prev", k6Cols[2], k6Cols[3], k6Cols[4],
        k6Cols[5]};
    if (ProjectById(svc, ctx, prefix, "rbb_0700", cols0700, 6, {2, 3, 4, 5},
                    req.modal_growth_pct, req))
      AddOnce(out.updated_forms, "0700");
  }

  Loaded6 f0400 = load6ColTableBySandi(svc, ctx, prefix, "rbb_0400");
  if (f0400.found && !f0400.rows.empty()) {
    // future_only rows get just columns 4 and 5 and are skipped when the report has no such years;
    // funds selects the deposit growth rate in place of the credit one.
    struct Amount {
      std::string_view sandi;
      bool future_only;
      bool funds;
    };
    static constexpr Amount kAmounts[] = {
        {"0421112", false, false}, {"0421241", false, false}, {"0421231", false, false},
        {"0402910", false, false}, {"0421132", false, false}, {"0402913", false, false},
        {"0402904", false, false}, {"0402921", false, true},  {"0402907", true, false},
        {"0422110", true, false}};
    RowSet6 changed;
    for (const Amount& m : kAmounts) {
      auto it = f0400.rows.find(m.sandi);
      if (it == f0400.rows.end()) continue;
      if (m.future_only && !three) continue;
      const std::vector<int> target = m.future_only ? std::vector<int>{4, 5} : cols;
      // Even for future_only rows the growth starts from the realisation in columns 0 and 1, not
      // from year X.
      if (ProjectRow(it->second, target, false,
                     m.funds ? req.dpk_growth_pct : req.kredit_growth_pct, req))
        changed[it->first] = it->second;
    }
    write6ColUpdatesBySandi(svc, ctx, prefix, "rbb_0400", changed, info.modal_inti);
    if (!changed.empty()) AddOnce(out.updated_forms, "0400");
  }

  // Runs even when nothing was projected, so the dependent forms are brought up to date either
  // way.
  CascadeResult c = RecalculateCascade(svc, ctx, prefix, "ALL", req.kode_laporan);
  if (c.error) throw Error(*c.error);
  out.recalculated_forms = std::move(c.forms);
  if (out.updated_forms.empty()) {
    out.message =
        "Tidak ada pos baru yang diproyeksikan (pastikan Nov/Des X-1 terisi atau aktifkan opsi "
        "Timpa Proyeksi Lama).";
  } else {
    out.message = "Proyeksi cepat berhasil dibuat pada form (" + Join(out.updated_forms) + ").";
    if (!out.balanced_cols.empty())
      out.message += " Neraca 0310 otomatis diseimbangkan (" + Join(out.balanced_cols) +
                     ") dan Form 0400 (" + std::to_string(RatioRowSandi0400().size()) +
                     " rasio) telah diperbarui.";
  }
  return out;
}

// Balances 0310 as stored, without projecting anything. Unlike AutoProject it has no overwrite
// option: an existing plug amount is adjusted by the gap in every projection column.
AutoProjectResult AutoBalanceNeraca(RbbService& svc, const Context& ctx, std::string_view prefix) {
  if (!svc.Pool()) throw Error("koneksi database belum siap");
  const std::string p(utils::TrimSpace(prefix));
  if (p.empty()) throw InvalidInput("prefixTable wajib diisi");
  CheckPrefix(p);
  const ModalIntiInfo info = lookupModalIntiAndKodeLaporan(svc, ctx, p);
  Step6 f0320;
  try {
    f0320 = RecalculateForm0320(svc, ctx, p, info.modal_inti);
  } catch (const std::exception& e) {
    throw Wrap("gagal hitung 0320", e);
  }
  Loaded6 f0310 = load6ColTableBySandi(svc, ctx, p, "rbb_0310");
  if (!f0310.found) throw Error("tabel rbb_0310 tidak ditemukan");
  // Without 0320 rows equity keeps the stored current-year profit, as the cascade after the
  // plug computes it: a plug made on a zero profit would leave the sheet out of balance.
  std::optional<Amounts6> profit;
  // An empty profit and a profit of zeros mean different things to ComputeForm0310Totals, so it is
  // set only when 0320 was really recalculated and has the profit row.
  if (f0320.recalculated) {
    auto it = f0320.rows.find(codes::kProfit0320);
    if (it != f0320.rows.end()) profit = it->second;
  }
  const RowSet6 totals = ComputeForm0310Totals(f0310.rows, profit);
  AutoProjectResult out;
  out.modal_inti = info.modal_inti;
  RowSet6& rows = f0310.rows;
  const Amounts6 before_p = At(rows, codes::kPlugAsset), before_b = At(rows, codes::kPlugLiability);
  // A missing plug row throws inside this loop, before 0310 is written, so the form is not left
  // balanced in some columns only.
  for (int c : ProjectionCols(info.modal_inti))
    if (PlugColumn(rows, totals, c)) out.balanced_cols.emplace_back(k6Cols[c]);
  RowSet6 write;
  if (At(rows, codes::kPlugAsset) != before_p)
    write[std::string(codes::kPlugAsset)] = rows[std::string(codes::kPlugAsset)];
  if (At(rows, codes::kPlugLiability) != before_b)
    write[std::string(codes::kPlugLiability)] = rows[std::string(codes::kPlugLiability)];
  // The cascade after the plug keeps 0310's stored current-year profit: store the profit the
  // plug was computed with, or the sheet it reports as balanced would not be.
  if (profit && write.size() > 0) {
    auto own = rows.find("3105020000");
    if (own != rows.end() && own->second != At(totals, "3105020000"))
      write[own->first] = At(totals, "3105020000");
  }
  write6ColUpdatesBySandi(svc, ctx, p, "rbb_0310", write, info.modal_inti);
  // Starts from 0310 and comes after the write, so that the forms depending on it see the plugged
  // figures.
  CascadeResult c = RecalculateCascade(svc, ctx, p, "0310");
  if (c.error) throw Error(*c.error);
  out.updated_forms = {"0310"};
  out.recalculated_forms = std::move(c.forms);
  out.message = out.balanced_cols.empty()
                    ? "Neraca sudah seimbang (selisih Rp 0)."
                    : "Neraca Form 0310 berhasil diseimbangkan untuk periode (" +
                          Join(out.balanced_cols) + ") via Penempatan Bank Lain / Pinjaman.";
  return out;
}

// Works only on the rows it is given and touches no database. Totals are computed again from the
// detail rows, so the balance shown does not depend on stored totals.
RbbProjectionSummary ComputeProjectionSummary(int64_t modal_inti, const RowSet6& r0310,
                                              const RowSet6& r0320, const RowSet6& r0400) {
  static constexpr std::string_view kLabels[6] = {"Nov (X-1)", "Des (X-1)", "Jun (X)",
                                                  "Des (X)",   "Des (X+1)", "Des (X+2)"};
  RbbProjectionSummary s;
  s.modal_inti = modal_inti;
  s.has_3_years = HasThreeYears(modal_inti);
  std::optional<Amounts6> profit;
  // Without 0320 rows the profit stays empty, the same rule AutoBalanceNeraca follows, so both
  // judge the balance alike.
  if (!r0320.empty()) profit = At(ComputeForm0320Totals(r0320), codes::kProfit0320);
  const RowSet6 t = ComputeForm0310Totals(r0310, profit);
  // Four periods up to December of X, or six when the core capital calls for three years.
  const int n = s.has_3_years ? 6 : 4;
  for (int i = 0; i < n; ++i) {
    RbbPeriodMetrics m;
    m.period_key = std::string(k6Cols[i]);
    m.period_label = std::string(kLabels[i]);
    m.total_aset = At(t, "1000000000")[i];
    m.total_liabilitas = At(t, "2000000000")[i];
    m.total_ekuitas = At(t, "3000000000")[i];
    m.total_pasiva = At(t, "4000000000")[i];
    m.selisih_neraca = RoundHalfAway(m.total_pasiva - m.total_aset);
    // A difference of 1 in either direction still counts as balanced, which leaves room for
    // rounding; 2 does not.
    m.is_balanced = std::fabs(m.selisih_neraca) <= 1;
    auto a = [&](std::string_view c) { return At(r0310, c)[i]; };
    auto q = [&](std::string_view c) { return At(r0320, c)[i]; };
    auto z = [&](std::string_view c) { return At(r0400, c)[i]; };
    // Prefers the detail row and falls back to the group row for reports that fill in only the
    // latter.
    m.kredit = a("1104010100") != 0 ? a("1104010100") : a("1104000000");
    m.tabungan = a("2102010100");
    m.deposito = a("2102020100");
    m.dpk = m.tabungan + m.deposito;
    m.pend_bunga = codes::Sum(r0320, codes::kInterestIncome, i);
    m.beban_bunga = codes::Sum(r0320, codes::kInterestExpense, i);
    m.pend_bunga_netto = m.pend_bunga - m.beban_bunga;
    // The stored total wins when it is not 0; otherwise the operating expense rows are added up
    // for this column.
    m.beban_ops = q("5100000000") != 0 ? q("5100000000") : codes::Sum(r0320, codes::kOpExpense, i);
    m.laba_operasional = q("3104040100");
    m.laba_tahun_berjalan = q("3104040400");
    m.kpmm = z("0421110");
    m.npl_gross = z("0421240");
    // 0400 carries no core-capital-to-assets nor return-on-equity row: those stay 0 rather than
    // showing an unrelated ratio under their name.
    m.npl_net = z("0421230");
    m.roa = z("0421310");
    m.bopo = z("0421330");
    m.cash_ratio = z("0421410");
    m.ldr = z("0421420");
    // Only projection columns can clear the flag. A realised November or December that does not
    // balance shows in its own period but not in the overall result.
    if (i >= 2 && !m.is_balanced) s.neraca_is_balanced = false;
    s.periods.push_back(std::move(m));
  }
  return s;
}

nlohmann::ordered_json ToJson(const RbbProjectionSummary& s) {
  // Created as an array explicitly, so a summary without periods gives [] and not null.
  nlohmann::ordered_json periods = nlohmann::ordered_json::array();
  for (const RbbPeriodMetrics& m : s.periods)
    periods.push_back({{"periodKey", m.period_key},
                       {"periodLabel", m.period_label},
                       {"totalAset", m.total_aset},
                       {"totalLiabilitas", m.total_liabilitas},
                       {"totalEkuitas", m.total_ekuitas},
                       {"totalPasiva", m.total_pasiva},
                       {"selisihNeraca", m.selisih_neraca},
                       {"isBalanced", m.is_balanced},
                       {"kredit", m.kredit},
                       {"dpk", m.dpk},
                       {"tabungan", m.tabungan},
                       {"deposito", m.deposito},
                       {"pendBunga", m.pend_bunga},
                       {"bebanBunga", m.beban_bunga},
                       {"pendBungaNetto", m.pend_bunga_netto},
                       {"bebanOps", m.beban_ops},
                       {"labaOperasional", m.laba_operasional},
                       {"labaTahunBerjalan", m.laba_tahun_berjalan},
                       {"kpmm", m.kpmm},
                       {"kap", m.kap},
                       {"nplGross", m.npl_gross},
                       {"nplNet", m.npl_net},
                       {"roa", m.roa},
                       {"roe", m.roe},
                       {"bopo", m.bopo},
                       {"cashRatio", m.cash_ratio},
                       {"ldr", m.ldr}});
  return {{"modalInti", s.modal_inti},
          {"has3Years", s.has_3_years},
          {"periods", periods},
          {"neracaIsBalanced", s.neraca_is_balanced}};
}

// Only loads the three forms and leaves all arithmetic to ComputeProjectionSummary; it
// recalculates and stores nothing itself.
RbbProjectionSummary GetProjectionSummary(RbbService& svc, const Context& ctx,
                                          std::string_view prefix) {
  const std::string p(utils::TrimSpace(prefix));
  if (p.empty()) throw InvalidInput("prefixTable wajib diisi");
  CheckPrefix(p);
  const ModalIntiInfo info = lookupModalIntiAndKodeLaporan(svc, ctx, p);
  return ComputeProjectionSummary(info.modal_inti,
                                  load6ColTableBySandi(svc, ctx, p, "rbb_0310").rows,
                                  load6ColTableBySandi(svc, ctx, p, "rbb_0320").rows,
                                  load6ColTableBySandi(svc, ctx, p, "rbb_0400").rows);
}

}  // namespace rovalt::rbb
