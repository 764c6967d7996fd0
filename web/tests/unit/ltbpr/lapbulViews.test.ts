import { describe, expect, it } from 'vitest';
import { LAPBUL_VIEWS, boardShareholders, headOffice, keyFigures } from '@/features/ltbpr/lapbulViews';
import { OFFICE_GROUPS, officeValue } from '@/features/ltbpr/OfficeDialog';
import { LAPBUL_VIEW_TABS } from '@/features/ltbpr/ltbprTabs';

describe('LAPBUL views', () => {
  it('are the thirteen read-only tabs, the office ones ten a page', () => {
    expect([...LAPBUL_VIEW_TABS].sort()).toEqual(
      ['a0101', 'a0102', 'a0200', 'a0302', 'a0303', 'a0505', 'a05071', 'b0100', 'b0200', 'b0300', 'b0400', 'b0500', 'e0301'].map((c) => `ltbpr_${c}`),
    );
    expect(Object.entries(LAPBUL_VIEWS).filter(([, d]) => d.pageSize === 10).map(([k]) => k)).toEqual(['ltbpr_a0505', 'ltbpr_a05071']);
  });

  it('A0302 shows the seven key figures of the head office in their order under their own words', () => {
    const rows = [
      { sandi_kantor: '000', sandi_pos: '3104040400', deskripsi: 'LABA (RUGI) BERSIH', jumlah: 7 },
      { sandi_kantor: '001', sandi_pos: '4100000000', deskripsi: 'x', jumlah: 99 },
      { sandi_kantor: '000', sandi_pos: '4100000000', deskripsi: 'PENDAPATAN', jumlah: 1 },
      { sandi_kantor: '000', sandi_pos: '4110000000', deskripsi: 'Bunga', jumlah: 2 },
      { sandi_kantor: '000', sandi_pos: 5300000000, deskripsi: 'pajak', jumlah: 3 },
    ];
    expect(keyFigures(rows).map((r) => [r.deskripsi, r.jumlah])).toEqual([
      ['Pendapatan Operasional', 1],
      ['Taksiran PPh', 3],
      ['Laba Bersih', 7],
    ]);
    expect(headOffice(rows)).toHaveLength(4);
  });

  it('E0301 keeps the shareholders whose identity number is a board NIK', () => {
    const owners = [
      { nama: 'A', no_identitas: '3201 ' },
      { nama: 'B', no_identitas: '9999' },
      { nama: 'C', no_identitas: '' },
      { nama: 'D', no_identitas: null },
    ];
    const board = [{ nik: '3201' }, { nik: '' }, { nik: null }];
    expect(boardShareholders(owners, board).map((o) => o.nama)).toEqual(['A']);
  });

  it('the office details show a coded field in its reference list words, else the code', () => {
    const field = OFFICE_GROUPS.flatMap((g) => g.fields).find((f) => f.label === 'Kab/Kota')!;
    const lists = { lbi_ref_18_kabupatenkota: [{ value: '0191', label: 'Kab. Bogor' }] };
    expect(officeValue({ alamat_kantor_kota: '0191' }, field, lists)).toBe('Kab. Bogor');
    expect(officeValue({ alamat_kantor_kota: '0000' }, field, lists)).toBe('0000');
    expect(officeValue({ alamat_kantor_kota: null }, field, {})).toBe('');
  });
});
