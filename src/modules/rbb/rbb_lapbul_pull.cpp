// The realisation pull: which monthly reports serve November and December X-1, the positions of
// 0310, 0320 and 0330 copied from them, the detail forms, and the cascade over the whole plan.
// A pull never fails for what it cannot find: every step answers its count and logs its cause,
// so the message tells the user what arrived.

#include <cstdio>
#include <cstdlib>
#include <string>

#include "modules/lapbul/lapbul_data_service.h"
#include "modules/rbb/rbb_engine.h"
#include "modules/rbb/rbb_names.h"
#include "modules/rbb/rbb_pull_write.h"
#include "modules/rbb/rbb_pulls.h"
#include "pkg/logger/logger.h"
#include "pkg/utils/error.h"
#include "pkg/utils/strings.h"

namespace rovalt::rbb {
namespace pull {

// Resolves a plan table without throwing for the expected gaps: no connection pool, an invalid
// prefix or a missing table all leave `exists` false. Callers must test it before using `quoted`,
// which is filled only for a table that was found.
PlanTable Plan(RbbService& svc, const Context& ctx, std::string_view prefix,
               std::string_view master) {
  PlanTable t;
  if (!svc.Pool() || !IsValidPrefix(prefix)) return t;
  const std::string reporting = svc.GetDbNamePelaporan();
  t.name = ReportTableName(prefix, master);
  if (!svc.tableExists(ctx, reporting, t.name)) return t;
  t.quoted = db::QuoteIdent(reporting, t.name);
  t.exists = true;
  return t;
}

// Writes all codes in one statement. For column saldo_nov and the code 100 with value 5 it builds
// UPDATE t SET saldo_nov = CASE TRIM(sandi) WHEN ? THEN ? ELSE saldo_nov END WHERE TRIM(sandi) IN
// (?), with the arguments 100, 5, 100. Codes are matched after trimming the stored value, so
// padded codes are found.
uint64_t UpdateBySandi(db::Conn& conn, const std::string& quoted,
                       const std::vector<std::string_view>& cols, const ColumnValues& values) {
  // Without values the CASE would have no branch and the IN list would be empty, which is not
  // valid SQL.
  if (values.empty() || cols.empty()) return 0;
  std::string sql = "UPDATE " + quoted + " SET ";
  std::vector<db::Value> args;
  // Each code is bound twice per column, as code and value, and once more in the WHERE list: 3
  // codes and 2 columns make 3 * (2 * 2 + 1) = 15 arguments.
  args.reserve(values.size() * (2 * cols.size() + 1));
  for (size_t c = 0; c < cols.size(); ++c) {
    const std::string col = db::QuoteIdent(cols[c]);
    sql += (c ? ", " : "") + col + " = CASE TRIM(sandi)";
    for (const auto& [code, v] : values) {
      sql += " WHEN ? THEN ?";
      args.emplace_back(code);
      // A code with fewer values than columns writes 0 into the remaining ones; it does not leave
      // them as they were.
      args.emplace_back(c < v.size() ? v[c] : 0.0);
    }
    // A CASE without ELSE yields NULL where no branch matches, so the column falls back to its own
    // value.
    sql += " ELSE " + col + " END";
  }
  sql += " WHERE TRIM(sandi) IN (" + db::Placeholders(values.size()) + ")";
  // Arguments are bound by position, so the codes of the WHERE list must follow those of every SET
  // column.
  for (const auto& entry : values) args.emplace_back(entry.first);
  return conn.Exec(sql, args).affected_rows;
}

}  // namespace pull

namespace {

constexpr const char* kLog = "[RBB Tarik Lapbul]";

// The number must fill all four leading characters: "2025-11" gives 2025, while "202" and "25_1"
// give 0, which callers take as no year.
int64_t LeadingYear(std::string_view s) {
  if (s.size() < 4) return 0;
  const std::string head(s.substr(0, 4));
  char* end = nullptr;
  const long v = std::strtol(head.c_str(), &end, 10);
  return end == head.c_str() + 4 ? v : 0;
}

std::string Join(const std::vector<std::string>& items) {
  std::string out;
  for (const std::string& s : items) out += (out.empty() ? "" : ", ") + s;
  return out;
}

// Keeps the order of arrival and drops repeats, because the cascade may name a form the pull has
// already listed.
void AddForm(std::vector<std::string>& forms, const std::string& form) {
  for (const std::string& f : forms)
    if (f == form) return;
  forms.push_back(form);
}

using Positions = std::map<std::string, double>;

pull::ColumnValues OneColumn(const Positions& p) {
  pull::ColumnValues out;
  for (const auto& [code, v] : p) out[code] = {v};
  return out;
}

// Copies November into `saldo_nov` and December into `proyeksi_des_prev` of one position form,
// both in one transaction; a position the report lacks keeps its value.
int64_t CopyPositions(RbbService& svc, const Context& ctx, std::string_view plan,
                      std::string_view master, const std::optional<Positions>& nov,
                      const std::optional<Positions>& des, const std::string& source) {
  const pull::PlanTable t = pull::Plan(svc, ctx, plan, master);
  if (!t.exists) {
    logger::Get()->warn("⚠️ {} {}_{} <- {}: tabel rencana tidak ada", kLog, plan, master, source);
    return 0;
  }
  uint64_t n = 0;
  try {
    // An expired context is caught here like a database failure: this form counts 0 rows.
    ctx.Check();
    svc.Pool()->WithTx([&](db::Conn& conn) {
      // The count restarts inside the callback so that it covers just one run of it, should the
      // transaction be run again.
      n = 0;
      // A month whose read failed arrives as nullopt and its column is left alone, so the other
      // month can still be written.
      if (nov) n += pull::UpdateBySandi(conn, t.quoted, {"saldo_nov"}, OneColumn(*nov));
      if (des) n += pull::UpdateBySandi(conn, t.quoted, {"proyeksi_des_prev"}, OneColumn(*des));
    });
  } catch (const std::exception& e) {
    // The transaction has undone both months by now, so 0 is the true count and the pull can go on
    // with the next form.
    logger::Get()->warn("⚠️ {} {} <- {}: {}", kLog, t.name, source, e.what());
    return 0;
  }
  return static_cast<int64_t>(n);
}

// December X-1 of a position the December report did not fill follows November.
void fallbackDesWithNov(RbbService& svc, const Context& ctx, std::string_view plan) {
  for (const char* master : {"rbb_0310", "rbb_0320", "rbb_0330"}) {
    const pull::PlanTable t = pull::Plan(svc, ctx, plan, master);
    if (!t.exists) continue;
    try {
      // Zero and NULL both count as unfilled. With 500 in November, a December of 0 becomes 500
      // and one of 480 stays; a November of 0 or NULL changes nothing.
      svc.Pool()->Exec("UPDATE " + t.quoted +
                       " SET proyeksi_des_prev = saldo_nov WHERE (proyeksi_des_prev = 0 OR "
                       "proyeksi_des_prev IS NULL) AND saldo_nov <> 0");
    } catch (const std::exception& e) {
      logger::Get()->warn("⚠️ {} {}: {}", kLog, t.name, e.what());
    }
  }
}

std::optional<lapbulsync::Service::ReportRef> Search(const PullSources& src, const Context& ctx,
                                                     const std::string& periode,
                                                     lapbulsync::Service::PositionSearch how) {
  // No data source and a failed search both look like no report found, so the caller moves on to
  // its next choice.
  if (!src.data) return std::nullopt;
  try {
    return src.data->FindPositionReport(ctx, periode, how);
  } catch (const std::exception& e) {
    logger::Get()->warn("⚠️ {} pencarian Lapbul {}: {}", kLog, periode, e.what());
    return std::nullopt;
  }
}

// `f` must return an optional. Its nullopt after a failure means not read, which differs from a
// result that was read and is empty.
template <class F>
auto Read(const char* what, F&& f) -> decltype(f()) {
  try {
    return f();
  } catch (const std::exception& e) {
    logger::Get()->warn("⚠️ {} {}: {}", kLog, what, e.what());
    return std::nullopt;
  }
}

}  // namespace

void Normalize(TarikLapbulRequest& r) {
  r.prefix_table = std::string(utils::TrimSpace(r.prefix_table));
  if (r.prefix_table.empty()) r.prefix_table = std::string(utils::TrimSpace(r.prefix_alias));
  // The year is taken from the first source that has one: its own field, the alias, the period,
  // then the prefix. With no year given, a period of "2026-11" gives 2026. The prefix is trimmed
  // beforehand so that its leading characters can serve as the last resort.
  if (r.tahun_rbb == 0 && r.tahun_alias > 0) r.tahun_rbb = r.tahun_alias;
  if (r.tahun_rbb == 0) r.tahun_rbb = LeadingYear(r.periode);
  if (r.tahun_rbb == 0) r.tahun_rbb = LeadingYear(r.prefix_table);
}

nlohmann::ordered_json ToJson(const TarikLapbulResult& r) {
  return {{"success", true},
          {"message", r.message},
          {"updatedRows", r.updated_rows},
          {"updatedForms", ListOrNull(r.updated_forms)},
          {"periodeNov", r.periode_nov},
          {"periodeDes", r.periode_des}};
}

// Picks the two source reports, copies the position forms, fills December gaps, syncs the detail
// forms, and recalculates last because the calculated forms build on what was just written. Each
// position form commits on its own, so what was copied stays even if a later step ends the pull.
TarikLapbulResult TarikDataLapbul(RbbService& svc, const PullSources& src, const Context& ctx,
                                  TarikLapbulRequest req) {
  using Search_ = lapbulsync::Service::PositionSearch;
  Normalize(req);
  if (req.prefix_table.empty()) throw InvalidInput("prefixTable laporan RBB wajib disertakan");
  if (req.tahun_rbb <= 1) throw InvalidInput("tahun pelaporan RBB tidak valid");
  const std::string plan = req.prefix_table;
  // The realisation belongs to the year before the plan: a plan for 2026 looks for "202511" and
  // "202512". The check above keeps this year positive.
  const int64_t y = req.tahun_rbb - 1;
  const std::string nov_per = std::to_string(y) + "11", des_per = std::to_string(y) + "12";

  TarikLapbulResult out;
  bool nov_found = false, nov_from_latest = false;
  std::string latest_periode;
  // An exact November is preferred; otherwise the latest usable report stands in. `nov_found`
  // covers both cases, while `nov_from_latest` only selects the wording of the final message.
  if (auto exact = Search(src, ctx, nov_per, Search_::Exact)) {
    out.periode_nov = exact->prefix;
    nov_found = true;
  } else if (auto latest = Search(src, ctx, nov_per, Search_::Latest)) {
    out.periode_nov = latest->prefix;
    latest_periode = latest->periode;
    nov_found = nov_from_latest = true;
    logger::Get()->info(
        "ℹ️ {} Lapbul Nov {} belum ada, otomatis menggunakan data terakhir: Periode {} ({})", kLog,
        y, latest->periode, latest->prefix);
  } else {
    // With no report found, a name such as "202511_0" is still filled in: the reads below run with
    // it and the message shows it.
    out.periode_nov = nov_per + "_0";
  }
  // A usable report always has its balance sheet, so a found November serves December.
  if (auto exact = Search(src, ctx, des_per, Search_::Exact)) {
    out.periode_des = exact->prefix;
  } else if (nov_found) {
    // If only an earlier report was found for November, both months now share one prefix, which
    // lets the reads below be done once for both.
    out.periode_des = out.periode_nov;
  } else if (auto latest = Search(src, ctx, des_per, Search_::Latest)) {
    out.periode_des = latest->prefix;
  } else {
    out.periode_des = des_per + "_0";
  }

  struct PositionForm {
    const char* form;
    const char* master;
    const char* source;
  };
  // Each entry ties a plan form and its table to the report form whose positions fill it.
  for (const PositionForm& f : {PositionForm{"0310", "rbb_0310", "01"},
                                PositionForm{"0320", "rbb_0320", "02"},
                                PositionForm{"0330", "rbb_0330", "01_1"}}) {
    // An expired context ends the pull here, while the same check inside CopyPositions costs just
    // that form.
    ctx.Check();
    std::optional<Positions> nov, des;
    if (src.data) {
      nov = Read("posisi Nov", [&] { return src.data->SumPositions(ctx, out.periode_nov, f.source); });
      // One report serving both months is read once. If that read failed, December is missing too
      // and neither column is touched.
      des = out.periode_des == out.periode_nov
                ? nov
                : Read("posisi Des",
                       [&] { return src.data->SumPositions(ctx, out.periode_des, f.source); });
    }
    const int64_t n = CopyPositions(svc, ctx, plan, f.master, nov, des,
                                    std::string("lbi_2018_") + f.source);
    if (n > 0) {
      AddForm(out.updated_forms, f.form);
      out.updated_rows += n;
    }
  }
  // This has to follow the copying, since it fills December from the November values just written.
  // Its rows are not counted in `updated_rows`.
  fallbackDesWithNov(svc, ctx, plan);

  // Form 06 is the largest table a report has: each month is read once, with every part the
  // detail steps use.
  constexpr unsigned kParts = lapbulsync::Service::kSectors | lapbulsync::Service::kByPurpose |
                              lapbulsync::Service::kBySize | lapbulsync::Service::kNpl |
                              lapbulsync::Service::kLowQuality | lapbulsync::Service::kTopDebtors;
  LapbulSource nov{out.periode_nov, nov_per, std::nullopt};
  LapbulSource des{out.periode_des, des_per, std::nullopt};
  if (src.data) {
    nov.loans = Read("Form 06 Nov", [&] { return src.data->AggregateLoans06(ctx, nov.prefix, kParts); });
    // The same report again means the same loans, so this large table is not read a second time.
    des.loans = des.prefix == nov.prefix
                    ? nov.loans
                    : Read("Form 06 Des",
                           [&] { return src.data->AggregateLoans06(ctx, des.prefix, kParts); });
  }
  // A form enters the list and the total only when its sync changed something.
  const auto count = [&](const char* form, int64_t n) {
    if (n <= 0) return;
    AddForm(out.updated_forms, form);
    out.updated_rows += n;
  };
  // The first three syncs get only the loans read above; 0700 and 0400 are also handed the
  // sources.
  count("0610", syncLapbul0610(svc, ctx, plan, nov, des));
  count("0620", syncLapbul0620(svc, ctx, plan, nov, des));
  count("0630", syncLapbul0630(svc, ctx, plan, nov, des));
  count("0700", syncLapbul0700(svc, src, ctx, plan, nov, des));
  count("0400", syncLapbul0400(svc, src, ctx, plan, nov, des));

  // With nothing pulled there is nothing new to calculate from. A cascade error is only logged:
  // the pulled rows stay, and the forms it names are still listed.
  if (out.updated_rows > 0) {
    const CascadeResult r = RecalculateCascade(svc, ctx, plan, "ALL");
    if (r.error)
      logger::Get()->warn("⚠️ {} RecalculateCascade gagal: {}", kLog, *r.error);
    for (const std::string& f : r.forms) AddForm(out.updated_forms, f);
  }

  // The fixed buffer holds only the sentence; the list of forms is appended as a string
  // afterwards, so its length is not cut at 512 bytes.
  char buf[512];
  // Finding nothing is an ordinary answer: ToJson still reports success, and only this message and
  // the zero count tell the user.
  if (out.updated_rows == 0) {
    std::snprintf(buf, sizeof buf,
                  "Tidak ditemukan data Lapbul yang cocok pada periode %s (%s) atau periode "
                  "sebelumnya. Pastikan modul Lapbul sudah diproses atau upload berkas TXT kirim "
                  "Lapbul.",
                  nov_per.c_str(), out.periode_nov.c_str());
    out.message = buf;
  } else if (nov_from_latest) {
    std::snprintf(buf, sizeof buf,
                  "Berhasil menarik %lld baris realisasi Lapbul (Nov %lld belum ada, otomatis "
                  "ditarik dari Lapbul terakhir: Periode %s) serta menghitung ulang form: ",
                  static_cast<long long>(out.updated_rows), static_cast<long long>(y),
                  latest_periode.c_str());
    out.message = buf + Join(out.updated_forms);
  } else {
    std::snprintf(buf, sizeof buf,
                  "Berhasil menarik %lld baris realisasi Lapbul tahun %lld (Nov: %s, Des: %s) "
                  "serta menghitung ulang form: ",
                  static_cast<long long>(out.updated_rows), static_cast<long long>(y),
                  out.periode_nov.c_str(), out.periode_des.c_str());
    out.message = buf + Join(out.updated_forms);
  }
  return out;
}

}  // namespace rovalt::rbb
