// The OBOX report screens' rules without a screen: what a register row opens as, the list's
// filters, the heading's fortnight, the create date in Jakarta, the sidebar's search and keys,
// the calculation's order and selection, the run's final dialog and the backup's name.
import { describe, expect, it } from 'vitest';
import { OBOX_FORMS } from '@/features/obox/oboxForms';
import { OBOX_STEPS, UPDATE_DATA, copyLogText, runOrder, runOutcome, stepsIn, toggleStep } from '@/features/obox/oboxHitung';
import {
  backupName,
  createBody,
  createDate,
  filterReports,
  groupForms,
  isFormStepKey,
  reportHeading,
  searchForms,
  selectionOf,
  stepForm,
  todayJakarta,
  type OboxReportRow,
} from '@/features/obox/oboxLogic';
import { generateBody, REGISTER_QUERY } from '@/features/obox/oboxApi';
import { generatePhase } from '@/features/obox/OboxGenerate';

describe('opening a register row', () => {
  it.each([
    // jenis, prefix, kind, prefix opened
    ['1', '20251215_1', '1', '20251215_1'],
    ['', '', '0', '20251215_0'],
    ['null', 'null', '0', '20251215_0'],
    [null, 'undefined_x', '0', '20251215_0'],
    ['2', '', '2', '20251215_2'],
    ['0', 'x_null_y', '0', '20251215_0'],
  ])('jenis %j, prefix %j → kind %s, prefix %s', (jenis, prefix, kind, opened) => {
    const s = selectionOf({ id: 4, periode: '20251215', jenis_pelaporan: jenis, prefix_table: prefix, status_lapor: null });
    expect([s.jenisPelaporan, s.prefixTable, s.statusLapor, s.idLaporan]).toEqual([kind, opened, 'Draft', 4]);
  });
});

describe('the list filters', () => {
  const rows: OboxReportRow[] = [
    { id: 1, periode: '20251215', nama_laporan: 'Pelaporan 15 Desember 2025', dibuat_oleh: 'Administrator', status_lapor: 'Sudah Lapor' },
    { id: 2, periode: '20251201', nama_laporan: 'Pelaporan 1 Desember 2025', dibuat_oleh: 'Budi', status_lapor: null },
    { id: 3, periode: '2025-11-15', nama_laporan: 'Pelaporan 15 November 2025', dibuat_oleh: 'budi', status_lapor: 'Belum Lapor' },
  ];
  it.each([
    [{ date: '', status: 'all', search: '' }, [1, 2, 3]],
    [{ date: '2025-12-15', status: 'all', search: '' }, [1]],
    [{ date: '2025-11-15', status: 'all', search: '' }, [3]],
    [{ date: '', status: 'Draft', search: '' }, [2]],
    [{ date: '', status: 'Sudah Lapor', search: '' }, [1]],
    [{ date: '', status: 'all', search: 'BUDI' }, [2, 3]],
    [{ date: '', status: 'all', search: 'november' }, [3]],
    [{ date: '', status: 'all', search: '202512' }, [1, 2]],
    [{ date: '2025-12-01', status: 'Sudah Lapor', search: '' }, []],
  ])('%j keeps %j', (f, ids) => {
    expect(filterReports(rows, f).map((r) => r.id)).toEqual(ids);
  });
});

describe('the report heading', () => {
  it.each([
    ['20240115', 'Pelaporan OBOX BPR — 2 Januari 2024 – 15 Januari 2024'],
    ['20251215', 'Pelaporan OBOX BPR — 2 Desember 2025 – 15 Desember 2025'],
    ['20240310', 'Pelaporan OBOX BPR — 26 Februari 2024 – 10 Maret 2024'],
    ['20250105', 'Pelaporan OBOX BPR — 23 Desember 2024 – 5 Januari 2025'],
    ['202512', 'Pelaporan OBOX BPR — 202512'],
    ['', 'Pelaporan OBOX BPR — -'],
  ])('%j → %s', (periode, heading) => expect(reportHeading(periode)).toBe(heading));
});

describe('creating a report', () => {
  it.each([
    // UTC instant, the day in Jakarta
    ['2025-12-14T16:59:59Z', '2025-12-14'],
    ['2025-12-14T17:00:00Z', '2025-12-15'],
    ['2025-12-31T20:00:00Z', '2026-01-01'],
  ])('at %s it is %s in Jakarta', (at, day) => expect(todayJakarta(new Date(at))).toBe(day));

  it('splits the date and sends kind 0, no letter number and no duplication', () => {
    const d = createDate('2025-12-15');
    expect(d).toEqual({ tahun: '2025', bulan: '12', tanggal: '15', periode: '20251215', label: '15 Desember 2025' });
    const body = createBody(d!, ' ');
    expect(body).toEqual({ kode_laporan: 'OBOX', tahun: '2025', bulan: '12', tanggal: '15', jenis_pelaporan: '0', nomor_surat: null, dibuat_oleh: 'System', duplikasi_data: 'tidak' });
    expect(JSON.stringify(body)).toContain('"nomor_surat":null');
  });

  it.each(['', '2025-13-01', '15/12/2025'])('%j is no date', (iso) => expect(createDate(iso)).toBeNull());
});

describe('the register and the archive requests', () => {
  it('reads OBOX rows only, newest date first, with a fixed statement', () => {
    expect(REGISTER_QUERY).toContain("WHERE kode_laporan = 'OBOX'");
    expect(REGISTER_QUERY).toMatch(/ORDER BY periode DESC, kode_laporan$/);
  });

  it('sends the letter number twice to the archive', () => {
    const s = selectionOf({ id: 1, periode: '20251215', jenis_pelaporan: '1', no_surat: 'S-7', prefix_table: '20251215_1' });
    expect(generateBody(s)).toEqual({ periode: '20251215', prefixTable: '20251215_1', jenisLaporan: '1', noSurat: 'S-7', kodeSurat: 'S-7' });
  });

  it.each([
    [5, 'Mengekstraksi data tabel pelaporan dari server...'],
    [35, 'Menyusun berkas teks & ready format OBOX regulasi...'],
    [70, 'Mengompresi berkas laporan ke dalam arsip ZIP...'],
  ])('at %d%% the archive line reads %s', (p, line) => expect(generatePhase(p)).toBe(line));

  it('names a backup by the UTC time it was taken', () => {
    expect(backupName(new Date('2025-12-15T03:04:05Z'))).toBe('obox-backup-2025-12-15-03-04-05.zo4vezeve');
  });
});

describe('the form list', () => {
  it.each([
    ['', 11],
    ['cr00', 4],
    ['OP002', 1],
    ['obx_lq', 4],
    ['bilyet', 1],
    ['tidak ada', 0],
  ])('the search %j keeps %d forms', (needle, n) => expect(searchForms(needle)).toHaveLength(n));

  it('groups in the order CR, OP, LQ', () => {
    expect(groupForms(OBOX_FORMS).map((g) => [g.group, g.forms.length])).toEqual([
      ['CR', 4],
      ['OP', 3],
      ['LQ', 4],
    ]);
  });

  it.each([
    ['obx_cr_006', 1, 'obx_cr_007'],
    ['obx_cr_009', 1, 'obx_op_001'],
    ['obx_op_003', 1, 'obx_lq_003'],
    ['obx_lq_006', 1, 'obx_lq_006'],
    ['obx_cr_006', -1, 'obx_cr_006'],
    ['obx_lq_003', -1, 'obx_op_003'],
  ] as const)('from %s, step %d goes to %s', (from, step, to) => expect(stepForm(OBOX_FORMS, from, step)).toBe(to));

  it.each([
    [{ altKey: true, key: 'ArrowDown', target: { tagName: 'DIV' } }, 1],
    [{ altKey: true, key: 'ArrowUp', target: { tagName: 'BUTTON' } }, -1],
    [{ altKey: false, key: 'ArrowDown', target: null }, null],
    [{ altKey: true, key: 'ArrowDown', target: { tagName: 'INPUT' } }, null],
    [{ altKey: true, key: 'ArrowUp', target: { tagName: 'textarea' } }, null],
    [{ altKey: true, key: 'ArrowLeft', target: null }, null],
  ])('%j steps %j', (e, step) => expect(isFormStepKey(e as unknown as KeyboardEvent)).toBe(step));
});

describe('the calculation', () => {
  it('runs the twelve steps credit, operational, liquidity, then the data update', () => {
    expect(OBOX_STEPS.map((s) => s.key)).toEqual(['cr006', 'cr007', 'cr008', 'cr009', 'op001', 'op002', 'op003', 'lq003', 'lq004', 'lq005', 'lq006', 'updateData']);
    expect(['all', 'cr', 'op', 'lq', 'lainnya'].map((c) => stepsIn(c as never).length)).toEqual([12, 4, 3, 4, 1]);
    expect(OBOX_STEPS[0].label).toBe('Form CR006');
  });

  it.each([
    [['lq006', 'cr006'], ['cr006', 'lq006', 'updateData']],
    [[], ['updateData']],
    [['updateData', 'op002'], ['op002', 'updateData']],
  ])('the selection %j runs %j', (sel, order) => expect(runOrder(new Set(sel))).toEqual(order));

  it('a toggle never clears the data update', () => {
    let sel = new Set(['cr006', UPDATE_DATA]);
    sel = toggleStep(sel, UPDATE_DATA);
    sel = toggleStep(sel, 'cr006');
    sel = toggleStep(sel, 'op001');
    expect([...sel].sort()).toEqual(['op001', UPDATE_DATA]);
  });

  it.each([
    [['done', 'done'], false, 'Semua form OBOX selesai diproses.', 'Perhitungan OBOX Selesai!', 'Semua form perhitungan OBOX berhasil diselesaikan dengan sukses.'],
    [['done', 'error', 'error', 'stopped'], false, 'Proses selesai dengan 2 form kendala.', 'Perhitungan Selesai dengan Kendala', 'Proses perhitungan OBOX selesai, namun terdapat 2 form yang mengalami kendala.'],
    [['done', 'stopped'], false, 'Proses selesai, 1 form dihentikan.', 'Perhitungan Dihentikan', 'Proses selesai dengan 1 form dihentikan.'],
    [['done', 'error'], true, 'Proses dihentikan oleh pengguna.', undefined, undefined],
  ])('finals %j (user stop %s) end "%s"', (finals, userStopped, status, title, text) => {
    const o = runOutcome(finals, userStopped);
    expect([o.status, o.alert?.title, o.alert?.text]).toEqual([status, title, text]);
  });

  it('copies each step with lines under its heading, steps apart by a blank line', () => {
    const states = Object.fromEntries(OBOX_STEPS.map((s) => [s.key, { logs: [] as Array<{ time: string; text: string }> }]));
    states.cr006.logs = [
      { time: '10:00:01', text: 'Memulai proses...' },
      { time: '10:00:02', text: 'Form selesai diproses.' },
    ];
    states.updateData.logs = [{ time: '10:00:03', text: 'Memulai proses...' }];
    expect(copyLogText(states)).toBe(
      '[Form CR006 - Debitur Baru Plafon Terbesar]\n10:00:01 - Memulai proses...\n10:00:02 - Form selesai diproses.\n\n[Update Data - Update Data Internal & Rekonsiliasi]\n10:00:03 - Memulai proses...',
    );
  });
});
