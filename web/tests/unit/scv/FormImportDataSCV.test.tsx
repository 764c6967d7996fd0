// The SCV text import screen: the names it keeps, one request a file that refills a table in one
// go, a header-only file that empties it, and a refused file that keeps its table and says so.
import { fireEvent, render, screen, waitFor } from '@testing-library/react';
import { FormImportDataSCV } from '@/features/scv/FormImportDataSCV';
import { GlobalAlertListener } from '@/features/shell/GlobalAlertListener';
import { useAlertStore } from '@/stores/alertStore';
import { json, stubNetwork } from '../fetchStub';

afterEach(() => useAlertStore.getState().clearAlert());

const DK = 'DK_000000_20251231_M_K1.txt';
const DSJ = 'DSJ_60012345_20251231_M_K1.txt';
const XY = 'XY_60012345_20251231_M_K1.txt';
const file = (name: string, text: string) => new File([text], name, { type: 'text/plain' });

function draw() {
  render(
    <>
      <FormImportDataSCV periode="202512" prefixTable="202512_1" />
      <GlobalAlertListener />
    </>,
  );
}

const choose = (...files: File[]) => fireEvent.change(screen.getByTestId('scv-import-input'), { target: { files } });

async function run() {
  fireEvent.click(screen.getByRole('button', { name: 'Mulai Import' }));
  await screen.findByText('Yakin ingin melakukan proses import? Harap lakukan backup data terlebih dahulu.');
  fireEvent.click(await screen.findByRole('button', { name: 'Ya, import!' }));
}

describe('FormImportDataSCV', () => {
  it('keeps only upload-file names and says so when none is left', async () => {
    draw();
    choose(file('catatan.txt', 'x'), file('DK_12345678_20250131_M_K123.txt', 'x'));
    await screen.findByText('Tidak ada file .txt yang valid ditemukan.');
    choose(file(DK, 'H'), file('catatan.txt', 'x'));
    await screen.findByText('📋 1 File dipilih:');
    expect(screen.queryByText('catatan.txt')).toBeNull();
  });

  it('refills a table in one request, empties it for a header-only file, skips an unknown code', async () => {
    const net = stubNetwork([
      ['/scv/raw-bulk-insert', json({ responseCode: '00', responseMessage: 'OK', affectedRows: 2 })],
      ['/scv/raw-delete-all', json({ responseCode: '00', responseMessage: 'OK' })],
    ]);
    draw();
    choose(
      file(DK, 'H|000000|20251231|M|1|2\r\nD|C1|A1|03|1|500|500|500|0|300|20250101||4\r\nD|C2|A2\r\n'),
      file(DSJ, 'H|60012345|20251231|M|1|0'),
      file(XY, 'H\r\nD|1\r\n'),
    );
    await run();
    await screen.findByText(`✅ ${DK}: 2 baris ke scv_kewajiban`);
    await screen.findByText(`⚠️ ${DSJ}: File kosong atau hanya header`);
    await screen.findByText(`⚠️ Lewati ${XY} (mapping tidak ditemukan)`);
    const bulk = net.calls('/scv/raw-bulk-insert').map((r) => JSON.parse(r.body!));
    expect(bulk).toHaveLength(1);
    expect(bulk[0]).toMatchObject({ table: 'scv_kewajiban', prefixTable: '202512_1', replace: true });
    expect(bulk[0].rows[0]).toMatchObject({ detail: 'D', cif: 'C1', tgl_mulai: '20250101', tgl_jt: null, kategori_usaha: '4' });
    expect(bulk[0].rows[1]).toMatchObject({ cif: 'C2', no_rekening: 'A2', jenis_kewajiban: null, kategori_usaha: null });
    expect(net.calls('/scv/raw-delete-all').map((r) => JSON.parse(r.body!))).toEqual([{ table: 'scv_simpanan_joint', prefixTable: '202512_1' }]);
    expect(useAlertStore.getState().alert).toBeFalsy();
  });

  it('a refused file logs "gagal insert" with the reason, the run goes on, and the first failure is shown', async () => {
    stubNetwork([
      ['/scv/raw-bulk-insert', json({ responseCode: '99', responseMessage: 'Gagal menyimpan data scv_kewajiban: baris 1 tgl_mulai' }, 500)],
      ['/scv/raw-delete-all', json({ responseCode: '99', responseMessage: 'Tabel tidak ditemukan' }, 500)],
    ]);
    draw();
    choose(file(DK, 'H\nD|C1|A1\n'), file(DSJ, 'H\n'));
    await run();
    await screen.findByText(`⚠️ ${DK}: gagal insert (Gagal menyimpan data scv_kewajiban: baris 1 tgl_mulai)`);
    await screen.findByText(`⚠️ ${DSJ}: gagal insert (Tabel tidak ditemukan)`);
    await screen.findByText('Gagal');
    expect(screen.getAllByText('Gagal menyimpan data scv_kewajiban: baris 1 tgl_mulai').length).toBeGreaterThan(0);
  });

  it('a lost connection ends the run in the red box', async () => {
    stubNetwork([]);
    draw();
    choose(file(DK, 'H\nD|C1\n'));
    await run();
    await waitFor(() => expect(screen.getByRole('alert').textContent).toBe('Failed to fetch'));
  });
});
