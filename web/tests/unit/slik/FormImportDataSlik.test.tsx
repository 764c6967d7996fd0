// The text import screen: the files it keeps, the one request a file that refills a table, the
// header-only file that empties it, and the log of a refused file.
import { fireEvent, render, screen, waitFor } from '@testing-library/react';
import { FormImportDataSlik } from '@/features/slik/import/FormImportDataSlik';
import { GlobalAlertListener } from '@/features/shell/GlobalAlertListener';
import { useAlertStore } from '@/stores/alertStore';
import { json, stubNetwork } from '../fetchStub';

afterEach(() => useAlertStore.getState().clearAlert());

const F06 = '0103.600123.2025.12.F06.1.txt';
const K01 = '0103.600123.2025.12.K01.1.txt';
const file = (name: string, text: string) => new File([text], name, { type: 'text/plain' });

function draw() {
  render(
    <>
      <FormImportDataSlik periode="202512" prefixTable="202512_0" />
      <GlobalAlertListener />
    </>,
  );
}

async function choose(...files: File[]) {
  fireEvent.change(screen.getByTestId('slik-import-input'), { target: { files } });
}

async function run() {
  fireEvent.click(screen.getByRole('button', { name: 'Mulai Import' }));
  fireEvent.click(await screen.findByRole('button', { name: 'Ya, import!' }));
}

describe('FormImportDataSlik', () => {
  it('keeps only upload-file names and says so when none is left', async () => {
    draw();
    await choose(file('catatan.txt', 'x'), file('0103.600123.2025.12.F06.txt', 'x'));
    await screen.findByText('Tidak ada file .txt yang valid ditemukan.');
    await choose(file(F06, 'H'), file('catatan.txt', 'x'));
    await screen.findByText('📋 1 File dipilih:');
    expect(screen.queryByText('catatan.txt')).toBeNull();
  });

  it('one request a file replaces the table; a header-only file empties it; the log says each', async () => {
    const net = stubNetwork([
      ['/slik/raw-bulk-insert', json({ responseCode: '00', responseMessage: 'OK', totalInserted: 2 })],
      ['/slik/raw-delete-all', json({ responseCode: '00', responseMessage: 'All rows deleted' })],
    ]);
    draw();
    await choose(file(F06, 'H|0103\r\nD|A1|C1|F06|||8,13\r\nD|A2||F06\r\n'), file(K01, 'H|0103\r\n'));
    await run();
    await screen.findByText(`✅ ${F06}: 2 baris ke slik_f06`);
    await screen.findByText(`⚠️ ${K01}: File kosong atau hanya header`);
    const bulk = net.calls('/slik/raw-bulk-insert');
    expect(bulk).toHaveLength(1);
    const body = JSON.parse(bulk[0].body!);
    expect(body).toMatchObject({ table: 'slik_f06', prefixTable: '202512_0', replace: true });
    expect(body.rows).toHaveLength(2);
    expect(body.rows[0]).toMatchObject({ flag_detail: 'D', no_rekening: 'A1', cif: 'C1', tanggal_mulai: null, suku_bunga: '8.13', operasi_data: null });
    expect(body.rows[1].cif).toBeNull();
    // Only the header-only file empties its table by itself.
    expect(net.calls('/slik/raw-delete-all').map((r) => JSON.parse(r.body!))).toEqual([{ table: 'slik_k01', prefixTable: '202512_0' }]);
  });

  it('a refused file logs "gagal insert" with the reason and the run goes on', async () => {
    stubNetwork([
      ['/slik/raw-bulk-insert', json({ responseCode: '99', responseMessage: 'baris 1: Incorrect date value' })],
    ]);
    draw();
    await choose(file(F06, 'H\nD|A1\n'), file('0103.600.2025.12.F06.1.txt', 'H\nD|A1\n'));
    await run();
    await screen.findByText(`⚠️ ${F06}: gagal insert (baris 1: Incorrect date value)`);
    await screen.findByText('⚠️ Lewati 0103.600.2025.12.F06.1.txt (mapping tidak ditemukan)');
  });

  it('a lost connection ends the run in the red box', async () => {
    stubNetwork([]);
    draw();
    await choose(file(F06, 'H\nD|A1\n'));
    await run();
    await waitFor(() => expect(screen.getByRole('alert').textContent).toBe('Failed to fetch'));
  });
});
