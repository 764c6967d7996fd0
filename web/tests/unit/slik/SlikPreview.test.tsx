// The report preview on screen against a stubbed network: the three summaries and their
// month-end date, the difference chip and the comparison dialog, the status request, the bulk
// dialog's request and the send-flag refresh.
import { fireEvent, render, screen, waitFor, within } from '@testing-library/react';
import { SlikPreview, SlikPreviewLunas } from '@/features/slik/preview/SlikPreviewScreen';
import { GlobalAlertListener } from '@/features/shell/GlobalAlertListener';
import { useAlertStore } from '@/stores/alertStore';
import { json, ok, stubNetwork, type SeenRequest } from '../fetchStub';

const SELECTION = { periode: '202402', jenisPelaporan: '0', noSurat: '', prefixTable: '202402_0', idLaporan: 5, statusLapor: 'Draft' };

const kolek = (k: number, rek: number, baki: number) => ({ kolek: k, jumlah_rek: rek, baki_debet: baki });

function network(coreKredit: number, lapbulAvailable: boolean) {
  return stubNetwork([
    ['/slik/resume-core', json({ kredit: coreKredit, jumlah_aktif: 3, per_kolek: [kolek(1, 3, coreKredit)] })],
    ['/slik/resume-lapbul', json({ available: lapbulAvailable, kredit: 1000, jumlah_aktif: 2, per_kolek: [kolek(1, 2, 1000)], prefix_table: lapbulAvailable ? '202402_0' : '' })],
    ['/slik/resume?', json({ responseCode: '00', Response: { jumlah_aktif: 3, baki_debet: 1000.4, jumlah_lunas: 7, jumlah_debius: 1, per_kolek: [kolek(1, 3, 1000.4)] } })],
    ['/slik/f01?', json({ success: true, rows: [{ id: 1, no_rekening: 'R1', cif: 'C1' }], total: 1, columns: [{ key: 'no_rekening', label: 'NO REKENING' }] })],
    ['/slik/update-status-laporan', ok()],
    ['/slik/update-status-kirim-cascade', json({ responseCode: '00', responseMessage: 'ok', data: { counts: { f01: 2, a01: 1 } } })],
    ['/slik/update-status-kirim-table', ok()],
  ]);
}

const bodyOf = (r: SeenRequest) => JSON.parse(r.body ?? '{}') as Record<string, unknown>;

afterEach(() => useAlertStore.getState().clearAlert());

/** Gives the window a height (a short one folds the rarely used actions into "Lainnya"). */
function windowHeight(h: number) {
  Object.defineProperty(window, 'innerHeight', { value: h, configurable: true, writable: true });
  window.dispatchEvent(new Event('resize'));
}

function draw() {
  return render(
    <>
      <SlikPreview selection={SELECTION} onBack={() => {}} />
      <GlobalAlertListener />
    </>,
  );
}

describe('SlikPreview', () => {
  const shortHeight = window.innerHeight;
  // A full-height window shows every action on the control lines.
  beforeEach(() => windowHeight(868));
  afterEach(() => windowHeight(shortHeight));

  it('asks the three summaries for the month end and shows a difference below 1 as matching', async () => {
    const net = network(1000, false);
    draw();
    await waitFor(() => expect(screen.getByTestId('slik-sum-core').textContent).toBe('Rp 1.000'));
    const core = new URL(net.calls('/slik/resume-core')[0].url, 'http://x');
    expect(core.searchParams.get('periode')).toBe('2024-02-29');
    expect(core.searchParams.get('kodeKantor')).toBe('');
    expect(new URL(net.calls('/slik/resume-lapbul')[0].url, 'http://x').searchParams.get('prefixTable')).toBe('202402_0');
    expect(screen.getByTestId('slik-sum-f01').textContent).toBe('3 Rek Rp 1.000');
    expect(screen.getByTestId('slik-sum-lapbul').textContent).toBe('Belum Hitung');
    expect(screen.getByTestId('slik-sum-selisih').className).toContain('text-emerald-600');

    fireEvent.click(screen.getByTitle('Klik untuk melihat resume perkolektibilitas dan perbandingan SLIK vs Lapbul & Core'));
    const modal = await screen.findByTestId('slik-detail-modal');
    expect(within(modal).getByTestId('slik-detail-total-core').textContent).toBe('✔ 100% Match');
    expect(within(modal).getByTestId('slik-detail-total-lapbul').textContent).toBe('-');
    expect(within(modal).getByText(/belum ditemukan tabel Form 0600 untuk periode ini/)).toBeTruthy();
    expect(within(modal).queryByText(/vs Lapbul/)).toBeNull();
    // The chip asked the summaries again.
    await waitFor(() => expect(net.calls('/slik/resume-core')).toHaveLength(2));
  });

  it('a difference of exactly 1 is red in the bar and in the footer', async () => {
    network(999.4, true);
    draw();
    await waitFor(() => expect(screen.getByTestId('slik-sum-core').textContent).toBe('Rp 999'));
    expect(screen.getByTestId('slik-sum-selisih').className).toContain('text-red-600');
    fireEvent.click(screen.getByTitle('Klik untuk melihat resume perkolektibilitas dan perbandingan SLIK vs Lapbul & Core'));
    const modal = await screen.findByTestId('slik-detail-modal');
    expect(within(modal).getByTestId('slik-detail-total-core').textContent).toBe('Rp 1');
    expect(within(modal).getByText(/pada periode\/prefix 202402_0\./)).toBeTruthy();
  });

  it('"Update Status" sends status equal to status_lapor', async () => {
    const net = network(1000, false);
    draw();
    fireEvent.change(screen.getByLabelText('Status laporan'), { target: { value: 'Sudah Lapor' } });
    fireEvent.click(screen.getByRole('button', { name: /Update Status/ }));
    await screen.findByText('Berhasil');
    expect(bodyOf(net.calls('/slik/update-status-laporan')[0])).toEqual({ id: 5, status_lapor: 'Sudah Lapor', status: 'Sudah Lapor', prefix_table: '202402_0', periode: '202402' });
  });

  it('the bulk dialog sends the unique list and shows the cascade summary, then the view refreshes', async () => {
    const net = network(1000, false);
    draw();
    await screen.findByTestId('slik-segment-F01');
    fireEvent.click(screen.getByRole('button', { name: 'Set Massal (Sinkron)' }));
    const dialog = await screen.findByRole('dialog');
    fireEvent.change(within(dialog).getByRole('textbox'), { target: { value: 'A1\nA2, A1;A3' } });
    expect(within(dialog).getByText('3 item unik terdeteksi')).toBeTruthy();
    fireEvent.click(within(dialog).getByLabelText(/Reset Semua Segmen/));
    const before = net.calls('/slik/f01?').length;
    fireEvent.click(within(dialog).getByRole('button', { name: 'Terapkan ke Database' }));
    await screen.findByText('Baris diperbarui -> F01: 2, A01: 1');
    expect(bodyOf(net.calls('/slik/update-status-kirim-cascade')[0])).toEqual({ prefixTable: '202402_0', statusKirim: 1, resetAllFirst: true, noRekenings: ['A1', 'A2', 'A3'], cifs: [] });
    await waitFor(() => expect(net.calls('/slik/f01?').length).toBeGreaterThan(before));
  });

  it('Alt+Down walks the tabs and stops at K01; the one-segment flag names the active template', async () => {
    const net = network(1000, false);
    draw();
    for (let i = 0; i < 10; i++) fireEvent.keyDown(window, { key: 'ArrowDown', altKey: true });
    await waitFor(() => expect(screen.getByRole('tab', { selected: true }).textContent).toContain('K01'));
    fireEvent.click(screen.getByRole('button', { name: 'Lewati Semua (K01)' }));
    await waitFor(() => expect(net.calls('/slik/update-status-kirim-table')).toHaveLength(1));
    expect(bodyOf(net.calls('/slik/update-status-kirim-table')[0])).toEqual({ prefixTable: '202402_0', table: 'slik_k01', statusKirim: 0 });
  });

  it('a short window keeps the main actions on the line and the rest, each with its label, in "Lainnya"; an action from there runs and closes the menu', async () => {
    windowHeight(700);
    const net = network(1000, false);
    draw();
    await screen.findByTestId('slik-segment-F01');
    for (const name of ['Update Status', 'Hitung', 'Generate File Kirim']) expect(screen.getByRole('button', { name })).toBeTruthy();
    expect(screen.queryByRole('button', { name: 'Kirim Semua (F01)' })).toBeNull();
    const more = screen.getByRole('button', { name: 'Lainnya' });
    expect(more.getAttribute('aria-expanded')).toBe('false');
    fireEvent.click(more);
    const menu = screen.getByRole('group', { name: 'Aksi lainnya' });
    const labels = within(menu)
      .getAllByRole('button')
      .map((b) => b.textContent?.trim());
    expect(labels).toEqual(['Import TXT', 'Import Excel', 'Export Excel', 'Upload File Error', 'Backup Data', 'Restore Data', 'Audit Sistem', 'Kirim Semua (F01)', 'Lewati Semua (F01)', 'Lewati Semua Segmen', 'Set Massal (Sinkron)']);
    // Escape closes it without an action.
    fireEvent.keyDown(window, { key: 'Escape' });
    expect(screen.queryByRole('group', { name: 'Aksi lainnya' })).toBeNull();
    fireEvent.click(more);
    fireEvent.click(within(screen.getByRole('group', { name: 'Aksi lainnya' })).getByRole('button', { name: 'Kirim Semua (F01)' }));
    expect(screen.queryByRole('group', { name: 'Aksi lainnya' })).toBeNull();
    await waitFor(() => expect(net.calls('/slik/update-status-kirim-table')).toHaveLength(1));
    expect(bodyOf(net.calls('/slik/update-status-kirim-table')[0])).toEqual({ prefixTable: '202402_0', table: 'slik_f01', statusKirim: 1 });
    // Back at full height every action is on the line again.
    windowHeight(868);
    await waitFor(() => expect(screen.getByRole('button', { name: 'Kirim Semua (F01)' })).toBeTruthy());
    expect(screen.queryByRole('button', { name: 'Lainnya' })).toBeNull();
  });
});

describe('SlikPreviewLunas', () => {
  const lunas = (prefixTable: string, idLaporan: string | number) => ({ ...SELECTION, periode: '202401', prefixTable, idLaporan, tglLunasMulai: '', tglLunasSelesai: '' });

  it('takes the range from the prefix without asking the register, and asks only its own summary', async () => {
    const net = network(1000, false);
    render(<SlikPreviewLunas selection={lunas('20240101_20240131_LUNAS', 8)} onBack={() => {}} />);
    await screen.findByText('Pelaporan Lunas SLIK — 1 Januari 2024 s.d 31 Januari 2024');
    await waitFor(() => expect(screen.getByTestId('slik-sum-lunas').textContent).toBe('7 Rek'));
    // The only SQL is the segment's question whether last month's report is in the register.
    expect(net.calls('/raw-query').filter((r) => !String(bodyOf(r).query).startsWith('SELECT COUNT(*) AS n FROM status_pelaporan'))).toHaveLength(0);
    expect(net.calls('/slik/resume-core')).toHaveLength(0);
    expect(net.calls('/slik/resume-lapbul')).toHaveLength(0);
    expect(screen.getAllByRole('tab').map((t) => t.textContent?.slice(0, 3)).join()).toBe('F01,F02,F06,D01,D02,P01,M01,K01,A01');
    expect(screen.queryByRole('button', { name: 'Upload File Error' })).toBeNull();
    expect(screen.getByRole('button', { name: /Hitung Lunas/ })).toBeTruthy();
  });

  it('asks the register by prefix and id when the prefix names no range', async () => {
    const net = stubNetwork([['/raw-query', ok([{ tgl_mulai: '2024-02-01', tgl_akhir: '2024-02-10' }])]]);
    render(<SlikPreviewLunas selection={lunas('X_LUNAS', 8)} onBack={() => {}} />);
    await screen.findByText('Pelaporan Lunas SLIK — 1 Februari 2024 s.d 10 Februari 2024');
    const lookups = net.calls('/raw-query').map((r) => String(bodyOf(r).query)).filter((q) => !q.startsWith('SELECT COUNT(*) AS n FROM status_pelaporan'));
    expect(lookups[0]).toContain("WHERE prefix_table = 'X_LUNAS' OR id = '8' LIMIT 1");
  });

  it('sends no SQL for an id that is not a whole number', async () => {
    const net = stubNetwork([['/raw-query', ok([])]]);
    render(<SlikPreviewLunas selection={lunas('X_LUNAS', '8 OR 1=1')} onBack={() => {}} />);
    await screen.findByText('Pelaporan Lunas SLIK — -');
    await waitFor(() => expect(net.calls('/slik/resume?').length).toBeGreaterThan(0));
    expect(net.calls('/raw-query').filter((r) => !String(bodyOf(r).query).startsWith('SELECT COUNT(*) AS n FROM status_pelaporan'))).toHaveLength(0);
  });
});
