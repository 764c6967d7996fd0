// The rubrics shown beside the risk indicators: what each score means, and for nine
// quantitative inherent indicators the thresholds behind it. One row a score, 1 to 5.

export interface RubricRow {
  score: number;
  label: string;
  desc: string;
}

export interface SpecificRubric {
  definition: string;
  formula: string;
  rows: RubricRow[];
}

export const DEFAULT_INHEREN_RUBRIC: RubricRow[] = [
  { score: 1, label: 'P1 - Low (Sangat Rendah)', desc: 'Tingkat risiko inheren sangat rendah, eksposur sangat terkendali, kompleksitas rendah dan dampak potensi kerugian minimal.' },
  { score: 2, label: 'P2 - Low to Moderate (Rendah)', desc: 'Tingkat risiko inheren rendah hingga sedang, fluktuasi kinerja normal dan terkendali dalam batas toleransi wajar.' },
  { score: 3, label: 'P3 - Moderate (Sedang)', desc: 'Tingkat risiko inheren cukup berpotensi menimbulkan kerugian, terdapat beberapa indikator yang memerlukan pemantauan intensif.' },
  { score: 4, label: 'P4 - Moderate to High (Tinggi)', desc: 'Tingkat risiko inheren tinggi, eksposur melebihi batas toleransi risiko internal BPR dan berpotensi menggerus modal.' },
  { score: 5, label: 'P5 - High (Sangat Tinggi)', desc: 'Tingkat risiko inheren sangat tinggi, mengancam kelangsungan usaha BPR dan memerlukan tindakan penyelamatan segera.' },
];

export const DEFAULT_KPMR_RUBRIC: RubricRow[] = [
  { score: 1, label: 'P1 - Strong (Sangat Memadai)', desc: 'Penerapan tata kelola risiko sangat komprehensif, budaya risiko melekat kuat, pengawasan Direksi & Dekom sangat aktif, SOP selalu mutakhir, audit intern efektif.' },
  { score: 2, label: 'P2 - Satisfactory (Memadai)', desc: 'Penerapan manajemen risiko memadai, kebijakan & limit risiko ditetapkan lengkap dan dilaksanakan konsisten, kelemahan hanya bersifat administratif ringan.' },
  { score: 3, label: 'P3 - Fair (Cukup Memadai)', desc: 'Penerapan manajemen risiko cukup memadai, namun terdapat kelemahan pada sistem informasi, tindak lanjut temuan audit, atau konsistensi review kebijakan.' },
  { score: 4, label: 'P4 - Marginal (Kurang Memadai)', desc: 'Penerapan manajemen risiko kurang memadai, pengawasan Direksi/Dekom pasif, terjadi pelanggaran limit tanpa mitigasi, audit intern tidak independen.' },
  { score: 5, label: 'P5 - Unsatisfactory (Tidak Memadai)', desc: 'Penerapan manajemen risiko tidak memadai, kebijakan dasar tidak dimiliki, pengendalian intern tidak berfungsi, risiko tidak teridentifikasi dan tidak termonitor.' },
];

export const SPECIFIC_RUBRICS: Record<string, SpecificRubric> = {
  '1211': {
    definition: 'Mengukur proporsi penempatan dana BPR pada instrumen aset produktif (Kredit, Penempatan Bank Lain, Surat Berharga) terhadap keseluruhan total aset.',
    formula: 'Rasio = (Total Aset Produktif / Total Aset) × 100%',
    rows: [
      { score: 1, label: 'P1 - Low (> 90.00%)', desc: 'Aset produktif > 90%. Alokasi dana sangat efisien menghasilkan pendapatan, aset idle minimal.' },
      { score: 2, label: 'P2 - Low to Mod (> 80.00% - 90.00%)', desc: 'Aset produktif 80% s.d. 90%. Portofolio aset produktif sehat dan terkendali.' },
      { score: 3, label: 'P3 - Moderate (> 70.00% - 80.00%)', desc: 'Aset produktif 70% s.d. 80%. Proporsi aset non-produktif cukup tinggi, perlu optimalisasi penempatan dana.' },
      { score: 4, label: 'P4 - Mod to High (> 60.00% - 70.00%)', desc: 'Aset produktif 60% s.d. 70%. Terlalu banyak aset tetap / aset antarkantor / rupa-rupa aset yang tidak menghasilkan.' },
      { score: 5, label: 'P5 - High (≤ 60.00%)', desc: 'Aset produktif ≤ 60%. Struktur aset sangat tidak produktif, mengancam profitabilitas dan kelangsungan usaha.' },
    ],
  },
  '1212': {
    definition: 'Mengukur fokus dan optimalisasi fungsi intermediasi pembiayaan BPR terhadap portofolio aset produktif yang dikelola.',
    formula: 'Rasio = (Kredit Yang Diberikan / Total Aset Produktif) × 100%',
    rows: [
      { score: 1, label: 'P1 - Low (70.00% - 85.00%)', desc: 'Rasio kredit 70% s.d. 85%. Komposisi intermediasi ideal dan berimbang dengan cadangan likuiditas.' },
      { score: 2, label: 'P2 - Low to Mod (60% - <70% atau >85% - 90%)', desc: 'Penyaluran kredit sedikit konservatif (60-70%) atau sedikit ekspansif (85-90%).' },
      { score: 3, label: 'P3 - Moderate (50% - <60% atau >90% - 95%)', desc: 'Intermediasi rendah (50-60%) atau sangat ekspansif (90-95%) sehingga cadangan likuiditas menipis.' },
      { score: 4, label: 'P4 - Mod to High (40% - <50% atau >95%)', desc: 'Kredit < 50% (fungsi intermediasi mandek) atau > 95% (terlalu agresif dan rentan mismatch).' },
      { score: 5, label: 'P5 - High (< 40.00%)', desc: 'Kredit < 40%. BPR tidak menjalankan fungsi intermediasi utama dan dana hanya mengendap di bank lain.' },
    ],
  },
  '1213': {
    definition: 'Mengukur tingkat konsentrasi kredit pada 25 debitur atau kelompok debitur terbesar untuk mengantisipasi risiko gagal bayar sistemik.',
    formula: 'Rasio = (Baki Debet 25 Debitur Terbesar / Total Kredit) × 100%',
    rows: [
      { score: 1, label: 'P1 - Low (≤ 20.00%)', desc: '≤ 20.00%. Penyaluran kredit sangat tersebar, risiko konsentrasi debitur individual sangat minim.' },
      { score: 2, label: 'P2 - Low to Mod (> 20.00% - 35.00%)', desc: '> 20.00% s.d. 35.00%. Portofolio debitur tersebar wajar.' },
      { score: 3, label: 'P3 - Moderate (> 35.00% - 50.00%)', desc: '> 35.00% s.d. 50.00%. Terdapat ketergantungan moderat pada 25 debitur terbesar.' },
      { score: 4, label: 'P4 - Mod to High (> 50.00% - 65.00%)', desc: '> 50.00% s.d. 65.00%. Risiko konsentrasi debitur tinggi, kegagalan 1-2 debitur berdampak signifikan.' },
      { score: 5, label: 'P5 - High (> 65.00%)', desc: '> 65.00%. Kredit BPR terkonsentrasi ekstrem pada segelintir debitur inti.' },
    ],
  },
  '1221': {
    definition: 'Mengukur rasio aset produktif yang tergolong Kurang Lancar, Diragukan, dan Macet (KAP Bermasalah) terhadap total aset produktif.',
    formula: 'Rasio = (KAP Bermasalah / Total Aset Produktif) × 100%',
    rows: [
      { score: 1, label: 'P1 - Low (≤ 5.00%)', desc: '≤ 5.00%. Kualitas aset produktif prima, aset bermasalah sangat terkendali.' },
      { score: 2, label: 'P2 - Low to Mod (> 5.00% - 8.00%)', desc: '> 5.00% s.d. 8.00%. Kualitas aset produktif baik dan terkendali.' },
      { score: 3, label: 'P3 - Moderate (> 8.00% - 12.00%)', desc: '> 8.00% s.d. 12.00%. Aset produktif bermasalah cukup tinggi, perlu restrukturisasi dan penagihan intensif.' },
      { score: 4, label: 'P4 - Mod to High (> 12.00% - 15.00%)', desc: '> 12.00% s.d. 15.00%. Penurunan kualitas aset mengkhawatirkan dan membebani penyisihan PPAP/CKPN.' },
      { score: 5, label: 'P5 - High (> 15.00%)', desc: '> 15.00%. Kualitas aset kritis, potensi kerugian gagal bayar sangat masif.' },
    ],
  },
  '1222': {
    definition: 'Mengukur rasio kredit non-performing setelah memperhitungkan CKPN/PPAP khusus kredit bermasalah terhadap total kredit yang diberikan (Sesuai Standar OJK Lapbul Sandi 0203).',
    formula: 'Rasio = ((NPL Gross - CKPN Kredit Bermasalah) / Total Kredit) × 100%',
    rows: [
      { score: 1, label: 'P1 - Low (≤ 2.00%)', desc: '≤ 2.00%. NPL Net sangat sehat, penyisihan CKPN menutupi risiko kredit macet secara prima.' },
      { score: 2, label: 'P2 - Low to Mod (> 2.00% - 3.50%)', desc: '> 2.00% s.d. 3.50%. NPL Net sehat dan berada di bawah target toleransi OJK (5%).' },
      { score: 3, label: 'P3 - Moderate (> 3.50% - 5.00%)', desc: '> 3.50% s.d. 5.00%. NPL Net mendekati batas ambang maksimum pengawasan OJK (5.00%).' },
      { score: 4, label: 'P4 - Mod to High (> 5.00% - 7.50%)', desc: '> 5.00% s.d. 7.50%. Melampaui batas toleransi OJK, BPR wajib menyampaikan action plan perbaikan.' },
      { score: 5, label: 'P5 - High (> 7.50%)', desc: '> 7.50%. NPL Net kritis, menggerus modal BPR dan berpotensi masuk pengawasan intensif OJK.' },
    ],
  },
  '1223': {
    definition: 'Mengukur rasio kredit dengan kualitas rendah (Dalam Perhatian Khusus / Kol 2 s.d. Macet / Kol 5) terhadap keseluruhan baki debet kredit.',
    formula: 'Rasio = ((Kol 2 + Kol 3 + Kol 4 + Kol 5) / Total Kredit) × 100%',
    rows: [
      { score: 1, label: 'P1 - Low (≤ 10.00%)', desc: '≤ 10.00%. Kredit lancar murni (Kol 1) mendominasi > 90% portofolio.' },
      { score: 2, label: 'P2 - Low to Mod (> 10.00% - 15.00%)', desc: '> 10.00% s.d. 15.00%. Kualitas kredit terkendali dalam batas wajar.' },
      { score: 3, label: 'P3 - Moderate (> 15.00% - 20.00%)', desc: '> 15.00% s.d. 20.00%. Terjadi migrasi kredit Kol 1 ke Kol 2 (DPK) yang cukup tinggi.' },
      { score: 4, label: 'P4 - Mod to High (> 20.00% - 25.00%)', desc: '> 20.00% s.d. 25.00%. Proporsi kredit berisiko tinggi mengancam likuiditas kas masuk angsuran.' },
      { score: 5, label: 'P5 - High (> 25.00%)', desc: '> 25.00%. Lebih dari seperempat portofolio kredit BPR menunggak.' },
    ],
  },
  '4211': {
    definition: 'Mengukur kecukupan alat likuid (Kas, Giro, Tabungan pada Bank Lain) terhadap keseluruhan total aset BPR.',
    formula: 'Rasio = (Total Alat Likuid / Total Aset) × 100%',
    rows: [
      { score: 1, label: 'P1 - Low (≥ 15.00%)', desc: '≥ 15.00%. Bantalan likuiditas sangat kuat untuk mengantisipasi penarikan dana mendadak.' },
      { score: 2, label: 'P2 - Low to Mod (12.00% - < 15.00%)', desc: '12.00% s.d. 14.99%. Cadangan alat likuid memadai dan aman.' },
      { score: 3, label: 'P3 - Moderate (8.00% - < 12.00%)', desc: '8.00% s.d. 11.99%. Alat likuid cukup, perlu koordinasi penempatan dana antarkantor.' },
      { score: 4, label: 'P4 - Mod to High (5.00% - < 8.00%)', desc: '5.00% s.d. 7.99%. Alat likuid menipis, rentan kesulitan pencairan penarikan deposan.' },
      { score: 5, label: 'P5 - High (< 5.00%)', desc: '< 5.00%. Kekurangan likuiditas parah, berisiko gagal bayar kewajiban segera.' },
    ],
  },
  '4212': {
    definition: 'Cash Ratio: Mengukur kemampuan alat likuid BPR dalam memenuhi kewajiban lancar / segera yang jatuh tempo dalam waktu dekat.',
    formula: 'Rasio = (Total Alat Likuid / Total Kewajiban Lancar) × 100%',
    rows: [
      { score: 1, label: 'P1 - Low (≥ 15.00%)', desc: '≥ 15.00%. Cash ratio prima, jauh melampaui ketentuan batas minimum OJK.' },
      { score: 2, label: 'P2 - Low to Mod (10.00% - < 15.00%)', desc: '10.00% s.d. 14.99%. Cash ratio sehat dan memenuhi standar kehati-hatian.' },
      { score: 3, label: 'P3 - Moderate (6.00% - < 10.00%)', desc: '6.00% s.d. 9.99%. Cash ratio dalam rentang aman namun perlu pemantauan jatuh tempo deposito.' },
      { score: 4, label: 'P4 - Mod to High (4.00% - < 6.00%)', desc: '4.00% s.d. 5.99%. Mendekati batas ketentuan regulasi minimum (4.05%).' },
      { score: 5, label: 'P5 - High (< 4.00%)', desc: '< 4.00%. Melanggar batas minimum Cash Ratio OJK, berisiko sanksi likuiditas.' },
    ],
  },
  '4213': {
    definition: 'Loan to Deposit Ratio (LDR): Mengukur perbandingan antara seluruh kredit yang disalurkan dengan total dana pihak ketiga bukan bank.',
    formula: 'Rasio = (Total Kredit Yang Diberikan / Total DPK) × 100%',
    rows: [
      { score: 1, label: 'P1 - Low (75.00% - 85.00%)', desc: '75.00% s.d. 85.00%. LDR ideal, fungsi intermediasi optimal dan risiko likuiditas rendah.' },
      { score: 2, label: 'P2 - Low to Mod (> 85.00% - 94.75%)', desc: '> 85.00% s.d. 94.75%. Masih dalam target sehat batas OJK (maks 94.75%).' },
      { score: 3, label: 'P3 - Moderate (> 94.75% - 100.00%)', desc: '> 94.75% s.d. 100.00%. Mendekati batas seluruh DPK terserap menjadi kredit.' },
      { score: 4, label: 'P4 - Mod to High (> 100.00% - 110.00%)', desc: '> 100.00% s.d. 110.00%. Penyaluran kredit melebihi simpanan DPK (mengandalkan pinjaman/modal).' },
      { score: 5, label: 'P5 - High (> 110.00% atau < 50.00%)', desc: '> 110.00% (Over-loan ekstrem) atau < 50.00% (Dana mengendap tidak disalurkan).' },
    ],
  },
};
