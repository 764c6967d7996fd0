// The eleven OBOX forms, in the order of the register's working tables: what the report
// screen's sidebar lists and what each form screen is built from.

export type OboxGroup = 'CR' | 'OP' | 'LQ';

/** T text, D date (eight digits yyyymmdd), A amount (whole rupiah), S office choice. */
export type OboxFieldKind = 'T' | 'D' | 'A' | 'S';

export interface OboxField {
  label: string;
  column: string;
  kind: OboxFieldKind;
  /** A rate or ratio stored with two decimals: entered as a number with two decimals, never rounded to whole. */
  decimals?: 2;
}

/** Which of the row's values its attachments are filed under. */
export type OboxReferenceRule = 'rekening' | 'cif' | 'periode' | 'id-tanggal';

/** The attachment panel: the standard one, the compact one of the liquidity forms, OP003's. */
export type OboxPanelKind = 'standard' | 'compact' | 'op003';

export interface OboxFormDef {
  /** The working table's template (`obx_cr_006`), the tab the report screen selects by. */
  template: string;
  /** The code shown (`CR006`). */
  code: string;
  /** The sidebar's label. */
  label: string;
  /** The form data endpoint's segment (`cr006`). */
  segment: string;
  group: OboxGroup;
  /** The header's title. */
  title: string;
  /** After "Total <n>" in the header; none: no subtitle. */
  subtitle?: string;
  /** After "Tambah " / "Edit " in the editor's title; none: the editor has no title of its own. */
  noun?: string;
  /** The form's columns in the registry's order (`status_uns` comes after them). */
  fields: readonly OboxField[];
  /** Whether the editor offers `status_uns` as a field. */
  editsUns: boolean;
  exportSheet: string;
  exportFile: string;
  reference: OboxReferenceRule;
  panel: OboxPanelKind;
  /** The compact panel's hint for the attachment name. */
  nameHint?: string;
}

const T = (label: string, column: string): OboxField => ({ label, column, kind: 'T' });
const D = (label: string, column: string): OboxField => ({ label, column, kind: 'D' });
const A = (label: string, column: string): OboxField => ({ label, column, kind: 'A' });
const S = (label: string, column: string): OboxField => ({ label, column, kind: 'S' });
const RATE = (label: string, column: string): OboxField => ({ label, column, kind: 'A', decimals: 2 });

const DEBTOR_HEAD = [T('Flag Detail', 'flag_detail'), S('Sandi Kantor', 'sandi_kantor'), T('Nama Debitur', 'nama_debitur'), T('No CIF', 'no_cif'), T('No ID', 'no_id'), T('Kelompok Kredit', 'kode_kelompok_kredit'), T('No Rekening', 'no_rekening')];
const LIMIT_CHANGE = [
  A('Plafon Sebelum', 'plafon_sebelum'), A('Plafon Sesudah', 'plafon_sesudah'), A('Selisih Plafon', 'selisih_plafon'),
  A('Baki Debet Sebelum', 'baki_debet_sebelum'), A('Baki Debet Sesudah', 'baki_debet_sesudah'), A('Selisih Baki Debet', 'selisih_baki_debet'),
  A('Jml Rek Sebelum', 'jml_rek_sebelum'), A('Jml Rek', 'jml_rek'),
];
const FUND_FLOW = [T('Flag Detail', 'flag_detail'), T('No CIF', 'no_cif'), T('Nama Nasabah', 'nama_nasabah'), T('No ID', 'no_id'), T('Jenis DPK', 'jenis_dpk'), A('Nominal', 'nominal')];

// prettier-ignore
export const OBOX_FORMS: readonly OboxFormDef[] = [
  {
    template: 'obx_cr_006', code: 'CR006', label: 'Debitur Baru Plafon Terbesar', segment: 'cr006', group: 'CR',
    title: 'CR006 - Debitur Baru Plafon Terbesar', subtitle: ' data debitur terdaftar', noun: 'Debitur Baru Plafon Terbesar',
    fields: [
      ...DEBTOR_HEAD, T('Jenis', 'jenis'), D('Tgl Mulai', 'tgl_mulai'), D('Tgl Jatuh Tempo', 'tgl_jt'), T('Jenis Debitur', 'jenis_debitur'),
      T('Sektor Ekonomi', 'sektor_ekonomi'), T('Kategori Usaha', 'kategori_usaha'), T('% Suku Bunga', 'persen_suku_bunga'),
      T('Perhitungan Suku Bunga', 'perhitungan_suku_bunga'), A('Plafon Awal', 'plafon_awal'), A('Plafon Efektif', 'plafon_efektif'),
      A('Baki Debet', 'baki_debet'), T('Jenis Agunan', 'jenis_agunan'), A('Nilai Agunan', 'nilai_agunan'),
    ],
    editsUns: true, exportSheet: 'DEBITUR BARU PLAFON TERBESAR', exportFile: 'FormCR006_DebiturBaruPlafonTerbesar.xlsx', reference: 'rekening', panel: 'standard',
  },
  {
    template: 'obx_cr_007', code: 'CR007', label: 'Debitur Top-Up Plafon Terbesar', segment: 'cr007', group: 'CR',
    title: 'CR007 - Debitur Top-Up Plafon Terbesar', subtitle: ' data debitur terdaftar', noun: 'Debitur Top-Up Plafon Terbesar',
    fields: [...DEBTOR_HEAD, T('Jenis Debitur', 'jenis_debitur'), D('Tgl Topup', 'tgl_topup'), ...LIMIT_CHANGE],
    editsUns: false, exportSheet: 'Topup Debitur', exportFile: 'FormCR007_TopupDebitur.xlsx', reference: 'rekening', panel: 'standard',
  },
  {
    template: 'obx_cr_008', code: 'CR008', label: 'Debitur Penurunan Baki Debet Terbesar', segment: 'cr008', group: 'CR',
    title: 'CR008 - DEBITUR PENURUNAN BAKI DEBET TERBESAR',
    fields: [...DEBTOR_HEAD, T('Jenis Debitur', 'jenis_debitur'), ...LIMIT_CHANGE, T('Penyebab Penurunan', 'penyebab_penurunan')],
    editsUns: false, exportSheet: 'Debitur Penurunan Baki Debet Terbesar', exportFile: 'FormCR008_DebiturPenurunanBakiDebetTerbesar.xlsx', reference: 'rekening', panel: 'standard',
  },
  {
    template: 'obx_cr_009', code: 'CR009', label: 'Perubahan Kualitas Baki Debet Terbesar', segment: 'cr009', group: 'CR',
    title: 'CR009 - PERUBAHAN KUALITAS BERDASARKAN BAKI DEBET TERBESAR',
    fields: [
      ...DEBTOR_HEAD, T('Jenis Penggunaan', 'jenis_penggunaan'), T('Jenis Debitur', 'jenis_debitur'), T('Sektor Ekonomi', 'sektor_ekonomi'),
      T('Kategori Usaha', 'kategori_usaha'), RATE('Suku Bunga', 'suku_bunga'), T('Perhitungan Suku Bunga', 'perhitungan_suku_bunga'),
      A('Jml Rekening', 'jml_rekening'), T('Perubahan Kualitas', 'perubahan_kualitas'), D('Tgl Perubahan Kualitas', 'tgl_perubahan_kualitas'),
      T('Kualitas Lama', 'kualitas_lama'), T('Kualitas Baru', 'kualitas_baru'), T('Penyebab Perubahan Kualitas', 'penyebab_perubahan_kualitas'),
      A('Plafon', 'plafon'), A('Baki Debet', 'baki_debet'), T('Jenis Agunan', 'jenis_agunan'), A('Nilai Agunan', 'nilai_agunan'),
    ],
    editsUns: false, exportSheet: 'Perubahan Kualitas Kredit', exportFile: 'FormCR009_PerubahanKualitasKredit.xlsx', reference: 'rekening', panel: 'standard',
  },
  {
    template: 'obx_lq_003', code: 'LQ003', label: 'Nasabah Dana Masuk Terbesar', segment: 'lq003', group: 'LQ',
    title: 'LQ003 - Nasabah Dana Masuk Terbesar', subtitle: ' data nasabah dana masuk terdaftar', noun: 'Nasabah Dana Masuk Terbesar',
    fields: FUND_FLOW, editsUns: true, exportSheet: 'LQ003 DPK', exportFile: 'FormLQ003_DPK.xlsx', reference: 'cif', panel: 'compact',
    nameHint: 'Misal: Surat Kuasa, Dokumen Pendukung',
  },
  {
    template: 'obx_lq_004', code: 'LQ004', label: 'Nasabah Dana Keluar Terbesar', segment: 'lq004', group: 'LQ',
    title: 'LQ004 - Nasabah Dana Keluar Terbesar', subtitle: ' data nasabah dana keluar terdaftar', noun: 'Nasabah Dana Keluar Terbesar',
    fields: FUND_FLOW, editsUns: true, exportSheet: 'LQ004 DPK', exportFile: 'FormLQ004_DPK.xlsx', reference: 'cif', panel: 'compact',
    nameHint: 'Misal: Dokumen Penarikan Dana, Surat Pernyataan',
  },
  {
    template: 'obx_lq_005', code: 'LQ005', label: 'Pemantauan Cash Ratio Mingguan', segment: 'lq005', group: 'LQ',
    title: 'LQ005 - Pemantauan Cash Ratio Mingguan', subtitle: ' data pemantauan cash ratio terdaftar', noun: 'Pemantauan Cash Ratio Mingguan',
    fields: [
      T('Flag Detail', 'flag_detail'), D('Periode Data', 'periode_data'), A('Kas', 'kas'), A('Giro', 'giro'),
      A('Selisih Lebih Tab Antar Bank', 'selisih_lebih_tab_antar_bank'), A('Tab Pada Bank Lain', 'tab_pada_bank_lain'), A('Tab Bank Umum', 'tab_bank_umum'),
      A('Tab BPR', 'tab_bpr'), A('Jml Alat Liquid', 'jml_alat_liquid'), A('Kewajiban Segera', 'kewajiban_segera'), A('Tabungan', 'tabungan'),
      A('Deposito Berjangka', 'deposito_berjangka'), A('Jml Kewajiban Lancar', 'jml_kewajiban_lancar'), RATE('Cash Ratio', 'cash_ratio'),
    ],
    editsUns: true, exportSheet: 'LQ005 Cash Ratio', exportFile: 'FormLQ005_CashRatio.xlsx', reference: 'periode', panel: 'compact',
    nameHint: 'Misal: Perhitungan Cash Ratio, Laporan Likuiditas',
  },
  {
    template: 'obx_lq_006', code: 'LQ006', label: 'Pemantauan Loan to Deposit Ratio (LDR)', segment: 'lq006', group: 'LQ',
    title: 'LQ006 - Pemantauan Loan to Deposit Ratio (LDR)', subtitle: ' data pemantauan LDR terdaftar', noun: 'Pemantauan LDR',
    fields: [
      T('Flag Detail', 'flag_detail'), D('Periode Data', 'periode_data'), A('Kredit kpd Bank Lain', 'kredit_kpd_bank_lain'),
      A('Kredit kpd Pihak Ketiga', 'kredit_kpd_pihak_ketiga'), A('Jml Kredit yg Diberikan', 'jml_kredit_yg_diberikan'),
      A('Simpanan Pihak Ketiga', 'simp_pihak_ketiga'), A('Pinjaman dr BI', 'pinjaman_dr_bi'), A('Deposito dr Bank Lain', 'dep_dr_bank_lain'),
      A('Pinjaman dr Bank Lain', 'pinjaman_dr_bank_lain'), A('Pinjaman yg Diterima', 'pinjaman_yg_diterima'),
      A('Pinjaman yg Diperhitungkan', 'pinjaman_yg_diperhitungkan'), A('Modal Inti', 'modal_inti'), A('Jml Komponen Dana', 'jml_komponen_dana'),
      RATE('LDR', 'ldr'),
    ],
    editsUns: true, exportSheet: 'LQ006 LDR', exportFile: 'FormLQ006_LDR.xlsx', reference: 'periode', panel: 'compact',
    nameHint: 'Misal: Perhitungan LDR, Laporan Likuiditas',
  },
  {
    template: 'obx_op_001', code: 'OP001', label: 'Pemantauan Mutasi Kas Harian', segment: 'op001', group: 'OP',
    title: 'OP001 - Pemantauan Mutasi Kas Harian', subtitle: ' data mutasi kas harian terdaftar', noun: 'Mutasi Kas Harian',
    fields: [
      T('Flag Detail', 'flag_detail'), T('Sandi Kantor', 'sandi_kantor'), D('Tanggal', 'tanggal'), A('Saldo Awal Hari', 'saldo_awal_hari'),
      A('Debit', 'debit'), A('Kredit', 'kredit'), A('Saldo Akhir Hari', 'saldo_akhir_hari'),
    ],
    editsUns: true, exportSheet: 'OP001 Saldo Harian', exportFile: 'FormOP001_SaldoHarian.xlsx', reference: 'id-tanggal', panel: 'standard',
  },
  {
    template: 'obx_op_002', code: 'OP002', label: 'Pemantauan Penempatan pada Bank Lain', segment: 'op002', group: 'OP',
    title: 'OP002 - Pemantauan Penempatan pada Bank Lain', subtitle: ' data penempatan bank lain terdaftar', noun: 'Penempatan pada Bank Lain',
    fields: [
      T('Flag Detail', 'flag_detail'), T('No CIF', 'no_cif'), T('Sandi Bank', 'sandi_bank'), T('Lokasi Bank', 'lokasi_bank'), T('No Rekening', 'no_rekening'),
      T('Jenis', 'jenis'), A('Saldo Awal', 'saldo_awal'), A('Debit', 'debit'), A('Kredit', 'kredit'), A('Saldo Akhir', 'saldo_akhir'),
    ],
    editsUns: true, exportSheet: 'OP002 Rekening Bank', exportFile: 'FormOP002_RekeningBank.xlsx', reference: 'rekening', panel: 'standard',
  },
  {
    template: 'obx_op_003', code: 'OP003', label: 'Pengelolaan Buku Tabungan & Bilyet Deposito', segment: 'op003', group: 'OP',
    title: 'OP003 - Pengelolaan Buku Tabungan & Bilyet Deposito', subtitle: ' data pengelolaan buku tabungan terdaftar', noun: 'Pengelolaan Buku Tabungan',
    fields: [
      T('Flag Detail', 'flag_detail'), T('Sandi Kantor', 'sandi_kantor'), T('Jenis', 'jenis'), D('Tanggal', 'tanggal'),
      A('Jumlah Stok Awal', 'jml_stok_awal'), A('Tambahan Stok', 'tambahan_stok'), A('Jumlah Digunakan', 'jml_digunakan'),
      A('Jumlah Rusak', 'jml_rusak'), A('Jumlah Hilang', 'jml_hilang'), A('Jumlah Stok Akhir', 'jml_stok_akhir'),
    ],
    editsUns: true, exportSheet: 'OP003 Stok Buku Tabungan', exportFile: 'FormOP003_StokBukuTabungan.xlsx', reference: 'id-tanggal', panel: 'op003',
  },
];

/** The sidebar's groups, in the order shown. */
export const OBOX_GROUPS: readonly OboxGroup[] = ['CR', 'OP', 'LQ'];

export function findOboxForm(template: string): OboxFormDef | undefined {
  return OBOX_FORMS.find((f) => f.template === template);
}

const UNS_FIELD: OboxField = T('Status UNS', 'status_uns');

/** The data table's columns after "Aksi": the form's fields, then `status_uns`. */
export function formColumns(form: OboxFormDef): string[] {
  return [...form.fields.map((f) => f.column), 'status_uns'];
}

/** The editor's fields: the form's, with `status_uns` last where the form edits it. */
export function editorFields(form: OboxFormDef): OboxField[] {
  return form.editsUns ? [...form.fields, UNS_FIELD] : [...form.fields];
}

/** A new row: no id, detail flag "D", amounts 0, everything else empty. */
export function formDefaults(form: OboxFormDef): Record<string, unknown> {
  const out: Record<string, unknown> = { id: '' };
  for (const f of form.fields) out[f.column] = f.kind === 'A' ? 0 : '';
  out.flag_detail = 'D';
  out.status_uns = '';
  return out;
}

const text = (v: unknown) => (v === null || v === undefined ? '' : String(v));

/** The reference a row's attachments are filed under. */
export function rowReference(form: OboxFormDef, row: Record<string, unknown>): string {
  switch (form.reference) {
    case 'rekening':
      return text(row.no_rekening);
    case 'cif':
      return text(row.no_cif) || text(row.no_id) || text(row.id);
    case 'periode':
      return text(row.periode_data) || text(row.id);
    case 'id-tanggal':
      return `${text(row.id)}-${text(row.tanggal)}`;
  }
}

/** The form code the attachments carry: "CR006-A". */
export const attachmentForm = (form: OboxFormDef) => `${form.code}-A`;

/** How the standard panel labels the reference. */
export function referenceLabel(form: OboxFormDef): string {
  return form.reference === 'id-tanggal' ? 'No Referensi (ID-Tanggal)' : 'No Referensi (No Rekening)';
}

/** Whether the row has attachments: its flag "1" or "y" in any case (blanks aside), or `has_uns`. */
export function hasUns(row: Record<string, unknown>): boolean {
  const flag = text(row.status_uns).trim().toLowerCase();
  return flag === '1' || flag === 'y' || row.has_uns === true;
}

/** The alert after a save or delete: OP003 writes one blank after "Data", the others two. */
export function doneText(form: OboxFormDef, what: 'disimpan' | 'dihapus'): string {
  return form.code === 'OP003' ? `Data berhasil ${what}!` : `Data  berhasil ${what}!`;
}

/**
 * The column a workbook header names: a column of the form as written, else the header
 * lower-cased with its blanks as "_" (the screen's own export heads "No Cif" over `no_cif`),
 * else the header as it is, for the server to drop.
 */
export function importKey(header: string, columns: readonly string[]): string {
  if (columns.includes(header)) return header;
  const squashed = header.trim().toLowerCase().replace(/\s+/g, '_');
  return columns.includes(squashed) ? squashed : header;
}
