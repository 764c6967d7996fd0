// The detail forms of the realisation pull: 0610's five largest sectors and 0700's capital lines
// are rebuilt (delete and inserts in one transaction, so a refused row leaves the form as it
// was), 0620 and 0630 get their totals by purpose and size, 0400 the amounts under its ratios.
// Projections the user typed survive a rebuild under the sector's code or the capital line's
// kind and holder.

#include <array>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <set>
#include <utility>

#include "modules/lapbul/lapbul_data_service.h"
#include "modules/rbb/rbb_engine.h"
#include "modules/rbb/rbb_names.h"
#include "modules/rbb/rbb_pull_write.h"
#include "modules/rbb/rbb_pulls.h"
#include "modules/rbb/rbb_refs.h"
#include "modules/rbb/rbb_sql_util.h"
#include "modules/tks/tks_workpaper_service.h"
#include "pkg/logger/logger.h"
#include "pkg/utils/strings.h"

namespace rovalt::rbb {
namespace {

constexpr const char* kLog = "[RBB Tarik Lapbul]";
// Number of the row to spoil, counted from 1; 0 switches it off. It is one value for the whole
// process, shared by the rebuilds of 0610 and 0700, and stays set until 0 is stored again. Atomic,
// because a pull may read it on another thread.
std::atomic<int> g_fail_row{0};

// NULL and text that is no number both read as 0, so callers cannot tell an empty amount from a
// zero.
double Num(const std::optional<std::string>& v) {
  return v ? std::strtod(v->c_str(), nullptr) : 0;
}

std::string Trim(std::string_view s) { return std::string(utils::TrimSpace(s)); }

// The row the failure case asks for gets a code longer than its column holds.
std::string SandiFor(int row, const std::string& sandi) {
  // Loaded once, so both comparisons see the same value even if it is changed meanwhile.
  const int fail = g_fail_row.load();
  return fail > 0 && fail == row ? std::string(300, 'x') : sandi;
}

// Deletes every row and inserts `rows` (one multi-row statement) in one transaction. Answers the
// rows inserted, 0 after a failure (rolled back, logged).
int64_t Rebuild(RbbService& svc, const Context& ctx, const pull::PlanTable& t,
                const std::string& cols, size_t width, const std::vector<std::vector<db::Value>>& rows) {
  try {
    ctx.Check();
    uint64_t n = 0;
    std::string sql = "INSERT INTO " + t.quoted + " (" + cols + ") VALUES ";
    const std::string one = "(" + db::Placeholders(width) + ")";
    std::vector<db::Value> args;
    // The values are bound by position over the whole statement, so each row must hold exactly
    // `width` of them: five sectors of 7 columns give five groups and 35 values.
    for (size_t i = 0; i < rows.size(); ++i) {
      sql += (i ? ", " : "") + one;
      args.insert(args.end(), rows[i].begin(), rows[i].end());
    }
    svc.Pool()->WithTx([&](db::Conn& conn) {
      // DELETE and not TRUNCATE, which commits implicitly in MySQL and could not be rolled back.
      // Both statements have to go through `conn`; one sent through the pool would run outside the
      // transaction.
      conn.Exec("DELETE FROM " + t.quoted);
      // Without rows the text would end after VALUES and be no valid statement, so then just the
      // delete runs.
      n = rows.empty() ? 0 : conn.Exec(sql, args).affected_rows;
    });
    return static_cast<int64_t>(n);
  } catch (const std::exception& e) {
    logger::Get()->warn("⚠️ {} {} dibangun ulang gagal, isi lama tetap: {}", kLog, t.name, e.what());
    return 0;
  }
}

// The amounts of each code in `values` stand in the order of `cols`. All updates share one
// transaction, and a failure is logged and answered with 0, the same answer as when no row was
// touched.
int64_t WriteRows(RbbService& svc, const Context& ctx, const pull::PlanTable& t,
                  const std::vector<std::string_view>& cols, const pull::ColumnValues& values) {
  try {
    ctx.Check();
    uint64_t n = 0;
    svc.Pool()->WithTx(
        [&](db::Conn& conn) { n = pull::UpdateBySandi(conn, t.quoted, cols, values); });
    return static_cast<int64_t>(n);
  } catch (const std::exception& e) {
    logger::Get()->warn("⚠️ {} {}: {}", kLog, t.name, e.what());
    return 0;
  }
}

using Totals = std::map<std::string, double>;

// November from its report, December from its own or else November's.
std::pair<Totals, Totals> Months(const LapbulSource& nov, const LapbulSource& des,
                                 std::optional<Totals> lapbulsync::Service::Loans06::*part) {
  Totals n, d;
  if (nov.loans && (*nov.loans).*part) n = *((*nov.loans).*part);
  if (des.loans) {
    if ((*des.loans).*part) d = *((*des.loans).*part);
  } else {
    // November stands in when the December report has no loans at all. A December report that was
    // read but lacks this part leaves `d` empty, and its codes then count as 0.
    d = n;
  }
  return {n, d};
}

double At(const Totals& t, const std::string& k) {
  auto it = t.find(k);
  return it == t.end() ? 0 : it->second;
}

}  // namespace

void SetRebuildRowFailureForTest(int row) { g_fail_row.store(row); }

int64_t syncLapbul0610(RbbService& svc, const Context& ctx, std::string_view plan,
                       const LapbulSource& nov, const LapbulSource& des) {
  if (!nov.loans && !des.loans) return 0;
  const pull::PlanTable t = pull::Plan(svc, ctx, plan, "rbb_0610");
  if (!t.exists) return 0;
  // November decides which sectors are listed; December does so just when November has no loans.
  // This is a reference into the source's own data, not a copy.
  const auto& ranked_from = nov.loans ? nov.loans->sectors : des.loans->sectors;
  // A December report without sector totals ends the pull here as well, because the sum below
  // dereferences them unchecked.
  if (!ranked_from || (des.loans && !des.loans->sectors)) {
    logger::Get()->warn("⚠️ {} 0610: total sektor Form 06 tidak terbaca", kLog);
    return 0;
  }
  std::map<std::string, std::pair<double, double>> kept;
  try {
    for (const db::Row& r :
         svc.Pool()->Query("SELECT sektor_ekonomi, proyeksi_jun, proyeksi_des FROM " + t.quoted).rows) {
      const std::string code = StripRefCode(CellText(r, 0));
      if (!code.empty()) kept[code] = {Num(r[1]), Num(r[2])};
    }
  } catch (const std::exception& e) {
    logger::Get()->warn("⚠️ {} 0610: {}", kLog, e.what());
  }
  // Summed by code, so a sector that occurs more than once in December counts with its full
  // amount.
  Totals des_tot;
  if (des.loans)
    for (const auto& s : *des.loans->sectors) des_tot[s.sektor] += s.baki_debet;

  std::vector<std::vector<db::Value>> rows;
  for (const auto& s : *ranked_from) {
    // The limit counts rows written, not entries read, so a skipped entry without a code does not
    // use up a place. Nothing is sorted here: the source must deliver the largest sectors first.
    if (rows.size() == 5) break;
    if (s.sektor.empty()) continue;
    // With both months, 800 in November and 950 in December give 800 and 950; a sector December
    // lacks, or has at 0, gives 800 and 800. November alone also fills both columns, while
    // December alone leaves November at 0.
    double v_nov = 0, v_des = s.baki_debet;
    if (nov.loans) {
      v_nov = s.baki_debet;
      if (des.loans && At(des_tot, s.sektor) != 0) v_des = At(des_tot, s.sektor);
    }
    const auto k = kept.find(s.sektor);
    const double jun = k == kept.end() ? 0 : k->second.first;
    const double pdes = k == kept.end() ? 0 : k->second.second;
    rows.push_back({db::V("D01"), SandiFor(static_cast<int>(rows.size()) + 1, "061010000000"),
                    s.sektor, v_nov, v_des, jun, pdes});
  }
  // Returning before Rebuild keeps the old rows; an empty list passed on would delete them.
  if (rows.empty()) return 0;
  return Rebuild(svc, ctx, t,
                 "flag_detail, sandi, sektor_ekonomi, baki_debet_nov, baki_debet_des_prev, "
                 "proyeksi_jun, proyeksi_des",
                 7, rows);
}

int64_t syncLapbul0620(RbbService& svc, const Context& ctx, std::string_view plan,
                       const LapbulSource& nov, const LapbulSource& des) {
  if (!nov.loans && !des.loans) return 0;
  const pull::PlanTable t = pull::Plan(svc, ctx, plan, "rbb_0620");
  if (!t.exists) return 0;
  const auto [n, d] = Months(nov, des, &lapbulsync::Service::Loans06::by_purpose);
  pull::ColumnValues values;
  // The total 0620 is read from the report like the other codes and not added up here.
  for (const char* code : {"0621", "0622", "0624", "0625", "0626", "0627", "0620"})
    values[code] = {At(n, code), At(d, code)};
  return WriteRows(svc, ctx, t, {"baki_debet_nov", "baki_debet_des_prev"}, values);
}

int64_t syncLapbul0630(RbbService& svc, const Context& ctx, std::string_view plan,
                       const LapbulSource& nov, const LapbulSource& des) {
  if (!nov.loans && !des.loans) return 0;
  const pull::PlanTable t = pull::Plan(svc, ctx, plan, "rbb_0630");
  if (!t.exists) return 0;
  svc.ensureTableSchema(ctx, svc.GetDbNamePelaporan(), t.name, "rbb_0630");
  const auto [n, d] = Months(nov, des, &lapbulsync::Service::Loans06::by_size);
  const double total = At(n, "0630");
  pull::ColumnValues values;
  for (const char* code : {"0631", "0632", "0633", "0634", "0630"}) {
    double share = 0;
    // The share has two decimals: 250 of 1200 is 2083.33 ten-thousandths, rounded to 2083, which
    // gives 20.83. The total row is set to 100 directly, since rounded parts need not add up to
    // it: three equal thirds make 99.99. A total of 0 or less leaves the shares at 0, which avoids
    // the division.
    if (total > 0)
      share = std::string_view(code) == "0630" ? 100 : pull::Round(At(n, code) / total * 10000) / 100;
    values[code] = {At(n, code), share, At(d, code)};
  }
  return WriteRows(svc, ctx, t, {"baki_debet_nov", "baki_debet_nov_persen", "baki_debet_des_prev"},
                   values);
}

// The code decides first and the wording after it. "pelengkap" is tested before "tambahan", so a
// text with both words becomes 03, and whatever matches nothing, empty text included, becomes 01.
std::string mapLapbulJenisModalToRBB(std::string_view jenis_modal) {
  const std::string code = Trim(StripRefCode(jenis_modal));
  if (code == "1" || code == "01") return "01";
  if (code == "2" || code == "02") return "02";
  if (code == "3" || code == "03") return "03";
  const std::string lower = utils::Lower(jenis_modal);
  if (lower.find("pelengkap") != std::string::npos) return "03";
  if (lower.find("tambahan") != std::string::npos) return "02";
  return "01";
}

int64_t syncLapbul0700(RbbService& svc, const PullSources& src, const Context& ctx,
                       std::string_view plan, const LapbulSource& nov, const LapbulSource& des) {
  const pull::PlanTable t = pull::Plan(svc, ctx, plan, "rbb_0700");
  if (!t.exists) return 0;
  svc.ensureTableSchema(ctx, svc.GetDbNamePelaporan(), t.name, "rbb_0700");

  std::map<std::string, std::string> names;
  if (svc.tableExists(ctx, svc.MainName(), "lbi_ref_18_jenis_setoran_modal")) {
    try {
      for (const db::Row& r : svc.Pool()->Query(
               "SELECT TRIM(sandi), TRIM(deskripsi) FROM " +
               db::QuoteIdent(svc.MainName(), "lbi_ref_18_jenis_setoran_modal")).rows) {
        const std::string code = CellText(r, 0), name = CellText(r, 1);
        if (!code.empty() && !name.empty()) names[code] = name;
      }
    } catch (const std::exception& e) {
      logger::Get()->warn("⚠️ {} 0700 jenis setoran: {}", kLog, e.what());
    }
  }
  struct Line {
    std::string kind, name;
    double nov = 0, des = 0;
  };
  std::vector<Line> lines;
  // Finds a line by kind and holder while `lines` keeps the order of first appearance. It stores
  // indexes because pointers into the vector would break when it grows.
  std::map<std::pair<std::string, std::string>, size_t> at;
  // Answers whether the report could be read, not whether it held lines: a December report with no
  // capital lines still answers true and so stops November from being copied into December below.
  const auto add = [&](const LapbulSource& s, bool is_nov) {
    if (!src.data) return false;
    std::optional<std::vector<lapbulsync::Service::CapitalLine>> capital;
    try {
      capital = src.data->ReadCapital0006(ctx, s.prefix);
    } catch (const std::exception& e) {
      logger::Get()->warn("⚠️ {} 0700 Form 00_6 {}: {}", kLog, s.prefix, e.what());
    }
    if (!capital) return false;
    for (const auto& c : *capital) {
      const std::string kind = mapLapbulJenisModalToRBB(c.jenis_modal);
      std::string name;
      if (auto it = names.find(Trim(StripRefCode(c.jenis))); it != names.end()) name = it->second;
      if (name.empty()) name = c.jenis;
      if (name.empty()) name = "Setoran Modal / Pemegang Saham";
      // lines.size() is the index the new line is about to get, so the push has to follow at once.
      // Entries with the same kind and holder are added up: 300 and 200 become one line of 500.
      auto [it, fresh] = at.try_emplace({kind, name}, lines.size());
      if (fresh) lines.push_back({kind, name});
      (is_nov ? lines[it->second].nov : lines[it->second].des) += c.jumlah;
    }
    return true;
  };
  add(nov, true);
  const bool has_des = add(des, false);
  if (lines.empty()) {
    // Without capital lines, paid-in capital is taken from form 0310 as it stands now, so that
    // form has to be filled before this step. Index 0 is November and 1 December: 5000 less 1000
    // gives 4000, and a December result of 0 takes November's.
    const Loaded6 r0310 = load6ColTableBySandi(svc, ctx, plan, "rbb_0310");
    if (!r0310.found) return 0;
    const Amounts6 base = At(r0310.rows, "3101010000"), unpaid = At(r0310.rows, "3101020000");
    const double n = base[0] - unpaid[0], d = base[1] - unpaid[1];
    if (n == 0 && d == 0) return 0;
    lines.push_back({"01", "Modal Disetor (Realisasi Neraca)", n, d == 0 ? n : d});
  }
  if (!has_des)
    for (Line& l : lines)
      if (l.des == 0 && l.nov != 0) l.des = l.nov;

  // What the user typed: projections by kind and holder, and rows with projections only.
  struct Saved {
    // `v` follows the SELECT below: two actual amounts at 0 and 1, then the four projections at 2
    // to 5.
    std::string key, sandi, kind, name;
    std::array<double, 6> v{};
  };
  std::map<std::string, std::array<double, 4>> projections;
  std::vector<Saved> manual;
  // Stored rows and new lines both get their key here, so letter case and outer spaces in the
  // holder's name do not separate them, nor does a description after the kind's code.
  const auto key_of = [](std::string_view kind, std::string_view name) {
    return Trim(StripRefCode(kind)) + "|" + utils::Lower(utils::TrimSpace(name));
  };
  try {
    for (const db::Row& r : svc.Pool()->Query(
             "SELECT IFNULL(sandi, '070100000000'), jenis_modal, nama_pemegang_saham, "
             "kinerja_posisi_terakhir, kinerja_proyeksi_des_prev, proyeksi_jun, proyeksi_des, "
             "proyeksi_des_next1, proyeksi_des_next2 FROM " + t.quoted + " ORDER BY id").rows) {
      Saved s{key_of(CellText(r, 1), CellText(r, 2)), CellText(r, 0), CellText(r, 1), CellText(r, 2)};
      for (size_t i = 0; i < 6; ++i) s.v[i] = Num(r[3 + i]);
      // When rows share a key, the one with the highest id wins, because the query is ordered by
      // id.
      projections[s.key] = {s.v[2], s.v[3], s.v[4], s.v[5]};
      if (s.v[0] == 0 && s.v[1] == 0 && (s.v[2] || s.v[3] || s.v[4] || s.v[5]))
        manual.push_back(std::move(s));
    }
  } catch (const std::exception& e) {
    logger::Get()->warn("⚠️ {} 0700: {}", kLog, e.what());
    projections.clear();
    manual.clear();
  }

  std::vector<std::vector<db::Value>> rows;
  std::set<std::string> used;
  for (const Line& l : lines) {
    const std::string key = key_of(l.kind, l.name);
    used.insert(key);
    std::array<double, 4> p{};
    if (auto it = projections.find(key); it != projections.end()) p = it->second;
    const double last = l.des != 0 ? l.des : l.nov;
    // Only a line whose four projections are all 0 is prefilled, each with the latest amount: 700
    // in November and 900 in December give 900 four times. One typed value is enough to keep all
    // four as they are, zeros included.
    if (p == std::array<double, 4>{} && last > 0) p = {last, last, last, last};
    rows.push_back({db::V("D01"), SandiFor(static_cast<int>(rows.size()) + 1, "070100000000"),
                    l.kind, l.name, l.nov, l.des, p[0], p[1], p[2], p[3]});
  }
  for (const Saved& s : manual) {
    // A row whose key matches a report line has already passed its projections to that line
    // through the map, so adding it again would count it twice.
    if (used.count(s.key)) continue;
    rows.push_back({db::V("D01"), SandiFor(static_cast<int>(rows.size()) + 1, s.sandi), s.kind,
                    s.name, s.v[0], s.v[1], s.v[2], s.v[3], s.v[4], s.v[5]});
  }
  return Rebuild(svc, ctx, t,
                 "flag_detail, sandi, jenis_modal, nama_pemegang_saham, kinerja_posisi_terakhir, "
                 "kinerja_proyeksi_des_prev, proyeksi_jun, proyeksi_des, proyeksi_des_next1, "
                 "proyeksi_des_next2",
                 10, rows);
}

// Turns YYYYMM into the month's last day: 202402 gives 2024-02-29 and 202302 gives 2023-02-28.
// Wrong length, a character other than a digit or a month such as 13 gives an empty string, which
// the caller treats as no date.
std::string endOfMonthDateString(std::string_view periode) {
  if (periode.size() != 6) return "";
  for (char c : periode)
    if (c < '0' || c > '9') return "";
  const int y = std::atoi(std::string(periode.substr(0, 4)).c_str());
  const int m = std::atoi(std::string(periode.substr(4, 2)).c_str());
  if (m < 1 || m > 12) return "";
  static constexpr int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  int d = kDays[m - 1];
  // Century years are leap years just when 400 divides them: 2000 has 29 days in February and 2100
  // has 28.
  if (m == 2 && ((y % 4 == 0 && y % 100 != 0) || y % 400 == 0)) d = 29;
  char buf[16];
  std::snprintf(buf, sizeof buf, "%04d-%02d-%02d", y, m, d);
  return buf;
}

// The ratio in percent, 25 and not 0.25; 0 means that none was found. The report's own ratio comes
// first, then the TKS value for the month's last day.
double lookupHistoricalKpmmPct(const PullSources& src, const Context& ctx,
                               const std::string& prefix, const std::string& periode) {
  try {
    if (src.data)
      if (auto rows = src.data->ReadRatioRows0008(ctx, prefix))
        for (const auto& r : *rows)
          if (lapbulsync::IsKpmmRatioCode(r.code)) {
            if (r.value > 0) return r.value;
            // The first KPMM row settles the matter: if its value is not positive, the search goes
            // on in TKS and not in later rows.
            break;
          }
    const std::string day = endOfMonthDateString(periode);
    if (!day.empty() && src.tks)
      if (auto v = src.tks->HistoricalKpmm(ctx, day); v && *v > 0) return *v;
  } catch (const std::exception& e) {
    logger::Get()->warn("⚠️ {} KPMM {}: {}", kLog, prefix, e.what());
  }
  return 0;
}

namespace {

// `set` holds just the codes that were read, so a missing code differs from one read as 0. `found`
// tells that loans or depositors were read; a ratio in `pct` alone does not set it.
struct Inputs0400 {
  std::map<std::string, double> set;
  double pct = 0;
  bool found = false;
};

Inputs0400 Collect(const PullSources& src, const Context& ctx, const LapbulSource& s) {
  Inputs0400 in;
  if (s.loans) {
    in.found = true;
    if (s.loans->npl) {
      // One amount serves two rows of the form, so the pairs here and on the next line must stay
      // equal.
      in.set["0421241"] = in.set["0402910"] = pull::Round(s.loans->npl->npl);
      in.set["0421231"] = in.set["0421132"] = pull::Round(s.loans->npl->npl_net);
    }
    if (s.loans->top25_debtors) in.set["0402904"] = pull::Round(*s.loans->top25_debtors);
    if (s.loans->low_quality) in.set["0402913"] = pull::Round(*s.loans->low_quality);
  }
  if (src.data) {
    try {
      if (auto top = src.data->TopDepositors(ctx, s.prefix, 25)) {
        in.found = true;
        in.set["0402921"] = pull::Round(*top);
      }
    } catch (const std::exception& e) {
      logger::Get()->warn("⚠️ {} 0400 deposan {}: {}", kLog, s.prefix, e.what());
    }
  }
  in.pct = lookupHistoricalKpmmPct(src, ctx, s.prefix, s.periode);
  return in;
}

// `has` separates a stored 0 from a missing code, which the returned number alone cannot do.
double Get(const std::map<std::string, double>& m, const std::string& k, bool* has = nullptr) {
  auto it = m.find(k);
  if (has) *has = it != m.end();
  return it == m.end() ? 0 : it->second;
}

}  // namespace

int64_t syncLapbul0400(RbbService& svc, const PullSources& src, const Context& ctx,
                       std::string_view plan, const LapbulSource& nov, const LapbulSource& des) {
  const pull::PlanTable t = pull::Plan(svc, ctx, plan, "rbb_0400");
  if (!t.exists) return 0;
  Inputs0400 n = Collect(src, ctx, nov), d = Collect(src, ctx, des);
  if (!n.found && !d.found) return 0;
  const RowSet6 cur = load6ColTableBySandi(svc, ctx, plan, "rbb_0400").rows;
  const Form0400CrossInputs cross =
      loadForm0400CrossInputs(svc, ctx, plan, std::nullopt, std::nullopt, std::nullopt);
  const Amounts6 atmr = At(cur, "0421112"), modal = At(cur, "0421111");
  // Works back from ratio to risk-weighted assets: capital of 1500 at 25 percent gives 6000. An
  // amount already in the form is left alone. Capital comes from 0700 and, if that is 0, from row
  // 0421111, so 0700 should be filled before this step. `col` is 0 for November and 1 for December
  // in each array used.
  const auto from_pct = [&](Inputs0400& in, int col) {
    if (in.pct <= 0 || atmr[col] != 0) return;
    double capital = cross.modal_tot_0700[col];
    if (capital == 0) capital = modal[col];
    if (capital > 0) in.set["0421112"] = pull::Round(capital / (in.pct / 100));
  };
  from_pct(n, 0);
  from_pct(d, 1);
  // The workpaper is consulted only when November has neither a stored nor a derived amount, so
  // this has to come after both from_pct calls.
  if (atmr[0] == 0 && Get(n.set, "0421112") == 0 && src.tks) {
    try {
      const auto stored = src.tks->FindStoredWorkpaper(ctx, nov.periode);
      const auto& w = stored.paper;
      double a = w.kpmm.N("totalAtmr");
      if (a == 0) a = w.atmr.N("totalAtmr");
      if (a > 0) {
        n.set["0421112"] = pull::Round(a);
        if (Get(d.set, "0421112") == 0) d.set["0421112"] = pull::Round(a);
      }
      const std::pair<const char*, double> more[] = {{"0421132", w.kap.N("asetProduktifBermasalah")},
                                                     {"0421241", w.npl.N("nplGross")},
                                                     {"0421231", w.npl.N("nplNet")}};
      // Fills gaps only: an amount read from the report is kept, and a workpaper value of 0 or
      // less is ignored.
      for (const auto& [code, v] : more)
        if (Get(n.set, code) == 0 && v > 0) n.set[code] = pull::Round(v);
    } catch (const std::exception& e) {
      logger::Get()->info("{} 0400 tanpa kertas kerja TKS: {}", kLog, e.what());
    }
  }
  pull::ColumnValues values;
  for (const char* code :
       {"0421241", "0421231", "0402904", "0402913", "0402910", "0421132", "0402921", "0421112"}) {
    bool in_n = false, in_d = false;
    const double vn = Get(n.set, code, &in_n), vd = Get(d.set, code, &in_d);
    // A code that neither month supplied is left out of `values`, so nothing is written for it.
    if (!in_n && !in_d) continue;
    const Amounts6 c = At(cur, code);
    const double nov_v = in_n ? vn : c[0];
    double des_v = c[1];
    if (in_d) des_v = vd;
    else if (!d.found && in_n && c[1] == 0) des_v = nov_v;
    values[code] = {nov_v, des_v};
  }
  return WriteRows(svc, ctx, t, {"saldo_nov", "proyeksi_des_prev"}, values);
}

}  // namespace rovalt::rbb
