import fs from 'node:fs';
import path from 'node:path';
import { labelOfKey } from '@/lib/export/exportExcel';
import { twoDecimals } from '@/features/obox/OboxFormScreen';
import { baseName } from '@/features/obox/OboxUnsPanel';
import {
  OBOX_FORMS,
  attachmentForm,
  doneText,
  editorFields,
  findOboxForm,
  formColumns,
  formDefaults,
  hasUns,
  importKey,
  referenceLabel,
  rowReference,
} from '@/features/obox/oboxForms';

// The server's table registry: the columns of each OBOX table in the order of its text file.
function registryColumns(): Map<string, string[]> {
  const src = fs.readFileSync(path.resolve(__dirname, '../../../../src/pkg/tablemap/table_map_obox.cpp'), 'utf8');
  const out = new Map<string, string[]>();
  for (const m of src.matchAll(/\{"(obx_[a-z_0-9]+)",\s*"([a-z_0-9]+)",\s*kType/g)) {
    out.set(m[1], [...(out.get(m[1]) ?? []), m[2]]);
  }
  return out;
}

const form = (code: string) => {
  const f = OBOX_FORMS.find((x) => x.code === code);
  if (!f) throw new Error(code);
  return f;
};

describe('the OBOX form table', () => {
  it('holds the eleven forms with their columns in the registry order, status_uns after them', () => {
    const registry = registryColumns();
    expect(OBOX_FORMS.map((f) => f.template)).toEqual([...registry.keys()]);
    for (const f of OBOX_FORMS) {
      expect(f.fields.map((x) => x.column), f.code).toEqual(registry.get(f.template));
      expect(formColumns(f), f.code).toEqual([...registry.get(f.template)!, 'status_uns']);
      expect(findOboxForm(f.template)).toBe(f);
    }
  });

  it.each([
    // code, title, subtitle, first and last editor label, fields, export file, panel
    ['CR006', 'CR006 - Debitur Baru Plafon Terbesar', ' data debitur terdaftar', 'Flag Detail', 'Status UNS', 21, 'FormCR006_DebiturBaruPlafonTerbesar.xlsx', 'standard'],
    ['CR007', 'CR007 - Debitur Top-Up Plafon Terbesar', ' data debitur terdaftar', 'Flag Detail', 'Jml Rek', 17, 'FormCR007_TopupDebitur.xlsx', 'standard'],
    ['CR008', 'CR008 - DEBITUR PENURUNAN BAKI DEBET TERBESAR', undefined, 'Flag Detail', 'Penyebab Penurunan', 17, 'FormCR008_DebiturPenurunanBakiDebetTerbesar.xlsx', 'standard'],
    ['CR009', 'CR009 - PERUBAHAN KUALITAS BERDASARKAN BAKI DEBET TERBESAR', undefined, 'Flag Detail', 'Nilai Agunan', 23, 'FormCR009_PerubahanKualitasKredit.xlsx', 'standard'],
    ['LQ003', 'LQ003 - Nasabah Dana Masuk Terbesar', ' data nasabah dana masuk terdaftar', 'Flag Detail', 'Status UNS', 7, 'FormLQ003_DPK.xlsx', 'compact'],
    ['LQ004', 'LQ004 - Nasabah Dana Keluar Terbesar', ' data nasabah dana keluar terdaftar', 'Flag Detail', 'Status UNS', 7, 'FormLQ004_DPK.xlsx', 'compact'],
    ['LQ005', 'LQ005 - Pemantauan Cash Ratio Mingguan', ' data pemantauan cash ratio terdaftar', 'Flag Detail', 'Status UNS', 15, 'FormLQ005_CashRatio.xlsx', 'compact'],
    ['LQ006', 'LQ006 - Pemantauan Loan to Deposit Ratio (LDR)', ' data pemantauan LDR terdaftar', 'Flag Detail', 'Status UNS', 15, 'FormLQ006_LDR.xlsx', 'compact'],
    ['OP001', 'OP001 - Pemantauan Mutasi Kas Harian', ' data mutasi kas harian terdaftar', 'Flag Detail', 'Status UNS', 8, 'FormOP001_SaldoHarian.xlsx', 'standard'],
    ['OP002', 'OP002 - Pemantauan Penempatan pada Bank Lain', ' data penempatan bank lain terdaftar', 'Flag Detail', 'Status UNS', 11, 'FormOP002_RekeningBank.xlsx', 'standard'],
    ['OP003', 'OP003 - Pengelolaan Buku Tabungan & Bilyet Deposito', ' data pengelolaan buku tabungan terdaftar', 'Flag Detail', 'Status UNS', 11, 'FormOP003_StokBukuTabungan.xlsx', 'op003'],
  ] as const)('%s: title, subtitle, editor fields, export and panel', (code, title, subtitle, first, last, count, file, panel) => {
    const f = form(code);
    expect(f.title).toBe(title);
    expect(f.subtitle).toBe(subtitle);
    const labels = editorFields(f).map((x) => x.label);
    expect([labels[0], labels[labels.length - 1], labels.length]).toEqual([first, last, count]);
    expect(f.exportFile).toBe(file);
    expect(f.panel).toBe(panel);
    expect(f.noun === undefined).toBe(code === 'CR008' || code === 'CR009');
  });

  it('offers the office choice on the credit forms only, and two decimals for the rates and ratios', () => {
    const of = (kind: string) => OBOX_FORMS.flatMap((f) => f.fields.filter((x) => x.kind === kind).map((x) => `${f.code}.${x.column}`));
    expect(of('S')).toEqual(['CR006.sandi_kantor', 'CR007.sandi_kantor', 'CR008.sandi_kantor', 'CR009.sandi_kantor']);
    expect(OBOX_FORMS.flatMap((f) => f.fields.filter((x) => x.decimals === 2).map((x) => `${f.code} ${x.label}`))).toEqual(['CR009 Suku Bunga', 'LQ005 Cash Ratio', 'LQ006 LDR']);
    expect(formDefaults(form('OP001'))).toEqual({ id: '', flag_detail: 'D', sandi_kantor: '', tanggal: '', saldo_awal_hari: 0, debit: 0, kredit: 0, saldo_akhir_hari: 0, status_uns: '' });
  });

  it.each([
    ['6.25', '6.25'],
    ['6,25', '6.25'],
    ['-0.5', '-0.5'],
    ['12.', '12.'],
    ['6.255', null],
    ['6a', null],
  ])('a rate typed as %s is kept as %s', (typed, kept) => expect(twoDecimals(typed)).toBe(kept));
});

describe('the attachment reference and mark', () => {
  it.each([
    ['CR006', { id: 5, no_rekening: '0012', no_cif: 'C1' }, '0012', 'CR006-A'],
    ['OP002', { id: 5, no_rekening: '7788', no_cif: 'C9' }, '7788', 'OP002-A'],
    ['OP001', { id: 17, tanggal: '20240115' }, '17-20240115', 'OP001-A'],
    ['OP003', { id: 3, tanggal: '20251231' }, '3-20251231', 'OP003-A'],
    ['LQ003', { id: 9, no_cif: 'C7', no_id: '3201' }, 'C7', 'LQ003-A'],
    ['LQ003', { id: 9, no_cif: '', no_id: '3201' }, '3201', 'LQ003-A'],
    ['LQ004', { id: 9, no_cif: null, no_id: '' }, '9', 'LQ004-A'],
    ['LQ005', { id: 4, periode_data: '20251215' }, '20251215', 'LQ005-A'],
    ['LQ006', { id: 4, periode_data: null }, '4', 'LQ006-A'],
  ])('%s files %j under %s as %s', (code, row, reference, formCode) => {
    expect(rowReference(form(code), row)).toBe(reference);
    expect(attachmentForm(form(code))).toBe(formCode);
  });

  it('labels the reference by form', () => {
    expect(referenceLabel(form('CR007'))).toBe('No Referensi (No Rekening)');
    expect(referenceLabel(form('OP002'))).toBe('No Referensi (No Rekening)');
    expect(referenceLabel(form('OP001'))).toBe('No Referensi (ID-Tanggal)');
  });

  it.each([
    [{ status_uns: ' Y ' }, true],
    [{ status_uns: 'y' }, true],
    [{ status_uns: '1' }, true],
    [{ status_uns: '0', has_uns: true }, true],
    [{ status_uns: '0', has_uns: false }, false],
    [{ status_uns: null }, false],
    [{ status_uns: 'yes' }, false],
  ])('%j has attachments: %s', (row, has) => expect(hasUns(row)).toBe(has));

  it.each([
    ['Surat Kuasa Maret.pdf', 'Surat Kuasa Maret'],
    ['scan.final.JPG', 'scan.final'],
    ['tanpa-ekstensi', 'tanpa-ekstensi'],
  ])('a file %s is named %s when no name is typed', (file, name) => expect(baseName(file)).toBe(name));

  it('writes two blanks after "Data" in its alerts, OP003 one', () => {
    expect(doneText(form('CR006'), 'disimpan')).toBe('Data  berhasil disimpan!');
    expect(doneText(form('LQ005'), 'dihapus')).toBe('Data  berhasil dihapus!');
    expect(doneText(form('OP003'), 'disimpan')).toBe('Data berhasil disimpan!');
  });
});

describe('the import headers', () => {
  const columns = ['id', ...formColumns(form('CR006'))];
  it.each([
    ['no_rekening', 'no_rekening'],
    ['No Rekening', 'no_rekening'],
    ['NO CIF', 'no_cif'],
    [' Status  Uns ', 'status_uns'],
    ['Id', 'id'],
    ['Catatan', 'Catatan'],
  ])('%s names %s', (header, key) => expect(importKey(header, columns)).toBe(key));

  it("maps every form's own export headers back to its columns", () => {
    for (const f of OBOX_FORMS) {
      const cols = formColumns(f);
      expect(cols.map((c) => importKey(labelOfKey(c), cols)), f.code).toEqual(cols);
    }
  });
});
