// The content of a report's forms from their sources: the seed lists the patcher keeps in the
// core database, the company-deed default row, the governance overview from LAPBUL's Form 00 and
// the year's TKS rating, and the board forms from Form 00_2; and the refresh of the governance
// forms on request. Every value is bound; table names come only from the checked prefix and the
// catalogue.

#include <algorithm>

#include "modules/common/raw_table.h"
#include "modules/lapbul/lapbul_data_service.h"
#include "modules/ltbpr/ltbpr_catalogue.h"
#include "modules/ltbpr/ltbpr_service.h"
#include "modules/tks/tks_service.h"
#include "pkg/logger/logger.h"
#include "pkg/utils/global_helper.h"
#include "pkg/utils/strings.h"

namespace rovalt::ltbpr {
namespace {

constexpr std::string_view kSeeded[] = {"ltbpr_A0304", "ltbpr_E0500", "ltbpr_E0600", "ltbpr_E0800",
                                        "ltbpr_E0900"};

constexpr const char* kDefaultPenjelasan =
    "Penerapan Tata Kelola BPR secara umum telah memadai sesuai dengan regulasi OJK.";

// The seed's rows with their ids, the report kind as `jenis`. Nothing when the seed is missing.
void CopySeed(const service::ReportTarget& t, const std::string& seed, const std::string& target,
              const std::string& kind) {
  std::string list;
  for (const auto& c : service::CatalogueColumns(*t.pool, t.main_name, seed)) {
    if (utils::Lower(c) == "jenis") continue;
    list += (list.empty() ? "" : ", ") + db::QuoteIdent(c);
  }
  if (list.empty()) return;
  t.pool->Exec("INSERT INTO " + target + " (" + list + ", `jenis`) SELECT " + list + ", ? FROM " +
                   db::QuoteIdent(t.main_name, seed) + " ORDER BY `id`",
               {kind});
}

// One INSERT of every row, on a pool or inside a transaction.
template <class Exec>
void InsertRows(Exec& on, const std::string& target, const std::vector<std::string>& cols,
                const std::vector<std::vector<db::Value>>& rows) {
  if (rows.empty()) return;
  std::string list, marks;
  for (const auto& c : cols) {
    list += (list.empty() ? "" : ", ") + db::QuoteIdent(c);
    marks += marks.empty() ? "?" : ", ?";
  }
  std::string sql = "INSERT INTO " + target + " (" + list + ") VALUES ";
  std::vector<db::Value> args;
  for (size_t i = 0; i < rows.size(); ++i) {
    sql += (i ? ", (" : "(") + marks + ")";
    args.insert(args.end(), rows[i].begin(), rows[i].end());
  }
  on.Exec(sql, args);
}

std::string OrDefault(const std::string& v, const char* fallback) {
  return utils::TrimSpace(v).empty() ? std::string(fallback) : v;
}

bool TableExists(const service::ReportTarget& t, const std::string& table) {
  return !t.pool
              ->Query("SELECT 1 FROM information_schema.TABLES WHERE TABLE_SCHEMA = ? AND "
                      "TABLE_NAME = ?",
                      {t.reporting_name, table})
              .rows.empty();
}

int64_t CountRows(const service::ReportTarget& t, const std::string& table) {
  try {
    auto rs = t.pool->Query("SELECT COUNT(*) FROM " + db::QuoteIdent(t.reporting_name, table));
    return rs.rows.empty() ? 0 : std::stoll(rs.rows[0][0].value_or("0"));
  } catch (const std::exception&) {
    return 0;
  }
}

}  // namespace

LtbprService::FormRows LtbprService::SourceRows(const Context& ctx, std::string_view tmpl,
                                                const std::string& prefix, const std::string& kind,
                                                bool& source_found) {
  FormRows out;
  source_found = false;
  if (tmpl == "ltbpr_A0301" || tmpl == "ltbpr_E0100") {
    std::optional<lapbulsync::Service::Form00Row> form00;
    if (lapbul_) form00 = lapbul_->ReadForm00(ctx, prefix);
    source_found = form00.has_value();
    const std::string alamat = form00 ? form00->alamat_bpr : "";
    if (tmpl == "ltbpr_A0301") {
      out.cols = {"flag_detail", "kode_komponen", "no_akta_pendirian", "bidang_usaha_sesuai_anggaran",
                  "tempat_kedudukan", "opini_akuntan_publik", "jenis"};
      out.rows.push_back({std::string("D01"), std::string("03001"), std::string("-"),
                          std::string("Bank Perekonomian Rakyat"), alamat, std::string("01"), kind});
      return out;
    }
    int rating = 2;
    std::string penjelasan = kDefaultPenjelasan;
    if (tks_) {
      // The newest assessment of the report's year, whichever was saved last.
      const std::string year = prefix.substr(0, 4);
      std::string best;
      std::vector<tks::TksLaporanHeader> reports;
      try {
        reports = tks_->ListLaporan(ctx);
      } catch (const std::exception& e) {
        // Without a rating the form still gets its row, with the default rating, and says so.
        ROVALT_LOG("⚠️ [LTBPR] Laporan TKS tidak dapat dibaca, peringkat bawaan dipakai: {}", e.what());
      }
      for (const auto& h : reports) {
        std::string p = h.periode;
        p.erase(std::remove(p.begin(), p.end(), '-'), p.end());
        if (!p.starts_with(year) || (!best.empty() && p <= best)) continue;
        best = p;
        rating = h.peringkat_komposit_gcg >= 1 && h.peringkat_komposit_gcg <= 5
                     ? h.peringkat_komposit_gcg
                     : 2;
        penjelasan = OrDefault(h.analisis_umum_gcg, kDefaultPenjelasan);
      }
    }
    out.cols = {"flag_detail", "kode_komponen", "alamat", "telepon", "penjelasan_umum", "peringkat",
                "penjelasan", "jenis"};
    out.rows.push_back({std::string("D01"), std::string("000100000000"), alamat,
                        form00 ? form00->no_telepon : std::string(),
                        std::string("Laporan Tahunan Penerapan Tata Kelola BPR"),
                        std::to_string(rating), penjelasan, kind});
    return out;
  }

  std::optional<std::vector<lapbulsync::Service::OfficerRow>> officers;
  if (lapbul_) officers = lapbul_->ReadOfficers(ctx, prefix, "00_2");
  source_found = officers.has_value();
  if (!officers) return out;
  if (tmpl == "ltbpr_E0204") {
    out.cols = {"flag_detail", "kode_komponen", "nama", "nik", "komite_audit",
                "komite_pemantau_risiko", "komite_remunerasi", "komite_manrisk", "komite_lainnya",
                "pihak_independent", "jenis"};
    for (const auto& o : *officers)
      out.rows.push_back({std::string("D01"), std::string("013201000000"), o.nama, o.nik,
                          OrDefault(o.komite_audit, "00"), OrDefault(o.komite_pemantauan, "00"),
                          OrDefault(o.komite_renum_dan_nominasi, "00"),
                          OrDefault(o.komite_manajemen_resiko, "00"), std::string("00"),
                          OrDefault(o.komisaris_independen, "1"), kind});
    return out;
  }
  const bool directors = tmpl == "ltbpr_E0201";
  const std::string first = directors ? "110" : "210", second = directors ? "120" : "220";
  const char* duty = directors ? "Memimpin dan mengelola kegiatan usaha operasional BPR"
                               : "Melakukan pengawasan dan pemberian nasihat kepada Direksi";
  out.cols = {"flag_detail", "kode_komponen", "nik", "tugas", "jenis"};
  for (const auto& o : *officers) {
    // The stored position may carry blanks around its code.
    const std::string pos(utils::TrimSpace(o.jabatan));
    if (pos != first && pos != second) continue;
    out.rows.push_back({std::string("D01"), std::string(directors ? "011000000000" : "012010000000"),
                        o.nik, o.keterangan.empty() ? std::string(duty) : o.keterangan, kind});
  }
  return out;
}

std::optional<std::string> LtbprService::Fill(const Context& ctx, const service::ReportTarget& t,
                                              std::string_view tmpl, const std::string& prefix,
                                              const std::string& kind) {
  const std::string target = db::QuoteIdent(t.reporting_name, WorkingTable(prefix, tmpl));
  if (std::find(std::begin(kSeeded), std::end(kSeeded), tmpl) != std::end(kSeeded)) {
    CopySeed(t, std::string(tmpl) + "_ref", target, kind);
    return std::nullopt;
  }
  if (tmpl == "ltbpr_A0301") {
    const std::string ref = "ltbpr_A0301_ref";
    if (!service::CatalogueColumns(*t.pool, t.main_name, ref).empty() &&
        !t.pool->Query("SELECT 1 FROM " + db::QuoteIdent(t.main_name, ref) + " LIMIT 1").rows.empty()) {
      const std::string cols =
          "flag_detail, kode_komponen, no_akta_pendirian, tgl_akta_pendirian, "
          "no_perubahan_anggaran_dasar, tgl_perubahan_anggaran, no_pengesahan_intsansi, "
          "tgl_pengesahan_instansi, tgl_mulai_beroperasi, bidang_usaha_sesuai_anggaran, "
          "tempat_kedudukan, opini_akuntan_publik, nama_akuntan_publik";
      t.pool->Exec("INSERT INTO " + target + " (" + cols + ", jenis) SELECT " + cols + ", ? FROM " +
                       db::QuoteIdent(t.main_name, ref),
                   {kind});
      return std::nullopt;
    }
  }
  if (tmpl == "ltbpr_A0301" || tmpl == "ltbpr_E0100" || tmpl == "ltbpr_E0201" ||
      tmpl == "ltbpr_E0202" || tmpl == "ltbpr_E0204") {
    bool found = false;
    const FormRows rows = SourceRows(ctx, tmpl, prefix, kind, found);
    InsertRows(*t.pool, target, rows.cols, rows.rows);
  }
  return std::nullopt;
}

SyncResult LtbprService::SyncFromLapbulAndTks(const Context& ctx, const std::string& prefix,
                                              const std::string& kind_in) {
  std::lock_guard lock(register_mu_);
  const auto t = Target();
  std::string kind = kind_in;
  if (kind.empty()) {
    auto rs = t->pool->Query("SELECT IFNULL(NULLIF(TRIM(jenis_pelaporan), ''), '0') FROM " +
                                 db::QuoteIdent(t->main_name, "status_pelaporan") +
                                 " WHERE kode_laporan = ? AND prefix_table = ? LIMIT 1",
                             {std::string(kModuleCode), prefix});
    kind = rs.rows.empty() ? "0" : rs.rows[0][0].value_or("0");
  }
  SyncResult out;
  for (std::string_view code : {"E0100", "E0201", "E0202", "E0204"}) {
    const std::string tmpl = "ltbpr_" + std::string(code);
    const std::string table = WorkingTable(prefix, tmpl);
    if (!TableExists(*t, table)) continue;
    try {
      bool found = false;
      const FormRows rows = SourceRows(ctx, tmpl, prefix, kind, found);
      if (!found) {
        out.skipped.push_back({std::string(code), code == "E0100" ? "Form 00 LAPBUL tidak ditemukan"
                                                                  : "Form 00_2 LAPBUL tidak ditemukan"});
      } else {
        const std::string q = db::QuoteIdent(t->reporting_name, table);
        t->pool->WithTx([&](db::Conn& c) {
          c.Exec("DELETE FROM " + q);
          InsertRows(c, q, rows.cols, rows.rows);
        });
      }
    } catch (const std::exception& e) {
      ROVALT_LOG("⚠️ [LTBPR] Sinkronisasi {} gagal: {}", table, e.what());
      out.skipped.push_back({std::string(code), e.what()});
    }
    out.counts[std::string(code)] = CountRows(*t, table);
  }
  const std::string a0301 = WorkingTable(prefix, "ltbpr_A0301");
  if (TableExists(*t, a0301) && CountRows(*t, a0301) == 0) {
    std::optional<std::string> failed;
    try {
      failed = Fill(ctx, *t, "ltbpr_A0301", prefix, kind);
    } catch (const std::exception& e) {
      failed = e.what();
    }
    if (failed) out.skipped.push_back({"A0301", *failed});
    out.counts["A0301"] = CountRows(*t, a0301);
  }
  return out;
}

}  // namespace rovalt::ltbpr
