// The one way derived rows are brought up to date: the cascade by changed form, the core-capital
// rule after it, and the batch save that stores a form's edited rows in one transaction before
// running it.

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <set>

#include "modules/rbb/rbb_catalog.h"
#include "modules/rbb/rbb_register.h"
#include "modules/rbb/rbb_engine.h"
#include "modules/rbb/rbb_names.h"
#include "modules/rbb/rbb_refs.h"
#include "modules/rbb/rbb_rows.h"
#include "pkg/database/database.h"
#include "pkg/logger/logger.h"
#include "pkg/utils/strings.h"

namespace rovalt::rbb {
namespace {

// 0310 and 0400 have two variants each: 0310 differs in where the current-year profit comes from,
// 0400 in the cross flag passed to its recalculation.
enum class Step { k0320, k0310, k0310Stored0320, k0620, k0630, k0400Cross, k0400Plain };

struct CascadeStep {
  Step step;
  bool passed_over = false;  // a failure does not end the cascade
};

struct CascadeLine {
  std::vector<std::string_view> codes;  // empty: every other code, ALL included
  std::vector<CascadeStep> steps;
};

// The first line whose codes hold the trimmed, upper-cased form code decides. An import keeps
// going past the credit forms and 0400, so that one bad sheet does not leave the balance sheet
// stale; 0400 after an import keeps its imported components (flag clear).
const std::vector<CascadeLine>& CascadeTable() {
  // Order matters in both directions. Lines are tried from the top, so the one without codes must
  // stay last or it would hide those below it. Within a line, 0320 comes before 0310 and 0400
  // comes last, because later steps are handed the rows of earlier ones.
  static const std::vector<CascadeLine> kTable = {
      {{"0610", "0700", "0822"}, {{Step::k0400Cross}}},
      {{"0620"}, {{Step::k0620}}},
      {{"0630"}, {{Step::k0630}, {Step::k0400Cross}}},
      {{"0320"}, {{Step::k0320}, {Step::k0310}, {Step::k0400Cross}}},
      {{"0330"}, {}},
      {{"0310"}, {{Step::k0310Stored0320}, {Step::k0400Cross}}},
      {{"0400"}, {{Step::k0400Plain}}},
      {{"IMPORT"},
       {{Step::k0320}, {Step::k0310}, {Step::k0620, true}, {Step::k0630, true},
        {Step::k0400Plain, true}}},
      {{}, {{Step::k0320}, {Step::k0310}, {Step::k0620}, {Step::k0630}, {Step::k0400Cross}}},
  };
  return kTable;
}

// "0630" gives the steps 0630 and 0400 with the cross flag. "0100" is on no line, so it falls to
// the last one and runs all five steps.
const CascadeLine& LineFor(const std::string& code) {
  for (const CascadeLine& line : CascadeTable()) {
    if (line.codes.empty()) return line;
    for (std::string_view c : line.codes)
      if (c == code) return line;
  }
  return CascadeTable().back();
}

bool IsSixColForm(std::string_view form) {
  return form == "0310" || form == "0320" || form == "0330" || form == "0400";
}
// In these forms a row can be addressed by its sandi when the request carries no id, and the batch
// save never rewrites that sandi.
bool IsKeyedForm(std::string_view form) {
  return IsSixColForm(form) || form == "0620" || form == "0630";
}

// A member as the text its cell would hold: JSON text unchanged, numbers in their shortest form.
std::string JsonText(const nlohmann::json& v) {
  if (v.is_null()) return {};
  if (v.is_string()) return v.get<std::string>();
  if (v.is_boolean()) return v.get<bool>() ? "true" : "false";
  // Floating numbers need their own branch to get the shortest form; integers, arrays and objects
  // go through dump, so 12 becomes "12".
  if (v.is_number_float()) return ShortestNumberText(v.get<double>());
  return v.dump();
}

// What the batch save needs to know of a column to turn a JSON value into a cell value.
struct ColInfo {
  std::string data_type;
  bool nullable = false;
};

}  // namespace

// Without a pool, a prefix or a matching report, has_row stays false and the other fields keep
// their defaults, so callers can tell a missing report from one that was read.
ModalIntiInfo lookupModalIntiAndKodeLaporan(RbbService& svc, const Context& ctx,
                                            std::string_view prefix,
                                            std::string_view requested_code) {
  ModalIntiInfo out;
  const std::string_view p = utils::TrimSpace(prefix);
  if (!svc.Pool() || p.empty()) return out;
  const std::string want = utils::Upper(utils::TrimSpace(requested_code));
  // A plan and its realisation share the prefix: the plan's row is meant unless the request
  // names the realisation or the prefix holds only a realisation.
  std::optional<RbbReport> rep =
      svc.FindReport(ctx, p, IsRebCode(want) ? std::string(kKodeReb) : std::string(kKodeRbb));
  // Only a request that did not name the realisation falls back to whatever report the prefix
  // holds; a realisation request without its report returns no row.
  if (!rep && !IsRebCode(want)) rep = svc.FindReport(ctx, p, "");
  if (!rep) return out;
  out.has_row = true;
  const std::string kode = utils::Upper(utils::TrimSpace(rep->kode_laporan));
  // A register row with a blank code counts as a plan.
  out.kode_laporan = kode.empty() ? std::string(kKodeRbb) : kode;
  out.modal_inti = splitNoSuratModal(rep->no_surat).modal_inti;
  return out;
}

void EnforceModalIntiNulls(RbbService& svc, const Context& ctx, std::string_view prefix,
                           int64_t modal_inti) {
  // Does nothing when the core capital calls for a three-year plan. The prefix is checked here
  // because it becomes part of a table name in the statement below.
  if (!svc.Pool() || HasThreeYears(modal_inti) || !IsValidPrefix(prefix)) return;
  const std::string reporting = svc.GetDbNamePelaporan();
  for (std::string_view master : {"rbb_0310", "rbb_0320", "rbb_0330", "rbb_0400"}) {
    if (!svc.tableExists(ctx, reporting, ReportTableName(prefix, master))) continue;
    // Each table has its own try, so a failure on one is logged and the remaining tables are still
    // cleared.
    try {
      svc.Pool()->Exec("UPDATE " + FormTable(reporting, prefix, master, kKodeRbb) +
                       " SET proyeksi_des_next1 = NULL, proyeksi_des_next2 = NULL");
    } catch (const std::exception& e) {
      logger::Get()->warn("gagal mengosongkan kolom X+1/X+2 {}_{}: {}", prefix, master, e.what());
    }
  }
}

// Picks the steps for the changed form, runs them in order and hands the fresh rows of one step to
// the next. Failures come back in the result's error instead of being thrown, and the forms listed
// are those whose step reported a recalculation.
CascadeResult RecalculateCascade(RbbService& svc, const Context& ctx, std::string_view prefix,
                                 std::string_view form_code, std::string_view requested_code) {
  CascadeResult out;
  const std::string p(utils::TrimSpace(prefix));
  if (!svc.Pool() || p.empty()) return out;
  ModalIntiInfo info;
  try {
    CheckPrefix(p);
    RequireReportOnPrefix(svc, p);
    info = lookupModalIntiAndKodeLaporan(svc, ctx, p, requested_code);
  } catch (const std::exception& e) {
    // An unreadable register says nothing about the core capital: clearing X+1/X+2 on it would
    // destroy a bank's three-year plan.
    out.error = e.what();
    return out;
  }
  out.modal_inti = info.modal_inti;
  // A realisation has no derived rows to run here: the result carries its core capital, no forms
  // and no error.
  if (IsRebCode(info.kode_laporan)) return out;
  std::string code = utils::Upper(utils::TrimSpace(form_code));
  if (code.empty()) code = "ALL";

  // Rows produced during this run. One that is still empty reaches the next step as a null
  // pointer, as all three do when 0700 was edited and only 0400 runs. The pointers stay valid
  // because these variables outlive the loop.
  std::optional<RowSet6> r0320, r0310;
  std::optional<RowSet4> r0630;
  auto opt = [](const auto& o) { return o ? &*o : nullptr; };
  for (const CascadeStep& s : LineFor(code).steps) {
    std::string_view form;
    bool done = false;
    try {
      switch (s.step) {
        case Step::k0320: {
          form = "0320";
          Step6 r = RecalculateForm0320(svc, ctx, p, info.modal_inti);
          done = r.recalculated;
          if (done) r0320 = std::move(r.rows);
          break;
        }
        case Step::k0310:
        case Step::k0310Stored0320: {
          form = "0310";
          // After an edit of 0310 alone its own current-year profit stands; 0400 still reads
          // the stored income statement.
          const bool own_profit = s.step == Step::k0310Stored0320;
          // These rows go to the 0400 step only; the 0310 call below gets a null pointer in their
          // place.
          if (own_profit) r0320 = load6ColTableBySandi(svc, ctx, p, "rbb_0320").rows;
          Step6 r = RecalculateForm0310(svc, ctx, p, info.modal_inti,
                                        own_profit ? nullptr : opt(r0320));
          done = r.recalculated;
          if (done) r0310 = std::move(r.rows);
          break;
        }
        case Step::k0620:
          form = "0620";
          done = RecalculateForm0620(svc, ctx, p);
          break;
        case Step::k0630: {
          form = "0630";
          Step4 r = RecalculateForm0630(svc, ctx, p);
          done = r.recalculated;
          if (done) r0630 = std::move(r.rows);
          break;
        }
        case Step::k0400Cross:
        case Step::k0400Plain:
          form = "0400";
          done = RecalculateForm0400(svc, ctx, p, info.modal_inti, s.step == Step::k0400Cross,
                                     opt(r0310), opt(r0320), opt(r0630));
          break;
      }
    } catch (const std::exception& e) {
      // A failure that is not passed over ends the run, but the forms finished before it stay
      // listed in the result. With IMPORT, a failing 0620 is only logged and 0630 still runs.
      if (!s.passed_over) {
        out.error = e.what();
        return out;
      }
      logger::Get()->warn("hitung ulang form {} dilewati: {}", form, e.what());
      continue;
    }
    if (done) out.forms.emplace_back(form);
  }
  // Comes after the steps so that X+1/X+2 values written by them are cleared as well. For 0330,
  // whose line has no steps, this is all the cascade does.
  EnforceModalIntiNulls(svc, ctx, p, info.modal_inti);
  return out;
}

// Checks the request, makes sure the report's table exists, updates the rows in one transaction
// and then runs the cascade for the form. Nothing is thrown to the caller from the checked part:
// exceptions end in a failed result that carries their text.
BatchSaveResult BatchSaveFormRows(RbbService& svc, const Context& ctx,
                                  const BatchSaveRequest& req) {
  BatchSaveResult out;
  auto fail = [&](std::string msg) {
    out.success = false;
    out.error = std::move(msg);
    return out;
  };
  // For prefix, report code and form code alike, the alias counts only when the main field is
  // empty.
  const std::string prefix = req.prefix_table.empty() ? req.prefix_alias : req.prefix_table;
  const std::string kode = req.kode_laporan.empty() ? req.kode_alias : req.kode_laporan;
  const std::string form_raw = req.form_code.empty() ? req.form_alias : req.form_code;
  if (!svc.Pool()) return fail("koneksi database belum siap");
  const std::string form(utils::TrimSpace(form_raw));
  if (utils::TrimSpace(prefix).empty() || form.empty())
    return fail("prefixTable dan formCode wajib disertakan");
  try {
    CheckPrefix(prefix);
    RequireReportOnPrefix(svc, prefix);
    // A request without rows is a plain recalculation, and its success depends on the cascade
    // alone.
    if (!req.rows.is_array() || req.rows.empty()) {
      CascadeResult c = RecalculateCascade(svc, ctx, prefix, form, kode);
      out.success = !c.error;
      out.error = c.error;
      out.message = "Tidak ada baris berubah; kalkulasi ulang dijalankan.";
      out.recalculated_forms = std::move(c.forms);
      return out;
    }
    const ModalIntiInfo info = lookupModalIntiAndKodeLaporan(svc, ctx, prefix, kode);
    const std::string master = resolveTableName(svc, ctx, prefix, form, kode);
    // The kind follows the master table that was resolved, not the code the request sent, so the
    // table name and the kind agree.
    const std::string kind = master.rfind("reb_", 0) == 0 ? std::string(kKodeReb)
                                                          : std::string(kKodeRbb);
    const std::string reporting = svc.GetDbNamePelaporan();
    const std::string table_name = ReportTableName(prefix, master);
    const std::string table = FormTable(reporting, prefix, form, kind);
    // The report's table may not exist yet. It is then created with the master's structure, which
    // is why the master tables are ensured first.
    if (!svc.tableExists(ctx, reporting, table_name)) {
      svc.EnsureMasterTables(ctx);
      try {
        svc.Pool()->Exec("CREATE TABLE IF NOT EXISTS " + table + " LIKE " +
                         db::QuoteIdent(svc.MainName(), master));
      } catch (const std::exception& e) {
        return fail("tabel " + table_name + " tidak ditemukan: " + e.what());
      }
    }
    svc.ensureTableSchema(ctx, reporting, table_name, master);

    // Read after the schema step so that columns added there are known. Names are lower-cased to
    // match the request's keys, and the map doubles as the list of permitted columns: a key
    // reaches the SQL text only if the table has that column.
    std::map<std::string, ColInfo> cols;
    {
      const db::ResultSet rs = svc.Pool()->Query(
          "SELECT column_name, data_type, is_nullable FROM information_schema.columns "
          "WHERE table_schema = ? AND table_name = ?",
          {reporting, table_name});
      for (const db::Row& r : rs.rows) {
        if (!r[0] || !r[1]) continue;
        cols[utils::Lower(*r[0])] = {utils::Lower(*r[1]), r[2] && utils::EqualFold(*r[2], "YES")};
      }
    }
    const bool keyed = IsKeyedForm(form);
    // Decided once for all rows: these forms may keep X+1/X+2 values only under a three-year plan.
    const bool clear_future = IsSixColForm(form) && !HasThreeYears(info.modal_inti);
    int64_t count = 0;
    size_t failing = 0;  // 1-based position of the object whose update failed
    // Last look at the context before the transaction; the row loop does not consult it.
    ctx.Check();
    try {
    svc.Pool()->WithTx([&](db::Conn& conn) {
      // Both counters are reset inside the callback, so running it again would not add to an
      // earlier count.
      count = 0;
      failing = 0;
      size_t pos = 0;
      // Each object is copied because the office rule below may change it, while the request
      // itself is const.
      for (nlohmann::json obj : req.rows) {
        // Counted before the skips, so the number matches the position in the request: if the
        // first object is empty and the second fails, the message says 2.
        ++pos;
        if (!obj.is_object() || obj.empty()) continue;
        const int64_t id = obj.contains("id") ? parseIDValue(obj["id"]).first : 0;
        const std::string sandi(
            utils::TrimSpace(obj.contains("sandi") ? JsonText(obj["sandi"]) : std::string()));
        // Only offices of the three kinds that report to a parent keep one.
        if (form == "1000" && obj.contains("jaringan_kantor") && obj.contains("kantor_induk")) {
          const std::string kindcode = StripRefCode(JsonText(obj["jaringan_kantor"]));
          if (kindcode != "21" && kindcode != "23" && kindcode != "26") obj["kantor_induk"] = "";
        }
        std::string set;
        std::vector<db::Value> args;
        std::set<std::string> seen;
        for (auto it = obj.begin(); it != obj.end(); ++it) {
          const std::string col = utils::Lower(utils::TrimSpace(it.key()));
          // The id and, on keyed forms, the sandi identify the row, so they are not among the
          // columns set.
          if (col == "id" || (keyed && col == "sandi")) continue;
          auto ci = cols.find(col);
          // Unknown keys are dropped silently. Keys that differ only in case or outer spaces name
          // the same column, and only the first one met is used, since SQL should not set a column
          // twice.
          if (ci == cols.end() || !seen.insert(col).second) continue;
          if (!set.empty()) set += ", ";
          set += db::QuoteIdent(col) + " = ?";
          // Null is written whatever the request sent for these two columns.
          if (clear_future && (col == "proyeksi_des_next1" || col == "proyeksi_des_next2"))
            args.emplace_back(db::Null{});
          else
            args.push_back(
                normalizeCellForDB(col, it.value(), ci->second.data_type, ci->second.nullable));
        }
        if (set.empty()) continue;
        std::string sql = "UPDATE " + table + " SET " + set;
        // The id wins over the sandi. An object with neither usable key is skipped, so no UPDATE
        // ever runs without a WHERE clause.
        if (id > 0) {
          sql += " WHERE id = ?";
          args.emplace_back(id);
        } else if (keyed && !sandi.empty()) {
          sql += " WHERE TRIM(sandi) = ?";
          args.emplace_back(sandi);
        } else {
          continue;
        }
        // Set only around the statement. An exception with a position gets the row message; one
        // raised elsewhere leaves 0 and is rethrown to the outer handler with its own text.
        failing = pos;
        conn.Exec(sql, args);
        failing = 0;
        ++count;
      }
    });
    } catch (const std::exception& e) {
      if (failing == 0) throw;
      return fail("gagal menyimpan baris ke-" + std::to_string(failing) + " Form " + form +
                  " (tidak ada baris yang disimpan): " + e.what());
    }
    // Runs once the transaction has ended, because the steps read the stored rows. An error here
    // gives a failed result although the edited rows are already stored.
    CascadeResult c = RecalculateCascade(svc, ctx, prefix, form, kode);
    if (c.error) return fail(*c.error);
    out.success = true;
    out.updated_rows = count;
    out.message = std::to_string(count) + " baris pada Form " + form + " berhasil disimpan.";
    if (!c.forms.empty()) {
      std::string list;
      for (const std::string& f : c.forms) list += (list.empty() ? "" : ", ") + f;
      out.message += " Hitung ulang otomatis dijalankan pada form: " + list + ".";
    }
    out.recalculated_forms = std::move(c.forms);
    return out;
  } catch (const std::exception& e) {
    return fail(e.what());
  }
}

}  // namespace rovalt::rbb
