import { initials, matchesSearch, officeLabel, pageWindow, parsePageEntry } from '@/features/admin/listing';
import { buildGrantTree, coveragePercent, indexTree, toggleGrant } from '@/features/admin/roleTree';
import type { MenuItem } from '@/features/admin/adminApi';

test.each([
  ['Budi Santoso Wijaya', 'BUDI', 'BS'],
  ['  siti  ', 'SITI01', 'SI'],
  ['', 'teller01', 'TE'],
  [null, '   ', '?'],
])('initials of %j / %j are %s', (full, user, expected) => {
  expect(initials(full, user)).toBe(expected);
});

test.each([
  ['3', 5, 3],
  ['9', 5, 5],
  ['0', 5, 1],
  ['', 5, 1],
  ['abc', 5, 1],
  [' 2 ', 5, 2],
])('page entry %j of %d pages gives %d', (text, pages, expected) => {
  expect(parsePageEntry(text, pages)).toBe(expected);
});

test('a page window numbers rows across pages and reads 0 when nothing passes', () => {
  const rows = Array.from({ length: 23 }, (_, i) => i);
  expect(pageWindow(rows, 3, 10)).toMatchObject({ rows: [20, 21, 22], from: 21, to: 23, pageCount: 3, page: 3 });
  expect(pageWindow(rows, 9, 10).page).toBe(3);
  expect(pageWindow([], 1, 10)).toMatchObject({ rows: [], from: 0, to: 0, pageCount: 1 });
});

test('search matches a trimmed substring without regard to case and skips empty fields', () => {
  expect(matchesSearch('  kantor PUSAT ', ['ADMIN', null, 'Kantor Pusat Jakarta'])).toBe(true);
  expect(matchesSearch('cabang', ['ADMIN', null, undefined])).toBe(false);
  expect(matchesSearch('   ', [])).toBe(true);
  expect(officeLabel('001', 'Kantor Pusat')).toBe('001 - Kantor Pusat');
  expect(officeLabel('002', null)).toBe('002');
  expect(officeLabel('', 'x')).toBe('');
});

const menu = (menu_id: string, parent_id: string | null, order_num: number): MenuItem => ({
  menu_id,
  menu_name: `Menu ${menu_id}`,
  path: null,
  icon: null,
  parent_id,
  order_num,
  aktif: 1,
});

// "3" is a parent that is not active: "3-1" hangs at the top and "3-1-a" under it.
const active = [menu('99', null, 99), menu('99-6', '99', 6), menu('99-4', '99', 4), menu('3-1', '3', 1), menu('3-1-a', '3-1', 1), menu('1', null, 1)];
const index = indexTree(buildGrantTree(active));

test('the tree hangs entries under active parents only and orders siblings by order_num, ties in list order', () => {
  const roots = buildGrantTree(active);
  expect(roots.map((n) => n.menu.menu_id)).toEqual(['3-1', '1', '99']);
  expect(roots[2].children.map((n) => n.menu.menu_id)).toEqual(['99-4', '99-6']);
  expect(roots[0].children.map((n) => n.menu.menu_id)).toEqual(['3-1-a']);
});

test.each([
  ['checking a leaf checks its ancestors and an inactive parent id, and stops there', [], '3-1-a', ['3', '3-1', '3-1-a']],
  ['checking a parent checks its whole subtree', [], '99', ['99', '99-4', '99-6']],
  ['unchecking a parent unchecks every submenu and keeps the rest', ['99', '99-4', '99-6', '1'], '99', ['1']],
  ['unchecking a submenu leaves its parent checked', ['99', '99-4', '99-6'], '99-6', ['99', '99-4']],
])('%s', (_, before, id, after) => {
  expect([...toggleGrant(new Set(before), id, index)].sort()).toEqual([...after].sort());
});

test('coverage rounds the share of active entries and is 0 without active entries', () => {
  expect(coveragePercent(1, 3)).toBe(33);
  expect(coveragePercent(2, 3)).toBe(67);
  expect(coveragePercent(4, 3)).toBe(133);
  expect(coveragePercent(2, 0)).toBe(0);
});
