import {
  barPercent,
  buildCombinedParams,
  buildFittingParams,
  compactHiddenKeys,
  computeAnomalies,
  computeShownRows,
  computeSummary,
  computeTotals,
  correctedPage,
  filterRows,
  fitsRequest,
  formatDateCell,
  isDateColumn,
  isNumericColumn,
  isSelisihTotalAlarming,
  localDistinctValues,
  matchesExpression,
  matchesSetting,
  memoizeLast,
  normalizeColumns,
  numericKeySet,
  parseToNumeric,
  pinnedOffsets,
  rowIdentity,
  rowsToTsv,
  smartPins,
  sortRows,
  toQueryString,
  visibleColumns,
  withQuery,
  type Row,
} from '@/components/datatable/rowModel';

describe('columns', () => {
  it('normalises keys, labels and types', () => {
    const cols = normalizeColumns(['no_rekening', { name: 'ID' }, { key: 'flag_detail', label: 'x' }, { key: 'Sandi_Kantor' }, { key: 'plafon', label: 'Plafon (Rp)', type: 'decimal' }, {}, { key: 'alamat', fullTextTitle: true }, { key: 'kota', fullTextTitle: false }]);
    expect(cols).toEqual([
      { key: 'no_rekening', label: 'no rekening' },
      { key: 'ID', label: 'ID' },
      { key: 'flag_detail', label: 'DETAIL' },
      { key: 'Sandi_Kantor', label: 'KANTOR' },
      { key: 'plafon', label: 'Plafon (Rp)', type: 'decimal' },
      { key: '', label: '' },
      { key: 'alamat', label: 'alamat', fullTextTitle: true },
      { key: 'kota', label: 'kota' },
    ]);
  });

  it.each([
    ['baki_debet', undefined, true],
    ['kode_kantor', 'decimal', false], // key exclusions come before the type
    ['tgl_realisasi', undefined, false],
    ['no_rekening', 'number', false],
    ['customer_id', undefined, false],
    ['suku', 'decimal', true],
    ['suku', 'number', true],
    ['saldo', 'varchar', false],
    ['kas', undefined, true],
    ['uang_kas', undefined, true],
    ['kasir', undefined, false],
    ['debit', undefined, true],
    ['mutasi_debit', undefined, true],
    ['total_debit', undefined, true],
    ['debitx', undefined, false],
    ['nilai_agunan_tgl_penilaian', undefined, false],
    ['jumlah_hari', undefined, true],
    ['alamat', undefined, false],
  ])('numeric(%s, %s) = %s', (key, type, want) => {
    expect(isNumericColumn(key, type)).toBe(want);
  });

  it('knows date columns by type or key', () => {
    expect(isDateColumn('x', 'date')).toBe(true);
    expect(isDateColumn('tgl_mulai', 'string')).toBe(false);
    expect(isDateColumn('angsuran_pokok_pertama')).toBe(true);
    expect(isDateColumn('plafon')).toBe(false);
  });

  it('puts pins first, keeps hidden pins out, compacts only when something stays', () => {
    const cols = normalizeColumns(['id', 'nama_nasabah', 'alamat', 'no_rekening', 'kota']);
    expect(visibleColumns(cols, new Set(['nama_nasabah']), ['no_rekening', 'nama_nasabah']).map((c) => c.key)).toEqual(['no_rekening', 'id', 'alamat', 'kota']);
    expect([...(compactHiddenKeys(cols) ?? [])]).toEqual(['alamat', 'kota']);
    expect(compactHiddenKeys(normalizeColumns(['alamat', 'kota']))).toBeNull();
    expect(smartPins(cols)).toEqual(['no_rekening', 'nama_nasabah']);
    expect(smartPins(normalizeColumns(['alamat', 'kota']))).toEqual(['alamat']);
    expect(pinnedOffsets(['no_rekening', 'nama_nasabah', 'id'])).toEqual({ no_rekening: 36, nama_nasabah: 186, id: 366 });
  });
});

describe('rows', () => {
  it('identifies a row by its first identifying value, else its position', () => {
    expect(rowIdentity({ id: 0, no_rekening: 'A' }, 3)).toBe('id:0');
    expect(rowIdentity({ no_rekening: null, cif: 'C1' }, 3)).toBe('cif:C1');
    expect(rowIdentity({ nama: 'x' }, 3)).toBe('#3');
  });

  it.each([
    [undefined, 0],
    ['', 0],
    [Number.NaN, 0],
    [12.5, 12.5],
    ['  -  ', 0],
    ['()', 0],
    ['(1.234,56)', -1234.56],
    ['1,234.56', 1234.56],
    ['1,5', 1.5],
    ['100-', -100],
    ['-100', -100],
    ['75000000.00', 75000000],
    ['-0.50', -0.5],
    ['Rp 1.000.000,00', 1000000],
    ['abc', 0],
  ])('parseToNumeric(%j) = %j', (input, want) => {
    expect(parseToNumeric(input)).toBe(want);
  });

  it('formats calendar dates without moving them by the time zone', () => {
    for (const v of ['2025-12-31', '20251231', '2025-12-31 00:30:00']) {
      const s = formatDateCell(v);
      expect(s).toMatch(/31/);
      expect(s).toMatch(/2025/);
      expect(s).toMatch(/Des/);
    }
    expect(formatDateCell('20251341')).toBe('20251341');
    expect(formatDateCell('bukan tanggal')).toBe('bukan tanggal');
  });
});

describe('local filters', () => {
  it.each([
    // cell, expression, numeric, kept
    ['500', 'abc', true, true], // letters restrict nothing on an amount
    ['500', '>=1,5', true, true], // nor does a decimal comma after an operator
    ['-5', '-5', true, true],
    ['5', '-5', true, false],
    ['1.000,00', '>=1000', true, true],
    ['1000', '!=1000', true, false],
    ['1000', '<>999', true, true],
    [null, '>=0', true, false], // SQL drops NULL in a comparison
    ['Budi', '=budi', false, true],
    ['Budi Santoso', '=budi', false, false],
    ['4', '>=3', false, true], // comparisons on text columns compare, as the server does
    ['10', '>=3', false, true],
    ['2', 'BETWEEN:3..5', false, false],
    ['abc', '!:b', false, false],
    [null, '!:b', false, true],
    ['abc', '^:AB', false, true],
    ['abc', '$:BC', false, true],
    ['', '[empty]', false, true],
    [null, '(Blanks)', false, true],
    ['x', '[NOT_EMPTY]', false, true],
    [null, 'a,,b', false, true],
    ['B', 'a,b', false, true],
    ['blanks', 'a,blanks', false, true], // in a list "blanks" is a value
  ] as const)('%j passes %j (numeric %s): %s', (cell, expr, numeric, want) => {
    expect(matchesExpression(cell, expr, numeric)).toBe(want);
  });

  it('evaluates popover settings: half-filled conditions restrict nothing, a lone bound is open', () => {
    expect(matchesSetting('7', { operator: 'between', value: '5' }, true)).toBe(true);
    expect(matchesSetting('3', { operator: 'between', value: '5' }, true)).toBe(false);
    expect(matchesSetting('3', { operator: 'between', valueTo: '5' }, true)).toBe(true);
    expect(matchesSetting('3', { operator: 'gt', value: '' }, true)).toBe(true);
    expect(matchesSetting('x', { operator: 'contains' }, false)).toBe(true);
    // condition and ticked values must both pass
    expect(matchesSetting('Budi', { operator: 'contains', value: 'bu', selectedValues: ['Budi'] }, false)).toBe(true);
    expect(matchesSetting('Bunga', { operator: 'contains', value: 'bu', selectedValues: ['Budi'] }, false)).toBe(false);
    expect(matchesSetting('1000.00', { selectedValues: ['1000'] }, true)).toBe(true);
    expect(matchesSetting(null, { selectedValues: [''] }, false)).toBe(true);
  });

  it('reads status_kirim booleans as 1 and 0', () => {
    const rows: Row[] = [{ status_kirim: true }, { status_kirim: false }, { status_kirim: '1' }];
    const cols = normalizeColumns(['status_kirim']);
    expect(filterRows(rows, cols, numericKeySet(cols), { status_kirim: '=1' }, {})).toEqual([rows[0], rows[2]]);
  });

  it('sorts numbers by value, texts by locale, absent values as equal', () => {
    const rows: Row[] = [{ v: '10' }, { v: 9 }, { v: '100' }];
    expect(sortRows(rows, { key: 'v', direction: 'asc' }).map((r) => r.v)).toEqual([9, '10', '100']);
    expect(sortRows(rows, { key: 'v', direction: 'desc' }).map((r) => r.v)).toEqual(['100', '10', 9]);
    const texts: Row[] = [{ v: 'b' }, { v: 'A' }, { v: 'c' }];
    expect(sortRows(texts, { key: 'v', direction: 'asc' }).map((r) => r.v)).toEqual(['A', 'b', 'c']);
    expect(sortRows(rows, { key: null, direction: 'asc' })).toEqual(rows);
  });
});

describe('parameters', () => {
  it('encodes boxes, popovers and sort in the server language', () => {
    const params = buildCombinedParams(
      { nama: '  budi ', kota: '', onlySelisih: 'true', plafon: 'ignored' },
      {
        kode_kantor: { selectedValues: ['001'] },
        keterangan: { selectedValues: ['v', ''] },
        kol: { operator: 'between', value: '3' },
        plafon: { operator: 'between', value: '1', valueTo: '9' },
        a: { operator: 'empty' },
        b: { operator: 'gte', value: '' },
        c: { operator: 'neq', value: ' x ' },
      },
      { key: 'plafon', direction: 'desc' },
    );
    expect(params).toEqual({
      nama: 'budi',
      onlySelisih: 'true',
      plafon: 'BETWEEN:1..9',
      kode_kantor: '=001',
      keterangan: 'v,[empty]',
      kol: '>=3',
      a: '[empty]',
      c: '<>x',
      sortBy: 'plafon',
      sortDir: 'desc',
    });
  });

  it('writes one query string for every address', () => {
    expect(toQueryString({ plafon: '>=100000000', page: 1, x: undefined })).toBe('plafon=%3E%3D100000000&page=1');
    expect(withQuery('/api/t/distinct', { column: 'kode kantor' })).toBe('/api/t/distinct?column=kode%20kantor');
    expect(withQuery('/api/t/distinct?periode=202512', { column: 'a&b' })).toBe('/api/t/distinct?periode=202512&column=a%26b');
  });

  it('keeps a checklist too long for the request line local', () => {
    const many = Array.from({ length: 2000 }, (_, i) => `kode-${i}`);
    const pops = { kode: { selectedValues: many }, nama: { operator: 'contains' as const, value: 'x' } };
    expect(fitsRequest(buildCombinedParams({}, pops))).toBe(false);
    const fitted = buildFittingParams({ kota: 'a' }, pops, null);
    expect(fitted).toEqual({ kota: 'a', nama: 'x' });
    expect(fitsRequest(fitted)).toBe(true);
  });
});

describe('anomalies, totals, summary, distinct list', () => {
  it('flags the four rules on the rows that break them', () => {
    const rows: Row[] = [
      { baki_debet: '1100', plafon: '1000' }, // rule 1
      { baki_debet: '1000.5', plafon: '1000' }, // within 0.1 %
      { baki_debet: 5, kode_kolektibilitas: '' }, // rule 2 via kode_kolektibilitas
      { baki_debet: 5, kolektibilitas: null }, // rule 2
      { baki_debet: 5 }, // no collectibility key at all: rule 2 does not apply
      { baki_debet: 0, kol: '0' }, // no balance
      { suku_bunga: '0' }, // rule 3
      { suku_bunga: '51' },
      { bunga: 'abc' },
      { tgl_mulai: '2025-12-31', tgl_jatuh_tempo: '2025-12-30' }, // rule 4
      { tgl_mulai: '20251230', tgl_jatuh_tempo: '2025-12-31' },
    ];
    const a = computeAnomalies(rows);
    expect(rows.filter((r) => a.has(r)).length).toBe(6);
    expect([...(a.get(rows[0]) ?? [])].sort()).toEqual(['baki_debet', 'plafon']);
    expect(a.get(rows[2])?.has('kode_kolektibilitas')).toBe(true);
    expect(a.has(rows[4])).toBe(false);
    expect(a.get(rows[9])?.has('tgl_jatuh_tempo')).toBe(true);
    expect(a.has(rows[10])).toBe(false);
    // The marks follow the rows through sorting and filtering.
    const cols = normalizeColumns(['baki_debet', 'plafon', 'suku_bunga']);
    const shown = computeShownRows({
      rows,
      columns: cols,
      numericKeys: numericKeySet(cols),
      quickFilters: {},
      columnFilters: {},
      sort: { key: 'baki_debet', direction: 'desc' },
      serverSide: false,
      onlyDifferences: false,
      anomalyOnly: true,
      anomalies: a,
    });
    expect(shown.length).toBe(6);
    expect(shown.every((r) => a.has(r))).toBe(true);
  });

  it('totals the non-empty values and reddens only a real selisih', () => {
    const rows: Row[] = [{ selisih: '0.0003', plafon: '1.000,50' }, { selisih: 0.0002, plafon: '' }, { selisih: null, plafon: 2 }];
    const t = computeTotals(rows, ['selisih', 'plafon']);
    expect(t.plafon).toBeCloseTo(1002.5);
    expect(isSelisihTotalAlarming('selisih', t.selisih)).toBe(false);
    expect(isSelisihTotalAlarming('selisih_x', 0.002)).toBe(true);
    expect(isSelisihTotalAlarming('plafon', 5)).toBe(false);
    expect(barPercent('50', 200)).toBe(25);
    expect(barPercent('-5', 200)).toBe(0);
    expect(barPercent('500', 200)).toBe(100);
  });

  it('summarises balances and positive rates', () => {
    const s = computeSummary([{ baki_debet: 0, nominal: 100, suku_bunga: 10 }, { saldo: '50', suku_bunga: 0 }, { plafon: 7, suku_bunga: '20' }]);
    expect(s).toEqual({ totalBalance: 157, averageRate: 15, shown: 3 });
    expect(computeSummary([{ baki_debet: 0 }]).totalBalance).toBeNull();
  });

  it('lists distinct values with blanks once and last', () => {
    const rows: Row[] = [{ v: '10' }, { v: '9' }, { v: '' }, { v: null }, {}, { v: '10' }];
    expect(localDistinctValues(rows, 'v', true)).toEqual([
      { value: '9', label: '9', count: 1 },
      { value: '10', label: '10', count: 2 },
      { value: '', label: '(Blanks)', count: 3 },
    ]);
    const texts: Row[] = [{ v: 'item 10' }, { v: 'Émile' }, { v: 'item 9' }, { v: 'ebi' }];
    expect(localDistinctValues(texts, 'v', false).map((e) => e.value)).toEqual(['ebi', 'Émile', 'item 9', 'item 10']);
  });
});

describe('small rules', () => {
  it('asks for page 1 beyond the total', () => {
    expect(correctedPage(3, 50, 60)).toBe(1);
    expect(correctedPage(2, 50, 60)).toBeNull();
    expect(correctedPage(3, 50, 0)).toBeNull();
  });

  it('copies rows as TSV under the labels', () => {
    const cols = normalizeColumns([{ key: 'a', label: 'A' }, 'b_c']);
    expect(rowsToTsv(cols, [{ a: 1, b_c: null }, { a: 'x\ty', b_c: 2 }])).toBe('A\tb c\n1\t\nx y\t2');
  });

  it('memoises on argument identity', () => {
    const fn = vi.fn((rows: Row[]) => rows.length);
    const m = memoizeLast(fn);
    const rows: Row[] = [{}];
    m(rows);
    m(rows);
    m([...rows]);
    expect(fn).toHaveBeenCalledTimes(2);
  });
});
