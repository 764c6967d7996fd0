// The ratio formula catalogue: reference text for the page; nothing computes from it.
#include "modules/tks/tks_workpaper.h"

namespace rovalt::tks {
namespace {

// An entry is filled by position, so its strings must follow the order of this declaration; two
// swapped texts still compile and simply show under the wrong heading. A trailing string left out
// compiles too and leaves a null pointer, so an entry has to give all ten. The pointers refer to
// string literals, which live as long as the program, so nothing here is owned or freed.
struct Formula {
  const char *kode, *nama, *kategori, *teks, *pembilang, *penyebut, *ambang, *dasar, *keterangan, *pos;
};

// The order of the entries is the order in which the page receives them. The limits are display
// text and cannot be read as one number: LDR gives a range, "75.00% s/d 94.75%", and BMPK gives
// two limits in one string. The texts hold characters outside ASCII, such as ×, ≥ and ≤, and JSON
// text is UTF-8, so the source has to stay saved in that encoding.
constexpr Formula kFormulas[] = {
    {"KPMM", "Kewajiban Penyediaan Modal Minimum (CAR)", "Permodalan", "(Total Modal / Total ATMR) × 100%",
     "Modal Inti (Tier 1) + Modal Pelengkap (Tier 2)", "Aktiva Tertimbang Menurut Risiko (ATMR Neraca + Kontinjensi)",
     "≥ 12.00%", "POJK No. 5/POJK.03/2015", "Mengukur kecukupan modal bank dalam menampung risiko kerugian aset.",
     "Form 0008 (Sandi 0421110) & Form 0800"},
    {"NPL_NET", "Non-Performing Loan (NPL) Netto", "Kualitas Aset",
     "((Kredit Bermasalah - CKPN Kredit Bermasalah) / Total Kredit) × 100%",
     "Kredit Kualitas Kurang Lancar, Diragukan, dan Macet (Kol 3, 4, 5) dikurangi Cadangan Penghapusan (CKPN) NPL",
     "Total Baki Debet Kredit yang Diberikan", "≤ 5.00%", "POJK No. 33/POJK.03/2018",
     "Tingkat risiko kredit bermasalah setelah memperhitungkan cadangan penyisihan.",
     "Form 0008 (Sandi 0421231) & Form 0600"},
    {"NPL_GROSS", "Non-Performing Loan (NPL) Gross", "Kualitas Aset", "(Kredit Bermasalah / Total Kredit) × 100%",
     "Total Kredit Kualitas Kurang Lancar, Diragukan, Macet (Kol 3, 4, 5)", "Total Baki Debet Kredit yang Diberikan",
     "≤ 5.00%", "POJK No. 33/POJK.03/2018",
     "Persentase kredit macet dan bermasalah kotor terhadap seluruh portofolio pinjaman.",
     "Form 0008 (Sandi 0421241)"},
    {"ROA", "Return on Assets (ROA)", "Rentabilitas",
     "(Laba Sebelum Pajak (Disetahunkan) / Rata-rata Total Aset) × 100%",
     "Laba Tahun Berjalan Sebelum Pajak Penghasilan (disetahunkan)", "Rata-rata Total Aset periode berjalan",
     "≥ 1.215%", "SEOJK No. 9/SEOJK.03/2020",
     "Kemampuan manajemen bank dalam menghasilkan laba dari total aset yang dikelola.", "Form 0008 (Sandi 0421310)"},
    {"ROE", "Return on Equity (ROE)", "Rentabilitas",
     "(Laba Setelah Pajak (Disetahunkan) / Rata-rata Modal Sendiri) × 100%",
     "Laba Bersih Setelah Pajak (disetahunkan)", "Rata-rata Ekuitas / Modal Bersih periode berjalan", "≥ 10.00%",
     "SEOJK No. 9/SEOJK.03/2020",
     "Mengukur tingkat pengembalian keuntungan atas modal yang ditanamkan pemegang saham.",
     "Form 0008 (Sandi 0421320)"},
    {"BOPO", "Biaya Operasional thd Pendapatan Operasional", "Rentabilitas",
     "(Total Biaya Operasional / Total Pendapatan Operasional) × 100%",
     "Beban Bunga + Beban Tenaga Kerja + Beban Operasional Lainnya",
     "Pendapatan Bunga + Provisi/Komisi + Pendapatan Operasional Lainnya", "≤ 85.00% (Batas Aman < 93%)",
     "SEOJK No. 9/SEOJK.03/2020",
     "Mengukur efisiensi operasional perbankan; semakin rendah persentase, semakin efisien.",
     "Form 0008 (Sandi 0421330) & Form 0200"},
    {"CASH_RATIO", "Cash Ratio (CR)", "Likuiditas", "(Alat Likuid Kas & Bank / Utang Lancar Segera) × 100%",
     "Kas + Penempatan Giro & Tabungan pada Bank Lain",
     "Kewajiban Segera + Tabungan + Deposito yang jatuh tempo dalam 1 bulan", "≥ 4.05%", "POJK No. 3/POJK.03/2016",
     "Kemampuan bank melunasi kewajiban segera yang harus dibayar sewaktu-waktu menggunakan kas/alat likuid.",
     "Form 0008 (Sandi 0421410) & Form 0100"},
    {"LDR", "Loan to Deposit Ratio (LDR)", "Likuiditas",
     "(Total Kredit yang Diberikan / Total Dana Pihak Ketiga) × 100%",
     "Total Baki Debet Kredit kepada Pihak Ketiga Bukan Bank", "Dana Pihak Ketiga (Tabungan + Deposito Berjangka)",
     "75.00% s/d 94.75%", "POJK No. 3/POJK.03/2016",
     "Keseimbangan penyaluran kredit terhadap penghimpunan dana simpanan masyarakat.", "Form 0008 (Sandi 0421420)"},
    {"BMPK", "Batas Maksimum Pemberian Kredit (BMPK)", "Kepatuhan", "Penyediaan Dana / Modal BPR × 100%",
     "Total Baki Debet Kredit Pihak Terkait atau Debitur/Kelompok", "Modal BPR yang Diperhitungkan (Tier 1 & Tier 2)",
     "Pihak Terkait ≤ 10%, Pihak Tidak Terkait ≤ 20%", "POJK No. 49/POJK.03/2017",
     "Pembatasan konsentrasi penyaluran dana untuk mencegah risiko kredit terkonsentrasi.", "Form 1300 & Form 0008"},
};

}  // namespace

// Builds a fresh array on each call from constant data and touches no shared state, so
// simultaneous requests need no lock.
json::OrderedJson RasioFormulaCatalogue() {
  // Starts as an explicit array because a default JSON value is null: with an empty table the
  // answer would otherwise be null instead of [].
  json::OrderedJson a = json::OrderedJson::array();
  // A braced list of pairs that each begin with a string becomes a JSON object, not an array of
  // arrays. OrderedJson keeps the keys in the order written here, so KPMM comes out as kodeRasio,
  // namaRasio, kategori and so on. The unit is the fixed text "%" for each entry since Formula has
  // no field for it; a ratio in another unit would need one. The keys are the contract with the
  // page, so the short field names can change freely but the keys cannot.
  for (const Formula& f : kFormulas)
    a.push_back(json::OrderedJson{{"kodeRasio", f.kode},
                                  {"namaRasio", f.nama},
                                  {"kategori", f.kategori},
                                  {"formulaTeks", f.teks},
                                  {"pembilang", f.pembilang},
                                  {"penyebut", f.penyebut},
                                  {"ambangBatas", f.ambang},
                                  {"satuan", "%"},
                                  {"dasarHukum", f.dasar},
                                  {"keterangan", f.keterangan},
                                  {"posLapbul", f.pos}});
  return a;
}

}  // namespace rovalt::tks
