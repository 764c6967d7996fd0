// The two catalogues, their column sets, the narrative items, the shared code sets and the
// master tables' columns, as tables.
#include "modules/rbb/rbb_catalog_data.h"

namespace rovalt::rbb::data {

// Column sets: column, label, whether the text file carries it.
const std::vector<ColumnSet> kColumnSets = {
    {"narrative", {
        {"id", "ID", false}, {"flag_detail", "Flag Detail", true}, {"sandi", "Sandi", true},
        {"uraian", "Uraian", true}}},
    {"six", {
        {"id", "ID", false}, {"flag_detail", "Flag", true}, {"pos_pos", "Pos-Pos", false},
        {"plus_minus", "+/-", false}, {"sandi", "Sandi", true}, {"saldo_nov", "Nov (X-1)", true},
        {"proyeksi_des_prev", "Des (X-1)", true}, {"proyeksi_jun", "Jun (X)", true},
        {"proyeksi_des", "Des (X)", true}, {"proyeksi_des_next1", "Des (X+1)", true},
        {"proyeksi_des_next2", "Des (X+2)", true}}},
    {"pdf", {
        {"id", "ID", false}, {"path", "Path File PDF", false}}},
    {"0610", {
        {"id", "ID", false}, {"flag_detail", "Flag Detail", true}, {"sandi", "Sandi", true},
        {"sektor_ekonomi", "Sektor Ekonomi", true}, {"baki_debet_nov", "Baki Debet Nov (X-1)", true},
        {"baki_debet_des_prev", "Proyeksi Des (X-1)", true}, {"proyeksi_jun", "Juni (X)", true},
        {"proyeksi_des", "Des (X)", true}}},
    {"0620", {
        {"id", "ID", false}, {"flag_detail", "Flag Detail", true}, {"komponen", "Komponen", false},
        {"sandi", "Sandi", true}, {"baki_debet_nov", "Baki Debet Nov (X-1)", true},
        {"baki_debet_des_prev", "Proyeksi Des (X-1)", true}, {"proyeksi_jun", "Juni (X)", true},
        {"proyeksi_des", "Des (X)", true}}},
    {"0630", {
        {"id", "ID", false}, {"flag_detail", "Flag Detail", true}, {"komponen", "Komponen", false},
        {"sandi", "Sandi", true}, {"baki_debet_nov", "Baki Debet Nov (X-1)", true},
        {"baki_debet_nov_persen", "Nov (X-1) (%)", true},
        {"baki_debet_des_prev", "Proyeksi Des (X-1)", true}, {"proyeksi_jun", "Juni (X)", true},
        {"proyeksi_des", "Des (X)", true}, {"proyeksi_des_persen", "Des X (%)", true}}},
    {"0700", {
        {"id", "ID", false}, {"flag_detail", "Flag", true}, {"sandi", "Sandi", true},
        {"jenis_modal", "Jenis Modal", true}, {"nama_pemegang_saham", "Nama Pemegang Saham", true},
        {"kinerja_posisi_terakhir", "Kinerja Nov (X-1)", true},
        {"kinerja_proyeksi_des_prev", "Proyeksi Des (X-1)", true}, {"proyeksi_jun", "Juni (X)", true},
        {"proyeksi_des", "Des (X)", true}, {"proyeksi_des_next1", "Des (X+1)", true},
        {"proyeksi_des_next2", "Des (X+2)", true}}},
    {"0810", {
        {"id", "ID", false}, {"flag_detail", "Flag Detail", true}, {"sandi", "Sandi", true},
        {"jenis_rencana", "Jenis Rencana", true}, {"uraian", "Uraian", true},
        {"target_waktu", "Target Waktu Pelaksanaan", true}}},
    {"0821", {
        {"id", "ID", false}, {"flag_detail", "Flag Detail", true}, {"sandi", "Sandi", true},
        {"bidang_tugas", "Bidang Tugas", true}, {"target_waktu", "Target Waktu", true},
        {"jumlah_pegawai", "Jumlah Pegawai", true}, {"biaya", "Biaya (Rp)", true}}},
    {"0822", {
        {"id", "ID", false}, {"flag_detail", "Flag Detail", true}, {"sandi", "Sandi", true},
        {"bidang_tugas", "Bidang / Kebutuhan", true}, {"pihak_pelaksana", "Pihak Pelaksana", true},
        {"target_waktu", "Target Waktu", true}, {"jumlah_sdm", "Jumlah SDM", true},
        {"biaya", "Biaya (Rp)", true}}},
    {"0823", {
        {"id", "ID", false}, {"flag_detail", "Flag Detail", true}, {"sandi", "Sandi", true},
        {"bidang_tugas", "Bidang Tugas", true}, {"alasan", "Alasan Alih Daya", true},
        {"jumlah_tenaga_kerja", "Jumlah Tenaga Kerja", true},
        {"nama_perusahaan", "Nama Perusahaan", true}, {"jangka_waktu", "Jangka Waktu", true}}},
    {"0900", {
        {"id", "ID", false}, {"flag_detail", "Flag", true}, {"sandi", "Sandi", true},
        {"jenis_kegiatan_usaha", "Jenis Kegiatan Usaha", true}, {"jenis_mekanisme", "Mekanisme", true},
        {"deskripsi_umum", "Deskripsi Umum", true}, {"waktu_pelaksanaan", "Waktu", true},
        {"manfaat_bpr", "Manfaat Bagi BPR", true}, {"manfaat_nasabah", "Manfaat Bagi Nasabah", true},
        {"biaya_capex", "Biaya CAPEX (Rp)", true}, {"biaya_opex", "OPEX Tahun Pertama (Rp)", true},
        {"keterkaitan_strategi", "Keterkaitan Strategi", true}, {"risiko", "Risiko Melekat", true},
        {"mitigasi_risiko", "Mitigasi Risiko", true}}},
    {"1000", {
        {"id", "ID", false}, {"flag_detail", "Flag", true}, {"sandi", "Sandi", true},
        {"jenis_rencana", "Jenis Rencana", true}, {"jaringan_kantor", "Jaringan Kantor", true},
        {"waktu_pelaksanaan", "Waktu", true}, {"biaya_investasi", "Biaya Investasi (Rp)", true},
        {"lokasi_kab_kota", "Lokasi Kab/Kota", true}, {"alamat_lengkap", "Alamat Lengkap", true},
        {"kantor_induk", "Kantor Induk SKK", true}, {"alasan", "Alasan & Pertimbangan", true}}},
};

// code    name                                                   table       kind  F01 / F02 labels  max  columns
const std::vector<FormRow> kRbbForms = {
    {"0100", "Ringkasan Eksekutif",                                 "rbb_0100", kNarrative, "", "", 0, "narrative"},
    {"0200", "Strategi Bisnis dan Kebijakan",                       "rbb_0200", kNarrative, "", "", 0, "narrative"},
    {"0310", "Proyeksi Laporan Posisi Keuangan",                    "rbb_0310", kTable, "Alasan/Pertimbangan", "", 0, "six"},
    {"0320", "Proyeksi Laporan Laba Rugi",                          "rbb_0320", kTable, "Alasan/Pertimbangan", "", 0, "six"},
    {"0330", "Proyeksi Rekening Administratif",                     "rbb_0330", kTable, "Alasan/Pertimbangan", "", 0, "six"},
    {"0400", "Target Rasio dan Pos Keuangan",                       "rbb_0400", kTable, "Alasan/Pertimbangan", "", 0, "six"},
    {"0500", "Rencana Penghimpunan Dana",                           "rbb_0500", kNarrative, "", "", 0, "narrative"},
    {"0610", "Rencana Penyaluran Kredit: Sektor Ekonomi Terbesar",  "rbb_0610", kTable, "Alasan/Pertimbangan", "Strategi", 5, "0610"},
    {"0620", "Rencana Penyaluran Kredit: Jenis Penggunaan",         "rbb_0620", kTable, "Alasan/Pertimbangan", "Strategi", 0, "0620"},
    {"0630", "Rencana Penyaluran Kredit: Jenis Usaha",              "rbb_0630", kTable, "Alasan/Pertimbangan", "Strategi", 0, "0630"},
    {"0700", "Rencana Permodalan",                                  "rbb_0700", kTable, "Analisa Strategi dan Informasi Rencana Permodalan", "", 0, "0700"},
    {"0810", "Pengembangan & Pengadaan TI Mendasar",                "rbb_0810", kTable, "", "", 0, "0810"},
    {"0821", "Rencana Rekrutmen SDM",                               "rbb_0821", kTable, "", "", 0, "0821"},
    {"0822", "Pengembangan Kualitas SDM",                           "rbb_0822", kTable, "", "", 0, "0822"},
    {"0823", "Pemanfaatan Tenaga Kerja Alih Daya",                  "rbb_0823", kTable, "", "", 0, "0823"},
    {"0900", "Rencana Pelaksanaan Kegiatan Usaha Baru",             "rbb_0900", kTable, "", "", 0, "0900"},
    {"0910", "Rencana Kegiatan Penyertaan Modal",                   "rbb_0910", kPdf, "", "", 0, "pdf"},
    {"0920", "Rencana Divestasi Inisiatif BPR",                     "rbb_0920", kPdf, "", "", 0, "pdf"},
    {"1000", "Pengembangan/Perubahan Jaringan Kantor",              "rbb_1000", kTable, "", "", 0, "1000"},
    {"9900", "Informasi Lainnya",                                   "rbb_9900", kPdf, "", "", 0, "pdf"},
    {"9901", "Lembar Persetujuan Dewan Komisaris",                  "rbb_9901", kPdf, "", "", 0, "pdf"},
};

// Form codes are unique within one catalogue and not across the two: 0100 and 0200 stand here and
// in the plan's list, and 0100 is a narrative form there but a PDF here. A lookup therefore needs
// the report code as well as the form code. The cells are positional; the two empty strings are
// the F01 and F02 footer labels, 0 means no row limit, and the last cell has to name an entry of
// kColumnSets.
const std::vector<FormRow> kRebForms = {
    {"0100", "Lembar Pernyataan Direksi & Komisaris",               "reb_0100", kPdf, "", "", 0, "pdf"},
    {"0200", "Laporan Pelaksanaan dan Pengawasan Rencana Bisnis",   "reb_0200", kNarrative, "", "", 0, "narrative"},
    {"0210", "Laporan Realisasi Pengkinian Data",                   "reb_0210", kPdf, "", "", 0, "pdf"},
};

// sandi   label                                                  multi  optional  section
const std::vector<NarrativeSandiMeta> kNarrative0100 = {
    {"0111", "Visi BPR",                                        false, false, "Visi & Misi"},
    {"0112", "Misi BPR",                                        true,  false, "Visi & Misi"},
    {"0121", "Rencana dan Langkah Strategi Jangka Pendek",      true,  false, "Rencana & Langkah Strategis"},
    {"0122", "Rencana dan Langkah Strategi Jangka Menengah",    true,  false, "Rencana & Langkah Strategis"},
    {"0135", "a. Profil Risiko",                                false, false, "Sasaran Bisnis & Kinerja Utama"},
    {"0136", "b. Tata Kelola",                                  false, false, "Sasaran Bisnis & Kinerja Utama"},
    {"0131", "c. Permodalan",                                   false, false, "Sasaran Bisnis & Kinerja Utama"},
    {"0133", "d. Rentabilitas",                                 false, false, "Sasaran Bisnis & Kinerja Utama"},
    {"0141", "Target Jangka Pendek",                            true,  false, "Target Jangka Pendek & Menengah"},
    {"0142", "Target Jangka Menengah",                          true,  false, "Target Jangka Pendek & Menengah"},
};

// All seven items take several entries and 0252 alone is optional. The cells are sandi, label,
// multi, optional, section, and since multi and optional are neighbouring bools, swapping them
// still compiles and quietly changes which items are mandatory. The section text is repeated on
// each item, so a heading reworded on one row and not on its neighbour becomes two sections: 0251
// and 0252 must carry exactly the same text.
const std::vector<NarrativeSandiMeta> kNarrative0200 = {
    {"0210", "Analisis Posisi BPR dalam Persaingan Usaha Berdasarkan Aset dan/atau Lokasi", true, false, "Posisi & Arah Kebijakan"},
    {"0220", "Arah Kebijakan BPR",                              true, false, "Posisi & Arah Kebijakan"},
    {"0230", "Kebijakan Manajemen Risiko dan Tata Kelola BPR",  true, false, "Manajemen Risiko & Tata Kelola"},
    {"0241", "Strategi Penghimpunan Dana BPR",                  true, false, "Strategi Penghimpunan & Penyaluran"},
    {"0242", "Strategi Penyaluran Kredit BPR",                  true, false, "Strategi Penghimpunan & Penyaluran"},
    {"0251", "Strategi Penyelesaian Permasalahan Strategis BPR", true, false, "Penyelesaian Masalah & Kepatuhan"},
    {"0252", "Strategi Pemenuhan Ketentuan BPR (Opsional)",     true, true,  "Penyelesaian Masalah & Kepatuhan"},
};

// Both items are mandatory, accept several entries and share one section. The codes are kept as
// text because of the leading zero: 0510 stored as a number would come back as 510 and match
// nothing.
const std::vector<NarrativeSandiMeta> kNarrative0500 = {
    {"0510", "Rencana Penghimpunan Dana Pihak Ketiga",          true, false, "Penghimpunan Dana"},
    {"0520", "Rencana Penghimpunan Dana Lainnya",               true, false, "Penghimpunan Dana"},
};

// Items of the realisation's form 0200, a list separate from the plan's form of the same code.
// Just 0102 takes several entries, and none is optional. The string 0200 is the form's code and
// also the item of section B, so a value compared with it has to be known to be a form code or an
// item code first. The numbering inside the labels restarts in each section, 1) standing in A, C
// and E, so an item is identified by its sandi and not by that number.
const std::vector<NarrativeSandiMeta> kNarrativeReb0200 = {
    {"0101", "1) Strategi bisnis dan kebijakan", false, false, "A. Pencapaian Rencana Bisnis"},
    {"0102", "2) Realisasi kinerja keuangan (posisi keuangan, laba rugi, rek. administratif, rasio)", true, false, "A. Pencapaian Rencana Bisnis"},
    {"0103", "3) Realisasi penghimpunan dana", false, false, "A. Pencapaian Rencana Bisnis"},
    {"0104", "4) Realisasi penyaluran dana", false, false, "A. Pencapaian Rencana Bisnis"},
    {"0105", "5) Realisasi permodalan", false, false, "A. Pencapaian Rencana Bisnis"},
    {"0106", "6) Realisasi pengembangan/pengadaan TI dan pengembangan kualitas SDM", false, false, "A. Pencapaian Rencana Bisnis"},
    {"0107", "7) Realisasi pelaksanaan kegiatan usaha baru", false, false, "A. Pencapaian Rencana Bisnis"},
    {"0108", "8) Realisasi pengembangan dan/atau perubahan jaringan kantor", false, false, "A. Pencapaian Rencana Bisnis"},
    {"0109", "9) Realisasi informasi lainnya", false, false, "A. Pencapaian Rencana Bisnis"},
    {"0200", "Penjelasan mengenai penyebab dan kendala perbedaan rencana dengan realisasi", false, false, "B. Penyebab dan Kendala"},
    {"0301", "1) Upaya tindak lanjut yang telah dilakukan", false, false, "C. Upaya Tindak Lanjut"},
    {"0302", "2) Upaya tindak lanjut yang akan dilakukan", false, false, "C. Upaya Tindak Lanjut"},
    {"0400", "Hasil analisis/identifikasi serta pendapat Dewan Komisaris atas pengawasan Direksi", false, false, "D. Pendapat Dewan Komisaris"},
    {"0501", "1) Langkah pengawasan Dewan Komisaris yang telah ditempuh", false, false, "E. Langkah Pengawasan Dewan Komisaris"},
    {"0502", "2) Langkah pengawasan Dewan Komisaris yang akan ditempuh", false, false, "E. Langkah Pengawasan Dewan Komisaris"},
};

// This list repeats what the kPdf rows of both catalogues say, four tables of the plan and two of
// the realisation, and has to be kept equal to them by hand. The same six tables take RBB_PDF in
// kMasterColumns, so they have a path and neither flag_detail nor sandi; a statement that names
// those columns fails on them. A new PDF form needs its form row, an entry here, one in the table
// list and one in kMasterColumns.
const std::vector<std::string> kPdfFormTables = {"rbb_0910", "rbb_0920", "rbb_9900", "rbb_9901",
                                                 "reb_0100", "reb_0210"};

// Rows of form 0400 that hold a ratio, as opposed to the amounts the ratios rest on. Neighbouring
// codes can fall on either side: 0402903 is listed while 0402904 is an amount that the realisation
// pull writes, and the same holds for 0421240 and 0421241. None of the eight codes that pull fills
// is in this list. The codes do not ascend, 0421250 being followed by 0402900, and callers receive
// them in this order, so sorting the list would change what they see.
const std::vector<std::string> kRatioRowSandi0400 = {
    "0421110", "0421120", "0421130", "0421230", "0421240", "0421250", "0402900",
    "0402903", "0402906", "0402909", "0402912", "0402917", "0402920", "0402923",
    "0421310", "0421320", "0421330", "0421410", "0421420", "0421430", "0422100",
    "0422210", "0422220", "0422300", "0422400",
};

// The codes are compared as text. Turning them into 32-bit signed integers would not work, because
// 3000000000, 3105020000 and 4000000000 lie above the largest such value, 2147483647. The last
// four entries are the grand totals; the first is a single row and is listed for itself, so its
// sibling codes under 31 are not covered by it.
const std::vector<std::string> kProjectionSkipSandi = {"3105020000", "1000000000", "2000000000",
                                                       "3000000000", "4000000000"};

// Membership goes by column name alone, whatever the form. One entry therefore covers each form
// that uses the name: target_waktu occurs in 0810, 0821 and 0822, jenis_rencana in 0810 and 1000,
// bidang_tugas in 0821, 0822 and 0823. A new column that reuses one of these names for free text
// would be treated as a coded one too. Names that look alike are not implied: jenis_mekanisme is
// listed and jenis_kegiatan_usaha of the same form is not.
const std::vector<std::string> kRefCodedColumns = {
    "sektor_ekonomi", "jenis_modal", "jenis_rencana", "bidang_tugas", "pihak_pelaksana",
    "target_waktu", "waktu_pelaksanaan", "jenis_mekanisme", "jaringan_kantor", "lokasi_kab_kota",
    "kantor_induk",
};

// The 21 form tables follow the order of kRbbForms, and rbb_footer comes last. The footer table
// belongs to no form of its own, so code that walks this list and looks up a form for each name
// must expect none for the last one. Each name also needs its columns in kMasterColumns, since a
// table without an entry there has nothing to be created from.
const std::vector<std::string> kRbbMasterTables = {
    "rbb_0100", "rbb_0200", "rbb_0310", "rbb_0320", "rbb_0330", "rbb_0400", "rbb_0500", "rbb_0610",
    "rbb_0620", "rbb_0630", "rbb_0700", "rbb_0810", "rbb_0821", "rbb_0822", "rbb_0823", "rbb_0900",
    "rbb_0910", "rbb_0920", "rbb_1000", "rbb_9900", "rbb_9901", "rbb_footer",
};
// The realisation has no footer table, which agrees with its three forms having empty footer
// labels. Giving one of them a footer label would also need a table to hold the text.
const std::vector<std::string> kRebMasterTables = {"reb_0100", "reb_0200", "reb_0210"};

// The columns after `id` of each master table.
#define RBB_NARRATIVE "flag_detail CHAR(3) DEFAULT 'D01', sandi VARCHAR(10), uraian TEXT"
// Shared by rbb_0310, rbb_0320, rbb_0330 and rbb_0400, so a change here changes all four. The
// first four amounts default to 0 and the last two to NULL, which keeps a later year that was not
// filled in apart from a real zero; readers must accept NULL there. The names have to match the
// column set "six". The pieces are joined by the compiler into one string, so each piece but the
// last must end with its comma and space. DECIMAL(20,2) leaves 18 digits before the point.
#define RBB_SIX                                                                              \
  "flag_detail CHAR(3) DEFAULT 'D01', pos_pos VARCHAR(255), plus_minus VARCHAR(5) DEFAULT '+', " \
  "sandi VARCHAR(20), saldo_nov DECIMAL(20,2) DEFAULT 0, proyeksi_des_prev DECIMAL(20,2) DEFAULT 0, " \
  "proyeksi_jun DECIMAL(20,2) DEFAULT 0, proyeksi_des DECIMAL(20,2) DEFAULT 0, "            \
  "proyeksi_des_next1 DECIMAL(20,2) DEFAULT NULL, proyeksi_des_next2 DECIMAL(20,2) DEFAULT NULL"
// One column is enough because the row just points to a file. A path longer than 255 characters
// does not fit: MySQL refuses it in strict mode and cuts it otherwise.
#define RBB_PDF "path VARCHAR(255)"

// Each text is the part of the column list that follows id, so it names no id and begins without a
// comma. The entries stand in creation order, and the names must agree with kColumnSets. Defaults
// differ between forms: the two later years are 0 in rbb_0700 but NULL in the RBB_SIX tables. The
// footer's unique key allows one F01 and one F02 text for a form, such as 0610 with both; its two
// columns are NOT NULL because a MySQL unique key lets rows with NULL repeat. CREATE TABLE IF NOT
// EXISTS leaves a table that already exists unchanged.
const std::vector<std::pair<std::string, std::string>> kMasterColumns = {
    {"rbb_0100", RBB_NARRATIVE},
    {"rbb_0200", RBB_NARRATIVE},
    {"rbb_0310", RBB_SIX},
    {"rbb_0320", RBB_SIX},
    {"rbb_0330", RBB_SIX},
    {"rbb_0400", RBB_SIX},
    {"rbb_0500", RBB_NARRATIVE},
    {"rbb_0610", "flag_detail CHAR(3) DEFAULT 'D01', sandi VARCHAR(20) DEFAULT '061010000000', "
                 "sektor_ekonomi VARCHAR(255), baki_debet_nov DECIMAL(20,2) DEFAULT 0, "
                 "baki_debet_des_prev DECIMAL(20,2) DEFAULT 0, proyeksi_jun DECIMAL(20,2) DEFAULT 0, "
                 "proyeksi_des DECIMAL(20,2) DEFAULT 0"},
    {"rbb_0620", "flag_detail CHAR(3) DEFAULT 'D01', komponen VARCHAR(255), sandi VARCHAR(10), "
                 "baki_debet_nov DECIMAL(20,2) DEFAULT 0, baki_debet_des_prev DECIMAL(20,2) DEFAULT 0, "
                 "proyeksi_jun DECIMAL(20,2) DEFAULT 0, proyeksi_des DECIMAL(20,2) DEFAULT 0"},
    {"rbb_0630", "flag_detail CHAR(3) DEFAULT 'D01', komponen VARCHAR(255), sandi VARCHAR(10), "
                 "baki_debet_nov DECIMAL(20,2) DEFAULT 0, baki_debet_nov_persen DECIMAL(10,2) DEFAULT 0, "
                 "baki_debet_des_prev DECIMAL(20,2) DEFAULT 0, proyeksi_jun DECIMAL(20,2) DEFAULT 0, "
                 "proyeksi_des DECIMAL(20,2) DEFAULT 0, proyeksi_des_persen DECIMAL(10,2) DEFAULT 0"},
    {"rbb_0700", "flag_detail CHAR(3) DEFAULT 'D01', sandi VARCHAR(20) DEFAULT '070100000000', "
                 "jenis_modal VARCHAR(255), nama_pemegang_saham VARCHAR(255), "
                 "kinerja_posisi_terakhir DECIMAL(20,2) DEFAULT 0, "
                 "kinerja_proyeksi_des_prev DECIMAL(20,2) DEFAULT 0, proyeksi_jun DECIMAL(20,2) DEFAULT 0, "
                 "proyeksi_des DECIMAL(20,2) DEFAULT 0, proyeksi_des_next1 DECIMAL(20,2) DEFAULT 0, "
                 "proyeksi_des_next2 DECIMAL(20,2) DEFAULT 0"},
    {"rbb_0810", "flag_detail CHAR(3) DEFAULT 'D01', sandi VARCHAR(20) DEFAULT '081010000000', "
                 "jenis_rencana VARCHAR(255), uraian TEXT, target_waktu TEXT"},
    {"rbb_0821", "flag_detail CHAR(3) DEFAULT 'D01', sandi VARCHAR(20) DEFAULT '082101000000', "
                 "bidang_tugas VARCHAR(255), target_waktu VARCHAR(50), jumlah_pegawai INT DEFAULT 0, "
                 "biaya DECIMAL(20,2) DEFAULT 0"},
    {"rbb_0822", "flag_detail CHAR(3) DEFAULT 'D01', sandi VARCHAR(20) DEFAULT '082201000000', "
                 "bidang_tugas VARCHAR(255), pihak_pelaksana VARCHAR(100), target_waktu VARCHAR(50), "
                 "jumlah_sdm INT DEFAULT 0, biaya DECIMAL(20,2) DEFAULT 0"},
    {"rbb_0823", "flag_detail CHAR(3) DEFAULT 'D01', sandi VARCHAR(20) DEFAULT '082301000000', "
                 "bidang_tugas VARCHAR(255), alasan TEXT, jumlah_tenaga_kerja INT DEFAULT 0, "
                 "nama_perusahaan VARCHAR(255), jangka_waktu VARCHAR(100)"},
    {"rbb_0900", "flag_detail CHAR(3) DEFAULT 'D01', sandi VARCHAR(20) DEFAULT '090100000000', "
                 "jenis_kegiatan_usaha VARCHAR(255), jenis_mekanisme VARCHAR(50), deskripsi_umum TEXT, "
                 "waktu_pelaksanaan VARCHAR(50), manfaat_bpr TEXT, manfaat_nasabah TEXT, "
                 "biaya_capex DECIMAL(20,2) DEFAULT 0, biaya_opex DECIMAL(20,2) DEFAULT 0, "
                 "keterkaitan_strategi TEXT, risiko TEXT, mitigasi_risiko TEXT"},
    {"rbb_0910", RBB_PDF},
    {"rbb_0920", RBB_PDF},
    {"rbb_1000", "flag_detail CHAR(3) DEFAULT 'D01', sandi VARCHAR(20) DEFAULT '101000000000', "
                 "jenis_rencana VARCHAR(255), jaringan_kantor VARCHAR(100), waktu_pelaksanaan VARCHAR(50), "
                 "biaya_investasi DECIMAL(20,2) DEFAULT 0, lokasi_kab_kota VARCHAR(10), "
                 "alamat_lengkap VARCHAR(255), kantor_induk VARCHAR(255), alasan TEXT"},
    {"rbb_9900", RBB_PDF},
    {"rbb_9901", RBB_PDF},
    {"rbb_footer", "kode_form VARCHAR(10) NOT NULL, flag_footer CHAR(3) NOT NULL DEFAULT 'F01', "
                   "alasan TEXT, UNIQUE KEY uk_kode_flag (kode_form, flag_footer)"},
    {"reb_0100", RBB_PDF},
    {"reb_0200", RBB_NARRATIVE},
    {"reb_0210", RBB_PDF},
};

#undef RBB_NARRATIVE
#undef RBB_SIX
#undef RBB_PDF

}  // namespace rovalt::rbb::data
