import { File, Folder } from 'lucide-react';
import { ICONS, iconFor } from '@/lib/icons';
import { DEFAULT_FAVORITES, QUICK_ENTRIES, STATIC_MENUS, buildMenuTree, type MenuItem } from '@/lib/menus';
import { isAltLetter, isLetter, isTyping } from '@/lib/shortcutKeys';
import { hasTabSheet, registerTabSheet, tabSheetOf } from '@/lib/tabSheets';
import { ROUTE_REDIRECTS, WORKSPACE_ALIASES, WORKSPACE_ROUTES, cleanPath, getRouteConfig, redirectTarget } from '@/lib/workspaceRoutes';

const countBy = <T,>(list: readonly T[], key: (t: T) => string) =>
  list.reduce<Record<string, number>>((acc, t) => ({ ...acc, [key(t)]: (acc[key(t)] ?? 0) + 1 }), {});

test('the menu table holds 45 rows: 13 roots and the children of each', () => {
  expect(STATIC_MENUS).toHaveLength(45);
  expect(new Set(STATIC_MENUS.map((m) => m.id)).size).toBe(45);
  expect(countBy(STATIC_MENUS, (m) => m.parent ?? 'root')).toEqual({ root: 13, '2': 3, '3': 9, '4': 3, '6': 3, '7': 6, '99': 8 });
  expect(STATIC_MENUS.filter((m) => m.parent !== undefined).every((m) => m.id.startsWith(`${m.parent}-`))).toBe(true);
});

test('every menu icon but "Books" is in the icon table; a missing name takes the fallback', () => {
  expect(STATIC_MENUS.filter((m) => !(m.icon in ICONS)).map((m) => m.icon)).toEqual(['Books']);
  expect(iconFor('Books', Folder)).toBe(Folder);
  expect(iconFor(undefined, File)).toBe(File);
  expect(iconFor('toString', File)).toBe(File);
  expect(iconFor('Cpu', File)).toBe(ICONS.Cpu);
  expect(Object.values(WORKSPACE_ROUTES).filter((r) => !(r.icon in ICONS))).toEqual([]);
});

test('favourites and quick entries: 4 defaults, 32 entries by module', () => {
  expect(DEFAULT_FAVORITES.map((f) => f.id)).toEqual(['lapbul-0600', 'slik-f01', 'obox-cr006', 'scv-smp']);
  expect(QUICK_ENTRIES).toHaveLength(32);
  expect(countBy(QUICK_ENTRIES, (q) => `${q.category} ${q.path}`)).toEqual({
    'Lapbul BPR /app/lapbul-bpr/proses': 8,
    'SLIK OJK /app/slik/proses': 9,
    'OBOX OJK /app/obox/proses': 11,
    'SCV LPS /app/scv/proses': 4,
  });
  expect(QUICK_ENTRIES.every((q) => q.icon === 'Layers')).toBe(true);
});

describe('the menu tree', () => {
  const names = (nodes: ReturnType<typeof buildMenuTree>) => nodes.map((n) => n.name);
  const tree = buildMenuTree(STATIC_MENUS);

  test('the whole table gives 13 roots by order, equal orders keeping table order', () => {
    expect(names(tree)).toEqual([
      'Home', 'Laporan Bulanan BPR', 'SLIK OJK', 'SCV LPS', 'Laporan Tahunan BPR', 'OBOX', 'Tingkat Kesehatan (TKS)',
      'Rencana Bisnis (RBB)', 'Laporan Insidental (PMDK)', 'Strategi Anti-Fraud (SAFT)', 'PKAP & EKAP (Akuntan Publik)',
      'Keuangan Berkelanjutan (LSF)', 'Pengaturan Aplikasi',
    ]);
    expect(names(tree.find((n) => n.id === '6')!.children)).toEqual(['Proses Laporan', 'Entry Buku', 'Pengaturan']);
    expect(names(tree.find((n) => n.id === '99')!.children).slice(-2)).toEqual(['Backup Data', 'About']);
    expect(names(tree.find((n) => n.id === '3')!.children).slice(0, 3)).toEqual(['Proses Laporan', 'Pelaporan Lunas', 'Data Keuangan Debitur']);
  });

  test.each<[string, MenuItem[], string[]]>([
    ['a missing parent makes a root', [STATIC_MENUS.find((m) => m.id === '2-2')!, STATIC_MENUS.find((m) => m.id === '9')!], ['Proses Laporan', 'Laporan Insidental (PMDK)']],
    ['a missing order counts as 0', [{ id: 'a', name: 'A', path: '/a', icon: '', order: 1 }, { id: 'b', name: 'B', path: '/b', icon: '' }], ['B', 'A']],
    ['an item naming itself as parent is a root', [{ id: 'a', name: 'A', path: '/a', icon: '', parent: 'a' }], ['A']],
  ])('%s', (_name, items, roots) => expect(names(buildMenuTree(items))).toEqual(roots));
});

describe('the workspace table', () => {
  test('40 addresses, 11 aliases onto entries, 11 redirects', () => {
    expect(Object.keys(WORKSPACE_ROUTES)).toHaveLength(40);
    expect(Object.keys(WORKSPACE_ALIASES)).toHaveLength(11);
    expect(Object.values(WORKSPACE_ALIASES).every((a) => a in WORKSPACE_ROUTES)).toBe(true);
    expect(Object.keys(ROUTE_REDIRECTS)).toHaveLength(11);
  });

  test.each([
    ['/app', '/app'],
    ['/app/', '/app'],
    ['/', '/'],
    ['/app/slik/proses/', '/app/slik/proses'],
    ['/app/tks?tab=risk', '/app/tks'],
    ['/app/about#top', '/app/about'],
    ['/app/a//', '/app/a/'],
  ])('%s keys as %s', (address, path) => expect(cleanPath(address)).toBe(path));

  test.each<[string, string | null, string | null]>([
    ['/app/scv-lps', 'SCV - Proses Laporan', '/app/scv/proses'],
    ['/app/sipesat/proses', 'SIPESAT PPATK', '/app/sipesat'],
    ['/app/pengaturan', 'Manajemen User', '/app/pengaturan/user'],
    ['/app/lapbul-bpr/proses/', 'Lapbul - Proses', '/app/lapbul-bpr/proses'],
    ['/app/', 'Beranda', '/app'],
    ['/app/rbb', null, null],
    ['/app/anything', null, null],
    ['/app/constructor', null, null],
  ])('%s has the entry %s', (address, title, path) => {
    const entry = getRouteConfig(address);
    expect(entry?.title ?? null).toBe(title);
    expect(entry?.path ?? null).toBe(path);
  });

  test('only /app/rbb is redirected: every other redirect is an alias, which wins', () => {
    expect(Object.keys(ROUTE_REDIRECTS).filter((a) => redirectTarget(a) !== null)).toEqual(['/app/rbb']);
    expect(redirectTarget('/app/rbb/')).toBe('/app/rbb/proses');
    expect(redirectTarget('/app/anything')).toBeNull();
  });
});

describe('keys', () => {
  const key = (init: KeyboardEventInit) => new KeyboardEvent('keydown', init);
  test.each<[string, KeyboardEventInit, string, boolean]>([
    ['Alt with the letter', { key: 'm', altKey: true }, 'm', true],
    ['Alt with an upper-case letter', { key: 'M', altKey: true, shiftKey: true }, 'm', true],
    ['Alt by key code on another layout', { key: 'ь', code: 'KeyM', altKey: true }, 'm', true],
    ['the Mac Option character', { key: 'µ', altKey: true }, 'm', true],
    ['®, π and ˙', { key: '®', altKey: true }, 'r', true],
    ['Cmd+Shift', { key: 'p', metaKey: true, shiftKey: true }, 'p', true],
    ['Cmd alone', { key: 'p', metaKey: true }, 'p', false],
    ['Ctrl+Alt', { key: 'r', ctrlKey: true, altKey: true }, 'r', false],
    ['another letter', { key: 'r', altKey: true }, 'h', false],
  ])('%s', (_name, init, letter, matches) => expect(isAltLetter(key(init), letter)).toBe(matches));

  test('a letter matches by code or by character in any case', () => {
    expect(isLetter(key({ key: 'K', code: 'KeyK' }), 'k')).toBe(true);
    expect(isLetter(key({ key: 'л', code: 'KeyK' }), 'k')).toBe(true);
    expect(isLetter(key({ key: 'k', code: '' }), 'K')).toBe(true);
  });

  test('typing means an input, a text area, a list box or editable text has the focus', () => {
    const input = document.createElement('input');
    const div = document.createElement('div');
    expect([isTyping(input), isTyping(document.createElement('textarea')), isTyping(document.createElement('select')), isTyping(div), isTyping(null)]).toEqual([true, true, true, false, false]);
  });
});

describe('tab sheets', () => {
  test('a tab gives the sheet last clicked or focused, else the first; unregistering removes it', () => {
    const a = document.createElement('div');
    const b = document.createElement('div');
    document.body.append(a, b);
    const offA = registerTabSheet('/app/x', () => ({ rows: [{ n: 'a' }] }), { element: () => a });
    const offB = registerTabSheet('/app/x', () => ({ rows: [{ n: 'b' }] }), { element: () => b });
    expect(tabSheetOf('/app/x')?.rows).toEqual([{ n: 'a' }]);
    b.dispatchEvent(new Event('pointerdown', { bubbles: true }));
    expect(tabSheetOf('/app/x')?.rows).toEqual([{ n: 'b' }]);
    const input = document.createElement('input');
    a.append(input);
    input.focus();
    expect(tabSheetOf('/app/x')?.rows).toEqual([{ n: 'a' }]);
    offA();
    offA();
    expect(tabSheetOf('/app/x')?.rows).toEqual([{ n: 'b' }]);
    offB();
    expect([hasTabSheet('/app/x'), tabSheetOf('/app/x')]).toEqual([false, null]);
    a.remove();
    b.remove();
  });
});
