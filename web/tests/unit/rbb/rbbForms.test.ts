// The business-plan grid's rules: catalogue, lists per form, reading and showing numbers, locked
// and core-capital-cut cells, the previewed totals and what a batch save carries.
import {
  BALANCE_HEADING,
  RBB_FORMS,
  REB_FORMS,
  balanceText,
  buildBatchRowsPayload,
  computeLive0310TotalsByRow,
  computeLive0320TotalsBySandi,
  computeLive0630Totals,
  countDraftCells,
  draftValueGetter,
  formatCellDisplay,
  formatEditableRawString,
  getRowKey,
  isAutoCalculatedCell,
  isProjection50MRestricted,
  isSkkJaringan,
  liveTotalsFor,
  normalizeNumberInput,
  parseRbbNumber,
  renderGridCell,
  rowLimitMessage,
  visibleColumns,
  type DraftEdits,
  type GridRow,
} from '@/features/rbb/rbbForms';
import { JENIS_MODAL, SHORT_REF_LISTS, TARGET_WAKTU, formatRefLabel, getColOptionsForForm, getNarrativeSandiList, stripRefCode } from '@/features/rbb/rbbRefs';

describe('RBB form catalogue', () => {
  it('holds 21 plan forms and 3 realisation forms in catalogue order with their kinds', () => {
    expect(RBB_FORMS.map((f) => f.code)).toEqual([
      '0100', '0200', '0310', '0320', '0330', '0400', '0500', '0610', '0620', '0630', '0700',
      '0810', '0821', '0822', '0823', '0900', '0910', '0920', '1000', '9900', '9901',
    ]);
    expect(REB_FORMS.map((f) => [f.code, f.tableName, f.isPdf, f.isNarrative])).toEqual([
      ['0100', 'reb_0100', true, false],
      ['0200', 'reb_0200', false, true],
      ['0210', 'reb_0210', true, false],
    ]);
    for (const f of [...RBB_FORMS, ...REB_FORMS]) {
      expect(f.labels).toHaveLength(f.columns.length);
      expect(f.columns[0]).toBe('id');
      expect(f.hasFooter).toBe(Boolean(f.footerLabel));
      expect(f.hasF02).toBe(Boolean(f.footerF02Label));
      expect(f.category).not.toBe('');
      expect(f.description).not.toBe('');
    }
    expect(RBB_FORMS.filter((f) => f.isPdf).map((f) => f.code)).toEqual(['0910', '0920', '9900', '9901']);
    expect(RBB_FORMS.filter((f) => f.isNarrative).map((f) => f.code)).toEqual(['0100', '0200', '0500']);
  });

  it.each([
    ['0310', ['flag_detail', 'sandi', 'saldo_nov', 'proyeksi_des_prev', 'proyeksi_jun', 'proyeksi_des', 'proyeksi_des_next1', 'proyeksi_des_next2']],
    ['0630', ['flag_detail', 'sandi', 'baki_debet_nov', 'baki_debet_nov_persen', 'baki_debet_des_prev', 'proyeksi_jun', 'proyeksi_des', 'proyeksi_des_persen']],
    ['0100', ['flag_detail', 'sandi', 'uraian']],
    ['0910', null],
    ['1000', ['flag_detail', 'sandi', 'jenis_rencana', 'jaringan_kantor', 'waktu_pelaksanaan', 'biaya_investasi', 'lokasi_kab_kota', 'alamat_lengkap', 'kantor_induk', 'alasan']],
  ])('form %s writes its text-file columns %j', (code, txt) => {
    expect(RBB_FORMS.find((f) => f.code === code)!.txtCols).toEqual(txt);
  });

  it('shows no id or flag column and stops 0610 at five rows', () => {
    const f0310 = RBB_FORMS.find((f) => f.code === '0310')!;
    expect(visibleColumns(f0310).map((c) => c.label)).toEqual(['Pos-Pos', '+/-', 'Sandi', 'Nov (X-1)', 'Des (X-1)', 'Jun (X)', 'Des (X)', 'Des (X+1)', 'Des (X+2)']);
    const f0610 = RBB_FORMS.find((f) => f.code === '0610')!;
    expect(rowLimitMessage(f0610, 4)).toBeNull();
    expect(rowLimitMessage(f0610, 5)).toBe('Batas Maksimal 5 Baris');
    expect(rowLimitMessage(RBB_FORMS.find((f) => f.code === '0700')!, 99)).toBeNull();
  });
});

describe('RBB reference lists', () => {
  it('carries the short lists with their sizes and the narrative lists of each form', () => {
    expect(Object.fromEntries(Object.entries(SHORT_REF_LISTS).map(([k, v]) => [k, v.length]))).toEqual({
      jenisModal: 3, jenisRencanaTI: 6, bidangTugas0821: 7, targetWaktu: 4, bidangPelatihan0822: 16, pihakPelaksana0822: 3,
      bidangTugas0823: 9, mekanisme0900: 4, jenisRencana1000: 5, jaringanKantor1000: 11, kantorInduk1000: 2,
    });
    expect(SHORT_REF_LISTS.jaringanKantor1000.map((o) => o.value)).toEqual(['1', '11', '2', '21', '22', '23', '24', '25', '26', '3', '4']);
    expect(getNarrativeSandiList('RBBPRK27', '0100').map((n) => n.sandi)).toEqual(['0111', '0112', '0121', '0122', '0135', '0136', '0131', '0133', '0141', '0142']);
    expect(getNarrativeSandiList('rebprk27', '0200')).toHaveLength(15);
    expect(getNarrativeSandiList('RBBPRK27', '0200').filter((n) => n.optional).map((n) => n.sandi)).toEqual(['0252']);
    expect(getNarrativeSandiList('RBBPRK27', '0500')).toHaveLength(2);
    expect(getNarrativeSandiList('RBBPRK27', '0310')).toEqual([]);
  });

  const long = { sektorEkonomi: [{ value: '011110', label: 'PERTANIAN JAGUNG' }], datiII: [{ value: '0102', label: 'Kab. Bekasi' }] };
  it.each([
    ['0810', 'target_waktu', ['01', '02', '03', '04']],
    ['0821', 'target_waktu', ['01', '02', '03', '04']],
    ['0900', 'waktu_pelaksanaan', ['01', '02', '03', '04']],
    ['0700', 'jenis_modal', ['01', '02', '03']],
    ['0610', 'sektor_ekonomi', ['011110']],
    ['1000', 'lokasi_kab_kota', ['0102']],
    ['0823', 'bidang_tugas', SHORT_REF_LISTS.bidangTugas0823.map((o) => o.value)],
    ['0810', 'uraian', null],
    ['0700', 'target_waktu', null],
    ['0610', 'jenis_modal', null],
  ])('form %s column %s offers %j', (form, column, codes) => {
    expect(getColOptionsForForm(form, column, long)?.map((o) => o.value) ?? null).toEqual(codes);
  });

  it.each([
    ['  0102 - Kab. Bekasi ', '0102'],
    ['01 - 02 - x', '01'],
    ['Kab. Bekasi', 'Kab. Bekasi'],
    ['0102-Kab. Bekasi', '0102-Kab. Bekasi'],
    [null, ''],
  ])('strips %j to %j', (value, code) => expect(stripRefCode(value)).toBe(code));

  it('formats a listed code with its label, an unknown one bare, an empty one as "-"', () => {
    expect(formatRefLabel(TARGET_WAKTU, '01')).toBe('01 - TW1');
    expect(formatRefLabel(TARGET_WAKTU, '1')).toBe('1');
    expect(formatRefLabel(TARGET_WAKTU, '  ')).toBe('-');
  });
});

describe('RBB numbers', () => {
  it.each([
    ['1.234,50', '1234.50', 1234.5],
    ['12,5', '12.5', 12.5],
    ['1.234.567', '1234567', 1234567],
    ['1.234', '1.234', 1.234],
    ['1,234', '1.234', 1.234],
    ['1.234.567,89', '1234567.89', 1234567.89],
    ['-', '-', 0],
    ['15%', '15', 15],
    [' 1 000 ', '1000', 1000],
    ['', '', 0],
    [null, '', 0],
    ['abc', 'abc', 0],
  ])('reads %j as %j (%d)', (raw, text, n) => {
    expect(normalizeNumberInput(raw)).toBe(text);
    expect(parseRbbNumber(raw)).toBe(n);
  });

  it.each([
    [null, false, false, 'NULL'],
    ['', false, false, 'NULL'],
    [1234567.6, false, false, '1.234.568'],
    ['12.5', true, false, '12,50%'],
    [7.6, false, true, '8'],
    ['n/a', false, false, 'n/a'],
  ])('shows %j (percent %j, integer %j) as %j', (value, percent, integer, shown) => {
    expect(formatCellDisplay(value, percent, integer)).toBe(shown);
  });

  it.each([
    [null, false, ''],
    [1234.0000001, false, '1234'],
    [1234.5, false, '1234.5'],
    [15, true, '15'],
    [33.333, true, '33.33'],
    [12.5, true, '12.5'],
    ['x', true, 'x'],
  ])('starts editing %j (percent %j) with %j', (value, percent, shown) => {
    expect(formatEditableRawString(value, percent)).toBe(shown);
  });
});

describe('RBB locked and cut cells', () => {
  it.each([
    ['0630', 'baki_debet_nov_persen', '0631', true],
    ['0630', 'proyeksi_des_persen', '0634', true],
    ['0630', 'baki_debet_nov', '0631', false],
    ['0630', 'baki_debet_nov', '0630', true],
    ['0620', 'proyeksi_des', '0620', true],
    ['0620', 'proyeksi_des', '0621', false],
    ['0310', 'saldo_nov', '1000000000', true],
    ['0310', 'saldo_nov', '3105020000', true],
    ['0310', 'saldo_nov', '1101010000', false],
    ['0320', 'proyeksi_des_next2', '3104040600', true],
    ['0400', 'proyeksi_jun', '0421110', true],
    ['0400', 'proyeksi_jun', '0421111', false],
    ['0700', 'proyeksi_des', '070100000000', false],
  ])('form %s column %s row %s locked: %j', (form, column, sandi, locked) => {
    expect(isAutoCalculatedCell(form, column, { sandi })).toBe(locked);
  });

  it.each([
    ['0310', 'proyeksi_des_next1', 49_999_999_999, true],
    ['0400', 'proyeksi_des_next2', 0, true],
    ['0330', 'proyeksi_des', 0, false],
    ['0310', 'proyeksi_des_next1', 50_000_000_000, false],
    ['0700', 'proyeksi_des_next1', 0, false],
  ])('form %s column %s with core capital %d cut: %j', (form, column, modal, cut) => {
    expect(isProjection50MRestricted(form, column, modal)).toBe(cut);
  });

  it('gives a parent office only to special-finance-centre networks', () => {
    expect(['21', '23 - x', '26'].map(isSkkJaringan)).toEqual([true, true, true]);
    expect(['2', '22', '', null].map(isSkkJaringan)).toEqual([false, false, false, false]);
  });

  it('keys a row by id, else by sandi, else by position', () => {
    expect([getRowKey({ id: 7, sandi: 'x' }, 0), getRowKey({ sandi: ' 0621 ' }, 1), getRowKey({}, 2)]).toEqual(['7', 'sandi:0621', 'idx:2']);
  });
});

describe('RBB live totals', () => {
  const cols = [{ column: 'saldo_nov', label: 'Nov (X-1)' }, { column: 'proyeksi_des', label: 'Des (X)' }];
  const rows0310: GridRow[] = [
    { id: 1, sandi: '1101010000', saldo_nov: '1000.4', proyeksi_des: 2000 },
    { id: 2, sandi: '1102010000', saldo_nov: 0, proyeksi_des: 100 },
    { id: 3, sandi: '2101000000', saldo_nov: 600, proyeksi_des: 900 },
    { id: 4, sandi: '3101010000', saldo_nov: 400, proyeksi_des: 400 },
    { id: 5, sandi: '3105020000', saldo_nov: 0, proyeksi_des: 0 },
    { id: 6, sandi: '1000000000', saldo_nov: 9, proyeksi_des: 9 },
  ];

  it('counts a 0.4 difference as balanced and shows a real one with grouping', () => {
    const { totals, balance } = computeLive0310TotalsByRow(rows0310, draftValueGetter({}), cols);
    expect(totals['1000000000']).toEqual({ saldo_nov: 1000, proyeksi_des: 1900 });
    expect(totals['4000000000']).toEqual({ saldo_nov: 1000, proyeksi_des: 1300 });
    expect(balance.map(balanceText)).toEqual(['SEIMBANG', 'Selisih Rp 600']);
    expect(BALANCE_HEADING).toBe('Keseimbangan Neraca (Total Aset = Liabilitas + Ekuitas):');
  });

  it('takes unsaved cells by id and recomputes the balance with them', () => {
    const drafts: DraftEdits = { '3': { proyeksi_des: '1.500' }, '1': { proyeksi_des: '2.000.000' } };
    const { balance } = computeLive0310TotalsByRow(rows0310, draftValueGetter(drafts), cols);
    // 1.500 reads as one and a half in the page, not fifteen hundred.
    expect(balance[1].totalPasiva).toBe(402);
    expect(balance[1].totalAset).toBe(1999900);
    expect(balanceText(balance[1])).toBe('Selisih Rp 1.999.498');
  });

  it('previews 0310 totals over four periods below the threshold and six at it', () => {
    expect(Object.keys(liveTotalsFor('0310', rows0310, {}, 0)!.totals['1000000000'])).toHaveLength(4);
    expect(Object.keys(liveTotalsFor('0310', rows0310, {}, 50_000_000_000)!.totals['1000000000'])).toHaveLength(6);
    expect(liveTotalsFor('0320', rows0310, {}, 0)).toBeNull();
  });

  it('builds the profit and loss chain of 0320', () => {
    const rows: GridRow[] = [
      { sandi: '4101010100', saldo_nov: 1000 },
      { sandi: '4101030100', saldo_nov: 100 },
      { sandi: '4102010000', saldo_nov: 50 },
      { sandi: '5101010100', saldo_nov: 300 },
      { sandi: '5106111000', saldo_nov: 10 },
      { sandi: '5106112000', saldo_nov: 5 },
      { sandi: '4201010000', saldo_nov: 20 },
      { sandi: '5201010000', saldo_nov: 8 },
      { sandi: '5300000000', saldo_nov: 100 },
      { sandi: '7101010000', saldo_nov: -2.5 },
    ];
    const t = computeLive0320TotalsBySandi(rows, draftValueGetter({}), ['saldo_nov']);
    expect(t['4100000000'].saldo_nov).toBe(950);
    expect(t['5100000000'].saldo_nov).toBe(315);
    expect(t['5106110000'].saldo_nov).toBe(15);
    expect(t['3104040100'].saldo_nov).toBe(635);
    expect(t['3104040200'].saldo_nov).toBe(12);
    expect(t['3104040400'].saldo_nov).toBe(547);
    // Halves go up: -2.5 previews as -2.
    expect(t['3104040500'].saldo_nov).toBe(-2);
    expect(t['3104040600'].saldo_nov).toBe(545);
  });

  it('gives 0630 shares of the total with two decimals, and 0 everywhere for a 0 total', () => {
    const rows: GridRow[] = [
      { sandi: '0631', baki_debet_nov: 1, proyeksi_des: 0 },
      { sandi: '0632', baki_debet_nov: 2, proyeksi_des: 0 },
      { sandi: '0633' },
      { sandi: '0634' },
      { sandi: '0630' },
    ];
    const t = computeLive0630Totals(rows, draftValueGetter({}));
    expect([t['0631'].baki_debet_nov_persen, t['0632'].baki_debet_nov_persen, t['0633'].baki_debet_nov_persen]).toEqual([33.33, 66.67, 0]);
    expect(t['0630']).toMatchObject({ baki_debet_nov: 3, baki_debet_nov_persen: 100, proyeksi_des: 0, proyeksi_des_persen: 0 });
    expect(t['0631'].proyeksi_des_persen).toBe(0);
  });
});

describe('RBB grid cells', () => {
  const base = { rowKey: '1', drafts: {} as DraftEdits, options: null, modalInti: 60_000_000_000 };
  it('shows a cut cell as "NULL (< 50M)" before anything else', () => {
    expect(renderGridCell({ ...base, formCode: '0310', column: 'proyeksi_des_next1', row: { id: 1, sandi: '1000000000' }, modalInti: 0 })).toEqual({ kind: 'text', text: 'NULL (< 50M)' });
  });

  it('lists an unknown capital kind first as its bare code, selected', () => {
    const cell = renderGridCell({ ...base, formCode: '0700', column: 'jenis_modal', row: { id: 1, jenis_modal: '09 - Lain' }, options: JENIS_MODAL });
    expect(cell).toEqual({ kind: 'select', selected: '09', options: [{ value: '09', label: '09' }, ...JENIS_MODAL.map((o) => ({ value: o.value, label: `${o.value} - ${o.label}` }))] });
  });

  it('shows a parent office only for a special-finance-centre network, by the unsaved network first', () => {
    const opts = getColOptionsForForm('1000', 'kantor_induk');
    const row = { id: 1, jaringan_kantor: '2', kantor_induk: '1' };
    expect(renderGridCell({ ...base, formCode: '1000', column: 'kantor_induk', row, options: opts })).toEqual({ kind: 'text', text: '-' });
    expect(renderGridCell({ ...base, formCode: '1000', column: 'kantor_induk', row, options: opts, drafts: { '1': { jaringan_kantor: '21' } } })).toEqual({ kind: 'text', text: '1 - Kantor Pusat' });
  });

  it('locks a total with its live value and edits other numbers with the editable text on focus', () => {
    const totals = { '1000000000': { saldo_nov: 1234567 } };
    expect(renderGridCell({ ...base, formCode: '0310', column: 'saldo_nov', row: { id: 1, sandi: '1000000000', saldo_nov: 5 }, totals })).toMatchObject({ kind: 'locked', text: '1.234.567', badge: 'AUTO' });
    const row = { id: 2, sandi: '0631', baki_debet_nov: 1234.5 };
    expect(renderGridCell({ ...base, rowKey: '2', formCode: '0630', column: 'baki_debet_nov', row })).toEqual({ kind: 'number', value: '1.235', placeholder: '0', percent: false });
    expect(renderGridCell({ ...base, rowKey: '2', formCode: '0630', column: 'baki_debet_nov', row, focused: true })).toMatchObject({ value: '1234.5' });
    expect(renderGridCell({ ...base, rowKey: '2', formCode: '0630', column: 'proyeksi_des_persen', row: { ...row, proyeksi_des_persen: 12.5 } })).toMatchObject({ kind: 'locked', text: '12,50%' });
    expect(renderGridCell({ ...base, formCode: '0700', column: 'nama_pemegang_saham', row: { id: 1 } })).toEqual({ kind: 'input', value: '', placeholder: 'Nama Pemegang Saham...' });
  });
});

describe('RBB batch save payload', () => {
  const rows: GridRow[] = [
    { id: 11, sandi: '1101010000', saldo_nov: 1 },
    { id: 12, sandi: '1000000000' },
    { sandi: '1102010000' },
  ];
  const drafts: DraftEdits = {
    '11': { saldo_nov: '1.234,50', proyeksi_des: '', proyeksi_des_next1: '5', proyeksi_des_next2: '6' },
    '12': { saldo_nov: '99' },
    'sandi:1102010000': { proyeksi_jun: '12,5' },
    '99': { saldo_nov: '1' },
  };

  it('leaves X+1 and X+2 out below the threshold and sends the normalised text', () => {
    expect(buildBatchRowsPayload(rows, drafts, '0310', 49_999_999_999)).toEqual([
      { id: 11, sandi: '1101010000', saldo_nov: '1234.50', proyeksi_des: '0' },
      { sandi: '1102010000', proyeksi_jun: '12.5' },
    ]);
    expect(countDraftCells(drafts)).toBe(7);
  });

  it('sends X+1 and X+2 at the threshold, never the locked total', () => {
    expect(buildBatchRowsPayload(rows, drafts, '0310', 50_000_000_000)[0]).toEqual({
      id: 11, sandi: '1101010000', saldo_nov: '1234.50', proyeksi_des: '0', proyeksi_des_next1: '5', proyeksi_des_next2: '6',
    });
  });

  it('sends text columns as typed', () => {
    expect(buildBatchRowsPayload([{ id: 3, sandi: '070100000000' }], { '3': { nama_pemegang_saham: ' PT A ', proyeksi_des_next1: '' } }, '0700', 0)).toEqual([
      { id: 3, sandi: '070100000000', nama_pemegang_saham: ' PT A ', proyeksi_des_next1: '0' },
    ]);
  });
});
