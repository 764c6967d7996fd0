#include "fill_lapbul.h"

#include "fill_common.h"

namespace rovalt::demobank {

void FillLapbul(const Target& target, const std::string& prefix, uint64_t seed, std::ostream& out) {
  try {
    static const RE2 re("([0-9]{4})([0-9]{2})_[0-9]");
    const FillTarget ft = OpenFill(target, prefix, re);
    const auto& pool = ft.pool;
    const std::string& rep = ft.reporting;
    const std::string& month_end = ft.month_end;
    const std::string& baki = ft.baki;
    auto T = [&](const char* form) { return db::QuoteIdent(rep, prefix + "_lbi_2018_" + form); };
    auto C = [&](const char* table) { return ft.Core(table); };
    // One customer in 25 is known only through the account (empty number), one in 40 nowhere.
    auto cif = [&](const char* acct, const char* owner) {
      const std::string a(acct);
      return "CASE WHEN " + Pick(a, seed, 25) + " = 0 THEN '' WHEN " + Pick(a, seed, 40) +
             " = 0 THEN CONCAT('X', " + a + ") ELSE " + owner + " END";
    };
    for (const char* f : {"00_4", "06", "11", "12"}) pool->Exec("DELETE FROM " + T(f));

    pool->Exec("INSERT INTO " + T("00_4") + " SELECT * FROM " + C("lbi_2018_00_4"));
    pool->Exec("UPDATE " + T("00_4") + " SET flag_detail = 'D01'");

    const std::string office = "IFNULL(o.sandi_cabang, '001')";
    pool->Exec(
        "INSERT INTO " + T("06") +
        " (flag_detail, sandi_kantor, nomor_cif, no_rekening, tanggal_mulai, tanggal_jatuh_tempo,"
        " kualitas, sektor_ekonomi, suku_bunga, plafond_awal, plafond_efektif, baki_debet,"
        " tanggal_akad_awal, tanggal_akad_akhir, gol_debitur, status_restrukturisasi)"
        " SELECT 'D01', " + office + ", " + cif("k.no_rekening", "k.nasabah_id") + ", k.no_rekening,"
        " k.tgl_realisasi, k.tgl_jatuh_tempo, LEFT(k.kolektibilitas, 3), k.slik_kode_sektor_ekonomi,"
        " k.suku_bunga_per_tahun, k.plafond, k.plafond, " + baki + ", k.tgl_realisasi, k.tgl_realisasi,"
        " '', '' FROM " + C("kredit") + " k LEFT JOIN " + C("app_kode_kantor") +
        " o ON o.kode_kantor = k.kode_kantor WHERE k.tgl_realisasi <= " + month_end +
        " AND IFNULL(k.flag_pelunasan, 0) = 0 ORDER BY k.no_rekening");
    pool->Exec("UPDATE " + T("06") + " SET gol_debitur = '81', status_restrukturisasi = '22',"
               " tanggal_akad_awal = NULL, tanggal_akad_akhir = NULL, tanggal_mulai = '2021-07-01'"
               " ORDER BY id LIMIT 1");

    pool->Exec("INSERT INTO " + T("11") +
               " (flag_detail, sandi_kantor, nomor_cif, no_rekening, tgl_mulai, nominal, jumlah)"
               " SELECT 'D01', " + office + ", " + cif("t.no_rekening", "t.nasabah_id") +
               ", t.no_rekening, t.tgl_buka, t.saldo_akhir, t.saldo_akhir FROM " + C("tabung") +
               " t LEFT JOIN " + C("app_kode_kantor") + " o ON o.kode_kantor = t.kode_kantor"
               " WHERE t.tgl_buka IS NULL OR t.tgl_buka <= " + month_end + " ORDER BY t.no_rekening");
    pool->Exec("INSERT INTO " + T("12") +
               " (flag_detail, sandi_kantor, nomor_cif, no_rekening, tgl_mulai, tgl_jatuh_tempo,"
               " suku_bunga, nominal, jumlah) SELECT 'D01', " + office + ", d.nasabah_id,"
               " d.no_rekening, d.tgl_buka, d.tgl_jatuh_tempo, d.suku_bunga, d.nominal, d.saldo_akhir"
               " FROM " + C("deposito") + " d LEFT JOIN " + C("app_kode_kantor") +
               " o ON o.kode_kantor = d.kode_kantor WHERE d.tgl_buka IS NULL OR d.tgl_buka <= " +
               month_end + " ORDER BY d.no_rekening");
    for (const char* f : {"00_4", "06", "11", "12"}) {
      auto n = pool->Query("SELECT COUNT(*) FROM " + T(f));
      out << "📋 " << prefix << "_lbi_2018_" << f << ": " << n.rows[0][0].value_or("0") << " baris\n";
    }
  } catch (const std::exception& e) {
    throw Wrap("Gagal mengisi laporan LAPBUL", e);
  }
}

}  // namespace rovalt::demobank
