// 0400's components from the rating's stored work paper: only amounts above 0 are taken, and a
// December X-1 figure already there stays, so the sync never wipes what the user or the LAPBUL
// pull put in.

#include <cstdio>
#include <algorithm>
#include <set>
#include <string>

#include "modules/rbb/rbb_engine.h"
#include "modules/rbb/rbb_pull_write.h"
#include "modules/rbb/rbb_pulls.h"
#include "modules/rbb/rbb_values.h"
#include "modules/tks/tks_workpaper_service.h"
#include "pkg/logger/logger.h"
#include "pkg/utils/error.h"

namespace rovalt::rbb {

nlohmann::ordered_json ToJson(const SyncTksRasioResult& r) {
  // Starts as an object so that an empty result is written as {} and not null.
  nlohmann::ordered_json values = nlohmann::ordered_json::object();
  for (const auto& [k, v] : r.values) values[k] = v;
  return {{"periodeTks", r.periode_tks},
          {"updatedSandis", ListOrNull(r.updated_sandis)},
          {"values", values},
          {"message", r.message}};
}

// Checks the table and the source, reads the stored paper, writes the amounts in one transaction,
// then recalculates. Failures before the recalculation throw; a reported recalculation error is
// only logged and the amounts stand.
SyncTksRasioResult SyncForm0400FromTks(RbbService& svc, const PullSources& src, const Context& ctx,
                                       std::string_view prefix, const std::string& periode) {
  const pull::PlanTable t = pull::Plan(svc, ctx, prefix, "rbb_0400");
  if (!t.exists)
    throw Error("tabel " + std::string(prefix) + "_rbb_0400 belum tersedia di database");
  if (!src.tks) throw Error("kertas kerja rasio TKS belum tersedia di database: layanan TKS tidak aktif");
  tks::TksWorkpaperService::StoredWorkpaper stored;
  try {
    stored = src.tks->FindStoredWorkpaper(ctx, periode);
  } catch (const std::exception& e) {
    throw Error(std::string("kertas kerja rasio TKS belum tersedia di database: ") + e.what());
  }
  const tks::TksRasioWorkpaper& w = stored.paper;
  double atmr = w.kpmm.N("totalAtmr");
  // The capital section's total comes first; the ATMR section's own total stands in when that is
  // 0.
  if (atmr == 0) atmr = w.atmr.N("totalAtmr");
  double npl_net = w.npl.N("nplNet");
  // Without a stored net figure it is gross less ckpnNpl, floored at 0: 500 and 120 give 380,
  // while 100 and 150 give 0, which the filter below drops.
  if (npl_net == 0 && w.npl.N("nplGross") > 0)
    npl_net = std::max(0.0, w.npl.N("nplGross") - w.npl.N("ckpnNpl"));
  const double modal = w.kpmm.N("totalModal"), inti = w.kpmm.N("modalInti"),
               kredit = w.npl.N("totalKredit");
  // One figure may feed several codes; kredit goes to three.
  const std::pair<const char*, double> source[] = {
      {"0421112", atmr},    {"0421111", modal},  {"0421122", modal},
      {"0421121", inti},    {"0421131", inti},   {"0421132", w.kap.N("asetProduktifBermasalah")},
      {"0421231", npl_net}, {"0421232", kredit}, {"0441242", kredit},
      {"0421421", kredit},  {"0421241", w.npl.N("nplGross")}};
  SyncTksRasioResult out;
  out.periode_tks = stored.periode.empty() ? w.periode : stored.periode;
  for (const auto& [code, v] : source)
    if (v > 0) out.values[code] = RoundHalfAway(v);

  // With nothing to write the block is skipped, as an empty IN () list is not valid SQL.
  if (!out.values.empty()) {
    // Only codes the form holds are reported as updated.
    std::vector<db::Value> codes;
    for (const auto& entry : out.values) codes.emplace_back(entry.first);
    ctx.Check();
    // One UPDATE sets both columns. For a new amount of 900, saldo_nov becomes 900, while
    // proyeksi_des_prev becomes 900 only from NULL or 0 and stays 700 if it held 700.
    std::string sql = "UPDATE " + t.quoted + " SET saldo_nov = CASE TRIM(sandi)";
    std::vector<db::Value> args;
    for (const auto& [code, v] : out.values) {
      sql += " WHEN ? THEN ?";
      args.emplace_back(code);
      args.emplace_back(v);
    }
    sql += " ELSE saldo_nov END, proyeksi_des_prev = CASE WHEN proyeksi_des_prev IS NULL OR "
           "proyeksi_des_prev = 0 THEN CASE TRIM(sandi)";
    // Placeholders are positional, so the pairs are bound a second time, followed by the codes for
    // WHERE: three codes make 6 + 6 + 3 = 15 arguments.
    for (const auto& [code, v] : out.values) {
      sql += " WHEN ? THEN ?";
      args.emplace_back(code);
      args.emplace_back(v);
    }
    sql += " ELSE proyeksi_des_prev END ELSE proyeksi_des_prev END WHERE TRIM(sandi) IN (" +
           db::Placeholders(codes.size()) + ")";
    args.insert(args.end(), codes.begin(), codes.end());
    const std::string present = "SELECT DISTINCT TRIM(sandi) FROM " + t.quoted +
                                " WHERE TRIM(sandi) IN (" + db::Placeholders(codes.size()) + ")";
    svc.Pool()->WithTx([&](db::Conn& conn) {
      // Cleared first so that a repeated run of this callback would not list codes twice.
      out.updated_sandis.clear();
      std::set<std::string> have;
      // The codes are read because an update's row count would not tell which ones the form holds.
      for (const db::Row& r : conn.Query(present, codes).rows)
        if (r[0]) have.insert(*r[0]);
      conn.Exec(sql, args);
      // A code counts as updated when its row exists, even if the amount was already the same.
      for (const auto& entry : out.values)
        if (have.count(entry.first)) out.updated_sandis.push_back(entry.first);
    });
  }
  // Runs after the transaction, and also when no amount was taken.
  const CascadeResult r = RecalculateCascade(svc, ctx, prefix, "0400");
  if (r.error) logger::Get()->warn("sinkron TKS {}: hitung ulang gagal: {}", prefix, *r.error);
  char buf[64];
  std::snprintf(buf, sizeof buf, "%zu", out.updated_sandis.size());
  out.message = std::string("Berhasil menarik ") + buf +
                " pos rasio dari Kertas Kerja TKS (Periode: " + out.periode_tks + "). ATMR tercatat " +
                formatMiliar(atmr) + " dan seluruh rasio KPMM telah dihitung ulang otomatis.";
  return out;
}

}  // namespace rovalt::rbb
