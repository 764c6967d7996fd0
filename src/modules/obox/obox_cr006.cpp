// CR006: the loans that received a principal disbursement in the report's fourteen days, the N
// with the largest limit, one row per loan.

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "modules/obox/obox_credit_frame.h"
#include "modules/obox/obox_workers.h"
#include "pkg/logger/logger.h"
#include "pkg/utils/strings.h"

namespace rovalt::obox {

namespace {

// The loan's counted collateral value from the loan (K) and the snapshot (P) as far as they have
// the column.
std::string CountedCollateral(bool on_loan, bool on_snapshot) {
  if (on_snapshot)
    return on_loan
               ? "COALESCE(NULLIF(d.jaminan_diperhitungkan, 0), b.jaminan_diperhitungkan, 0) AS "
                 "jaminan_diperhitungkan"
               : "IFNULL(d.jaminan_diperhitungkan, 0) AS jaminan_diperhitungkan";
  return on_loan ? "b.jaminan_diperhitungkan" : "0 AS jaminan_diperhitungkan";
}

// A date as eight digits: a date value as yyyymmdd, any other its digits cut to eight; nothing
// is NULL (a DATE column takes no empty text).
db::Value DateText(const utils::DbValue& v) {
  if (v.kind == utils::DbValue::Kind::kDateTime) {
    if (v.dt.IsZero()) return db::Null{};
    char buf[16];
    std::snprintf(buf, sizeof buf, "%04d%02d%02d", v.dt.year, v.dt.month, v.dt.day);
    return std::string(buf);
  }
  std::string digits;
  for (char c : StrVal(v))
    if (c >= '0' && c <= '9' && digits.size() < 8) digits += c;
  if (digits.empty()) return db::Null{};
  return digits;
}

const utils::DbValue& At(const utils::RowMap& row, std::string_view key) {
  static const utils::DbValue kNull;
  auto it = row.find(key);
  return it == row.end() ? kNull : it->second;
}

std::string Str(const utils::RowMap& row, std::string_view key) { return StrVal(At(row, key)); }
std::string Trimmed(const utils::RowMap& row, std::string_view key) {
  return std::string(utils::TrimSpace(Str(row, key)));
}

std::string Jenis(double bi_sifat) {
  const double whole = std::trunc(bi_sifat);
  return whole == 1 ? "01" : whole == 3 ? "03" : "05";
}

std::string InterestCode(std::string code, std::string_view type_kolek) {
  if (utils::TrimSpace(type_kolek) == "004") {
    if (code == "11") return "12";
    if (code == "21") return "22";
  }
  return code;
}

}  // namespace

void RunCr006(const ObxJob& job) {
  CreditFrame f(job, "cr006");
  f.Prepare();
  const CreditSettings& st = f.settings();
  const std::string& main = f.main();
  const std::vector<std::string>& fb = f.fallback();

  std::string snapshot;
  bool snapshot_has_counted = false;
  if (st.gen2) {
    snapshot = "kredit_history";
    snapshot_has_counted = CheckColumnExists(f.pool(), main, "kredit_history", "jaminan_diperhitungkan");
  } else {
    snapshot = ResolveKreRETable(f.pool(), main, st.metode, f.report_day());
    snapshot_has_counted = CheckColumnExists(f.pool(), main, snapshot, "jaminan_diperhitungkan");
  }
  const bool loan_has_counted = CheckColumnExists(f.pool(), main, "kredit", "jaminan_diperhitungkan");

  const std::string join = st.gen2 ? " JOIN " : " LEFT JOIN ";
  const std::string d_iso = IsoDate(f.report_day()), s_iso = IsoDate(f.window_start());
  std::vector<db::Value> args;
  std::string sql =
      "SELECT b.kode_kantor, c.nama_nasabah, c.nasabah_id, " + fb[0] + ", c.no_id, a.no_rekening, " +
      fb[1] + ", b.bi_sifat, b.tgl_realisasi, b.tgl_jatuh_tempo, b.bi_gol_debitur, " + fb[2] +
      ", b.sektor_ekonomi, b.suku_bunga_per_tahun, b.jml_pinjaman, d.baki_debet, " + fb[6] + ", " +
      fb[4] + ", " + fb[5] + ", e.sandi_ojk AS suku_bunga_cara, b.type_kolek, " +
      CountedCollateral(loan_has_counted, snapshot_has_counted) +
      ", b.kode_jenis_usaha"
      " FROM kretrans a" +
      join + "kredit b ON a.no_rekening = b.no_rekening" + join +
      "nasabah c ON b.nasabah_id = c.nasabah_id" + join + snapshot +
      " d ON b.no_rekening = d.no_rekening" + (st.gen2 ? " AND d.tanggal = ?" : "") + join +
      "kre_kode_type e ON b.type_kredit = e.kode_type_kredit"
      " WHERE a.tgl_trans >= ? AND a.tgl_trans <= ? AND a.my_kode_trans = 100 AND a.pokok > 0";
  if (st.gen2) args.push_back(d_iso);
  args.push_back(s_iso);
  args.push_back(d_iso);
  if (!st.type500) sql += " AND FLOOR(b.type_kredit/100) <> 5";
  // A disbursement without a description is no adjustment.
  sql += " AND (a.kode_trans <> '140' AND (a.keterangan IS NULL OR a.keterangan NOT LIKE "
         "'%nyesuai%'))";
  if (st.first_realisation_only) {
    sql += " AND b.tgl_realisasi >= ? AND b.tgl_realisasi <= ?";
    args.push_back(s_iso);
    args.push_back(d_iso);
  }
  if (st.channeling_only) sql += " AND b.kode_chanelling = '000'";
  sql += " GROUP BY b.no_rekening ORDER BY b.jml_pinjaman DESC LIMIT " +
         std::to_string(std::max(300, 3 * st.n));

  const std::vector<utils::RowMap> rows = f.Candidates(sql, args, "gagal query cr_006: ");

  std::vector<std::string> accounts;
  accounts.reserve(rows.size());
  for (const utils::RowMap& r : rows) accounts.push_back(Str(r, "no_rekening"));
  std::unordered_map<std::string, AgunanRow> agunan;
  try {
    agunan = LookupAgunan(f.conn(), f.pool(), main, st.variant, st.versi_agunan, accounts);
  } catch (const std::exception& e) {
    job.CheckStop();
    // As a failed single lookup does: the loans then carry their own counted value.
    ROVALT_LOG("⚠️ {} agunan tidak terbaca: {}", f.tag(), e.what());
  }

  const size_t n = rows.size();
  for (size_t j = 0; j < n; ++j) {
    job.CheckStop();
    const utils::RowMap& r = rows[j];
    const std::string account = accounts[j];
    CreditRow out;
    out["flag_detail"] = std::string("D");
    out["sandi_kantor"] = GetSandiCabang(f.conn(), Str(r, "kode_kantor"));
    out["nama_debitur"] = Str(r, "nama_nasabah");
    const std::string cif = Trimmed(r, "no_cif_slik");
    out["no_cif"] = CleanIDNumber(cif.empty() ? Str(r, "nasabah_id") : cif);
    out["no_id"] = CleanIDNumber(Trimmed(r, "jenis_debitur") == "1" ? Str(r, "slik_npwp")
                                                                     : Str(r, "no_id"));
    out["kode_kelompok_kredit"] = GetDeskripsiKelompok(f.conn(), Str(r, "kode_kelompok_kredit"));
    const std::string rek_slik = Trimmed(r, "no_rekening_slik");
    out["no_rekening"] = CleanIDNumber(rek_slik.empty() ? account : rek_slik);
    out["jenis"] = Jenis(FloatVal(At(r, "bi_sifat")));
    out["tgl_mulai"] = DateText(At(r, "tgl_realisasi"));
    out["tgl_jt"] = DateText(At(r, "tgl_jatuh_tempo"));
    out["jenis_debitur"] = Str(r, "bi_gol_debitur");
    const std::string sektor = Trimmed(r, "slik_kode_sektor_ekonomi");
    out["sektor_ekonomi"] = sektor.empty() ? Str(r, "sektor_ekonomi") : sektor;
    out["kategori_usaha"] = Str(r, "kode_jenis_usaha");
    out["persen_suku_bunga"] = FloatVal(At(r, "suku_bunga_per_tahun"));
    out["perhitungan_suku_bunga"] = InterestCode(Str(r, "suku_bunga_cara"), Str(r, "type_kolek"));
    const double plafon = FloatVal(At(r, "jml_pinjaman"));
    out["plafon_awal"] = plafon;
    out["plafon_efektif"] = plafon;
    out["baki_debet"] = RoundHalfAway(FloatVal(At(r, "baki_debet")));
    std::optional<AgunanRow> col;
    if (auto it = agunan.find(account); it != agunan.end()) col = it->second;
    const AgunanResult a = ApplyAgunanRule(col, FloatVal(At(r, "jaminan_diperhitungkan")),
                                           st.value_from_agunan, st.type5_unbound_213);
    out["jenis_agunan"] = a.code;
    if (a.value == 0 && utils::TrimSpace(a.code).empty()) out["nilai_agunan"] = db::Null{};
    else out["nilai_agunan"] = a.value;
    f.Add(std::move(out), account);
    f.RowProgress(j + 1, n, 55, 50);
  }
  f.Publish("", "plafon_efektif DESC, id", {});
  job.Report(100, "✅ Form CR006 selesai.");
}

}  // namespace rovalt::obox
