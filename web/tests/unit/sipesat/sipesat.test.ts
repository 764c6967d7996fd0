// The customer list screen's rules and its legacy upload files, read back by python3-xlrd.
import { execFileSync } from 'node:child_process';
import { mkdtempSync, readFileSync, readdirSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import * as XLSXModule from 'xlsx';
import { afterAll, describe, expect, it } from 'vitest';
import {
  clampBatch, dataQuery, displayRow, initialFilters, jakartaToday, pageCount, quarterRange,
  xlsFileName, type SipesatRecord,
} from '@/features/sipesat/sipesatLogic';
import { writeXlsFiles, xlsRefusal } from '@/features/sipesat/sipesatXls';
import type { Xlsx } from '@/lib/export/loaders';

// The workbook library with its reader made to fail: the writer must never reach for it.
const readerCalls: string[] = [];
const XLSX = new Proxy(XLSXModule as unknown as Record<string, unknown>, {
  get(target, key) {
    if (key === 'read' || key === 'readFile') {
      return () => {
        readerCalls.push(String(key));
        throw new Error(`reader called: ${String(key)}`);
      };
    }
    return target[key as string];
  },
}) as unknown as Xlsx;

const dir = mkdtempSync(join(tmpdir(), 'sipesat-xls-'));
afterAll(() => rmSync(dir, { recursive: true, force: true }));

function record(i: number, over: Partial<SipesatRecord> = {}): SipesatRecord {
  return {
    id_pjk: '0012345', kode_nasabah: i % 7 === 0 ? '2' : '1', nama_nasabah: `NASABAH ${i}`,
    tempat_lahir: 'SLEMAN', tanggal_lahir: '04-07-1990', alamat: `JL. MERDEKA NO.${i}`,
    nik: `3404${String(i).padStart(12, '0')}`, identitas_lain: '', cif: `C${i}`, npwp: '',
    tanggal_register: '2025-04-01', jenis_debitur_desc: '', ...over,
  };
}

// Every sheet's rows as xlrd reads them: [sheet name, [[type, value]...]...].
function readBack(file: string): { sheets: string[]; rows: [number, string | number][][] } {
  const script = `
import json, sys, xlrd
b = xlrd.open_workbook(sys.argv[1])
s = b.sheet_by_index(0)
rows = [[[c.ctype, c.value] for c in s.row(r)] for r in range(s.nrows)]
print(json.dumps({"sheets": b.sheet_names(), "rows": rows}))`;
  return JSON.parse(execFileSync('/usr/bin/python3', ['-c', script, file], { maxBuffer: 1 << 30 }).toString());
}

describe('sipesat rules', () => {
  it('dates, quarters and pages', () => {
    expect(jakartaToday(new Date('2025-03-31T17:30:00Z'))).toEqual({ year: 2025, month: 4, day: 1 });
    expect(jakartaToday(new Date('2025-12-31T16:59:00Z'))).toEqual({ year: 2025, month: 12, day: 31 });
    const cases: [number, number, string, string][] = [
      [1, 2025, '2025-01-01', '2025-03-31'], [2, 2025, '2025-04-01', '2025-06-30'],
      [3, 2024, '2024-07-01', '2024-09-30'], [4, 2026, '2026-10-01', '2026-12-31'],
    ];
    for (const [q, y, start, end] of cases) expect(quarterRange(q, y)).toEqual({ start, end });
    const pages: [number, number, number][] = [[120, 50, 3], [0, 50, 1], [50, 50, 1], [51, 25, 3]];
    for (const [total, size, n] of pages) expect(pageCount(total, size)).toBe(n);
    expect([0, -5, 1, 42, 99, 150, Number.NaN].map(clampBatch)).toEqual([1, 1, 1, 42, 99, 99, 1]);
  });

  it('the request follows the mode and the free dates', () => {
    const f = initialFilters({ year: 2025, month: 5, day: 20 });
    expect(f).toMatchObject({ mode: 'baru', triwulan: 2, tahun: 2025, page: 1, pageSize: 50 });
    const q = (over: object) => Object.fromEntries(new URLSearchParams(dataQuery({ ...f, ...over })));
    expect(q({})).toEqual({ mode: 'baru', triwulan: '2', tahun: '2025', tgl_awal: '2025-04-01',
      tgl_akhir: '2025-06-30', page: '1', page_size: '50' });
    expect(q({ customDates: true, tglAwal: '2025-01-02', tglAkhir: '2025-02-03' })).toEqual({
      mode: 'baru', tgl_awal: '2025-01-02', tgl_akhir: '2025-02-03', page: '1', page_size: '50' });
    expect(q({ mode: 'initial', tglAkhir: '', search: ' ani ' })).toEqual({
      mode: 'initial', triwulan: '2', tahun: '2025', search: ' ani ', page: '1', page_size: '50' });
    expect(q({ mode: 'initial', tglAkhir: '2025-06-30', page: 3, pageSize: 100 })).toMatchObject({
      tgl_akhir: '2025-06-30', page: '3', page_size: '100' });
  });

  it('table texts and file names', () => {
    const row = displayRow(record(7, { tempat_lahir: '', npwp: ' ', nama_nasabah: '' }), 51, '');
    expect(row).toMatchObject({ no: 51, kode_nasabah: '2 - Korporasi', tempat_lahir: '-', npwp: '-',
      nama_nasabah: '', cif: 'C7' });
    expect(displayRow(record(1), 1, '').kode_nasabah).toBe('1 - Perorangan');
    const day = { year: 2026, month: 3, day: 5 };
    expect(xlsFileName('initial', '0012345', 2, 2025, day, 1)).toBe('SIPESAT_0012345_INITIAL_05032026_1.xls');
    expect(xlsFileName('baru', '0012345', 2, 2025, day, 3)).toBe('SIPESAT_0012345_TW_22025_05032026_3.xls');
  });
});

describe('sipesat legacy upload files', () => {
  it('70,000 customers become two whole files of text cells', () => {
    const long = "É'".repeat(2000); // 4,000 characters
    const records = Array.from({ length: 70000 }, (_, i) =>
      record(i, i % 9000 === 5 ? { alamat: long, nama_nasabah: `O'NEIL ÉLISE ${i}` } : {}));
    expect(xlsRefusal(records, 1)).toBeNull();
    const files = writeXlsFiles(XLSX, records, '0012345', 1, (b) => `SIPESAT_0012345_TW_22025_05032026_${b}.xls`);
    expect(files.map((f) => [f.name, f.rows])).toEqual([
      ['SIPESAT_0012345_TW_22025_05032026_1.xls', 65535],
      ['SIPESAT_0012345_TW_22025_05032026_2.xls', 4465],
    ]);
    let at = 0;
    for (const f of files) {
      const path = join(dir, f.name);
      writeFileSync(path, Buffer.from(f.bytes));
      const book = readBack(path);
      expect(book.sheets).toEqual(['Sheet1']);
      expect(book.rows[0].map((c) => c[1])).toEqual(['IDPJK', 'Kode Nasabah', 'Nama Nasabah', 'Tempat Lahir',
        'Tanggal Lahir', 'Alamat', 'NIK / Nomor KTP', 'Nomor Identitas Lain', 'Nomor CIF / Kepesertaan', 'Nomor NPWP']);
      expect(book.rows.length).toBe(f.rows + 1);
      for (let r = 1; r < book.rows.length; r++, at++) {
        const want = records[at];
        const cells = book.rows[r];
        // xlrd: 1 text, 2 number, 0 empty.
        expect(cells[0]).toEqual([1, '0012345']);
        expect(cells[1]).toEqual([2, want.kode_nasabah === '2' ? 2 : 1]);
        if (at % 9000 === 5 || r % 997 === 1) {
          expect(cells[2]).toEqual([1, want.nama_nasabah]);
          expect(cells[5]).toEqual([1, want.alamat]);
          expect(cells[8]).toEqual([1, want.cif]);
        }
      }
    }
    expect(at).toBe(70000);
    expect(readerCalls).toEqual([]);
    expect(readdirSync(dir).length).toBe(2);
  }, 180_000);

  it('refuses what a legacy file cannot hold', () => {
    expect(xlsRefusal([record(1, { alamat: 'x'.repeat(4001), cif: 'C-9' })], 1)).toBe('Teks terlalu panjang untuk .xls: CIF C-9');
    const many = Array.from({ length: 65536 }, (_, i) => record(i));
    expect(xlsRefusal(many, 98)).toBeNull();
    expect(xlsRefusal(many, 99)).toBe('Jumlah berkas melebihi batch 99');
  });

  it('never reads a workbook with the library', () => {
    const src = ['sipesatXls.ts', 'SipesatPage.tsx', 'sipesatLogic.ts', 'sipesatApi.ts']
      .map((f) => readFileSync(join(__dirname, '../../../src/features/sipesat', f), 'utf8')).join('\n');
    expect(src).not.toMatch(/XLSX\.(read|readFile)\b/);
    expect(readerCalls).toEqual([]);
  });
});
