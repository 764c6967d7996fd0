import { describe, expect, it } from 'vitest';
import { newRow, splitOfficers, TRANSPARANSI_FORMS } from '@/features/tks/transparansiLogic';

describe('transparency forms', () => {
  it('holds the nine forms in order, each new row with its component code', () => {
    expect(TRANSPARANSI_FORMS.map((f) => f.code)).toEqual(['A0110', 'A0120', 'A0132', 'A0610', 'A0810', 'A0900', 'A1000', 'A1100', 'A1200']);
    expect(newRow(TRANSPARANSI_FORMS[2], 42)).toEqual({
      id: '42',
      kode_komponen: '013200000000',
      nama: '',
      nik: '',
      komite: 'Komite Audit',
      jabatan: 'Ketua',
      keahlian: 'Keuangan/Perbankan',
      independensi: '1',
    });
    expect(newRow(TRANSPARANSI_FORMS[3], 1)).toMatchObject({ kode_komponen: '061000000000', jenis: 'Gaji dan Tunjangan', nominal_direksi: 0 });
  });
});

describe('splitOfficers', () => {
  it.each([
    // kategori, sandi_jabatan → list
    ['Direksi', '201', 'direksi'],
    ['Dewan Komisaris', '101', 'komisaris'],
    ['Organ Pelaksana', '301', 'komite'],
    ['', '201', 'komisaris'],
    ['', '101', 'direksi'],
    ['', '', 'none'],
    ['Lainnya', '101', 'none'],
  ])('%s / %s lands in %s only', (kategori, sandi, where) => {
    const r = splitOfficers([{ nama: 'A', nik: '1', kategori, sandi_jabatan: sandi, jabatan: 'Jab' }], 7);
    const lists = { direksi: r.direksi.length, komisaris: r.komisaris.length, komite: r.komite.length };
    expect(lists).toEqual({ direksi: where === 'direksi' ? 1 : 0, komisaris: where === 'komisaris' ? 1 : 0, komite: where === 'komite' ? 1 : 0 });
  });

  it('builds the rows with their ids and fallbacks', () => {
    const r = splitOfficers(
      [
        { nama: 'Dir', kategori: 'Direksi' },
        { nama: 'Kom', nik: '9', kategori: 'Dewan Komisaris', jabatan: 'Komisaris Utama' },
        { nama: 'Dir2', sandi_jabatan: '102', tugas: 'Kepatuhan' },
        { nama: 'Org', kategori: 'Organ Pelaksana' },
      ],
      5,
    );
    expect(r.direksi).toEqual([
      { id: 'dir-5-0', kode_komponen: '011000000000', nama: 'Dir', nik: '', jabatan: '0100', tugas: 'Direksi' },
      { id: 'dir-5-1', kode_komponen: '011000000000', nama: 'Dir2', nik: '', jabatan: '102', tugas: 'Kepatuhan' },
    ]);
    expect(r.komisaris).toEqual([{ id: 'kom-5-0', kode_komponen: '012000000000', nama: 'Kom', nik: '9', jabatan: '0200', tugas: 'Komisaris Utama' }]);
    expect(r.komite).toEqual([
      { id: 'komite-5-0', kode_komponen: '013200000000', nama: 'Org', nik: '', komite: 'Komite Audit', jabatan: 'Anggota', keahlian: 'Keuangan/Perbankan', independensi: '1' },
    ]);
  });
});
