/*
 * Rebuilds the SLIK tables of one report by sending the database `INSERT … SELECT` statements
 * assembled from shared SQL fragments, so no row passes through this process. The fragments for
 * the loan source, the condition code and the status are built first and reused, which keeps a
 * loan consistent across the tables it appears in. Old rows are deleted before the inserts, since
 * the inserts skip a row whose key is already there. The edit that puts dashes in one account
 * needs the F01 rows in place, and the closing counts show what was kept.
 */
#include "fill_slik.h"

#include "fill_common.h"
#include "modules/slik/slik_k01_map.h"

namespace rovalt::demobank {

// Works in four steps: open the target, empty the tables, insert from the core tables, print the
// row counts. The seed acts only through `Pick`, whose result is spliced into the SQL as a
// condition per account or customer, so the same seed over the same core data selects the same
// rows.
void FillSlik(const Target& target, const std::string& prefix, uint64_t seed, std::ostream& out) {
  try {
    // Captures four digits and then two from the prefix, and allows a tail of letters, digits or
    // underscores: "202512_a" gives "2025" and "12". Being static, the pattern is compiled once.
    static const RE2 re("([0-9]{4})([0-9]{2})[0-9A-Za-z_]*");
    const FillTarget ft = OpenFill(target, prefix, re);
    // These references point into `ft`, so it has to stay alive for the whole function.
    const auto& pool = ft.pool;
    const std::string& rep = ft.reporting;
    // `month_end` goes into the SQL as it stands, while `ft.month_start` is put between quotes
    // where it is used; quoting both alike would break one of them.
    const std::string& month_end = ft.month_end;
    const std::string& baki = ft.baki;
    auto T = [&](const char* seg) { return db::QuoteIdent(rep, prefix + "_slik_" + seg); };
    auto C = [&](const char* table) { return ft.Core(table); };
    // The CIF is the bureau number, a blank or "0" one being none: then the customer's own number.
    const std::string cif = "IFNULL(NULLIF(NULLIF(n.no_cif_slik, ''), '0'), n.nasabah_id)";
    // An SQL expression, not a value: the database evaluates it for each row. It depends on the
    // account number alone, so a loan with a NULL status in F01 has it in F02 and on its
    // collateral rows in A01 too.
    const std::string flag = "IF(" + Pick("k.no_rekening", seed, 20) + " = 0, NULL, 1)";
    // Ends inside an open WHERE, so a user of this fragment narrows it by appending " AND …". The
    // inner join drops a loan whose customer is missing; the left join keeps a loan whose office
    // is missing, with a NULL `sandi_cabang`. The aliases `k`, `n` and `o` are what the value
    // lists rely on.
    const std::string loans = " FROM " + C("kredit") + " k JOIN " + C("nasabah") +
                              " n ON n.nasabah_id = k.nasabah_id LEFT JOIN " + C("app_kode_kantor") +
                              " o ON o.kode_kantor = k.kode_kantor WHERE k.tgl_realisasi <= " +
                              month_end;
    // A NULL `flag_pelunasan` counts as 0, so the loan is open ("00"). For a paid-off loan the
    // seed chooses between "02" and "03", and the same account gets the same code in F01, F02 and
    // F06.
    const std::string kondisi = "IF(IFNULL(k.flag_pelunasan,0) = 0, '00', IF(" +
                                Pick("k.no_rekening", seed, 2) + " = 0, '02', '03'))";

    // Without this, a second run would keep the old rows, because INSERT IGNORE passes over a new
    // row whose key exists. The same nine names are listed again for the counts at the end, so a
    // new table belongs in both places.
    for (const char* seg : {"f01", "f02", "f06", "d01", "d02", "p01", "m01", "k01", "a01"})
      pool->Exec("DELETE FROM " + T(seg));

    // Matched to `f01_vals` by position only: a column added or moved here needs the same change
    // there, or values land in the wrong columns.
    const std::string f01_cols =
        "flag_detail, no_rekening, cif, kode_sifat_kredit, kode_jenis_kredit, no_akad_awal,"
        " tanggal_akad_awal, no_akad_akhir, tanggal_akad_akhir, baru_perpanjangan,"
        " tanggal_awal_kredit, tanggal_mulai, tanggal_jatuh_tempo, kode_kategori_debitur,"
        " kode_jenis_penggunaan, kode_orientasi_penggunaan, kode_sektor_ekonomi, kode_kab,"
        " nilai_proyek, kode_valuta, suku_bunga, jenis_suku_bunga, kredit_program_pemerintah,"
        " take_over_dari, sumber_dana, plafon_awal, plafon, realisasi, denda, baki_debet,"
        " kode_kolektibilitas, kode_sebab_macet, tunggakan_pokok, tunggakan_bunga,"
        " jumlah_hari_tunggakan, frekuensi_tunggakan, frekuensi_restrukturisasi, kode_kondisi,"
        " tanggal_kondisi, keterangan, kode_kantor_cabang, operasi_data, status_kirim";
    // The condition date is NULL for "00" and the month end for the other codes. `operasi_data`
    // depends on the month of realisation: with a month start of 2025-12-01, a loan realised on
    // 2025-12-10 gets 'C' and one realised on 2025-11-30 gets 'U'.
    const std::string f01_vals =
        "'D', k.no_rekening, IFNULL(NULLIF(NULLIF(n.no_cif_slik, ''), '0'), n.nasabah_id), k.slik_kode_sifat_kredit,"
        " k.slik_kode_jenis_kredit, k.no_spk, k.tgl_realisasi, k.no_spk, k.tgl_realisasi, '0',"
        " k.tgl_realisasi, k.tgl_realisasi, k.tgl_jatuh_tempo, k.slik_kode_kategori_debitur,"
        " k.slik_kode_jenis_penggunaan, k.slik_kode_orientasi_penggunaan, k.slik_kode_sektor_ekonomi,"
        " k.slik_kode_kab_penggunaan, k.nilai_proyek, k.slik_kode_valuta, k.suku_bunga_per_tahun,"
        " k.slik_kode_jenis_suku_bunga, k.slik_kode_program_pemerintah, k.take_over_dari,"
        " k.sumber_dana, k.jml_pinjaman, k.plafond, k.jml_pinjaman, 0, " + baki + ","
        " k.kolektibilitas, k.slik_kode_sebab_macet, 0, 0, '0', 0, k.frekuensi_restrukturisasi, " +
        kondisi + ", IF(" + kondisi + " = '00', NULL, " + month_end + "), k.slik_keterangan,"
        " o.sandi_cabang, IF(k.tgl_realisasi >= '" + ft.month_start + "', 'C', 'U'), " + flag;
    pool->Exec("INSERT IGNORE INTO " + T("f01") + " (" + f01_cols + ") SELECT " + f01_vals + loans);
    // Reuses the F01 lists for the loans in bucket 1 of 50, so these loans are in the F01
    // selection as well. The extra column stands last in both lists to keep them aligned.
    pool->Exec("INSERT IGNORE INTO " + T("f02") + " (" + f01_cols + ", sequence_joint_account) SELECT " +
               f01_vals + ", '1'" + loans + " AND " + Pick("k.no_rekening", seed, 50) + " = 1");
    // Takes bucket 3 of the same 20 buckets in which bucket 0 means a NULL status, so none of
    // these loans has a NULL status in F01 and the constant 1 agrees with it. The 'F6' in front
    // makes the account number differ from the loan's own.
    pool->Exec("INSERT IGNORE INTO " + T("f06") +
               " (flag_detail, no_rekening, cif, kode_jenis_fasilitas, tanggal_mulai,"
               " tanggal_jatuh_tempo, suku_bunga, kode_valuta, plafon, baki_debet,"
               " kode_kolektibilitas, kode_kondisi, kode_kantor_cabang, operasi_data, status_kirim)"
               " SELECT 'D', CONCAT('F6', k.no_rekening), IFNULL(NULLIF(NULLIF(n.no_cif_slik, ''), '0'), n.nasabah_id), 'F06',"
               " k.tgl_realisasi, k.tgl_jatuh_tempo, k.suku_bunga_per_tahun, 'IDR', k.plafond, " +
               baki + ", k.kolektibilitas, " + kondisi + ", o.sandi_cabang, 'C', 1" + loans +
               " AND " + Pick("k.no_rekening", seed, 20) + " = 3");

    // Testing with IN rather than joining the loans gives one row per customer, however many loans
    // they have. The subquery has its own `k`, `n` and `o`, which hide the outer names, so it does
    // not depend on the outer row. The office here is the customer's, not the loan's.
    const std::string debtors = " FROM " + C("nasabah") + " n LEFT JOIN " + C("app_kode_kantor") +
                                " o ON o.kode_kantor = n.kode_kantor WHERE n.nasabah_id IN"
                                " (SELECT k.nasabah_id" + loans + ")";
    // Drawn from the customer number, so a debtor's status is independent of the status of their
    // loans.
    const std::string dflag = "IF(" + Pick("n.nasabah_id", seed, 20) + " = 0, NULL, 1)";
    // Takes debtors whose `slik_kode_badan_usaha` is NULL or '00'. D02 uses the opposite test on
    // the same expression, so a debtor is selected for exactly one of the two; change both tests
    // together.
    pool->Exec("INSERT IGNORE INTO " + T("d01") +
               " (flag_detail, cif, jenis_identitas, nik, nama_identitas, nama_lengkap,"
               " kode_status_gelar, jenis_kelamin, tempat_lahir_ktp, tanggal_lahir, npwp, alamat,"
               " kelurahan, kecamatan, kode_kab, kode_pos, no_telepon, no_telepon_genggam,"
               " alamat_email, kode_negara, kode_pekerjaan, tempat_bekerja, kode_bidang_usaha,"
               " alamat_tempat_bekerja, penghasilan_kotor, kode_sumber_penghasilan,"
               " jumlah_tanggungan, kode_hubungan_ljk, kode_golongan_debitur,"
               " status_perkawinan_debitur, nik_pasangan, nama_pasangan, tanggal_lahir_pasangan,"
               " perjanjian_pisah_harta, melanggar_bmpk, melampaui_bmpk, nama_gadis_ibu_kandung,"
               " kode_kantor_cabang, operasi_data, status_kirim)"
               " SELECT 'D', IFNULL(NULLIF(NULLIF(n.no_cif_slik, ''), '0'), n.nasabah_id), n.slik_jenis_id, n.no_id,"
               " n.nama_nasabah_sesuai_identitas, n.nama_nasabah, n.slik_kode_status_gelar,"
               " n.jenis_kelamin, n.tempatlahir, n.tgllahir, n.slik_npwp, n.alamat, n.desa,"
               " n.kecamatan, n.slik_kode_kota_kab, n.kodepos, n.slik_telpon, n.hp, n.email,"
               " n.slik_kode_negara, n.slik_kode_pekerjaan, n.tempat_bekerja,"
               " n.slik_kode_bidang_usaha, n.alamat_kantor, n.penghasilan_utama,"
               " n.slik_kode_sumber_penghasilan, n.jumlah_tanggungan, n.slik_kode_hubungan_ljk,"
               " n.slik_kode_gol_debitur, n.slik_kode_status_perkawinan, n.no_id_pasangan,"
               " n.nama_suami_atau_istri, n.tgl_lahir_suami_atau_istri, n.pisah_harta,"
               " n.langgar_bmpk, n.lampaui_bmpk, n.nama_ibu_kandung, o.sandi_cabang, 'C', " +
               dflag + debtors + " AND IFNULL(n.slik_kode_badan_usaha,'00') = '00'");
    pool->Exec("INSERT IGNORE INTO " + T("d02") +
               " (flag_detail, cif, no_identitas_badan_usaha, nama_badan_usaha,"
               " kode_jenis_badan_usaha, tempat_pendirian, no_telepon, no_telepon_genggam,"
               " alamat_email, alamat, kelurahan, kecamatan, kode_kab, kode_pos, kode_negara,"
               " kode_bidang_usaha, kode_hubungan_ljk, melanggar_bmpk, melampaui_bmpk, go_public,"
               " kode_golongan_debitur, peringkat_debitur, lembaga_pemeringkat,"
               " tanggal_pemeringkat, nama_group_debitur, kode_kantor_cabang, operasi_data,"
               " status_kirim) SELECT 'D', IFNULL(NULLIF(NULLIF(n.no_cif_slik, ''), '0'), n.nasabah_id), n.slik_npwp,"
               " n.nama_nasabah, n.slik_kode_badan_usaha, n.tempat_badan_usaha, n.slik_telpon,"
               " n.hp, n.email, n.alamat, n.desa, n.kecamatan, n.slik_kode_kota_kab, n.kodepos,"
               " n.slik_kode_negara, n.slik_kode_bidang_usaha, n.slik_kode_hubungan_ljk,"
               " n.langgar_bmpk, n.lampaui_bmpk, n.go_public, n.slik_kode_gol_debitur,"
               " n.rating_debitur, n.slik_kode_lembaga_pemeringkat, n.tanggal_pemeringkat,"
               " n.nama_group_debitur, o.sandi_cabang, 'C', " + dflag + debtors +
               " AND IFNULL(n.slik_kode_badan_usaha,'00') <> '00'");
    // Only a NULL percentage leaves a loan out; a guarantee of 0 percent still gets its row.
    pool->Exec("INSERT IGNORE INTO " + T("p01") +
               " (flag_detail, no_identitas_penjamin, no_rekening, cif, kode_jenis_fasilitas,"
               " jenis_identitas, nama_identitas, nama_lengkap, kode_golongan_penjamin,"
               " alamat_penjamin, prosentase_dijamin, keterangan, kode_kantor_cabang,"
               " operasi_data, status_kirim) SELECT 'D', k.identitas_penjamin, k.no_rekening,"
               " IFNULL(NULLIF(NULLIF(n.no_cif_slik, ''), '0'), n.nasabah_id), 'F01', k.slik_kode_identitas_penjamin,"
               " k.penjamin, k.nama_lengkap_penjamin, k.slik_kode_gol_penjamin, k.alamat_penjamin,"
               " k.slik_persentasi_penjamin, k.slik_keterangan_penjamin, o.sandi_cabang, 'U', 1" +
               loans + " AND k.slik_persentasi_penjamin IS NOT NULL");
    // Starts from the relation table, so collateral shared by two loans is selected twice, once
    // under each account. That is why the joins and the month-end limit are written out here
    // instead of reusing `loans`. The collateral's own `agunan_id` stands in when `slik_agunan_id`
    // is NULL.
    pool->Exec("INSERT IGNORE INTO " + T("a01") +
               " (flag_detail, kode_register_agunan, no_rekening, cif, kode_jenis_fasilitas,"
               " kode_status_agunan, kode_jenis_agunan, peringkat_agunan,"
               " kode_lembaga_pemeringkat, kode_jenis_pengikatan, tanggal_pengikatan,"
               " nama_pemilik_agunan, bukti_kepemilikan, alamat_agunan, kode_kab, nilai_agunan,"
               " nilai_agunan_menurut_ljk, tanggal_penilaian_ljk, nilai_agunan_penilai_independen,"
               " nama_penilai_independen, tanggal_penilaian_independen, status_paripasu,"
               " prosentase_paripasu, status_kredit_join, diasuransikan, keterangan,"
               " kode_kantor_cabang, operasi_data, status_kirim)"
               " SELECT 'D', IFNULL(a.slik_agunan_id, a.agunan_id), r.no_rekening,"
               " IFNULL(NULLIF(NULLIF(n.no_cif_slik, ''), '0'), n.nasabah_id), 'F01', a.slik_status_agunan,"
               " a.slik_kode_jenis_agunan, a.slik_peringkat, a.slik_kode_lembaga_pemeringkat,"
               " a.slik_kode_jenis_pengikatan, a.slik_tgl_pengikatan, a.slik_nama_pemilik,"
               " a.slik_bukti_kepemilikan, a.slik_alamat_agunan, a.slik_kode_kab_lokasi,"
               " a.nilai_agunan, a.slik_nilai_agunan_pelapor, a.slik_tgl_penilian_ljk,"
               " a.slik_nilai_agunan_independen, a.slik_nama_penilai_independen,"
               " a.slik_tgl_penilaian_independen, a.slik_status_paripasu,"
               " a.slik_persentase_paripasu, a.slik_status_joint, a.slik_diasuransikan,"
               " a.slik_keterangan, o.sandi_cabang, 'U', " + flag + " FROM " + C("kre_agunan_relasi") +
               " r JOIN " + C("kre_agunan") + " a ON a.agunan_id = r.agunan_id JOIN " + C("kredit") +
               " k ON k.no_rekening = r.no_rekening JOIN " + C("nasabah") +
               " n ON n.nasabah_id = k.nasabah_id LEFT JOIN " + C("app_kode_kantor") +
               " o ON o.kode_kantor = k.kode_kantor WHERE k.tgl_realisasi <= " + month_end);
    // Reads the owners directly, joined to their customer for the CIF, with no test on loans or on
    // the month end.
    pool->Exec("INSERT IGNORE INTO " + T("m01") +
               " (flag_detail, no_identitas, cif, jenis_identitas, nama_pemilik, jenis_kelamin,"
               " alamat, kelurahan, kecamatan, kode_kab, kode_jabatan, pangsa_kepemilikan,"
               " status_pemilik, kode_kantor_cabang, operasi_data, status_kirim)"
               " SELECT 'D', p.no_identitas_pemilik, IFNULL(NULLIF(NULLIF(n.no_cif_slik, ''), '0'), n.nasabah_id),"
               " p.jenis_identitas_pemilik, p.nama_pemilik, p.jenis_kelamin_pemilik,"
               " p.alamat_pemilik, p.kelurahan_pemilik, p.kecamatan_pemilik, p.kota_kab_pemilik,"
               " p.kode_jabatan_pemilik, p.pangsa_kepemilikan, p.status_pemilik, o.sandi_cabang,"
               " 'C', 1 FROM " + C("slik_pemilik") + " p JOIN " + C("nasabah") +
               " n ON n.nasabah_id = p.nasabah_id LEFT JOIN " + C("app_kode_kantor") +
               " o ON o.kode_kantor = p.kode_kantor");
    // The statement's values under the registry's columns, through the one K01 translation the
    // calculation and the screens use.
    std::string k01_cols = "flag_detail, cif", k01_vals = "'D', " + cif;
    for (const char* name : {"tgl_laporan", "kas", "piutang_lancar", "investasi_lancar",
                             "piutang_tidak_lancar", "investasi_tidak_lancar", "pinjaman_jnk_pendek",
                             "utang_jnk_pendek", "pinjaman_jnk_panjang"}) {
      const std::string_view column = slik::K01RegistryColumn(name);
      // Skips a name without a registry column before either list grows, so columns and values
      // stay paired.
      if (column.empty()) continue;
      k01_cols += ", " + db::QuoteIdent(std::string(column));
      k01_vals += ", f." + db::QuoteIdent(name);
    }
    // INSERT IGNORE keeps the first row of a key and drops later ones, so the sort order decides
    // which statement stays: of 2025-12-31 and 2024-12-31, the first is kept.
    pool->Exec("INSERT IGNORE INTO " + T("k01") + " (" + k01_cols +
               ", kode_kantor_cabang, operasi_data, status_kirim) SELECT " + k01_vals +
               ", o.sandi_cabang, 'C', 1 FROM " + C("slik_keuangan") + " f JOIN " + C("nasabah") +
               " n ON n.nasabah_id = f.nasabah_id LEFT JOIN " + C("app_kode_kantor") +
               " o ON o.kode_kantor = f.kode_kantor"
               " ORDER BY f.tgl_laporan DESC");  // the key keeps one statement a debtor: the latest
    // One account as a core system stores it now and then: with dashes.
    pool->Exec("UPDATE " + T("f01") + " SET no_rekening = CONCAT(LEFT(no_rekening, 3), '-',"
               " SUBSTRING(no_rekening, 4)) ORDER BY no_rekening LIMIT 1");
    for (const char* seg : {"f01", "f02", "f06", "d01", "d02", "p01", "m01", "k01", "a01"}) {
      // Counted after the inserts, so rows dropped as duplicates are not included. COUNT(*)
      // without grouping returns one row even for an empty table, which makes `rows[0][0]` valid.
      auto rs = pool->Query("SELECT COUNT(*) FROM " + T(seg));
      out << "  " << prefix << "_slik_" << seg << ": " << rs.rows[0][0].value_or("0") << " baris\n";
    }
    out << std::flush;
  } catch (const std::exception& e) {
    throw Wrap("Gagal mengisi laporan SLIK", e);
  }
}

}  // namespace rovalt::demobank
