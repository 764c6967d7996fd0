// The ratio work paper on the page: its default before the server answers, the amount format,
// the rating badge, and the previews that follow an edit at once. The previews change sums and
// ratios only; ratings, predicates and statuses stay the server's until the next compute.

export interface AtmrRow {
  kode: string;
  namaKomponen: string;
  nominal: number;
  ckpn: number;
  jumlah: number;
  bobot: number;
  atmr: number;
  isHeader: boolean;
}

export interface RekapRasioItem {
  kodeRasio?: string;
  namaRasio?: string;
  kategori?: string;
  nilaiRasio?: number;
  ambangBatas?: string;
  satuan?: string;
  status?: string;
  peringkatSeojk?: number;
  predikatSeojk?: string;
  deskripsi?: string;
}

export type Section = Record<string, unknown>;
export type AtmrSection = Section & { rows?: AtmrRow[] };

export interface RasioWorkpaper {
  periode: string;
  tanggalPerhitungan?: string;
  sandiBpr?: string;
  namaBpr?: string;
  sumberData?: string;
  rekapRasio?: RekapRasioItem[];
  atmr: AtmrSection;
  kpmm: Section;
  kap: Section;
  npl: Section;
  ppka: Section;
  rentabilitas: Section;
  cashRatio: Section;
  ldr: Section;
  ckpn: Section;
  updatedAt?: string;
  // Which of the bank's own figures a fill could not find.
  catatan?: string;
  [key: string]: unknown;
}

export type SectionKey = 'kpmm' | 'kap' | 'npl' | 'ppka' | 'rentabilitas' | 'cashRatio' | 'ldr' | 'ckpn';

export interface TksMappingPos {
  id?: number;
  posKey: string;
  namaPos?: string;
  kategori?: string;
  prefixKodePerk: string;
  keterangan?: string;
  updatedAt?: string;
}

/** A field as a number: missing or non-numeric reads 0. */
export const num = (v: unknown): number => {
  const n = typeof v === 'number' ? v : typeof v === 'string' && v.trim() !== '' ? Number(v) : NaN;
  return Number.isFinite(n) ? n : 0;
};

/** What an input holds, read as a real; what cannot be read gives 0. */
export const readInput = (text: string): number => num(text);

/** Two decimals, halves upwards. */
export const round2 = (v: number): number => Math.round(v * 100) / 100;

/** a / b in percent with two decimals; 0 when b is not above 0. */
export const percentOf = (a: number, b: number): number => (b > 0 ? Math.round((a / b) * 10000) / 100 : 0);

/** "1.234.567,89"; a missing or non-numeric amount shows "0,00". */
export function formatAmount(v: unknown): string {
  const n = num(v);
  const [whole, fraction] = Math.abs(n).toFixed(2).split('.');
  const grouped = whole.replace(/\B(?=(\d{3})+(?!\d))/g, '.');
  const negative = n < 0 && (whole !== '0' || fraction !== '00');
  return `${negative ? '-' : ''}${grouped},${fraction}`;
}

export const formatRatio = (v: unknown): string => num(v).toFixed(2);

const BADGE_TONES = ['', 'bg-emerald-100 text-emerald-800', 'bg-blue-100 text-blue-800', 'bg-amber-100 text-amber-800', 'bg-orange-100 text-orange-800', 'bg-red-100 text-red-800'];

/** The rating badge's text and colour; null when the rating is missing or outside 1 to 5. */
export function peringkatBadge(rating: unknown, predikat?: unknown): { text: string; tone: string } | null {
  const r = typeof rating === 'number' ? rating : Number(rating);
  if (rating === null || rating === undefined || rating === '' || !Number.isInteger(r) || r < 1 || r > 5) return null;
  const p = typeof predikat === 'string' && predikat ? ` (${predikat})` : '';
  return { text: `P${r}${p}`, tone: BADGE_TONES[r] };
}

const row = (kode: string, namaKomponen: string, bobot: number, isHeader = false): AtmrRow => ({ kode, namaKomponen, nominal: 0, ckpn: 0, jumlah: 0, bobot, atmr: 0, isHeader });

// The page's own rows until a work paper arrives; the server's 36 rows replace them.
export const DEFAULT_ATMR_ROWS: ReadonlyArray<AtmrRow> = [
  row('001', '1. Kas', 0),
  row('002', '2. Surat Berharga yang diterbitkan Bank Indonesia', 0),
  row('003', '3. Surat Berharga yang diterbitkan Pemerintah', 0),
  row('004', '4. Surat Berharga yang diterbitkan Pemerintah Daerah', 0, true),
  row('004a', '   a. Peringkat AAA s.d. AA', 20),
  row('004b', '   b. Peringkat A+ s.d. A-', 50),
  row('004c', '   c. Peringkat BBB+ s.d. BBB-', 50),
  row('004d', '   d. Peringkat BB+ s.d. B-', 100),
  row('004e', '   e. Peringkat kurang dari B-', 150),
  row('004f', '   f. Tanpa Peringkat', 50),
  row('005', '5. Kredit yang diberikan dengan agunan tunai sesuai POJK KA BPR, sebesar nilai tunai', 0),
  row('006', '6. Agunan yang Diambil Alih (AYDA) yang telah melampaui 1 (satu) tahun sejak tanggal penetapan', 0),
  row('007', '7. Properti Terbengkalai yang telah melampaui 1 (satu) tahun sejak tanggal penetapan', 0),
  row('008', '8. Kredit yang diberikan dengan agunan berupa emas perhiasan', 15),
  row('009', '9. Penempatan pada bank lain dalam bentuk giro, deposito, sertifikat deposito, tabungan', 20),
  row('010', '10. Kredit kepada atau bagian kredit yang dijamin oleh bank lain atau Pemerintah Daerah', 20, true),
  row('010a', '   a. Kredit kepada bank lain', 20),
  row('010b', '   b. Kredit kepada pemerintah daerah', 20),
  row('010c', '   c. Bagian kredit yang dijamin oleh bank lain', 20),
  row('010d', '   d. Bagian kredit yang dijamin oleh pemerintah daerah', 20),
  row('011', '11. Bagian dari kredit yang dijamin oleh Badan Usaha Milik Negara (BUMN)/Badan Usaha Milik Daerah (BUMD)', 20),
  row('012', '12. Kredit dengan agunan berupa tanah dan/atau bangunan yang memiliki sertifikat hak milik atau sertifikat hak guna bangunan yang dipergunakan sebagai rumah tinggal', 30),
  row('013', '13. Kredit kepada BUMN/BUMD', 50),
  row('014', '14. Bagian kredit yang dijamin oleh BUMN/BUMD yang melakukan usaha penjaminan kredit', 50),
  row('015', '15. Bagian kredit yang dijamin asuransi kredit oleh perusahaan asuransi swasta dengan persyaratan tertentu', 50),
  row('016', '16. Kredit kepada pegawai atau pensiunan yang memenuhi persyaratan', 50),
  row('017', '17. Kredit dengan agunan berupa tanah dan/atau bangunan yang memiliki sertipikat hak milik atau sertipikat hak guna bangunan (selain rumah tinggal)', 50),
  row('018', '18. Kredit yang diberikan kepada usaha mikro dan kecil yang memenuhi seluruh kriteria', 70),
  row('019', '19. Kredit dengan agunan berupa kendaraan bermotor, kapal atau perahu bermotor, atau mesin', 70),
  row('020', '20. Penyertaan Modal', 100),
  row('021', '21. Tagihan atau kredit lain yang tidak memenuhi kriteria bobot risiko di atas', 100),
];

export const DEFAULT_TANGGAL = '30/09/2026';

export function buildDefaultWorkpaper(periode: string): RasioWorkpaper {
  return {
    periode,
    tanggalPerhitungan: DEFAULT_TANGGAL,
    sandiBpr: '',
    namaBpr: '',
    sumberData: '',
    rekapRasio: [],
    atmr: { rows: DEFAULT_ATMR_ROWS.map((r) => ({ ...r })), totalNominal: 0, totalCkpn: 0, totalJumlah: 0, totalAtmrGross: 0, faktorPengurangAtmr: 0, totalAtmr: 0, rasioAtmr: 0 },
    kpmm: { targetKpmm: 12, targetModalInti: 8, statusKpmm: 'Peringkat 5 (Tidak Baik)', peringkatKpmm: 5, predikatKpmm: 'Tidak Baik', peringkatModalInti: 5, predikatModalInti: 'Tidak Baik' },
    kap: { targetKap: 10.35, statusKap: 'SEHAT', peringkatKap: 1, predikatKap: 'Sangat Baik' },
    npl: { targetNplGross: 5, targetNplNet: 5, statusNpl: 'SEHAT', peringkatNplGross: 1, predikatNplGross: 'Sangat Baik', peringkatNplNet: 1, predikatNplNet: 'Sangat Baik' },
    ppka: { targetPpka: 100, statusPpka: 'TIDAK SEHAT', peringkatPpka: 5, predikatPpka: 'Tidak Baik' },
    rentabilitas: { targetRoa: 1.215, targetBopo: 93.52, statusRentabilitas: 'TIDAK SEHAT', peringkatRoa: 5, predikatRoa: 'Tidak Baik', peringkatBopo: 1, predikatBopo: 'Sangat Baik' },
    cashRatio: { targetCashRatio: 4.05, statusCashRatio: 'TIDAK SEHAT', peringkatCashRatio: 5, predikatCashRatio: 'Tidak Baik' },
    ldr: { targetLdrMin: 80, targetLdrMax: 94.75, statusLdr: 'TIDAK SEHAT', peringkatLdr: 5, predikatLdr: 'Tidak Baik' },
    ckpn: { keterangan: 'Sesuai SAK EP: CKPN Incurred / Kolektif dan Rekonsiliasi PPAP OJK' },
    updatedAt: new Date().toISOString(),
  };
}

/** A reply that can be shown: it has a list of component rows (an empty one counts). */
export const hasRows = (w: unknown): w is RasioWorkpaper => !!w && typeof w === 'object' && Array.isArray((w as RasioWorkpaper).atmr?.rows);

/** A paper without component amounts: opening it and "Hitung Ulang" fill from LAPBUL first. */
export const lacksAmounts = (w: RasioWorkpaper): boolean => num(w.atmr?.totalNominal) === 0;

/** Gross ATMR as the screen knows it. */
const grossAtmr = (a: AtmrSection): number => (a.totalAtmrGross !== undefined && a.totalAtmrGross !== null ? num(a.totalAtmrGross) : num(a.totalAtmr));

/** A component row edited: the row, the ATMR totals and the capital ratios over them. */
export function editAtmrRow(w: RasioWorkpaper, index: number, field: 'nominal' | 'ckpn', value: number): RasioWorkpaper {
  const rows = (w.atmr.rows ?? []).map((r, i) => {
    if (i !== index) return r;
    const next = { ...r, [field]: value };
    next.jumlah = num(next.nominal) - num(next.ckpn);
    next.atmr = (next.jumlah * num(next.bobot)) / 100;
    return next;
  });
  let nominal = 0, ckpn = 0, jumlah = 0, atmr = 0;
  for (const r of rows) {
    if (r.isHeader) continue;
    nominal += num(r.nominal);
    ckpn += num(r.ckpn);
    jumlah += num(r.jumlah);
    atmr += num(r.atmr);
  }
  const totalAtmr = Math.max(0, atmr - num(w.atmr.faktorPengurangAtmr));
  const kpmm: Section = { ...w.kpmm, totalAtmr };
  kpmm.rasioKpmm = totalAtmr > 0 ? percentOf(num(kpmm.totalModal), totalAtmr) : 0;
  kpmm.rasioModalInti = totalAtmr > 0 ? percentOf(num(kpmm.modalInti), totalAtmr) : 0;
  return {
    ...w,
    // The ratio is over the gross total, as the server computes it.
    atmr: { ...w.atmr, rows, totalNominal: nominal, totalCkpn: ckpn, totalJumlah: jumlah, totalAtmrGross: atmr, totalAtmr, rasioAtmr: percentOf(atmr, jumlah) },
    kpmm,
  };
}

/** A capital field edited: capital, the general-allowance cap and the KPMM ratios. */
export function editKpmm(w: RasioWorkpaper, field: string, value: number): RasioWorkpaper {
  const k: Section = { ...w.kpmm, [field]: value };
  if (field === 'surplusRevaluasiAsetTetap') k.cadanganRevaluasi = value;
  const n = (key: string) => num(k[key]);
  k.labaDiperhitungkan = round2(n('labaTahunBerjalan'));
  const deductions =
    n('rugiTahunLalu') + n('rugiTahunBerjalan') + n('pajakTangguhan') + n('goodwill') + n('biayaPraOperasi') + n('asetTakBerwujud') +
    0.15 * n('aydaTanah1sd3Thn') + 0.5 * n('aydaTanah3sd5Thn') + n('aydaTanahLebih5Thn') + 0.5 * n('aydaNonTanah1sd2Thn') + n('aydaNonTanahLebih2Thn') +
    0.15 * n('propertiTb1sd3Thn') + 0.5 * n('propertiTb3sd5Thn') + n('propertiTbLebih5Thn') + n('selisihKurangCkpnModalInti');
  const surplus = k.surplusRevaluasiAsetTetap !== undefined && k.surplusRevaluasiAsetTetap !== null ? n('surplusRevaluasiAsetTetap') : n('cadanganRevaluasi');
  k.surplusRevaluasiAsetTetap = surplus;
  k.cadanganRevaluasi = surplus;
  const utama = Math.max(0, n('modalDisetor') + n('agioDisagio') + n('tambahanModalDisetor') + n('danaSetoranModal') + n('modalSumbangan') + n('cadanganUmum') + n('cadanganTujuan') + n('labaTahunLalu') + n('labaDiperhitungkan') + surplus - deductions);
  k.modalIntiUtama = utama;
  k.modalIntiTambahan = n('instrumenModalIntiTambahan') + n('agioModalIntiTambahan') + n('dsmModalIntiTambahan');
  const inti = utama + n('modalIntiTambahan');
  k.modalInti = inti;
  k.pinjamanSubordinasiDiperhitungkan = Math.min(n('pinjamanSubordinasi'), 0.5 * inti);
  // The cap is over the gross total: the deduction of the previous run must not feed back.
  const gross = grossAtmr(w.atmr);
  const maks = round2(0.0125 * gross);
  k.maksPpapUmum = maks;
  const ppapUmum = n('ppapUmum');
  k.ppapDiperhitungkan = Math.min(ppapUmum, maks);
  const faktor = ppapUmum > maks ? ppapUmum - maks : 0;
  const net = Math.max(0, gross - faktor);
  k.totalAtmr = net;
  k.modalPelengkap = Math.min(inti, Math.max(0, n('modalPinjaman') + n('pinjamanSubordinasiDiperhitungkan') + n('agioModalPelengkap') + n('dsmModalPelengkap') + n('ppapDiperhitungkan') - n('selisihKurangCkpnPelengkap')));
  k.jumlahModalSebelumPengurang = inti + n('modalPelengkap');
  k.totalPengurangModal = n('penyertaanModal') + n('kekuranganPpap');
  k.totalModal = Math.max(0, n('jumlahModalSebelumPengurang') - n('totalPengurangModal'));
  if (net > 0) {
    k.rasioKpmm = percentOf(n('totalModal'), net);
    k.rasioModalInti = percentOf(inti, net);
  }
  return { ...w, kpmm: k, atmr: { ...w.atmr, totalAtmrGross: gross, faktorPengurangAtmr: faktor, totalAtmr: net } };
}

/** A field of one of the seven section tabs edited: that section's sums and ratio. */
export function editSection(w: RasioWorkpaper, section: Exclude<SectionKey, 'kpmm' | 'kap'>, field: string, value: number): RasioWorkpaper {
  const s: Section = { ...w[section], [field]: value };
  const n = (key: string) => num(s[key]);
  switch (section) {
    case 'npl':
      s.nplNet = Math.max(0, n('nplGross') - (n('ckpnNpl') + n('agunanDiperhitungkan')));
      s.rasioNplNet = percentOf(n('nplNet'), n('totalKredit'));
      break;
    case 'ppka':
      s.selisihPpap = n('ppapTelahDibentuk') - n('ppapWajibDibentuk');
      s.rasioPpka = n('ppapWajibDibentuk') > 0 ? percentOf(n('ppapTelahDibentuk'), n('ppapWajibDibentuk')) : 100;
      break;
    case 'rentabilitas':
      if (field !== 'rataRataAsetProduktif') s.pendapatanBungaBersih = n('pendapatanBunga') - n('bebanBunga');
      s.nim = percentOf(n('pendapatanBungaBersih'), n('rataRataAsetProduktif'));
      break;
    case 'cashRatio':
      s.totalAlatLikuid = n('kas') + n('giroBankLain') + n('tabunganBankLain');
      s.totalKewajibanLancar = n('kewajibanSegeraLain') + n('tabunganDpk') + n('depositoJatuhTempo1Bln');
      s.cashRatio = percentOf(n('totalAlatLikuid'), n('totalKewajibanLancar'));
      break;
    case 'ldr':
      if (field !== 'totalKreditYangDiberikan') s.totalDpk = n('tabungan') + n('deposito') + n('pinjamanDiterimaNonBank');
      s.ldr = percentOf(n('totalKreditYangDiberikan'), n('totalDpk'));
      break;
    case 'ckpn':
      s.totalCkpnDibentuk = n('ckpnKreditKolektif') + n('ckpnKreditIndividual');
      s.selisihCkpnPpap = n('totalCkpnDibentuk') - n('ppapWajibDibentuk');
      break;
  }
  return { ...w, [section]: s };
}

/** Share of the productive-asset total, one decimal; 0 when the total is 0. */
export const shareOf = (part: unknown, total: unknown): string => (num(total) > 0 ? ((num(part) / num(total)) * 100).toFixed(1) : '0');

export const MONTHS: ReadonlyArray<[string, string]> = [
  ['01', 'Januari'],
  ['02', 'Februari'],
  ['03', 'Maret (Triwulan I)'],
  ['04', 'April'],
  ['05', 'Mei'],
  ['06', 'Juni (Semester I)'],
  ['07', 'Juli'],
  ['08', 'Agustus'],
  ['09', 'September (Triwulan III)'],
  ['10', 'Oktober'],
  ['11', 'November'],
  ['12', 'Desember (Tahunan / Semester II)'],
];

/** Three years back to the next one, so the current year is always offered. */
export const yearOptions = (today: Date): number[] => {
  const y = today.getFullYear();
  return [y - 3, y - 2, y - 1, y, y + 1];
};

export const monthOf = (today: Date): string => String(today.getMonth() + 1).padStart(2, '0');

/**
 * A period the server takes: dashes removed, six digits naming a real month or eight naming a
 * real date. The screen loads nothing for other text, so half-typed periods cause no requests.
 */
export function isValidPeriode(periode: string): boolean {
  const p = periode.trim().replace(/-/g, '');
  if (!/^\d{6}(\d{2})?$/.test(p)) return false;
  const y = Number(p.slice(0, 4));
  const m = Number(p.slice(4, 6));
  if (m < 1 || m > 12) return false;
  if (p.length === 6) return true;
  const d = Number(p.slice(6, 8));
  return d >= 1 && d <= new Date(Date.UTC(y, m, 0)).getUTCDate();
}
