import { describe, expect, it } from 'vitest';
import { buildPerkiraanTree, filterPerkiraanTree, perkiraanList, type PerkiraanNode } from '@/components/perkiraanTree';

const chart = [
  { kode_perk: '1', kode_induk: '', nama_perk: 'Aset' },
  { kode_perk: '101', kode_induk: '1', nama_perk: 'Kas' },
  { kode_perk: '10101', kode_induk: '101', nama_perk: 'Kas Besar' },
  { kode_perk: '102', kode_induk: '1', nama_perk: 'Giro BI' },
  { kode_perk: '2', kode_induk: '9', nama_perk: 'Kewajiban' },
  // a loop in the books must not hang the tree
  { kode_perk: '7', kode_induk: '8', nama_perk: 'Loop A' },
  { kode_perk: '8', kode_induk: '7', nama_perk: 'Loop B' },
];

const shape = (nodes: PerkiraanNode[]): unknown => nodes.map((n) => (n.children.length ? { [n.account.kode_perk]: shape(n.children) } : n.account.kode_perk));

describe('chart of accounts tree', () => {
  it('hangs each account under its kode_induk; unknown parents stand at the top', () => {
    expect(shape(buildPerkiraanTree(chart))).toEqual([{ '1': [{ '101': ['10101'] }, '102'] }, '2', '7', '8']);
  });

  it.each([
    ['kas besar', [{ '1': [{ '101': ['10101'] }] }]],
    ['102', [{ '1': ['102'] }]],
    ['KEWAJIBAN', ['2']],
    ['zzqx-nothing', []],
    ['  ', [{ '1': [{ '101': ['10101'] }, '102'] }, '2', '7', '8']],
  ])('search %j', (q, want) => {
    expect(shape(filterPerkiraanTree(buildPerkiraanTree(chart), q))).toEqual(want);
  });

  it('reads a bare list or an envelope; a failure is an empty chart', () => {
    expect(perkiraanList(chart)).toHaveLength(7);
    expect(perkiraanList({ responseData: chart.slice(0, 2) })).toHaveLength(2);
    expect(perkiraanList({ error: 'Gagal mengambil data perkiraan' })).toEqual([]);
  });
});
