// The engine's endpoints: recalculate, batch save, quick projection, auto-balance and the
// projection summary. A bad body or a name that breaks the rule on names is the caller's fault
// (400); everything the engine refuses or fails answers 200 with success false, its database
// causes behind an Indonesian context.

#include <string>

#include "http/handler_util.h"
#include "modules/rbb/rbb_catalog.h"
#include "modules/rbb/rbb_body.h"
#include "modules/rbb/rbb_engine.h"
#include "modules/rbb/rbb_handler.h"
#include "modules/rbb/rbb_names.h"
#include "pkg/database/database.h"
#include "pkg/utils/strings.h"

namespace rovalt::rbb {
namespace {

using http::Request;
using http::Response;
using namespace body;

// Called from the catch blocks of the handlers. The exception must arrive by reference, since a
// copy into std::exception would lose the type tested here.
void Refuse(Response& res, const std::exception& e) {
  // The pointer form of the cast yields null for other types instead of throwing, so only database
  // errors get the prefix and the rest keep their own text.
  if (dynamic_cast<const db::DbError*>(&e))
    return writeFail(res, 200, std::string("kesalahan database: ") + e.what());
  writeFail(res, 200, e.what());
}

// The separator goes in front of an item once something is already there: "0310" and "0320" give
// "0310, 0320", and an empty list gives an empty string.
std::string Join(const std::vector<std::string>& items) {
  std::string out;
  for (const std::string& s : items) out += (out.empty() ? "" : ", ") + s;
  return out;
}

}  // namespace

// The returned function holds a reference to the service, so the service must outlive it. It
// passes no report code, which leaves the plan's own register row to be chosen by default.
CascadeFn EngineCascade(RbbService& svc) {
  return [&svc](const Context& ctx, const std::string& prefix, const std::string& form) {
    const CascadeResult r = RecalculateCascade(svc, ctx, prefix, form);
    // The cascade hands back a failed step as a value. It is turned into an exception here because
    // the hook has no return value to carry it.
    if (r.error) throw Error(*r.error);
  };
}

void RbbHandler::Recalculate(Request& req, Response& res) {
  std::string prefix, kode, form;
  // The lambda fills the locals above, so they may be used only after ReadBody has returned true.
  if (!ReadBody(req, res, [&](const nlohmann::json& body) {
        prefix = Text(body, "prefixTable", "prefix_table");
        kode = Text(body, "kodeLaporan", "kode_laporan");
        form = Text(body, "formCode");
        if (prefix.empty()) throw InvalidInput("prefixTable wajib disertakan");
        CheckName(prefix);
      }))
    return;
  // Stands before the cascade so that a REB code is turned away before a recalculation writes to
  // the plan's tables.
  if (IsRebCode(utils::TrimSpace(kode)))
    return writeFail(res, 200, "Hitung ulang otomatis hanya berlaku untuk RBB (RBBPRK27)");
  try {
    const CascadeResult r = RecalculateCascade(svc_, Context(req.deadline), prefix, form, kode);
    // A failure midway answers with the error alone; forms recalculated before the failing step
    // are not listed.
    if (r.error) return writeFail(res, 200, *r.error);
    const std::string message =
        r.forms.empty() ? "Hitung ulang selesai."
                        : "Hitung ulang berhasil memperbarui subtotal & rasio pada form: " +
                              Join(r.forms) + ".";
    writeJSON(res, 200,
              {{"success", true},
               {"message", message},
               {"data",
                {{"success", true},
                 {"message", message},
                 {"recalculatedForms", ListOrNull(r.forms)},
                 {"modalInti", r.modal_inti}}}});
  } catch (const std::exception& e) {
    Refuse(res, e);
  }
}

void RbbHandler::BatchSave(Request& req, Response& res) {
  BatchSaveRequest r;
  // Both spellings are kept in separate fields, unlike in the other handlers, and go to the engine
  // side by side.
  if (!ReadBody(req, res, [&](const nlohmann::json& body) {
        r.prefix_table = Text(body, "prefixTable");
        r.prefix_alias = Text(body, "prefix_table");
        r.kode_laporan = Text(body, "kodeLaporan");
        r.kode_alias = Text(body, "kode_laporan");
        r.form_code = Text(body, "formCode");
        r.form_alias = Text(body, "form_code");
        // Missing or null rows leave the default empty array in place, so they are not an error
        // here.
        if (const nlohmann::json* rows = http::Member(body, "rows"); rows && !rows->is_null()) {
          Need(rows->is_array());
          // Each element must be an object before the array is copied; one wrong element refuses
          // the whole body.
          for (const nlohmann::json& o : *rows) Need(o.is_object());
          r.rows = *rows;
        }
        CheckName(r.prefix_table.empty() ? r.prefix_alias : r.prefix_table);
        const std::string form = r.form_code.empty() ? r.form_alias : r.form_code;
        // An empty form code passes this check. Otherwise the trimmed text must satisfy the rule
        // used for prefixes, so "0320 " is tested as "0320".
        if (!form.empty() && !IsValidPrefix(utils::TrimSpace(form)))
          throw InvalidInput("formCode tidak valid: " + form);
      }))
    return;
  // There is no try block here: failures are expected in the result's success and error fields,
  // and an exception would leave this handler.
  const BatchSaveResult out = BatchSaveFormRows(svc_, Context(req.deadline), r);
  if (!out.success) return writeFail(res, 200, out.error.value_or("gagal menyimpan baris"));
  writeJSON(res, 200,
            {{"success", true},
             {"message", out.message},
             {"data",
              {{"success", true},
               {"message", out.message},
               {"updatedRows", out.updated_rows},
               {"recalculatedForms", ListOrNull(out.recalculated_forms)}}}});
}

void RbbHandler::AutoProject(Request& req, Response& res) {
  AutoProjectRequest r;
  if (!ReadBody(req, res, [&](const nlohmann::json& body) {
        r.prefix_table = Text(body, "prefixTable", "prefix_table");
        // An empty code keeps the request's default RBBPRK27; likewise a blank basePeriod keeps
        // des_prev.
        if (std::string k = Text(body, "kodeLaporan"); !k.empty()) r.kode_laporan = k;
        if (std::string b = Text(body, "basePeriod"); !utils::TrimSpace(b).empty())
          r.base_period = b;
        r.overwrite_existing = Flag(body, "overwriteExisting");
        r.kredit_growth_pct = Number(body, "kreditGrowthPct");
        r.dpk_growth_pct = Number(body, "dpkGrowthPct");
        r.other_asset_pct = Number(body, "otherAssetPct");
        r.pend_bunga_pct = Number(body, "pendBungaPct");
        r.beban_bunga_pct = Number(body, "bebanBungaPct");
        r.beban_ops_pct = Number(body, "bebanOpsPct");
        r.modal_growth_pct = Number(body, "modalGrowthPct");
        CheckName(r.prefix_table);
      }))
    return;
  try {
    // The rbb:: qualifier is needed: inside this member function the plain name finds the
    // handler's own AutoProject, which hides the free function.
    const AutoProjectResult out = rbb::AutoProject(svc_, Context(req.deadline), r);
    writeJSON(res, 200, {{"success", true}, {"message", out.message}, {"data", ToJson(out)}});
  } catch (const std::exception& e) {
    Refuse(res, e);
  }
}

void RbbHandler::AutoBalance(Request& req, Response& res) {
  std::string prefix;
  if (!ReadBody(req, res, [&](const nlohmann::json& body) {
        prefix = Text(body, "prefixTable", "prefix_table");
        Text(body, "kodeLaporan", "kode_laporan");  // accepted, not used
        if (prefix.empty()) throw InvalidInput("prefixTable wajib diisi");
        CheckName(prefix);
      }))
    return;
  try {
    // The result has the same type as the quick projection's, so one ToJson serves both answers.
    const AutoProjectResult out = AutoBalanceNeraca(svc_, Context(req.deadline), prefix);
    writeJSON(res, 200, {{"success", true}, {"message", out.message}, {"data", ToJson(out)}});
  } catch (const std::exception& e) {
    Refuse(res, e);
  }
}

void RbbHandler::GetProjectionSummary(Request& req, Response& res) {
  // The name comes from the query string, so no ReadBody call stands in front and both refusals
  // with 400 are written by hand below.
  const std::string prefix(utils::TrimSpace(req.Query("prefixTable")));
  if (prefix.empty()) return writeFail(res, 400, "prefixTable wajib diisi");
  if (!IsValidPrefix(prefix)) return writeFail(res, 400, "prefixTable tidak valid: " + prefix);
  // The summary is computed while the arguments of writeJSON are evaluated, so a failed load
  // reaches Refuse before a success answer has been started.
  try {
    writeJSON(res, 200,
              {{"success", true}, {"data", ToJson(rbb::GetProjectionSummary(svc_, Context(req.deadline), prefix))}});
  } catch (const std::exception& e) {
    Refuse(res, e);
  }
}

}  // namespace rovalt::rbb
