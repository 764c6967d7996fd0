// The nine segments as the preview's tabs and the segment screens name them.

export type SegmentCode = 'F01' | 'F02' | 'F06' | 'D01' | 'D02' | 'A01' | 'P01' | 'M01' | 'K01';

export interface SegmentTab {
  template: string;
  code: SegmentCode;
  label: string;
  /** The screen's heading and the words after its total. */
  title: string;
  totalLine: string;
}

const t = (template: string, code: SegmentCode, label: string, title: string, totalLine: string): SegmentTab => ({ template, code, label, title, totalLine });

/** In the monthly preview's order. */
// prettier-ignore
export const SEGMENT_TABS: readonly SegmentTab[] = [
  t('slik_f01', 'F01', 'Fasilitas Kredit',    'Daftar Fasilitas Kredit',               ' data fasilitas kredit terdaftar'),
  t('slik_f02', 'F02', 'Surat Berharga',      'Daftar Fasilitas Surat Berharga',       ' data fasilitas surat berharga terdaftar'),
  t('slik_f06', 'F06', 'Bank Garansi',        'Daftar Fasilitas Lainnya',              ' data fasilitas lainnya terdaftar'),
  t('slik_d01', 'D01', 'Debitur Perorangan',  'Daftar Debitur Perorangan',             ' data debitur perorangan terdaftar'),
  t('slik_d02', 'D02', 'Debitur Badan Usaha', 'Daftar Debitur Badan Usaha',            ' data debitur badan usaha terdaftar'),
  t('slik_a01', 'A01', 'Agunan',              'Daftar Agunan',                         ' data agunan terdaftar'),
  t('slik_p01', 'P01', 'Penjamin',            'Daftar Penjamin',                       ' data penjamin terdaftar'),
  t('slik_m01', 'M01', 'Pengurus / Pemilik',  'Daftar Manajemen Debitur Badan Usaha',  ' data pengurus & pemilik terdaftar'),
  t('slik_k01', 'K01', 'Keuangan Debitur',    'Daftar Data Keuangan Debitur',          ' catatan keuangan debitur terdaftar'),
];

const LUNAS_ORDER: readonly SegmentCode[] = ['F01', 'F02', 'F06', 'D01', 'D02', 'P01', 'M01', 'K01', 'A01'];

export const LUNAS_TABS: readonly SegmentTab[] = LUNAS_ORDER.map((c) => SEGMENT_TABS.find((s) => s.code === c)!);

/** The tabs whose template, code or label holds the text, any letter case. */
export function searchTabs(tabs: readonly SegmentTab[], needle: string): SegmentTab[] {
  const n = needle.trim().toLowerCase();
  if (!n) return [...tabs];
  return tabs.filter((s) => s.template.toLowerCase().includes(n) || s.code.toLowerCase().includes(n) || s.label.toLowerCase().includes(n));
}

/** Alt+Down / Alt+Up: the neighbouring tab, stopping at the ends. */
export function stepTab(tabs: readonly SegmentTab[], current: string, delta: 1 | -1): string {
  const at = tabs.findIndex((s) => s.template === current);
  if (at < 0) return tabs[0]?.template ?? current;
  const next = Math.min(tabs.length - 1, Math.max(0, at + delta));
  return tabs[next].template;
}
