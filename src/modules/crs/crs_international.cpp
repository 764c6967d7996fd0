// The international calculation: the year's accounts of holders who are, or look like, tax
// residents elsewhere, written in one transaction. Residence is never guessed: without a
// country from the compliance record or a two-letter nationality it stays empty, and the export
// refuses until someone fills it in. Rows of the year that this run does not take again are
// marked out of the report, so an account that left the selection is not reported stale.

#include <algorithm>
#include <chrono>
#include <string_view>
#include <unordered_set>

#include "modules/crs/crs_checks.h"
#include "modules/crs/crs_handler.h"
#include "modules/crs/crs_run.h"
#include "modules/crs/crs_service.h"
#include "modules/crs/crs_values.h"
#include "pkg/database/cancellable_conn.h"
#include "pkg/utils/strings.h"

namespace rovalt::crs {

namespace {

constexpr size_t kBatchRows = 200;

constexpr std::string_view kInsertHead =
    "INSERT INTO rovalt_crs_internasional (tahun_data, doc_ref_id, nomor_cif, nomor_rekening, "
    "jenis_simpanan, account_type, closed_account, dormant_account, jenis_pemegang_rekening, "
    "res_country_code, tin, tin_issued_by, nama_pemegang_rek, nama_depan, nama_belakang, "
    "tempat_lahir, tgl_lahir, alamat, kota, country_code, self_cert_holder, dd_procedure, "
    "is_joint_account, joint_account_count, mata_uang, saldo_atau_nilai, bunga, "
    "acct_holder_type, is_included) VALUES ";
constexpr size_t kInsertColumns = 29;
// Exactly these seven are refreshed on a rerun; a stored residence is kept over an empty one.
constexpr std::string_view kInsertTail =
    " ON DUPLICATE KEY UPDATE jenis_pemegang_rekening = VALUES(jenis_pemegang_rekening), "
    "saldo_atau_nilai = VALUES(saldo_atau_nilai), bunga = VALUES(bunga), "
    "res_country_code = IF(VALUES(res_country_code) = '', res_country_code, "
    "VALUES(res_country_code)), tin = VALUES(tin), self_cert_holder = VALUES(self_cert_holder), "
    "dd_procedure = VALUES(dd_procedure)";

bool DomesticNationality(std::string_view nat) {
  const std::string n = utils::Upper(utils::TrimSpace(nat));
  return n == "ID" || n == "WNI" || n == "IDN" || n == "INDONESIA";
}

bool Taken(const RawSimpananRow& r, const CrsNasabahExt* ext) {
  if (ext && ext->is_foreign_tax_resident) return true;
  const std::string_view nat = utils::TrimSpace(r.kewarganegaraan);
  return !nat.empty() && !DomesticNationality(nat);
}

std::string Residence(const RawSimpananRow& r, const CrsNasabahExt* ext) {
  if (ext) {
    const std::string_view country = utils::TrimSpace(ext->negara_domisili_pajak);
    if (!country.empty() && country != "ID") return std::string(country);
  }
  if (r.kewarganegaraan.size() == 2 && r.kewarganegaraan != "ID") return r.kewarganegaraan;
  return "";
}

}  // namespace

InternasionalResult CrsService::HitungInternasional(const Context& ctx, const std::string& tahun) {
  db::PoolPtr main = RequireMain();
  const CrsConfig cfg = GetConfig(ctx);
  RequireNpwp(cfg);
  ensureTables(ctx);

  // Its own lock name: the domestic run of the same year writes other tables.
  CalculationRun calc(main, ctx, "intl_" + DbMainName(), tahun);
  const Context& run = calc.run;
  db::CancellableConn& conn = calc.conn;

  const std::vector<RawSimpananRow> loaded = LoadSimpanan(run, *conn, tahun);
  const std::unordered_map<std::string, CrsNasabahExt> exts = loadNasabahExtMap(run);

  std::vector<std::pair<const RawSimpananRow*, const CrsNasabahExt*>> taken;
  std::vector<std::string> tabungan, deposito;
  for (const RawSimpananRow& r : loaded) {
    const auto it = exts.find(r.cif);
    const CrsNasabahExt* ext = it == exts.end() ? nullptr : &it->second;
    if (!Taken(r, ext)) continue;
    taken.emplace_back(&r, ext);
    (r.jenis_simpanan == "DEP" ? deposito : tabungan).push_back(r.no_rekening);
  }
  const auto mutasi = LoadMutasi(run, *conn, tahun, tabungan, deposito,
                                 tabungan.size() + deposito.size() > kMutasiScanThreshold);

  InternasionalResult result;
  InTransaction(*conn, run, [&] {
    std::unordered_set<std::string> stale;
    db::ResultSet rs = conn->Query(
        "SELECT nomor_rekening FROM rovalt_crs_internasional WHERE tahun_data = ? AND "
        "is_included = 1",
        {tahun});
    for (const db::Row& row : rs.rows)
      if (row[0]) stale.insert(*row[0]);

    std::vector<db::Value> args;
    size_t in_batch = 0;
    const auto flush = [&] {
      if (in_batch == 0) return;
      std::string sql(kInsertHead);
      for (size_t i = 0; i < in_batch; ++i) {
        if (i) sql += ", ";
        sql += '(' + db::Placeholders(kInsertColumns) + ')';
      }
      sql += kInsertTail;
      run.Check();
      conn->Exec(sql, args);
      result.saved += static_cast<int64_t>(in_batch);
      args.clear();
      in_batch = 0;
    };
    for (const auto& [r, ext] : taken) {
      stale.erase(r->no_rekening);
      const std::string residence = Residence(*r, ext);
      const bool entitas = isEntitasNasabah(*r);
      const SplitNameResult name = SplitName(r->nama_nasabah);
      const JointAccount joint = ReadJointAccount(r->joint_account);
      const auto m = mutasi.find(r->no_rekening);
      const int64_t bunga_sen = m == mutasi.end() ? 0 : m->second.bunga_sen;
      const std::string self_cert =
          ext && !ext->valid_self_cert.empty() ? ext->valid_self_cert : "CRS902";
      const std::string dd = ext && !ext->dd_procedure.empty() ? ext->dd_procedure : "CRS1201";
      const std::vector<db::Value> row = {
          tahun,
          "ID" + tahun + "-" + cfg.npwp_lk_pelapor + "-" + r->no_rekening,
          r->cif,
          r->no_rekening,
          std::string(r->jenis_simpanan == "DEP" ? "DEP" : "TAB"),
          db::V("CRS1100"),
          int64_t{0},
          int64_t{0},
          std::string(entitas ? "ENTITAS" : "INDIVIDUAL"),
          residence,
          ext ? ext->tin_asing : std::string(),
          residence,
          r->nama_nasabah,
          name.first,
          name.last,
          r->tempat_lahir,
          r->tgl_lahir,
          r->alamat,
          db::V(""),
          db::V("ID"),
          self_cert,
          dd,
          int64_t{joint.joint ? 1 : 0},
          joint.count,
          db::V("IDR"),
          formatSen(r->saldo_sen),
          formatSen(bunga_sen),
          std::string(entitas && ext && ext->is_pasif_nfe ? "CRS101" : "CRS103"),
          int64_t{1},
      };
      args.insert(args.end(), row.begin(), row.end());
      if (++in_batch == kBatchRows) flush();
    }
    flush();

    // Included rows this run did not take again leave the report (kept, with their
    // corrections): an account no longer foreign must not be reported with an old balance.
    std::vector<std::string> out(stale.begin(), stale.end());
    std::sort(out.begin(), out.end());
    MarkOutOfReport(*conn, run, "rovalt_crs_internasional", tahun, out, kBatchRows);
    result.excluded = static_cast<int64_t>(out.size());
  });
  return result;
}

void CrsHandler::HitungInternasional(http::Request& q, http::Response& s) {
  json::Json body = json::Json::object();
  if (!utils::TrimSpace(q.body).empty()) {
    auto parsed = json::Json::parse(q.body, nullptr, false);
    if (!parsed.is_object()) {
      writeJSON(s, 400, "40", "JSON tidak valid");
      return;
    }
    body = std::move(parsed);
  }
  Respond(s, [&] {
    const std::string tahun = TahunOfJson(body, "tahun");
    const InternasionalResult r = svc_.HitungInternasional(RequestContext(q), tahun);
    json::OrderedJson data = json::OrderedJson::object();
    data["total"] = r.saved;
    data["excluded"] = r.excluded;
    writeOK(s, "Berhasil tarik " + std::to_string(r.saved) + " rekening CRS Internasional",
            std::move(data));
  });
}

}  // namespace rovalt::crs
