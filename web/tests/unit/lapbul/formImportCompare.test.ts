import fs from 'node:fs';
import path from 'node:path';
import ExcelJS from 'exceljs';
import { afterEach, describe, expect, it, vi } from 'vitest';
import { COMPARE_EXCLUDE, compareKeys, loadCompareSide, tooLargeText } from '@/features/lapbul/formCompare';
import { cellText, headerColumns, importAlert, importInBatches, readFormSheet, sendFormBatch, sheetRows, type SheetRow } from '@/features/lapbul/formImport';
import { LAPBUL_FORMS, findForm } from '@/features/lapbul/lapbulForms';
import { json, stubNetwork } from '../fetchStub';

afterEach(() => vi.unstubAllGlobals());

const COLUMNS = [
  { key: 'id', label: 'ID' },
  { key: 'sandi_kantor', label: 'SANDI KANTOR' },
  { key: 'baki_debet', label: 'BAKI DEBET' },
  { key: 'tgl_mulai', label: 'Tanggal Mulai' },
  { key: 'nama_nasabah', label: 'NAMA NASABAH' },
];

describe('workbook rows', () => {
  it('maps headers by key, spaced key or label; keeps the id; drops the computed name and unknown headers', () => {
    expect(headerColumns(['ID', 'SANDI KANTOR', ' baki-debet ', 'Tanggal Mulai', 'NAMA NASABAH', 'catatan', null], COLUMNS)).toEqual([
      'id',
      'sandi_kantor',
      'baki_debet',
      'tgl_mulai',
      null,
      null,
      null,
    ]);
  });

  it.each<[unknown, string]>([
    [null, ''],
    [undefined, ''],
    [' 001 ', '001'],
    [1500.5, '1500.5'],
    [true, '1'],
    [new Date(Date.UTC(2025, 11, 31)), '2025-12-31'],
    [new Date(Date.UTC(2025, 11, 31, 7, 5, 9)), '2025-12-31 07:05:09'],
    [{ richText: [{ text: 'PT ' }, { text: 'Maju' }] }, 'PT Maju'],
    [{ formula: 'A1*2', result: 42 }, '42'],
    [{ text: 'tautan', hyperlink: 'http://x' }, 'tautan'],
    [{ error: '#N/A' }, ''],
  ])('cell %j reads as %j', (v, text) => {
    expect(cellText(v)).toBe(text);
  });

  it('reads the data rows by their headers and skips rows without a value', () => {
    const keys = headerColumns(['SANDI KANTOR', 'x', 'BAKI DEBET'], COLUMNS);
    const rows = sheetRows(keys, [
      { line: 2, cells: ['001', 'abaikan', 100] },
      { line: 3, cells: [null, 'hanya kolom asing', ''] },
      { line: 4, cells: ['', undefined, 0] },
    ]);
    expect(rows).toEqual([
      { line: 2, row: { sandi_kantor: '001', baki_debet: '100' } },
      { line: 4, row: { sandi_kantor: '', baki_debet: '0' } },
    ]);
  });

  it('reads the first sheet of a real workbook and refuses one whose headers name no column', async () => {
    const book = new ExcelJS.Workbook();
    const sheet = book.addWorksheet('Data');
    sheet.addRow(['SANDI KANTOR', 'BAKI DEBET', 'TGL MULAI']);
    sheet.addRow(['001', 2500000.75, new Date(Date.UTC(2024, 0, 31))]);
    sheet.addRow([]);
    sheet.addRow(['002', 10, null]);
    book.addWorksheet('Lain').addRow(['ID']);
    const asFile = (b: ArrayBuffer) => ({ arrayBuffer: async () => b });
    const file = asFile((await book.xlsx.writeBuffer()) as ArrayBuffer);
    expect(await readFormSheet(file, COLUMNS, '0600')).toEqual([
      { line: 2, row: { sandi_kantor: '001', baki_debet: '2500000.75', tgl_mulai: '2024-01-31' } },
      { line: 4, row: { sandi_kantor: '002', baki_debet: '10', tgl_mulai: '' } },
    ]);

    const other = new ExcelJS.Workbook();
    other.addWorksheet('Data').addRow(['Kolom Lain']);
    await expect(readFormSheet(asFile((await other.xlsx.writeBuffer()) as ArrayBuffer), COLUMNS, '0600')).rejects.toThrow(
      'Judul kolom pada baris pertama tidak cocok dengan kolom Form 0600.',
    );
  });
});

describe('import in batches', () => {
  const rows = (n: number): SheetRow[] => Array.from({ length: n }, (_, i) => ({ line: i + 2, row: { sandi_kantor: String(i) } }));

  it('sends every row once, in batches, and reports them all', async () => {
    const send = vi.fn(async (batch: unknown[]) => ({ success: true, responseCode: '00', saved: batch.length }));
    const r = await importInBatches(rows(1200), send, 500);
    expect(send.mock.calls.map((c) => c[0].length)).toEqual([500, 500, 200]);
    expect(send.mock.calls.flatMap((c) => c[0].map((x) => (x as { sandi_kantor: string }).sandi_kantor))).toEqual(rows(1200).map((x) => x.row.sandi_kantor));
    expect(r).toEqual({ total: 1200, saved: 1200, savedLines: [2, 1201], failure: null });
    expect(importAlert(r)).toEqual({ icon: 'success', title: 'Import Excel', text: 'Semua data (1200) berhasil diimpor dan disimpan ke database.' });
  });

  it('stops at a refused batch and names the stored lines and the refused one', async () => {
    const send = vi
      .fn()
      .mockResolvedValueOnce({ success: true, responseCode: '00' })
      .mockResolvedValueOnce({ success: false, responseCode: '99', responseMessage: "Baris 7: Incorrect decimal value: 'x'", row: 7 });
    const r = await importInBatches(rows(1200), send, 500);
    expect(send).toHaveBeenCalledTimes(2);
    expect(r).toEqual({ total: 1200, saved: 500, savedLines: [2, 501], failure: { line: 508, message: "Baris 7: Incorrect decimal value: 'x'" } });
    expect(importAlert(r)).toEqual({
      icon: 'warning',
      title: 'Import Excel',
      text: "500 data berhasil, 700 gagal simpan ke database.\nTersimpan: baris Excel 2 s.d. 501.\nPenyimpanan berhenti pada baris Excel 508: Baris 7: Incorrect decimal value: 'x'",
    });
  });

  it('a first batch that cannot be sent saves nothing; an empty sheet is refused', async () => {
    const r = await importInBatches(rows(3), vi.fn().mockRejectedValue(new TypeError('Failed to fetch')), 500);
    expect(r.saved).toBe(0);
    expect(importAlert(r)).toEqual({ icon: 'error', title: 'Import Excel Gagal', text: 'Semua data gagal simpan ke database.\nPenyimpanan berhenti pada baris Excel 2: Failed to fetch' });
    expect(importAlert(await importInBatches([], vi.fn()))).toEqual({ icon: 'error', title: 'Import Excel Gagal', text: 'Tidak ada baris data pada sheet pertama.' });
  });

  it("posts a batch to the form's own batch route with the prefix in the query", async () => {
    const net = stubNetwork([['/lapbul/form0600/bulk', json({ success: true, responseCode: '00', saved: 1 })]]);
    await sendFormBatch('form0600', '202512_0')([{ sandi_kantor: '001' }]);
    const [req] = net.calls('/lapbul/form0600/bulk');
    expect(req.method).toBe('POST');
    expect(new URL(req.url).searchParams.get('prefixTable')).toBe('202512_0');
    expect(JSON.parse(req.body ?? '')).toEqual({ rows: [{ sandi_kantor: '001' }] });
  });
});

describe('comparison with last month', () => {
  // The form templates of the demo bank: every key must be a column of its form's table.
  const schema = fs.readFileSync(path.resolve(__dirname, '../../../../tools/demo-bank/schema/lapbul.txt'), 'utf8');
  const tables = new Map<string, Set<string>>();
  let current: Set<string> | null = null;
  for (const line of schema.split('\n')) {
    const t = /^table (\S+)/.exec(line);
    if (t) tables.set(t[1], (current = new Set()));
    else if (current && /^ {2}[A-Za-z]/.test(line)) current.add(line.trim().split(/\s+/)[0]);
  }

  it.each(LAPBUL_FORMS.map((f) => [f.short, f] as const))('Form %s compares by columns of its own table', (_, form) => {
    const cols = tables.get(form.table);
    expect(cols, form.table).toBeDefined();
    const keys = compareKeys(form);
    expect(keys.length).toBeGreaterThan(0);
    for (const k of keys) expect(cols?.has(k), `${form.table}.${k}`).toBe(true);
  });

  it('ledger forms by office and position, account forms by account number', () => {
    expect(compareKeys(findForm('form0100')!)).toEqual(['sandi_kantor', 'sandi_pos']);
    expect(compareKeys(findForm('form1100')!)).toEqual(['no_rekening']);
    expect(COMPARE_EXCLUDE).toContain('flag_detail');
  });

  const page = (rows: number, total: number, offset = 0) => json({ success: true, total, rows: Array.from({ length: rows }, (_, i) => ({ id: String(offset + i + 1) })) });

  it('a form over the ceiling costs one small request', async () => {
    const net = stubNetwork([['/lapbul/form1100?', page(1, 200_000)]]);
    expect(await loadCompareSide('form1100', '202512_0')).toEqual({ tooLarge: 200_000 });
    expect(net.seen).toHaveLength(1);
    const q = new URL(net.seen[0].url).searchParams;
    expect([q.get('limit'), q.get('noJoin'), q.get('prefixTable')]).toEqual(['1', 'true', '202512_0']);
    expect(tooLargeText('1100', 200_000)).toBe('Form 1100 terlalu besar untuk dibandingkan di sini: 200.000 baris (batas 100.000 baris per bulan).');
  });

  it('reads page after page until a short page, and stops past the ceiling when the count took too long', async () => {
    let net = stubNetwork([
      ['limit=1&', page(1, 7)],
      ['page=1&limit=3', page(3, 7)],
      ['page=2&limit=3', page(3, 7, 3)],
      ['page=3&limit=3', page(1, 7, 6)],
    ]);
    const side = await loadCompareSide('form0600', '202512_0', undefined, 10, 3);
    expect('rows' in side && side.rows.map((r) => r.id)).toEqual(['1', '2', '3', '4', '5', '6', '7']);
    expect(net.seen).toHaveLength(4);

    net = stubNetwork([['/lapbul/form0600?', page(3, 0)]]);
    expect(await loadCompareSide('form0600', '202512_0', undefined, 5, 3)).toEqual({ tooLarge: 6 });
    expect(net.seen).toHaveLength(3);
  });
});
