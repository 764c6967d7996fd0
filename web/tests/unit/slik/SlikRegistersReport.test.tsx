// The register screens and the report page on screen against a stubbed network: the load and
// its selection, "Pilih Semua Data" and the save body; the report page's options, the D01 form's
// numbered head and the search with its counts.
import { fireEvent, render, screen, waitFor, within } from '@testing-library/react';
import { GlobalAlertListener } from '@/features/shell/GlobalAlertListener';
import { DebiusRegistrationPage } from '@/features/slik/registers/DebiusRegistrationPage';
import { HapusTagihRegistrationPage } from '@/features/slik/registers/HapusTagihRegistrationPage';
import { SlikReportPage } from '@/features/slik/report/SlikReportPage';
import { useAlertStore } from '@/stores/alertStore';
import { json, ok, stubNetwork, type SeenRequest } from '../fetchStub';

const bodyOf = (r: SeenRequest) => JSON.parse(r.body ?? '{}') as Record<string, unknown>;

afterEach(() => useAlertStore.getState().clearAlert());

const loans = [
  { no_rekening: 'R1', nama_nasabah: 'BUDI', jml_pinjaman: 1500000, tgl_realisasi: '2024-01-01', is_registered: 1 },
  { no_rekening: 'R2', nama_nasabah: 'SARI', jml_pinjaman: 0, tgl_realisasi: '', is_registered: 0 },
  { no_rekening: 'R3', nama_nasabah: 'BUDIMAN', jml_pinjaman: 20, tgl_realisasi: '', is_registered: 1 },
];

describe('registers', () => {
  it('selects the registered loans, "Pilih Semua Data" follows the search, a save sends every loaded row', async () => {
    const net = stubNetwork([['/slik/debius-registered', (req) => (req.method === 'GET' ? json({ responseCode: '00', data: loans }) : json({ responseCode: '00', message: 'Berhasil menyimpan pendaftaran Debius' }))]]);
    render(
      <>
        <DebiusRegistrationPage />
        <GlobalAlertListener />
      </>,
    );
    await screen.findByText('1.500.000');
    expect(screen.getByText('Daftar Rekening Debius (Hapus Buku)')).toBeTruthy();
    expect(screen.getByTestId('register-footer').textContent).toBe('Menampilkan 1-3 dari 3 data (2 rekening dipilih)');

    fireEvent.change(screen.getByPlaceholderText('Cari No Rekening atau Nama...'), { target: { value: 'budi' } });
    // Two shown, two selected (R1 and R3): the header button clears the whole selection.
    fireEvent.click(screen.getByRole('button', { name: 'Pilih Semua Data' }));
    expect(screen.getByTestId('register-footer').textContent).toBe('Menampilkan 1-2 dari 2 data (0 rekening dipilih)');
    fireEvent.click(screen.getByRole('button', { name: 'Pilih Semua Data' }));
    fireEvent.click(screen.getByText('R3'));
    expect(screen.getByTestId('register-footer').textContent).toBe('Menampilkan 1-2 dari 2 data (1 rekening dipilih)');

    fireEvent.click(screen.getByRole('button', { name: /Simpan Konfigurasi/ }));
    await screen.findByText('Berhasil menyimpan pendaftaran Debius');
    expect(screen.getByText('Tersimpan')).toBeTruthy();
    const post = net.calls('/slik/debius-registered').find((r) => r.method === 'POST')!;
    expect(bodyOf(post)).toEqual({ registered: ['R1'], unregistered: ['R2', 'R3'] });
  });

  it.each([
    [json({ responseCode: '99' }, 503), 'Server merespons dengan status 503'],
    [json({ responseCode: '00', data: [] }), null],
  ])('a load answering %# shows its outcome', async (reply, alert) => {
    stubNetwork([['/slik/hapus-tagih-registered', reply]]);
    render(
      <>
        <HapusTagihRegistrationPage />
        <GlobalAlertListener />
      </>,
    );
    await screen.findByText('Tidak ada data rekening Hapus Tagih yang ditemukan.');
    if (alert) await screen.findByText(alert);
  });

  it('a refused save shows the reply\'s error', async () => {
    stubNetwork([['/slik/debius-registered', (req) => (req.method === 'GET' ? json({ responseCode: '00', data: loans }) : json({ responseCode: '99', error: 'Payload JSON tidak valid' }, 400))]]);
    render(
      <>
        <DebiusRegistrationPage />
        <GlobalAlertListener />
      </>,
    );
    await screen.findByText('1.500.000');
    fireEvent.click(screen.getByRole('button', { name: /Simpan Konfigurasi/ }));
    await screen.findByText('Payload JSON tidak valid');
  });
});

describe('report page', () => {
  const d01 = Array.from({ length: 60 }, (_, i) => ({ cif: `C${i}`, alamat: i === 7 ? 'Jl. Jakarta' : 'Bandung', tanggal_lahir: '1990-05-17', penghasilan_kotor: 2500000 }));

  it('offers the register, shows D01 with 41 numbered columns, pages of 50 and a search that counts', async () => {
    const net = stubNetwork([
      ['/raw-query', ok([{ id: 5, periode: '202512', nama_laporan: 'Pelaporan SLIK 2025_12', prefix_table: '202512_0' }, { id: 4, periode: '202512', nama_laporan: 'x', prefix_table: '202512_0' }])],
      ['/slik/d01', json({ success: true, rows: d01 })],
    ]);
    render(<SlikReportPage />);
    await screen.findByText('PELAPORAN SLIK DESEMBER 2025 (Desember 2025)');
    expect(bodyOf(net.calls('/raw-query')[0]).query).toContain('ORDER BY id DESC');
    const tampil = screen.getByRole('button', { name: 'Tampilkan Laporan' }) as HTMLButtonElement;
    expect(tampil.disabled).toBe(true);

    fireEvent.click(within(screen.getByTestId('slik-report-form')).getByRole('combobox'));
    fireEvent.click(await screen.findByText('Form D01 — DATA DEBITUR PERSEORANGAN'));
    fireEvent.click(tampil);
    await screen.findByTestId('slik-report-toolbar');
    const read = net.calls('/slik/d01')[0].url;
    expect(read).toContain('prefixTable=202512_0');
    expect(read).toContain('prefix=202512_0');
    expect(read).toContain('periode=202512');

    const numbers = [...screen.getByTestId('slik-report-numbers').querySelectorAll('th')].map((t) => t.textContent);
    expect(numbers).toHaveLength(41);
    expect([numbers[0], numbers[3], numbers[40]]).toEqual(['I', 'IV', 'XLI']);
    expect(screen.getByTestId('slik-report-labels').querySelectorAll('th')[1].textContent).toBe('CIF');
    expect(screen.getByTestId('slik-report-badge').textContent).toBe('Menampilkan 1–50 dari 60 baris');
    expect(screen.getAllByTestId('slik-report-row')).toHaveLength(50);
    expect(screen.getAllByText('19900517').length).toBe(50);
    expect(screen.getAllByText('2.500.000').length).toBe(50);

    fireEvent.click(screen.getByRole('button', { name: 'Halaman Selanjutnya' }));
    expect(screen.getByTestId('slik-report-badge').textContent).toBe('Menampilkan 51–60 dari 60 baris');
    fireEvent.change(screen.getByPlaceholderText('Cari data laporan...'), { target: { value: 'JAKARTA' } });
    expect(screen.getByTestId('slik-report-count').textContent).toBe('Total 1 baris (Tersaring)');
    expect(screen.getByTestId('slik-report-badge').textContent).toBe('Menampilkan 1–1 dari 1 baris');
    expect(screen.getByTitle('Export format XLSX (.xlsx)')).toBeTruthy();
    expect(screen.getByTitle('Export format PDF (.pdf)')).toBeTruthy();
  });

  it('without a register offers the month field on the previous month; a failed read shows its text without toolbar', async () => {
    const net = stubNetwork([
      ['/raw-query', ok([])],
      ['/slik/m01', json({ error: 'tabel tidak ada' }, 500)],
    ]);
    render(<SlikReportPage />);
    const now = new Date();
    const prev = new Date(now.getFullYear(), now.getMonth() - 1, 1);
    const want = `${prev.getFullYear()}-${String(prev.getMonth() + 1).padStart(2, '0')}`;
    await waitFor(() => expect((screen.getByLabelText('Bulan manual') as HTMLInputElement).value).toBe(want));
    fireEvent.click(within(screen.getByTestId('slik-report-form')).getByRole('combobox'));
    fireEvent.click(await screen.findByText('Form M01 — DAFTAR MANAJEMEN DEBITUR BADAN USAHA'));
    fireEvent.click(screen.getByRole('button', { name: 'Tampilkan Laporan' }));
    await screen.findByText('Data tidak tersedia. Pastikan proses simpan data telah dilakukan.');
    expect(screen.queryByTestId('slik-report-toolbar')).toBeNull();
    expect(net.calls('/slik/m01')[0].url).toContain(`prefixTable=${want.replace('-', '')}_0`);
    expect(screen.getByTestId('slik-report-numbers').querySelectorAll('th')).toHaveLength(15);
  });
});
