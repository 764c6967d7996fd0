import {
  BELUM,
  SUDAH,
  applyRegister,
  calendarWeeks,
  complianceRate,
  currentFortnight,
  customEntries,
  daysLeft,
  fixedEntries,
  greeting,
  handAngles,
  moduleCards,
  monthlyPeriod,
  registerQuery,
  reminders,
  toggleBody,
  zoneName,
  type ReportEntry,
} from '@/features/dashboard/dashboardLogic';
import { STATIC_MENUS, buildMenuTree } from '@/lib/menus';

const at = (y: number, m: number, d: number, h = 10) => new Date(y, m - 1, d, h, 0, 0);
const byCode = (list: ReportEntry[], kode: string) => list.find((e) => e.kode === kode) as ReportEntry;

describe('periods and due dates', () => {
  test.each([
    [at(2025, 3, 31), '202502'],
    [at(2025, 3, 1), '202502'],
    [at(2025, 1, 15), '202412'],
  ])('monthly period of %s is %s', (now, period) => {
    expect(monthlyPeriod(now)).toBe(period);
  });

  test.each([
    [at(2025, 11, 15), '10 Nov - 23 Nov 2025', '20251123', 29],
    [at(2025, 11, 29, 8), '24 Nov - 07 Des 2025', '20251207', 13],
    [at(2025, 11, 29, 0), '10 Nov - 23 Nov 2025', '20251123', 29],
    [at(2025, 1, 1), '27 Okt - 09 Nov 2025', '20251109', 15],
    [at(2026, 12, 31), '21 Des - 03 Jan 2027', '20270103', 9],
  ])('OBOX at %s: %s', (now, label, code, dueDay) => {
    const w = currentFortnight(now);
    expect(w.label).toBe(label);
    expect(w.code).toBe(code);
    expect(w.due.getDate()).toBe(dueDay);
    expect(w.due.getHours()).toBe(0);
  });

  test('the six entries on 15 Nov 2025', () => {
    const list = fixedEntries(at(2025, 11, 15));
    expect(list.map((e) => [e.kode, e.periode, e.periodeCode, e.color])).toEqual([
      ['LAPBUL', 'Oktober 2025', '202510', 'yellow'],
      ['OBOX', '10 Nov - 23 Nov 2025', '20251123', 'orange'],
      ['SLIK', 'Oktober 2025', '202510', 'blue'],
      ['SCV', 'Oktober 2025', '202510', 'red'],
      ['LTBPR', 'Tahun 2025', '202512', 'green'],
      ['RBB', 'Semester 2 Tahun 2025', '202512', 'purple'],
    ]);
    expect(byCode(list, 'LAPBUL').due).toEqual(at(2025, 11, 10, 0));
    expect(byCode(list, 'LAPBUL').correction).toEqual(at(2025, 11, 20, 0));
    expect(byCode(list, 'SLIK').due).toEqual(at(2025, 11, 12, 0));
    expect(byCode(list, 'LTBPR').due).toEqual(at(2026, 4, 30, 0));
    expect(byCode(list, 'RBB').due).toEqual(at(2025, 12, 31, 0));
    expect(list.every((e) => e.status === BELUM && e.id === undefined)).toBe(true);
  });

  test('RBB: July is the first half-year, August the second', () => {
    expect(byCode(fixedEntries(at(2025, 7, 31)), 'RBB')).toMatchObject({ periode: 'Semester 1 Tahun 2025', periodeCode: '202507', due: at(2025, 7, 31, 0) });
    expect(byCode(fixedEntries(at(2025, 8, 1)), 'RBB')).toMatchObject({ periode: 'Semester 2 Tahun 2025', periodeCode: '202512' });
  });

  test('the register read names each code with its period, quotes doubled', () => {
    const list = fixedEntries(at(2025, 11, 15));
    expect(registerQuery(list)).toBe(
      "SELECT id, kode_laporan, status_lapor, tanggal_update, periode FROM status_pelaporan WHERE (kode_laporan = 'LAPBUL' AND periode = '202510') OR (kode_laporan = 'OBOX' AND periode = '20251123') OR (kode_laporan = 'SLIK' AND periode = '202510') OR (kode_laporan = 'SCV' AND periode = '202510') OR (kode_laporan = 'LTBPR' AND periode = '202512') OR (kode_laporan = 'RBB' AND periode = '202512')",
    );
    expect(registerQuery([{ ...list[0], kode: "A'B" }])).toContain("kode_laporan = 'A''B'");
  });
});

describe('statuses', () => {
  test('the last row of a code wins; only exactly "Sudah Lapor" counts', () => {
    const list = applyRegister(fixedEntries(at(2025, 11, 15)), [
      { id: 1, kode_laporan: 'LAPBUL', status_lapor: SUDAH, tanggal_update: '2025-11-14T09:00:00+07:00' },
      { id: 2, kode_laporan: 'LAPBUL', status_lapor: 'Draft' },
      { id: 3, kode_laporan: 'SLIK', status_lapor: 'sudah lapor' },
      { id: '4', kode_laporan: 'SCV', status_lapor: SUDAH },
    ]);
    expect(byCode(list, 'LAPBUL')).toMatchObject({ id: 2, status: BELUM });
    expect(byCode(list, 'SLIK')).toMatchObject({ id: 3, status: BELUM });
    expect(byCode(list, 'SCV')).toMatchObject({ id: 4, status: SUDAH });
    expect(byCode(list, 'OBOX').id).toBeUndefined();
    expect(complianceRate(list)).toBe(17);
    expect(complianceRate([])).toBe(0);
  });

  test('the toggle body leaves out what the entry lacks', () => {
    const [lapbul] = fixedEntries(at(2025, 11, 15));
    expect(toggleBody(lapbul)).toEqual({ kode: 'LAPBUL', periodeCode: '202510', status: SUDAH });
    expect(toggleBody({ ...lapbul, id: 7, status: SUDAH })).toEqual({ kode: 'LAPBUL', periodeCode: '202510', id: 7, status: BELUM });
    const [custom] = customEntries([{ id: 3, name: 'X', kode: 'CUSTOM', periode: 'Nov 2025', due: null, status: BELUM, tanggal_update: null, color: 'gray' }]);
    expect(toggleBody(custom)).toEqual({ kode: 'CUSTOM', id: 3, status: SUDAH });
  });
});

describe('calendar and reminders in local days', () => {
  const custom = (due: string) =>
    customEntries([{ id: 1, name: 'Laporan X', kode: 'CUSTOM', periode: 'p', due, status: BELUM, tanggal_update: null, color: 'gray' }])[0];
  const dueText = (y: number, m: number, d: number) => new Date(y, m - 1, d).toISOString();

  test('only the shown month\'s own dates are marked', () => {
    const now = at(2025, 12, 15);
    const entries = [...fixedEntries(now), custom(dueText(2026, 1, 5)), custom(dueText(2025, 12, 5))];
    const days = calendarWeeks(entries, now).flat().filter((c) => c !== null);
    expect(days).toHaveLength(31);
    const marked = Object.fromEntries(days.filter((c) => c.marks.length > 0).map((c) => [c.date.getDate(), c.marks.map((e) => e.kode)]));
    // December: LAPBUL (10, corr. 20), SCV 10, SLIK 12, OBOX due 27 Dec, RBB 31 Dec, the December custom report.
    expect(marked).toEqual({ 5: ['CUSTOM'], 10: ['LAPBUL', 'SCV'], 12: ['SLIK'], 20: ['LAPBUL'], 27: ['OBOX'], 31: ['RBB'] });
    expect(days.find((c) => c.today)?.date.getDate()).toBe(15);
  });

  test('RBB is not marked on the 31st of a month other than its own; weeks start on Monday', () => {
    const now = at(2025, 10, 2);
    const weeks = calendarWeeks(fixedEntries(now), now);
    expect(weeks.flat().find((c) => c?.date.getDate() === 31)?.marks.map((e) => e.kode)).toEqual([]);
    // 1 Oct 2025 is a Wednesday: two empty cells before it.
    expect(weeks[0].slice(0, 3).map((c) => c?.date.getDate() ?? null)).toEqual([null, null, 1]);
    expect(weeks.every((w) => w.length === 7)).toBe(true);
  });

  test('days left count to the start of the local due day', () => {
    const due = at(2025, 11, 16, 0);
    expect(daysLeft(due, at(2025, 11, 15, 23))).toBe(1);
    expect(daysLeft(due, at(2025, 11, 16, 0))).toBe(0);
    expect(daysLeft(due, at(2025, 11, 16, 20))).toBe(0);
    expect(daysLeft(due, at(2025, 11, 17, 1))).toBe(-1);
  });

  test('reminders: not reported and due in 0 to 3 days', () => {
    const now = at(2025, 11, 9, 8);
    const list = applyRegister(fixedEntries(now), [{ id: 1, kode_laporan: 'SCV', status_lapor: SUDAH }]);
    const names = reminders([...list, custom(dueText(2025, 11, 12)), custom(dueText(2025, 11, 13))], now).map((e) => e.kode);
    // LAPBUL due 10 Nov (1 day), SLIK 12 Nov (3), the custom report of the 12th; SCV is reported.
    expect(names).toEqual(['LAPBUL', 'SLIK', 'CUSTOM']);
  });

  test.each([
    [-420, 'WIB'],
    [-480, 'WITA'],
    [-540, 'WIT'],
    [0, 'UTC+0'],
    [-330, 'UTC+5:30'],
    [300, 'UTC-5'],
  ])('offset %i is named %s', (offset, name) => {
    const d = new Date(2025, 0, 1);
    vi.spyOn(d, 'getTimezoneOffset').mockReturnValue(offset);
    expect(zoneName(d)).toBe(name);
  });

  test('greeting and clock hands', () => {
    expect([10, 11, 14, 15, 17, 18].map(greeting)).toEqual(['Selamat Pagi', 'Selamat Siang', 'Selamat Siang', 'Selamat Sore', 'Selamat Sore', 'Selamat Malam']);
    expect(handAngles(new Date(2025, 0, 1, 15, 30, 30))).toEqual([105, 183, 180]);
  });
});

test('module cards: every top menu but the dashboard, first child\'s path, kind by name or path', () => {
  const cards = moduleCards(buildMenuTree([...STATIC_MENUS]));
  expect(cards.some((c) => c.path === '/app')).toBe(false);
  const byId = Object.fromEntries(cards.map((c) => [c.id, c]));
  expect(byId['2']).toMatchObject({ badge: 'OJK', tag: 'POJK 25/2019', path: '/app/lapbul-bpr/proses' });
  expect(byId['3']).toMatchObject({ badge: 'OJK', tag: 'SEOJK 10/2021' });
  expect(byId['4']).toMatchObject({ badge: 'LPS', tag: 'PLPS No. 2/2020' });
  expect(byId['5']).toMatchObject({ badge: 'OJK', tag: 'POJK 48/2020', path: '/app/ltbpr/proses' });
  expect(byId['6']).toMatchObject({ tag: 'Siklus 14 Hari' });
  expect(byId['99']).toMatchObject({ badge: 'SYSTEM', tag: 'Administrasi', description: 'Konfigurasi Param, Matrix Akses & Audit Trail' });
  expect(byId['7']).toMatchObject({ badge: 'OJK', tag: 'POJK 3/2022', description: 'Penilaian & Monitoring TKS BPR' });
  expect(byId['9']).toMatchObject({ badge: 'OJK', description: 'Pelaporan Insidental OJK (PMDK)' });
  // Every module its own words: only the settings card keeps the administration text.
  const descriptions = cards.map((c) => c.description);
  expect(new Set(descriptions).size).toBe(descriptions.length);
});
