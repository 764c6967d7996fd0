// The initial content of a new report's forms: the seed lists the patcher keeps in the core
// database, the company-deed default row, the governance overview from LAPBUL's Form 00 and the
// year's TKS rating, and the directors and commissioners of Form 00_2. Every value is bound;
// table names come only from the checked prefix and the catalogue.

#include <algorithm>

#include "modules/lapbul/lapbul_data_service.h"
#include "modules/ltbpr/ltbpr_catalogue.h"
#include "modules/ltbpr/ltbpr_service.h"
#include "modules/tks/tks_service.h"
#include "pkg/database/database.h"
#include "pkg/utils/strings.h"

namespace rovalt::ltbpr {
namespace {

constexpr std::string_view kSeeded[] = {"ltbpr_A0304", "ltbpr_E0500", "ltbpr_E0600", "ltbpr_E0800",
                                        "ltbpr_E0900"};

constexpr const char* kDefaultPenjelasan =
    "Penerapan Tata Kelola BPR secara umum telah memadai sesuai dengan regulasi OJK.";

std::vector<std::string> Columns(const db::PoolPtr& pool, const std::string& schema,
                                 const std::string& table) {
  std::vector<std::string> cols;
  for (const auto& r : pool->Query("SELECT COLUMN_NAME FROM information_schema.COLUMNS WHERE "
                                   "TABLE_SCHEMA = ? AND TABLE_NAME = ? ORDER BY ORDINAL_POSITION",
                                   {schema, table})
                           .rows)
    cols.push_back(r[0].value_or(""));
  return cols;
}

// The seed's rows with their ids, the report kind as `jenis`. Nothing when the seed is missing.
void CopySeed(const service::ReportTarget& t, const std::string& seed, const std::string& target,
              const std::string& kind) {
  std::string list;
  for (const auto& c : Columns(t.pool, t.main_name, seed)) {
    if (utils::Lower(c) == "jenis") continue;
    list += (list.empty() ? "" : ", ") + db::QuoteIdent(c);
  }
  if (list.empty()) return;
  t.pool->Exec("INSERT INTO " + target + " (" + list + ", `jenis`) SELECT " + list + ", ? FROM " +
                   db::QuoteIdent(t.main_name, seed) + " ORDER BY `id`",
               {kind});
}

// One INSERT of `rows` (each as many values as `cols`).
void InsertRows(const db::PoolPtr& pool, const std::string& target,
                const std::vector<std::string>& cols, const std::vector<std::vector<db::Value>>& rows) {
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
  pool->Exec(sql, args);
}

}  // namespace

std::optional<std::string> LtbprService::Fill(const Context& ctx, const service::ReportTarget& t,
                                              std::string_view tmpl, const std::string& prefix,
                                              const std::string& kind) {
  const std::string target = db::QuoteIdent(t.reporting_name, WorkingTable(prefix, tmpl));
  if (std::find(std::begin(kSeeded), std::end(kSeeded), tmpl) != std::end(kSeeded)) {
    CopySeed(t, std::string(tmpl) + "_ref", target, kind);
    return std::nullopt;
  }
  std::optional<lapbulsync::Service::Form00Row> form00;
  if ((tmpl == "ltbpr_A0301" || tmpl == "ltbpr_E0100") && lapbul_)
    form00 = lapbul_->ReadForm00(ctx, prefix);

  if (tmpl == "ltbpr_A0301") {
    const std::string ref = "ltbpr_A0301_ref";
    if (!Columns(t.pool, t.main_name, ref).empty() &&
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
    InsertRows(t.pool, target,
               {"flag_detail", "kode_komponen", "no_akta_pendirian", "bidang_usaha_sesuai_anggaran",
                "tempat_kedudukan", "opini_akuntan_publik", "jenis"},
               {{std::string("D01"), std::string("03001"), std::string("-"),
                 std::string("Bank Perekonomian Rakyat"), form00 ? form00->alamat_bpr : std::string(),
                 std::string("01"), kind}});
    return std::nullopt;
  }

  if (tmpl == "ltbpr_E0100") {
    int rating = 2;
    std::string penjelasan = kDefaultPenjelasan;
    if (tks_) {
      // The newest assessment of the report's year, whichever was saved last.
      const std::string year = prefix.substr(0, 4);
      std::string best;
      for (const auto& h : tks_->ListLaporan(ctx)) {
        std::string p = h.periode;
        p.erase(std::remove(p.begin(), p.end(), '-'), p.end());
        if (!p.starts_with(year) || (!best.empty() && p <= best)) continue;
        best = p;
        rating = h.peringkat_komposit_gcg >= 1 && h.peringkat_komposit_gcg <= 5
                     ? h.peringkat_komposit_gcg
                     : 2;
        penjelasan = utils::TrimSpace(h.analisis_umum_gcg).empty() ? kDefaultPenjelasan
                                                                    : h.analisis_umum_gcg;
      }
    }
    InsertRows(t.pool, target,
               {"flag_detail", "kode_komponen", "alamat", "telepon", "penjelasan_umum", "peringkat",
                "penjelasan", "jenis"},
               {{std::string("D01"), std::string("000100000000"),
                 form00 ? form00->alamat_bpr : std::string(), form00 ? form00->no_telepon : std::string(),
                 std::string("Laporan Tahunan Penerapan Tata Kelola BPR"), std::to_string(rating),
                 penjelasan, kind}});
    return std::nullopt;
  }

  if (tmpl == "ltbpr_E0201" || tmpl == "ltbpr_E0202") {
    if (!lapbul_) return std::nullopt;
    const auto officers = lapbul_->ReadOfficers(ctx, prefix, "00_2");
    if (!officers) return std::nullopt;
    const bool directors = tmpl == "ltbpr_E0201";
    const std::string first = directors ? "110" : "210", second = directors ? "120" : "220";
    const std::string duty = directors ? "Memimpin dan mengelola kegiatan usaha operasional BPR"
                                       : "Melakukan pengawasan dan pemberian nasihat kepada Direksi";
    std::vector<std::vector<db::Value>> rows;
    for (const auto& o : *officers) {
      const std::string pos(utils::TrimSpace(o.jabatan));
      if (pos != first && pos != second) continue;
      rows.push_back({std::string("D01"), std::string(directors ? "011000000000" : "012010000000"),
                      o.nik, o.keterangan.empty() ? duty : o.keterangan, kind});
    }
    InsertRows(t.pool, target, {"flag_detail", "kode_komponen", "nik", "tugas", "jenis"}, rows);
  }
  return std::nullopt;
}

}  // namespace rovalt::ltbpr
