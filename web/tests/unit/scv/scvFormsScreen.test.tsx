// A form screen on a stubbed network: the whole-table read with the prefix only, the two silent
// comparison reads of the routine tables, the joint share's delete by both keys, and a workbook
// imported by column position.
import ExcelJS from 'exceljs';
import { fireEvent, render, screen, waitFor, within } from '@testing-library/react';
import { ScvForms } from '@/features/scv/forms/ScvForms';
import { GlobalAlertListener } from '@/features/shell/GlobalAlertListener';
import { useAlertStore } from '@/stores/alertStore';
import { json, stubNetwork, type SeenRequest } from '../fetchStub';

const bodyOf = (r: SeenRequest) => JSON.parse(r.body ?? '{}') as Record<string, unknown>;
const dialogWith = async (text: string) => {
  await screen.findAllByText(text);
  return screen.getAllByRole('dialog').find((d) => d.textContent?.includes(text))!;
};

afterEach(() => useAlertStore.getState().clearAlert());

// The virtualised body draws rows only into a measured box.
const sizes = { clientHeight: 340, clientWidth: 1200, offsetHeight: 34, offsetWidth: 1200 };
const saved: [string, PropertyDescriptor | undefined][] = [];
beforeAll(() => {
  for (const [k, v] of Object.entries(sizes)) {
    saved.push([k, Object.getOwnPropertyDescriptor(HTMLElement.prototype, k)]);
    Object.defineProperty(HTMLElement.prototype, k, { configurable: true, get: () => v });
  }
});
afterAll(() => {
  for (const [k, d] of saved) if (d) Object.defineProperty(HTMLElement.prototype, k, d);
});

const shares = [
  { id: 11, detail: 'D', cif: 'C1', no_rekening: 'R9', persen_kepemilikan: 60 },
  { id: 12, detail: 'D', cif: 'C2', no_rekening: 'R9', persen_kepemilikan: 40 },
];

describe('ScvForms', () => {
  it('reads whole tables, compares the routine months silently and deletes a joint share by both keys', async () => {
    const net = stubNetwork([
      ['/scv/nasabah', () => json({ success: true, rows: [{ id: 1, cif: 'C1', nama: 'Ani' }], total: 1234 })],
      ['/scv/simpananjoint', (req) => (req.method === 'DELETE' ? json({ success: true }) : json({ success: true, rows: shares, total: 2 }))],
    ]);
    render(
      <>
        <ScvForms prefixTable="202501_1" periode="202501" />
        <GlobalAlertListener />
      </>,
    );
    await screen.findByText('Total 1.234 data nasabah terdaftar');

    fireEvent.click(screen.getByRole('tab', { name: 'Data Simpanan Joint' }));
    await screen.findByText('Daftar Simpananjoint');
    await waitFor(() => expect(net.calls('/scv/simpananjoint')).toHaveLength(3));
    const reads = net.calls('/scv/simpananjoint').map((r) => ({ q: new URL(r.url, 'http://x').search, silent: r.headers.get('X-Silent') }));
    expect(reads).toEqual(
      expect.arrayContaining([
        { q: '?prefixTable=202501_1', silent: null },
        { q: '?prefixTable=202412_1&periode=202412', silent: 'true' },
        { q: '?prefixTable=202501_1&periode=202501', silent: 'true' },
      ]),
    );

    fireEvent.doubleClick((await screen.findAllByText('C2'))[0]);
    const editor = await dialogWith('Persen Kepemilikan');
    fireEvent.click(within(editor).getByRole('button', { name: 'Hapus' }));
    fireEvent.click(await screen.findByRole('button', { name: 'Ya, hapus!' }));
    await screen.findByText('Data berhasil dihapus!');
    const deleted = net.calls('/scv/simpananjoint').filter((r) => r.method === 'DELETE');
    expect(deleted.map(bodyOf)).toEqual([{ prefixTable: '202501_1', body: { cif: 'C2', no_rekening: 'R9' } }]);
  });

  it('imports the first sheet by position from its second line, one save per line', async () => {
    const net = stubNetwork([['/scv/kewajiban', (req) => json(req.method === 'POST' ? { success: bodyOf(req).cif !== 'BAD' } : { success: true, rows: [], total: 0 })]]);
    render(
      <>
        <ScvForms prefixTable="202512_0" periode="202512" />
        <GlobalAlertListener />
      </>,
    );
    fireEvent.click(screen.getByRole('tab', { name: 'Data Kewajiban' }));
    await screen.findByText('Daftar Kewajiban');
    const book = new ExcelJS.Workbook();
    const sheet = book.addWorksheet('any');
    // Headers are never read: the cells go to the form's columns in order, the id last is dropped.
    sheet.addRow(['X', 'Y', 'Z']);
    sheet.addRow(['D', 'C1', 'K1', '1', '1', 5000000, 4000000, 0, 0, '', '20250101', '20270101', '4', 99]);
    sheet.addRow(['D', 'BAD', 'K2']);
    const buffer = (await book.xlsx.writeBuffer()) as ArrayBuffer;
    const input = document.querySelector('input[type="file"]') as HTMLInputElement;
    fireEvent.change(input, { target: { files: [{ name: 'k.xlsx', arrayBuffer: async () => buffer }] } });
    await screen.findByText('1 data berhasil, 1 gagal simpan ke database.');
    const posts = net.calls('/scv/kewajiban').filter((r) => r.method === 'POST').map(bodyOf);
    expect(posts).toHaveLength(2);
    expect(posts[0]).toEqual({
      prefixTable: '202512_0', detail: 'D', cif: 'C1', no_rekening: 'K1', jenis_kewajiban: '1', kolek: '1', plafon: 5000000, baki_debet: 4000000,
      tunggakan_pokok: 0, tunggakan_bunga: 0, jenis_agunan: '', tgl_mulai: '20250101', tgl_jt: '20270101', kategori_usaha: '4',
    });
    expect(posts[1]).toMatchObject({ cif: 'BAD', no_rekening: 'K2', kolek: '', tgl_jt: '', kategori_usaha: '' });
  });
});
