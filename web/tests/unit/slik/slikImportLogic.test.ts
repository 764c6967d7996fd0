// The text import's rules as case tables: which file names are kept, which segment a name is,
// how lines split and become rows, and the process-log panel's merged order.
import { TABLE_MAP_SLIK, fileLines, importLog, isSlikTxtName, lineToRow, logTone, mergeProcessLogs, segmentOfFile } from '@/features/slik/import/slikImportLogic';

describe('the file-name rule', () => {
  it.each([
    ['0103.600123.2024.03.F01.1.txt', true],
    ['0103.600123.2025.12.K01.12.TXT', true],
    ['0103.600.2024.03.F06.1.txt', true],
    ['0103.600123.2024.3.F01.1.txt', false],
    ['103.600123.2024.03.F01.1.txt', false],
    ['0103.600123.2024.03.F1.1.txt', false],
    ['0103.600123.2024.03.F01.txt', false],
    ['0103.600123.2024.03.F01.1.csv', false],
    ['0103..2024.03.F01.1.txt', false],
    ['x0103.600123.2024.03.F01.1.txt', false],
    ['0103.600123.2024.03.F0_.1.txt', false],
  ])('%s → %s', (name, kept) => expect(isSlikTxtName(name)).toBe(kept));
});

describe('the segment of a file name', () => {
  it.each([
    ['0103.600123.2024.03.F01.1.txt', 'F01'],
    ['0103.600123.2024.03.k01.1.txt', 'K01'],
    // The first three-character group wins, even when it is the bank code.
    ['0103.600.2024.03.F06.1.txt', '600'],
    ['abc.F06.txt', 'F06'],
    ['F01.txt', null],
  ])('%s → %s', (name, code) => expect(segmentOfFile(name)).toBe(code));

  it('a code outside the table has no mapping', () => {
    expect(TABLE_MAP_SLIK['600']).toBeUndefined();
    expect(importLog.skipped('0103.600.2024.03.F06.1.txt')).toBe('⚠️ Lewati 0103.600.2024.03.F06.1.txt (mapping tidak ditemukan)');
  });
});

describe('the segment column table', () => {
  it.each([
    ['A01', 28, 'operasi_data'],
    ['D01', 40, 'status_kirim'],
    ['D02', 31, 'operasi_data'],
    ['F01', 48, 'operasi_data'],
    ['F02', 49, 'operasi_data'],
    ['F06', 21, 'operasi_data'],
    ['P01', 14, 'operasi_data'],
    ['K01', 28, 'operasi_data'],
    ['M01', 16, 'status_kirim'],
  ])('%s: %i columns ending with %s, template slik_<code>', (code, count, last) => {
    const m = TABLE_MAP_SLIK[code];
    expect(m.template).toBe(`slik_${code.toLowerCase()}`);
    expect(m.columns).toHaveLength(count);
    expect(m.columns[m.columns.length - 1]).toBe(last);
    expect(new Set(m.columns).size).toBe(count);
  });

  it('F02 is F01 with sequence_joint_account after cif', () => {
    const f01 = [...TABLE_MAP_SLIK.F01.columns];
    f01.splice(f01.indexOf('cif') + 1, 0, 'sequence_joint_account');
    expect(TABLE_MAP_SLIK.F02.columns).toEqual(f01);
  });

  it('F06 and K01 follow the layout the export writes', () => {
    expect(TABLE_MAP_SLIK.F06.columns.slice(7, 10)).toEqual(['kode_valuta', 'plafon', 'baki_debet']);
    expect(TABLE_MAP_SLIK.K01.columns.slice(2, 6)).toEqual(['posisi_laporan_keuangan', 'aset', 'aset_lancar', 'kas_dan_setara_kas']);
  });
});

describe('lines', () => {
  it.each([
    ['H|0103\r\nD|1\r\nD|2\r\n', ['H|0103', 'D|1', 'D|2']],
    ['H\nD|1\n\n\nD|2', ['H', 'D|1', 'D|2']],
    ['H\r\n\r\n', ['H']],
    ['', []],
    // A blank line of spaces has length: it stays (and reads as a row of nulls).
    ['H\n  \n', ['H', '  ']],
  ])('%j', (text, lines) => expect(fileLines(text)).toEqual(lines));
});

describe('a data line as a row', () => {
  const f01 = TABLE_MAP_SLIK.F01.columns;
  it('D|12345||x fills the first four columns, the rest null', () => {
    const row = lineToRow('D|12345||x', f01);
    expect(Object.keys(row)).toEqual([...f01]);
    expect(row.flag_detail).toBe('D');
    expect(row.no_rekening).toBe('12345');
    expect(row.cif).toBeNull();
    expect(row.kode_sifat_kredit).toBe('x');
    expect(f01.slice(4).every((c) => row[c] === null)).toBe(true);
  });

  it.each([
    [' D | 7 |  ', { flag_detail: 'D', no_rekening: '7', cif: null }],
    ['D|1|C|extra|beyond', { flag_detail: 'D', no_rekening: '1', cif: 'C' }],
  ])('%j', (line, want) => {
    const row = lineToRow(line, ['flag_detail', 'no_rekening', 'cif']);
    expect(row).toEqual(want);
  });

  it('a D01 line of 39 fields leaves status_kirim null', () => {
    const d01 = TABLE_MAP_SLIK.D01.columns;
    const row = lineToRow(Array.from({ length: 39 }, (_, i) => `v${i}`).join('|'), d01);
    expect(row.operasi_data).toBe('v38');
    expect(row.status_kirim).toBeNull();
  });

  it.each([
    ['8,13', '8.13'],
    ['-0,50', '-0.50'],
    ['12', '12'],
    ['1,2,3', '1,2,3'],
  ])('a written decimal comma of suku_bunga %s reads as %s', (field, want) => {
    expect(lineToRow(`D|1|${field}`, ['flag_detail', 'no_rekening', 'suku_bunga']).suku_bunga).toBe(want);
    expect(lineToRow(`D|1|${field}`, ['flag_detail', 'no_rekening', 'keterangan']).keterangan).toBe(field);
  });
});

describe('log lines', () => {
  it.each([
    [importLog.inserted('0103.600123.2024.03.F06.1.txt', 2, 'slik_f06'), '✅ 0103.600123.2024.03.F06.1.txt: 2 baris ke slik_f06', 'ok'],
    [importLog.empty('a.txt'), '⚠️ a.txt: File kosong atau hanya header', 'warn'],
    [importLog.failed('a.txt', ''), '⚠️ a.txt: gagal insert', 'warn'],
    [importLog.failed('a.txt', 'nama kolom tidak valid'), '⚠️ a.txt: gagal insert (nama kolom tidak valid)', 'warn'],
    ['❌ putus', '❌ putus', 'fail'],
    ['biasa', 'biasa', 'plain'],
  ])('%s', (line, text, tone) => {
    expect(line).toBe(text);
    expect(logTone(line)).toBe(tone);
  });
});

describe('the process-log panel', () => {
  it('merges the steps by time text, equal times in input order, titles else keys', () => {
    const merged = mergeProcessLogs(
      {
        a: [
          { time: '10:00:02', text: 'a2' },
          { time: '10:00:01', text: 'a1' },
        ],
        b: [{ time: '10:00:01', text: 'b1' }],
        c: 'tunggal',
        d: null,
      },
      { a: 'Langkah A' },
    );
    expect(merged).toEqual([
      { title: 'c', time: '', text: 'tunggal' },
      { title: 'Langkah A', time: '10:00:01', text: 'a1' },
      { title: 'b', time: '10:00:01', text: 'b1' },
      { title: 'Langkah A', time: '10:00:02', text: 'a2' },
    ]);
  });

  it('no entries: an empty list', () => expect(mergeProcessLogs({ a: [], b: undefined })).toEqual([]));
});
