// The written-off and charged-off registers' selection, search, footer and save body.
import { footerText, registerRows, registeredSet, saveBody, searchRegister, toggleAll } from '@/features/slik/registers/registerLogic';

const rows = registerRows([
  { no_rekening: 'A1', nama_nasabah: 'Budi', jml_pinjaman: 1000, tgl_realisasi: '2024-01-01', is_registered: 1 },
  { no_rekening: 'A2', nama_nasabah: 'Sari', jml_pinjaman: null, tgl_realisasi: '', is_registered: 0 },
  { no_rekening: 'B3', nama_nasabah: null, jml_pinjaman: '2500', tgl_realisasi: null, is_registered: 1 },
]);

describe('registers', () => {
  it('reads the rows and selects the registered', () => {
    expect(rows[1]).toEqual({ no_rekening: 'A2', nama_nasabah: 'Sari', jml_pinjaman: 0, tgl_realisasi: '', is_registered: 0 });
    expect([...registeredSet(rows)]).toEqual(['A1', 'B3']);
  });
  it.each([
    ['', ['A1', 'A2', 'B3']],
    ['a', ['A1', 'A2']],
    ['budi', ['A1']],
    ['SARI', ['A2']],
    ['b3', ['B3']],
    ['zz', []],
  ])('search %j', (q, want) => expect(searchRegister(rows, q).map((r) => r.no_rekening)).toEqual(want));
  it.each([
    [['A1'], ['A1'], []],
    [['A1', 'B3'], ['A1', 'A2'], []],
    [['B3'], ['A1', 'A2'], ['B3', 'A1', 'A2']],
    [[], [], []],
  ])('"Pilih Semua Data" with %j selected and %j shown', (sel, shown, want) =>
    expect([...toggleAll(new Set(sel), rows.filter((r) => shown.includes(r.no_rekening)))]).toEqual(want));
  it('a save sends every loaded row', () =>
    expect(saveBody(rows, new Set(['A2']))).toEqual({ registered: ['A2'], unregistered: ['A1', 'B3'] }));
  it.each([
    [1, 25, 0, 0, 'Menampilkan 0-0 dari 0 data (0 rekening dipilih)'],
    [1, 25, 80, 3, 'Menampilkan 1-25 dari 80 data (3 rekening dipilih)'],
    [4, 25, 80, 80, 'Menampilkan 76-80 dari 80 data (80 rekening dipilih)'],
  ])('footer page %i size %i of %i', (p, s, n, sel, text) => expect(footerText(p, s, n, sel)).toBe(text));
});
