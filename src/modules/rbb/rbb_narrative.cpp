// Ready-made narrative paragraphs for the narrative forms, filled with the bank's name, the plan
// year and the figures of the projection summary. The style name is echoed only: every style gets
// the same prudent texts, so the page may offer the choice before the texts differ.

#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <set>
#include <string>
#include <vector>

#include "modules/rbb/rbb_exchange.h"
#include "modules/rbb/rbb_names.h"
#include "modules/rbb/rbb_values.h"
#include "pkg/database/database.h"
#include "pkg/logger/logger.h"
#include "pkg/utils/strings.h"

namespace rovalt::rbb {
namespace {

// Longest paragraph stored, in code points. Only ApplySmartNarratives cuts to it; the suggestions
// returned for display keep their full length.
constexpr size_t kMaxUraian = 2000;

// printf-style formatting into a string. The result is cut at 4095 bytes, so a longer paragraph
// would lose its end without an error. The compiler cannot convert the arguments: %s needs a
// c_str(), %d an int and %.2f a double, in the order of the text, and a literal percent sign must
// be written %%. A c_str() of a temporary is fine as an argument, because the temporary lives
// until the call has returned.
std::string F(const char* fmt, ...) {
  va_list ap;
  va_start(ap, fmt);
  char buf[4096];
  std::vsnprintf(buf, sizeof buf, fmt, ap);
  va_end(ap);
  return buf;
}

// The figures the texts are filled with. The initial values are what a paragraph shows when the
// projection summary has nothing better, so each of them must read sensibly inside a sentence.
struct Fill {
  std::string kantor = "PT BPR";
  int year = 2026;
  // The _nov amounts come from the first period of the summary and the _des amounts from the
  // fourth. They stay 0 when that period is absent.
  double aset_nov = 0, kredit_nov = 0, dpk_nov = 0;
  double aset_des = 0, kredit_des = 0, dpk_des = 0, tab_des = 0, dep_des = 0;
  // Ratios in percent. They are replaced one by one, and only by a value above zero.
  double npl = 3.5, kpmm = 15.0, roa = 1.5, bopo = 85.0;
  // Growth in percent from the _nov to the _des amount, computed after both are filled.
  double g_kredit = 0, g_dpk = 0, g_aset = 0;
};

// Takes the name from the first office by kode_kantor. A failed query, no row, a NULL or a blank
// name all end in the same default as in Fill, so a missing name never stops the generation. The
// caller has already made sure that there is a pool.
std::string OfficeName(RbbService& svc) {
  try {
    auto rs = svc.Pool()->Query("SELECT nama_kantor FROM " +
                                db::QuoteIdent(svc.MainName(), "app_kode_kantor") +
                                " ORDER BY kode_kantor LIMIT 1");
    if (!rs.rows.empty() && rs.rows[0][0]) {
      const std::string name(utils::TrimSpace(*rs.rows[0][0]));
      if (!name.empty()) return name;
    }
  } catch (const std::exception& e) {
    // Logged as a warning only: the failure costs the texts the bank's name and nothing else.
    logger::Get()->warn("nama kantor untuk narasi tidak terbaca: {}", e.what());
  }
  return "PT BPR";
}

// Reads the plan year from the first four characters of the prefix. "2027_A" gives 2027; a prefix
// that is shorter, has a non-digit among the four, or starts with a year up to 2000 gives 2026.
int PlanYear(std::string_view prefix) {
  if (prefix.size() < 4) return 2026;
  int y = 0;
  for (char c : prefix.substr(0, 4)) {
    if (c < '0' || c > '9') return 2026;
    // Builds the number digit by digit: "2027" runs through 2, 20, 202 and 2027. Four digits
    // cannot overflow an int.
    y = y * 10 + (c - '0');
  }
  return y > 2000 ? y : 2026;
}

using Items = std::vector<std::pair<std::string, std::vector<std::string>>>;

// Texts of form 0100, keyed by sandi. The order of the entries is the order of the suggestions on
// the page, and each string becomes a row of its own when stored. Only paragraphs wrapped in F
// change with the figures. A plain string writes a percent sign once, one inside F writes it
// twice, so moving a paragraph from one kind to the other means changing its percent signs too.
Items Form0100(const Fill& v) {
  // Formatted into named strings first, so that the c_str() pointers handed to F below stay valid
  // through the whole return expression.
  const std::string M = formatMiliar(v.aset_des), K = formatMiliar(v.kredit_des),
                    D = formatMiliar(v.dpk_des);
  return {
      {"0111",
       {"Menjadi BPR yang sehat, terpercaya, berdaya saing, dan tumbuh secara berkelanjutan sebagai "
        "mitra keuangan utama Usaha Mikro, Kecil, dan Menengah (UMKM) di wilayah operasionalnya."}},
      {"0112",
       {"1. Memberikan pelayanan prima dengan mengedepankan profesionalisme dan integritas.",
        "2. Mendukung pertumbuhan sektor riil dan UMKM melalui pembiayaan yang tepat sasaran.",
        "3. Menjalankan usaha yang sehat dan prudent berlandaskan tata kelola yang baik dan "
        "manajemen risiko yang terintegrasi.",
        "4. Mengembangkan sumber daya manusia yang kompeten serta teknologi informasi core banking "
        "yang andal dan aman.",
        "5. Memberikan nilai tambah yang berkelanjutan bagi seluruh pemangku kepentingan."}},
      {"0121",
       {F("1. Akselerasi Penyaluran Kredit Produktif: Mengoptimalkan ekspansi pembiayaan pada "
          "segmen mikro dan kecil dengan target pertumbuhan kredit sebesar %.2f%% pada tahun %d, "
          "didukung oleh pemetaan potensi sentra ekonomi lokal dan kelompok usaha binaan yang "
          "memiliki rekam jejak usaha produktif.",
          v.g_kredit, v.year),
        "2. Penguatan Struktur Pendanaan Murah (CASA): Memperluas penetrasi tabungan melalui "
        "tabungan berhadiah dan bertema, layanan jemput bola harian di pasar tradisional, serta "
        "kerja sama payroll dengan instansi setempat guna mengendalikan biaya dana.",
        F("3. Penyehatan Kualitas Aset Produktif dan Pemulihan NPL: Mengintensifkan penagihan "
          "terpadu, restrukturisasi 3K bagi debitur prospektif, serta percepatan lelang agunan "
          "debitur macet guna mempertahankan rasio NPL Gross di bawah %.2f%%.",
          v.npl),
        F("4. Efisiensi Biaya dan Pengendalian Overhead: Melakukan rasionalisasi biaya operasional "
          "non-esensial, digitalisasi alur kerja, dan otomasi pelaporan kepatuhan sehingga rasio "
          "BOPO berhasil ditekan pada kisaran %.2f%%.",
          v.bopo)}},
      {"0122",
       {"1. Penguatan Struktur Permodalan dan Akumulasi Laba: Memupuk laba ditahan dan tambahan "
        "setoran modal pemegang saham secara bertahap dalam horizon tiga tahun.",
        "2. Transformasi Digital dan Layanan Perbankan Modern: Mengintegrasikan core banking dengan "
        "payment gateway, virtual account, dan QRIS disertai penguatan keamanan siber.",
        "3. Pengembangan Sumber Daya Manusia Unggul: Menyelenggarakan pelatihan terstruktur, rotasi "
        "jabatan, dan sertifikasi profesi secara berkala.",
        "4. Perluasan Jaringan Kerjasama Kelembagaan: Mengembangkan channeling dan co-funding "
        "dengan bank umum, lembaga penjaminan kredit, serta pembiayaan rantai pasok."}},
      {"0135",
       {"Menjaga profil risiko komposit pada peringkat 2 (Low to Moderate) melalui penetapan limit "
        "risiko yang ketat, sistem peringatan dini, penyangga likuiditas yang memadai, serta audit "
        "kepatuhan berkala atas prosedur operasional."}},
      {"0136",
       {"Mempertahankan peringkat komposit tata kelola pada peringkat 2 (Baik) atau 1 (Sangat Baik) "
        "melalui fungsi kepatuhan dan audit intern yang independen, keterbukaan informasi, "
        "kebijakan anti-fraud tanpa toleransi, serta tanpa pelanggaran BMPK."}},
      {"0131",
       {F("Menjaga ketahanan permodalan yang kokoh dengan memelihara rasio Kewajiban Penyediaan "
          "Modal Minimum (KPMM/CAR) selalu berada di atas %.2f%% (jauh melampaui batas minimum "
          "regulator 12,00%%) serta memastikan pemenuhan ketentuan Modal Inti minimum secara "
          "berkesinambungan guna mendukung rencana ekspansi usaha dan penyerapan risiko perbankan.",
          v.kpmm)}},
      {"0133",
       {F("Mencapai tingkat rentabilitas yang sehat dan berkesinambungan dengan menargetkan rasio "
          "Return on Assets (ROA) minimum sebesar %.2f%% dan Return on Equity (ROE) yang memadai, "
          "didorong oleh peningkatan marjin bunga bersih (NIM) yang berkualitas, diversifikasi "
          "pendapatan berbasis komisi (fee-based income), serta pengelolaan beban operasional "
          "dengan rasio BOPO maksimal sebesar %.2f%%.",
          v.roa, v.bopo)}},
      {"0141",
       {F("Realisasi target kinerja tahun buku %d: Total Aset mencapai %s, Penyaluran Kredit "
          "mencapai %s, Penghimpunan Dana Pihak Ketiga (DPK) mencapai %s, dengan tingkat kesehatan "
          "Bank berkategori 'Sehat' (Peringkat Komposit 1 atau 2) serta kepatuhan penuh terhadap "
          "seluruh ketentuan perundang-undangan perbankan.",
          v.year, M.c_str(), K.c_str(), D.c_str())}},
      {"0142",
       {"Dalam tiga tahun ke depan Bank menargetkan pertumbuhan aset rata-rata minimal 10,00% "
        "hingga 15,00% per tahun, pangsa pembiayaan UMKM daerah yang semakin besar, rasio NPL neto "
        "yang konsisten di bawah 3,00%, serta layanan perbankan digital yang terintegrasi."}},
  };
}

// Texts of form 0200, the one that uses both the November and the December amounts of assets,
// credit and deposits. The November position belongs to the year before the plan, hence v.year -
// 1: a plan for 2027 speaks of November 2026. The long argument lists follow the placeholders one
// by one, so a sentence that is moved or removed has to take its arguments along.
Items Form0200(const Fill& v) {
  return {
      {"0210",
       {F("1. Analisis Posisi Pasar dan Wilayah Operasional: %s beroperasi di wilayah strategis "
          "dengan total aset per November %d tercatat sebesar %s dan diproyeksikan bertumbuh "
          "secara sehat, berkualitas, dan terukur mencapai %s pada akhir tahun buku %d (proyeksi "
          "ekspansi aset sebesar %.2f%%). Bank memiliki posisi yang kokoh sebagai mitra utama "
          "pembiayaan dan simpanan bagi UMKM, pedagang pasar, kelompok tani, ASN, dan karyawan di "
          "wilayah jaringan kantornya. Pertumbuhan tersebut ditopang oleh likuiditas yang solid "
          "dan kepercayaan masyarakat.",
          v.kantor.c_str(), v.year - 1, formatMiliar(v.aset_nov).c_str(),
          formatMiliar(v.aset_des).c_str(), v.year, v.g_aset),
        "2. Keunggulan Kompetitif dan Diferensiasi Layanan: Bank mengedepankan relationship "
        "banking dibandingkan bank umum, perusahaan pembiayaan, koperasi, dan pinjaman daring, "
        "melalui (a) kedekatan personal dengan nasabah, (b) keputusan kredit dengan tingkat "
        "layanan paling lama 3 hari kerja, (c) persyaratan agunan yang fleksibel, dan (d) layanan "
        "jemput bola setiap hari.",
        "3. Identifikasi Peluang Usaha dan Mitigasi Tantangan: Peluang berasal dari perdagangan "
        "domestik, pembangunan infrastruktur daerah, dan kebutuhan modal kerja musiman; tantangan "
        "berupa daya beli, likuiditas yang mengetat, dan persaingan suku bunga simpanan dijawab "
        "dengan langkah yang prudent dan terukur."}},
      {"0220",
       {F("1. Arah Kebijakan Umum dan Target Kinerja: Arah kebijakan strategis %s pada tahun %d "
          "berorientasi pada pencapaian kinerja perbankan yang bertumbuh secara sehat, "
          "menguntungkan, dan berkelanjutan (sustainable and profitable growth). Target "
          "kuantitatif utama yang ditetapkan manajemen meliputi penyaluran kredit produktif "
          "mencapai %s (tumbuh %.2f%%), penghimpunan Dana Pihak Ketiga (DPK) mencapai %s (tumbuh "
          "%.2f%%), dengan mempertahankan rasio kecukupan modal (KPMM/CAR) minimum sebesar %.2f%% "
          "(jauh melampaui ambang batas regulasi 12,00%%), rasio NPL Gross terkendali secara ketat "
          "di bawah %.2f%%, serta efisiensi beban operasional dengan rasio BOPO pada kisaran "
          "%.2f%%.",
          v.kantor.c_str(), v.year, formatMiliar(v.kredit_des).c_str(), v.g_kredit,
          formatMiliar(v.dpk_des).c_str(), v.g_dpk, v.kpmm, v.npl, v.bopo),
        "2. Lima Pilar Prioritas Kebijakan Manajemen: (a) kredit produktif yang sehat berdasarkan "
        "kemampuan bayar riil, (b) pendanaan murah (CASA), (c) tata kelola dan kepatuhan yang "
        "baik, (d) pemulihan NPL dan penyelesaian AYDA, serta (e) TI core banking yang modern dan "
        "kompetensi SDM.",
        "3. Kebijakan Alokasi Sumber Daya dan Pengawasan: Anggaran diprioritaskan bagi produk "
        "tabungan berbasis teknologi, analisis kredit, dan pembentukan CKPN sesuai standar "
        "akuntansi, dengan rapat evaluasi Direksi setiap bulan."}},
      {"0230",
       {"1. Kerangka Manajemen Risiko Terintegrasi Berbasis Tiga Lini Pertahanan: Delapan jenis "
        "risiko perbankan dikelola melalui tiga lini pertahanan yang saling melengkapi.",
        "2. Mitigasi Risiko Kredit dan Likuiditas: Komite kredit dengan prinsip empat mata, rasio "
        "pembiayaan terhadap agunan paling tinggi 70-80%, pemantauan debitur dalam perhatian "
        "khusus, serta pemantauan cash ratio dan jatuh tempo aset-kewajiban setiap hari.",
        "3. Budaya Kepatuhan, Integritas, dan Kebijakan Anti-Fraud: Penerapan prinsip tata kelola, "
        "pemisahan fungsi, penyaringan pegawai, rotasi, audit mendadak, dan whistleblowing "
        "system."}},
      {"0241",
       {F("1. Target dan Struktur Penghimpunan DPK: Pada tahun buku %d, penghimpunan Dana Pihak "
          "Ketiga (DPK) ditargetkan mencapai %s, meningkat sebesar %.2f%% dibandingkan posisi "
          "November %d sebesar %s. Struktur DPK dirancang terdiri atas produk Tabungan sebesar %s "
          "dan Deposito Berjangka sebesar %s. Komposisi ini ditujukan untuk membangun struktur "
          "pendanaan yang berimbang, berkarakteristik stabil, dan memiliki biaya dana (Cost of "
          "Funds) yang terkendali guna menopang margin bunga bersih (NIM) yang sehat.",
          v.year, formatMiliar(v.dpk_des).c_str(), v.g_dpk, v.year - 1,
          formatMiliar(v.dpk_nov).c_str(), formatMiliar(v.tab_des).c_str(),
          formatMiliar(v.dep_des).c_str()),
        "2. Strategi Penetrasi Tabungan Ritel dan Dana Murah (CASA): Tabungan berhadiah bertema, "
        "layanan jemput bola harian, dan kerja sama kelembagaan untuk rekening tabungan dan "
        "payroll.",
        "3. Kebijakan Deposito dan Pengendalian Suku Bunga: Mengutamakan deposan loyal dengan suku "
        "bunga dalam batas tingkat bunga penjaminan LPS, tanpa suku bunga khusus, dan jatuh tempo "
        "yang tersebar."}},
      {"0242",
       {F("1. Target Volume dan Sektor Prioritas Pembiayaan: Penyaluran kredit pada tahun %d "
          "diproyeksikan bertumbuh sebesar %.2f%% mencapai volume %s dari posisi November %d "
          "sebesar %s. Prioritas diberikan pada sektor produktif dengan perputaran usaha cepat "
          "serta kredit multiguna berpenghasilan tetap (payroll).",
          v.year, v.g_kredit, formatMiliar(v.kredit_des).c_str(), v.year - 1,
          formatMiliar(v.kredit_nov).c_str()),
        "2. Standar Analisis Kredit (Prinsip 5C) dan Penilaian Agunan Prudent: Analisis 5C, "
        "verifikasi arus kas di lokasi usaha, pemeriksaan riwayat SLIK, dan agunan dengan kepastian "
        "hukum yang kuat.",
        F("3. Diversifikasi Portofolio dan Pengendalian Batas Risiko: Guna mengeliminasi risiko "
          "konsentrasi kredit, Bank membatasi penyaluran pada tiket ukuran mikro-kecil (rentang "
          "plafon Rp 10 juta s/d Rp 200 juta) serta mematuhi ketentuan Batas Maksimum Pemberian "
          "Kredit (BMPK) secara ketat. Account Officer (AO) diwajibkan melakukan monitoring "
          "pasca-pencairan berkala guna mendeteksi gejala penurunan omset usaha debitur sejak dini, "
          "sehingga rasio NPL Gross pada akhir tahun %d berhasil dipertahankan di bawah %.2f%%.",
          v.year, v.npl)}},
      {"0251",
       {"1. Penanganan Terpadu dan Percepatan Pemulihan Kredit Bermasalah (NPL Recovery): Tim "
        "penyelesaian tersendiri, penagihan intensif, dan restrukturisasi 3K secara selektif.",
        "2. Upaya Hukum dan Penyelesaian Agunan Debitur Wanprestasi: Surat peringatan, somasi, "
        "pengambilalihan agunan, serta penjualan melalui kantor lelang negara atau di bawah "
        "tangan.",
        "3. Pemupukan Cadangan Kerugian (CKPN) dan Penguatan Permodalan: Pembentukan CKPN secara "
        "konservatif untuk menjaga ketahanan modal."}},
      {"0252",
       {F("1. Kepatuhan Penuh terhadap Rasio Keuangan dan Batas Prudensial OJK-LPS: %s berkomitmen "
          "teguh untuk senantiasa mematuhi seluruh rambu-rambu kesehatan keuangan yang ditetapkan "
          "regulator. Komitmen ini diwujudkan melalui: (a) Pemenuhan ketentuan Modal Inti minimum "
          "secara konsisten; (b) Pemeliharaan rasio Kewajiban Penyediaan Modal Minimum (KPMM/CAR) "
          "selalu berada di atas ambang batas aman sebesar %.2f%%; (c) Kepatuhan terhadap "
          "ketentuan Batas Maksimum Pemberian Kredit (BMPK) baik kepada pihak terkait maupun pihak "
          "tidak terkait; serta (d) Pengelolaan rasio Loan to Deposit Ratio (LDR) dan rasio kas "
          "dalam batas toleransi risiko likuiditas yang sehat.",
          v.kantor.c_str(), v.kpmm),
        "2. Integritas dan Ketepatan Waktu Pelaporan Regulator: Seluruh laporan berkala (LAPBUL, "
        "SLIK, SCV, OBOX, dan publikasi triwulanan) disampaikan secara akurat dan tepat waktu "
        "tanpa sanksi."}},
  };
}

// Texts of form 0500, on funding. Only the first paragraph carries figures: the deposit total of
// both dates, its growth, and its split into savings and time deposits. It yields three paragraphs
// for 0510 and two for 0520.
Items Form0500(const Fill& v) {
  return {
      {"0510",
       {F("1. Target Volume dan Komposisi Pendanaan: Pada tahun buku %d, total penghimpunan Dana "
          "Pihak Ketiga (DPK) direncanakan mencapai volume %s, tumbuh sebesar %.2f%% dibandingkan "
          "posisi November %d sebesar %s. Target tersebut terbagi atas produk Tabungan sebesar %s "
          "(tumbuh stabil sebagai sumber dana murah) dan Deposito Berjangka sebesar %s. Komposisi "
          "ini dirancang secara proporsional guna menjaga keseimbangan likuiditas harian dan "
          "efisiensi biaya dana (Cost of Funds).",
          v.year, formatMiliar(v.dpk_des).c_str(), v.g_dpk, v.year - 1,
          formatMiliar(v.dpk_nov).c_str(), formatMiliar(v.tab_des).c_str(),
          formatMiliar(v.dep_des).c_str()),
        "2. Strategi Ekspansi Tabungan Ritel: Program loyalitas dan hadiah, tabungan berjangka "
        "bertema, serta petugas jemput bola dengan perangkat smartphone atau EDC.",
        "3. Strategi Pengelolaan Deposito Berjangka: Suku bunga deposito yang kompetitif dalam "
        "batas tingkat bunga penjaminan LPS dengan jatuh tempo yang tersebar."}},
      {"0520",
       {"1. Fasilitas Kerjasama Antar Bank (Interbank): Fasilitas call money dan channeling antar "
        "bank sebagai cadangan likuiditas darurat.",
        "2. Penerbitan Pinjaman Subordinasi: Pinjaman subordinasi berjangka paling singkat 5 tahun "
        "sebagai modal pelengkap bila diperlukan."}},
  };
}

// Texts of the realisation report's form 0200. They use the year, the office name and the four
// ratios, but none of the amounts or growth figures. The sandi here belong to the realisation
// catalogue, so their labels are looked up under kKodeReb and not under the plan's code.
Items FormReb0200(const Fill& v) {
  return {
      {"0101",
       {F("Selama periode pelaporan tahun %d, %s telah mengimplementasikan seluruh strategi bisnis "
          "dan arah kebijakan secara konsisten sesuai dengan Rencana Bisnis Bank (RBB) yang telah "
          "disampaikan kepada Otoritas Jasa Keuangan. Fokus operasional difokuskan pada penguatan "
          "fundamental perbankan, perbaikan kualitas portofolio kredit produktif, serta "
          "pemeliharaan likuiditas harian yang prudent.",
          v.year, v.kantor.c_str())}},
      {"0102",
       {F("Realisasi kinerja keuangan hingga akhir periode pelaporan menunjukkan tren yang positif "
          "dan selaras dengan target RBB. Tingkat kecukupan modal (KPMM/CAR) terjaga solid pada "
          "level %.2f%%, rasio NPL Gross berada dalam rentang toleransi sebesar %.2f%%, rasio "
          "efisiensi BOPO berada pada level %.2f%%, dan rasio rentabilitas ROA mencapai %.2f%%, "
          "mencerminkan kemampuan operasional Bank dalam mencetak laba yang sehat dan "
          "berkesinambungan.",
          v.kpmm, v.npl, v.bopo, v.roa)}},
      {"0103",
       {"Penghimpunan dana berjalan efektif melalui loyalitas deposan dan tabungan jemput bola "
        "harian, dengan biaya dana terjaga dalam batas tingkat bunga penjaminan LPS."}},
      {"0104",
       {"Penyaluran dana diarahkan kepada usaha mikro dan kecil dengan perputaran cepat melalui "
        "analisis yang prudent dan agunan yang memiliki kepastian hukum."}},
      {"0105",
       {F("Posisi permodalan Bank menunjukkan ketahanan yang sangat memadai dengan rasio KPMM/CAR "
          "sebesar %.2f%%, didukung oleh akumulasi laba ditahan operasional tahun berjalan serta "
          "komitmen kuat dari Pemegang Saham Pengendali dalam menjaga kecukupan modal inti sesuai "
          "POJK yang berlaku.",
          v.kpmm)}},
      {"0106",
       {"Pengembangan TI meliputi optimalisasi core banking, keamanan jaringan, pencadangan data "
        "(DRC), dan otomasi pelaporan regulator; pengembangan SDM meliputi pelatihan analisis "
        "kredit, sertifikasi manajemen risiko, dan pakta integritas anti-fraud."}},
      {"0200",
       {"Perbedaan rencana dengan realisasi disebabkan oleh (a) kondisi ekonomi lokal dan harga "
        "pangan, (b) persaingan suku bunga simpanan, dan (c) sikap hati-hati komite kredit."}},
      {"0301",
       {"Upaya yang telah dilakukan: (a) tim penagihan dan restrukturisasi, (b) kampanye tabungan "
        "berhadiah, (c) evaluasi biaya yang lebih ketat, dan (d) rapat evaluasi Direksi yang lebih "
        "sering."}},
      {"0302",
       {"Upaya yang akan dilakukan: (a) kredit mikro dan payroll, (b) kemitraan pendanaan "
        "kelembagaan, (c) percepatan lelang agunan kredit macet, dan (d) otomasi pelaporan "
        "lanjutan."}},
  };
}

}  // namespace

// Growth in percent. From 800 to 1000 the ratio is 0.25, scaled to 2500 and divided by 100 to give
// 25; from 1000 to 750 it is -25. Scaling by 10000 before the rounding keeps hundredths of a
// percent in the rounded number.
double calcGrowth(double previous, double current) {
  // No ratio exists for a base of zero or below, so any positive amount counts as 100 and
  // everything else as 0. This also keeps the division below from a zero divisor.
  if (previous <= 0) return current > 0 ? 100 : 0;
  return RoundHalfAway((current - previous) / previous * 10000) / 100;
}

nlohmann::ordered_json ToJson(const NarrativeResponse& r) {
  // Started as an array explicitly: a default-constructed value would be written as null when
  // there are no suggestions.
  nlohmann::ordered_json items = nlohmann::ordered_json::array();
  for (const NarrativeSuggestion& s : r.suggestions)
    items.push_back({{"sandi", s.sandi}, {"label", s.label}, {"uraian", s.uraian}});
  // The success field is constant because failures leave GenerateSmartNarratives as exceptions and
  // never get this far. The ordered type keeps the fields in the order written here.
  return {{"success", true},
          {"formCode", r.form_code},
          {"gaya", r.gaya},
          {"suggestions", items},
          {"summary", ToJson(r.summary)}};
}

// Checks the request, reads the figures, then picks and fills the texts of one form. Nothing is
// stored here; the page can show the result, and ApplySmartNarratives calls this again to save it.
// Bad input and a missing pool throw before any query runs.
NarrativeResponse GenerateSmartNarratives(RbbService& svc, const Context& ctx,
                                          std::string_view prefix, std::string_view form_code,
                                          std::string_view gaya) {
  // An empty prefix gets its own message; CheckPrefix would otherwise report it as an invalid one.
  if (prefix.empty()) throw Error("prefixTable wajib diisi");
  CheckPrefix(prefix);
  // The realisation form is asked for by its full name, since a bare "0200" means the plan's form
  // with the same number.
  const bool reb = form_code == "reb_0200";
  if (form_code != "0100" && form_code != "0200" && form_code != "0500" && !reb)
    throw Error("form " + std::string(form_code) + " belum didukung generator narasi cerdas");
  if (!svc.Pool()) throw Error("koneksi database belum siap");

  NarrativeResponse out;
  out.form_code = std::string(form_code);
  // The style goes back to the caller and plays no part in choosing the texts below.
  out.gaya = gaya.empty() ? "moderat" : std::string(gaya);
  // Returned together with the texts, so the caller can show the figures that the paragraphs
  // quote.
  out.summary = GetProjectionSummary(svc, ctx, prefix);

  Fill v;
  v.kantor = OfficeName(svc);
  v.year = PlanYear(prefix);
  const auto& p = out.summary.periods;
  // Without any period the November amounts stay 0, and calcGrowth then answers 100 or 0 instead
  // of dividing.
  if (!p.empty()) {
    v.aset_nov = p[0].total_aset;
    v.kredit_nov = p[0].kredit;
    v.dpk_nov = p[0].dpk;
  }
  // Index 3 needs at least four periods. With fewer, the December amounts stay 0 and the ratios
  // keep the defaults of Fill.
  if (p.size() > 3) {
    const RbbPeriodMetrics& d = p[3];
    v.aset_des = d.total_aset;
    v.kredit_des = d.kredit;
    v.dpk_des = d.dpk;
    v.tab_des = d.tabungan;
    v.dep_des = d.deposito;
    // A ratio of zero or below counts as not available: an npl_gross of 0 leaves 3.5 in the text,
    // while 2.1 replaces it.
    if (d.npl_gross > 0) v.npl = d.npl_gross;
    if (d.kpmm > 0) v.kpmm = d.kpmm;
    if (d.roa > 0) v.roa = d.roa;
    if (d.bopo > 0) v.bopo = d.bopo;
  }
  // Must follow both blocks above, as it reads the amounts they set.
  v.g_kredit = calcGrowth(v.kredit_nov, v.kredit_des);
  v.g_dpk = calcGrowth(v.dpk_nov, v.dpk_des);
  v.g_aset = calcGrowth(v.aset_nov, v.aset_des);

  // The last branch needs no test, because the check at the top lets only four form codes through.
  // A new form has to be added both there and here, or it would receive the texts of 0500.
  const Items items = reb                  ? FormReb0200(v)
                      : form_code == "0100" ? Form0100(v)
                      : form_code == "0200" ? Form0200(v)
                                            : Form0500(v);
  // Labels are looked up by report code and bare form number together. That pair keeps the two
  // forms numbered 0200 apart.
  const std::string kode(reb ? kKodeReb : kKodeRbb);
  const std::string form = reb ? "0200" : std::string(form_code);
  // Keeps the order of the form's list and pairs each sandi with its catalogue label and all its
  // paragraphs.
  for (const auto& [sandi, paragraphs] : items)
    out.suggestions.push_back({sandi, lookupNarrativeLabel(kode, form, sandi), paragraphs});
  return out;
}

// Generates the texts afresh and replaces the report's rows of the same sandi with them. Returns
// the number of rows inserted, or 0 when the report's table was not found. The texts are built on
// the server from the current figures; the caller passes none in, so edits made on the page do not
// reach this step.
int64_t ApplySmartNarratives(RbbService& svc, const Context& ctx, std::string_view prefix,
                             std::string_view form_code, std::string_view gaya) {
  const NarrativeResponse gen = GenerateSmartNarratives(svc, ctx, prefix, form_code, gaya);
  const bool reb = form_code == "reb_0200";
  const std::string kode(reb ? kKodeReb : kKodeRbb);
  const std::string form = reb ? "0200" : std::string(form_code);
  const std::string rep = svc.GetDbNamePelaporan();
  // The master name decides both the report's table and the upgrade to run: "0500" becomes
  // "rbb_0500", while the realisation form is "reb_0200".
  const std::string master = reb ? "reb_0200" : "rbb_" + form;
  const std::string name = ReportTableName(prefix, master);
  // A report without this table has nowhere to store the texts. tableExists also answers false
  // when its lookup fails, so 0 covers that case as well.
  if (!svc.tableExists(ctx, rep, name)) return 0;
  // Takes the unquoted name, which the schema lookups compare as a value; the statements below use
  // the quoted one from FormTable. The upgrade runs before the transaction opens, as an ALTER
  // TABLE in MySQL would commit it implicitly.
  svc.ensureTableSchema(ctx, rep, name, master);
  const std::string table = FormTable(rep, prefix, form, kode);

  // Two parameter lists: sandis for the DELETE, and rows for the INSERT with three values per row
  // in the column order flag_detail, sandi, uraian. Placeholders and values grow together in the
  // loop, so their counts always match.
  std::vector<db::Value> sandis, rows;
  std::string values;
  for (const NarrativeSuggestion& s : gen.suggestions) {
    // Added before the paragraphs are looked at, so the old rows of a sandi are removed even if
    // all its new paragraphs were blank.
    sandis.emplace_back(s.sandi);
    for (const std::string& para : s.uraian) {
      const std::string_view t = utils::TrimSpace(para);
      if (t.empty()) continue;
      // The first row goes without a comma; after two paragraphs the text reads "(?, ?, ?), (?, ?,
      // ?)".
      values += values.empty() ? "(?, ?, ?)" : ", (?, ?, ?)";
      // Cut by code points and not by bytes, so that a multi-byte character is not split at the
      // limit.
      rows.insert(rows.end(), {db::V("D01"), s.sandi, CutCodePoints(t, kMaxUraian)});
    }
  }
  // Three values make one row. Form 0500 has five paragraphs under two sandi, which gives 15
  // values, a count of 5 and two codes in the DELETE.
  const int64_t count = static_cast<int64_t>(rows.size() / 3);
  try {
    // Delete and insert share one transaction: if the insert fails, the earlier texts remain.
    svc.Pool()->WithTx([&](db::Conn& conn) {
      // TRIM lets stored codes with surrounding spaces match too, so they do not stay behind
      // beside the new rows. Rows of any other sandi are left alone. The list is never empty,
      // since each form has at least two entries, and an empty IN () would be a syntax error.
      conn.Exec("DELETE FROM " + table + " WHERE TRIM(sandi) IN (" +
                    db::Placeholders(sandis.size()) + ")",
                sandis);
      // With no rows the VALUES list would be empty and the statement invalid.
      if (count > 0)
        conn.Exec("INSERT INTO " + table + " (flag_detail, sandi, uraian) VALUES " + values, rows);
    });
  } catch (const db::DbError& e) {
    // Database errors get the context of the action added to their message; other exceptions pass
    // through unchanged.
    throw Error(std::string("gagal menyimpan narasi cerdas: ") + e.what());
  }
  return count;
}

}  // namespace rovalt::rbb
