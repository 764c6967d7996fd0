import { afterEach, describe, expect, it, vi } from 'vitest';
import {
  createBody,
  createRefusal,
  exportTxt,
  fileOrFailure,
  formPageQuery,
  importTxt,
  loadFormPage,
  pagerTotal,
  saveBody,
  statusBody,
  txtExportBody,
  REGISTER_QUERY,
} from '@/features/lapbul/lapbulApi';
import { HITUNG_KEYS, keyLabel } from '@/features/lapbul/calc/lapbulHitungKeys';
import { LAPBUL_FORMS, formLabel } from '@/features/lapbul/lapbulForms';
import { filterReports } from '@/features/lapbul/reportFilter';
import { pickerChoices } from '@/features/lapbul/StatusPicker';
import { json, stubNetwork } from '../fetchStub';

afterEach(() => vi.unstubAllGlobals());

const report = { id: '7', periode: '202512', prefix_table: '202512_0', jenis_pelaporan: '0', no_surat: 'S-1', status_lapor: 'Draft', nama_laporan: 'Pelaporan Rutin Desember 2025' };

describe('register bodies', () => {
  it.each([
    ['0', 'X', null],
    ['1', '', null],
    ['2', ' S-9 ', 'S-9'],
    ['3', 'X', null],
  ])('kind %s sends nomor_surat %j', (jenis, noSurat, expected) => {
    const b = createBody({ tahun: '2025', bulan: '12', jenis, noSurat, duplikasi: false, creator: 'Administrator' });
    expect(b).toEqual({ kode_laporan: 'LAPBUL', tahun: '2025', bulan: '12', jenis_pelaporan: jenis, nomor_surat: expected, dibuat_oleh: 'Administrator', duplikasi_data: 'tidak' });
    expect(JSON.stringify(b)).toContain(expected === null ? '"nomor_surat":null' : '"nomor_surat":"S-9"');
  });

  it('sends the month as two-digit text, "ya" for duplication and "System" without a creator', () => {
    const b = createBody({ tahun: '2025', bulan: '3', jenis: '0', noSurat: '', duplikasi: true, creator: ' ' });
    expect([b.bulan, b.duplikasi_data, b.dibuat_oleh]).toEqual(['03', 'ya', 'System']);
  });

  it.each([
    [{ tahun: '', bulan: '12', jenis: '0', noSurat: '' }, 'Tahun dan bulan wajib diisi'],
    [{ tahun: '2025', bulan: '12', jenis: '2', noSurat: ' ' }, 'Nomor surat wajib diisi untuk koreksi OJK'],
    [{ tahun: '2025', bulan: '12', jenis: '2', noSurat: 'S' }, null],
  ])('refuses %j with %j', (i, expected) => {
    expect(createRefusal({ ...i, duplikasi: false, creator: '' })).toBe(expected);
  });

  it('sends the status under both names with the prefix and the period', () => {
    expect(statusBody(report, 'Sudah Lapor')).toEqual({ id: 7, status_lapor: 'Sudah Lapor', status: 'Sudah Lapor', prefix_table: '202512_0', periode: '202512' });
  });

  it('reads the register of LAPBUL only, newest period first, creation date as dibuat', () => {
    expect(REGISTER_QUERY).toMatch(/DATE_FORMAT\(tanggal_dibuat, '%Y-%m-%d'\) AS dibuat/);
    expect(REGISTER_QUERY).toMatch(/WHERE kode_laporan = 'LAPBUL' ORDER BY periode DESC, kode_laporan$/);
    for (const c of ['id', 'nama_laporan', 'status_lapor', 'dibuat_oleh', 'jenis_pelaporan', 'no_surat', 'prefix_table']) expect(REGISTER_QUERY).toContain(c);
  });
});

describe('status picker', () => {
  it('offers the three statuses and shows a stored one it lacks first, not offered', () => {
    expect(pickerChoices('Draft').map((o) => o.value)).toEqual(['Draft', 'Belum Lapor', 'Sudah Lapor']);
    expect(pickerChoices('Selesai')).toEqual([
      { value: 'Selesai', offered: false },
      { value: 'Draft', offered: true },
      { value: 'Belum Lapor', offered: true },
      { value: 'Sudah Lapor', offered: true },
    ]);
    expect(pickerChoices('')[0]).toEqual({ value: 'Draft', offered: true });
  });
});

describe('list filters', () => {
  const rows = [
    { id: 1, periode: '202512', status_lapor: 'Sudah Lapor', nama_laporan: 'Pelaporan Rutin Desember 2025' },
    { id: 2, periode: '202511', status_lapor: '', nama_laporan: 'Pelaporan Rutin November 2025' },
    { id: 3, periode: '202412', status_lapor: 'Selesai', nama_laporan: 'Koreksi atas Inisiatif BPR Desember 2024' },
  ];
  it.each([
    [{ search: '', year: 'all', month: 'all', status: 'all' }, [1, 2, 3]],
    [{ search: '', year: '2025', month: 'all', status: 'all' }, [1, 2]],
    [{ search: '', year: 'all', month: '12', status: 'all' }, [1, 3]],
    [{ search: '', year: 'all', month: 'all', status: 'Sudah Lapor' }, [1]],
    [{ search: '', year: 'all', month: 'all', status: 'Draft' }, [2, 3]],
    [{ search: 'koreksi', year: 'all', month: 'all', status: 'all' }, [3]],
  ])('%j keeps %j', (f, ids) => {
    expect(filterReports(rows, f).map((r) => r.id)).toEqual(ids);
  });
});

describe('form pages', () => {
  it('always pages, never asks for a sort, and keeps the filters', () => {
    const q = new URLSearchParams(formPageQuery('202512_0', 3, 100, { kualitas: '5', sortBy: 'id', sortDir: 'desc', empty: '' }));
    expect(Object.fromEntries(q)).toEqual({ kualitas: '5', prefixTable: '202512_0', page: '3', limit: '100', withTotal: 'true' });
  });

  it.each([
    [250, 1, 100, 100, 250],
    [0, 1, 100, 100, 101],
    [0, 3, 100, 100, 301],
    [0, 3, 100, 40, 240],
  ])('total %d on page %d (limit %d, %d rows) drives the pager as %d', (t, page, limit, count, expected) => {
    expect(pagerTotal(t, page, limit, count)).toBe(expected);
  });

  it('reads the object reply and refuses a failure with its words', async () => {
    const net = stubNetwork([
      ['/lapbul/form0600?', json({ success: true, total: 2, rows: [{ id: '1' }, { id: '2' }], data: [], columns: [{ key: 'id', label: 'ID' }] })],
      ['/lapbul/form9999?', json({ success: false, responseCode: '99', responseMessage: "Table 'x' doesn't exist" })],
    ]);
    const p = await loadFormPage('form0600', '202512_0', 1, 100, {});
    expect(p).toEqual({ rows: [{ id: '1' }, { id: '2' }], total: 2, serverTotal: 2, columns: [{ key: 'id', label: 'ID' }] });
    expect(net.calls('/lapbul/form0600?')[0].url).toContain('prefixTable=202512_0');
    await expect(loadFormPage('form9999', 'p', 1, 100, {})).rejects.toThrow("Table 'x' doesn't exist");
  });

  it('saves an existing row with its id and only the changed columns, a new row with id ""', () => {
    const row = { id: '12', baki_debet: '1500.00', kualitas: '1', tgl: null };
    expect(saveBody(row, { baki_debet: '2000.00', kualitas: '1', tgl: '' })).toEqual({ id: '12', baki_debet: '2000.00' });
    expect(saveBody(null, { baki_debet: '10', kualitas: '', tgl: '' })).toEqual({ id: '', baki_debet: '10' });
  });

  it('lists the 45 forms of a report, 00_14 not among them, four attachment forms', () => {
    expect(LAPBUL_FORMS).toHaveLength(45);
    expect(LAPBUL_FORMS.some((f) => f.table === 'lbi_2018_00_14')).toBe(false);
    expect(LAPBUL_FORMS.filter((f) => f.attachment).map((f) => f.short)).toEqual(['00_13', '00_19', '00_20', '00_21']);
    // Every form has its name, and no two forms share one.
    const name = (short: string) => LAPBUL_FORMS.find((f) => f.short === short)?.name;
    expect(LAPBUL_FORMS.filter((f) => f.name.trim() !== '')).toHaveLength(45);
    expect(new Set(LAPBUL_FORMS.map((f) => f.name)).size).toBe(45);
    expect([name('0100'), name('0101'), name('0601'), name('0901'), name('1401'), name('00_7'), name('00_15')]).toEqual([
      'Laporan Posisi Keuangan', 'Rekening Administratif', 'Daftar Agunan', 'Rincian Aset Lainnya - Lain-lain',
      'Liabilitas Lainnya - Lain-lain', 'Daftar Pinjaman yang Diterima', 'Rincian Transaksi Risiko TPPU & TPPT',
    ]);
    expect([name('00'), name('00_1'), name('00_13'), name('00_21'), name('0602')]).toEqual([
      'Data Pokok BPR', 'Data Kepemilikan', 'Dokumen Pendukung', 'Penilaian Risiko TPPU & TPPT', 'Daftar Kredit Sindikasi',
    ]);
    expect(new Set(LAPBUL_FORMS.map((f) => f.code)).size).toBe(45);
  });

  it("names a calculation key as its form's tab does", () => {
    const tabLabels = new Set(LAPBUL_FORMS.map(formLabel));
    const formKeys = HITUNG_KEYS.filter((k) => k.key !== 'updateData');
    expect(formKeys).toHaveLength(29);
    expect(formKeys.filter((k) => !tabLabels.has(keyLabel(k)))).toEqual([]);
    expect(Object.fromEntries(formKeys.filter((k) => ['061', '09_1', '0007'].includes(k.key)).map((k) => [k.key, keyLabel(k)]))).toEqual({
      '061': '0601 — Daftar Agunan',
      '09_1': '0901 — Rincian Aset Lainnya - Lain-lain',
      '0007': '00_7 — Daftar Pinjaman yang Diterima',
    });
  });
});

describe('files', () => {
  it('sends the five keys with X-Silent and takes the file name from the reply', async () => {
    const net = stubNetwork([
      ['/generate-txt-folder', new Response('PK', { status: 200, headers: { 'Content-Type': 'application/zip', 'Content-Disposition': 'attachment; filename="LAPBUL_202512.zip"' } })],
    ]);
    const f = await exportTxt(report);
    expect(f.name).toBe('LAPBUL_202512.zip');
    const req = net.calls('/generate-txt-folder')[0];
    expect(req.headers.get('X-Silent')).toBe('true');
    expect(JSON.parse(req.body ?? '')).toEqual(txtExportBody(report));
    expect(txtExportBody(report)).toEqual({ periode: '202512', prefixTable: '202512_0', jenisLaporan: '0', noSurat: 'S-1', kodeSurat: 'S-1' });
  });

  it.each([
    [new Response(JSON.stringify({ responseCode: '99', responseMessage: 'Gagal generate TXT folder: periode wajib diisi' }), { status: 500, headers: { 'Content-Type': 'application/json' } }), 'Gagal generate TXT folder: periode wajib diisi'],
    [new Response(JSON.stringify({ responseCode: '99', responseMessage: 'ditolak' }), { status: 200, headers: { 'Content-Type': 'application/json' } }), 'ditolak'],
    [new Response('rusak', { status: 500, headers: { 'Content-Type': 'text/plain' } }), 'rusak'],
  ])('an export reply that is not a file fails with its message (%#)', async (res, message) => {
    await expect(fileOrFailure(res, 'x.zip')).rejects.toThrow(message);
  });

  it('imports every chosen file in one multipart request under "files" and gathers the messages', async () => {
    const net = stubNetwork([
      ['/import-txt-folder', json({ responseCode: '00', responseMessage: 'a; b', data: { messages: ['a', 'b'], prefixTables: ['202512_0'] } })],
    ]);
    const out = await importTxt([new File(['x'], 'a.txt'), new File(['y'], 'b.zip')]);
    expect(out).toEqual({ ok: true, messages: ['a', 'b'], prefixTables: ['202512_0'] });
    expect(net.calls('/import-txt-folder')).toHaveLength(1);
  });

  it('shows the refusal of an import', async () => {
    stubNetwork([['/import-txt-folder', json({ responseCode: '99', responseMessage: 'Gagal import file TXT Lapbul: tidak ditemukan file TXT kirim Lapbul yang valid dalam unggahan' })]]);
    const out = await importTxt([new File(['%PDF'], 'a.pdf')]);
    expect(out.ok).toBe(false);
    expect(out.messages).toEqual(['Gagal import file TXT Lapbul: tidak ditemukan file TXT kirim Lapbul yang valid dalam unggahan']);
  });
});
