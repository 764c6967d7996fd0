import { fireEvent, render, screen, within } from '@testing-library/react';
import { describe, expect, it, vi } from 'vitest';
import { ReportListCard, type ReportInstance } from '@/components/report/ReportListCard';
import { ReportListPagination } from '@/components/report/ReportListPagination';
import { ReportListToolbar } from '@/components/report/ReportListToolbar';

const base: ReportInstance = { id: 7, periode: '202406', nama_laporan: 'PELAPORAN SLIK', status_lapor: 'Sudah Lapor', jenis_pelaporan: '1' };

describe('ReportListCard', () => {
  it('shows period, name, status and tags of a reported instance', () => {
    const onOpen = vi.fn();
    render(
      <ReportListCard
        report={{ ...base, periode_pengiriman: 'S', tgl_lunas_mulai: '2024-06-01', tgl_lunas_selesai: '2024-06-30', no_surat: '12/OJK', dibuat_oleh: 'ADMIN', dibuat: '01/07/2024 09:00' }}
        onOpen={onOpen}
      />,
    );
    expect(screen.getByTestId('report-periode')).toHaveTextContent(/^2024-06$/);
    expect(screen.getByTestId('report-status')).toHaveTextContent('Sudah Lapor');
    expect(screen.getByTestId('report-status').className).toContain('emerald');
    expect(screen.getByTestId('report-card-bar').className).toContain('emerald');
    expect(screen.getByText('Koreksi Inisiatif BPR').className).toContain('purple');
    expect(screen.getByText('Kirim: Semesteran')).toBeInTheDocument();
    expect(screen.getByText('Lunas: 2024-06-01 ~ 2024-06-30')).toHaveAttribute('title', 'Lunas: 2024-06-01 s.d 2024-06-30');
    expect(screen.getByText('No: 12/OJK')).toBeInTheDocument();
    expect(screen.getByText('ADMIN')).toBeInTheDocument();
    expect(screen.getByText('01/07/2024 09:00')).toBeInTheDocument();
    fireEvent.click(screen.getByText('PELAPORAN SLIK JUNI 2024'));
    fireEvent.click(screen.getByRole('button', { name: /Buka/ }));
    expect(onOpen).toHaveBeenCalledTimes(2);
    expect(onOpen).toHaveBeenCalledWith(expect.objectContaining({ id: 7 }));
  });

  it.each<[Partial<ReportInstance>, string, string, string]>([
    [{ status_lapor: '', jenis_pelaporan: '', periode: '20240615' }, 'Draft', 'Rutin', '20240615'],
    [{ status_lapor: 'Belum Lapor', jenis_pelaporan: '2', periode: null }, 'Belum Lapor', 'Koreksi Permintaan OJK', '-'],
    [{ status_lapor: null, jenis_pelaporan: '9', periode: '2024' }, 'Draft', 'Rutin', '2024'],
  ])('an instance %j shows status %j, kind %j and period %j in amber', (fields, status, kind, periode) => {
    render(<ReportListCard report={{ ...base, ...fields }} onOpen={() => undefined} />);
    expect(screen.getByTestId('report-status')).toHaveTextContent(status);
    expect(screen.getByTestId('report-status').className).toContain('amber');
    expect(screen.getByTestId('report-card-bar').className).toContain('amber');
    expect(screen.getByText(kind)).toBeInTheDocument();
    expect(screen.getByTestId('report-periode').textContent).toBe(periode);
    expect(screen.queryByText(/^Kirim:/)).toBeNull();
    expect(screen.queryByText(/^Lunas:/)).toBeNull();
    expect(screen.queryByText(/^No:/)).toBeNull();
  });

  it('colours the kinds and draws only the buttons whose action is given', () => {
    const onDelete = vi.fn();
    const { rerender } = render(<ReportListCard report={{ ...base, jenis_pelaporan: '9', periode_pengiriman: 'M' }} jenisLabelMap={{ '9': 'Khusus' }} onOpen={() => undefined} onDelete={onDelete} />);
    expect(screen.getByText('Khusus').className).toContain('slate');
    expect(screen.getByText('Kirim: Bulanan')).toBeInTheDocument();
    expect(screen.queryByTitle('Koreksi Laporan')).toBeNull();
    expect(screen.queryByTitle('Duplikasi Laporan (Ubah Jenis / Koreksi)')).toBeNull();
    fireEvent.click(screen.getByTitle('Hapus Laporan'));
    expect(onDelete).toHaveBeenCalledWith(expect.objectContaining({ id: 7 }));

    const onEdit = vi.fn();
    const onDuplicate = vi.fn();
    rerender(<ReportListCard report={{ ...base, jenis_pelaporan: '3', periode_pengiriman: 'T' }} onOpen={() => undefined} onEdit={onEdit} onDuplicate={onDuplicate} />);
    expect(screen.getByText('Koreksi Permintaan KAP').className).toContain('indigo');
    expect(screen.getByText('Kirim: T')).toBeInTheDocument();
    fireEvent.click(screen.getByTitle('Koreksi Laporan'));
    fireEvent.click(screen.getByTitle('Duplikasi Laporan (Ubah Jenis / Koreksi)'));
    expect(onEdit).toHaveBeenCalledTimes(1);
    expect(onDuplicate).toHaveBeenCalledTimes(1);
    expect(screen.queryByTitle('Hapus Laporan')).toBeNull();
  });
});

describe('ReportListToolbar', () => {
  it('draws title, count and defaults, and no filter without its change action', () => {
    render(<ReportListToolbar title="Laporan SLIK" totalItems={12} />);
    expect(screen.getByText('Laporan SLIK')).toBeInTheDocument();
    expect(screen.getByTestId('report-total')).toHaveTextContent('12 Laporan');
    expect(screen.getByText('Kelola riwayat pembuatan dan pemrosesan data pelaporan')).toBeInTheDocument();
    expect(screen.queryByRole('searchbox')).toBeNull();
    expect(screen.queryByRole('combobox')).toBeNull();
    expect(screen.queryByRole('radiogroup')).toBeNull();
    expect(screen.queryByText('Buat Laporan Baru')).toBeNull();
  });

  it('wires every filter it is given', () => {
    const h = { search: vi.fn(), year: vi.fn(), month: vi.fn(), date: vi.fn(), status: vi.fn(), create: vi.fn() };
    render(
      <ReportListToolbar
        title="LAPBUL"
        totalItems={3}
        searchTerm=""
        onSearchChange={h.search}
        selectedYear="all"
        onYearChange={h.year}
        availableYears={[2025, 2024]}
        selectedMonth="all"
        onMonthChange={h.month}
        selectedDate="2025-12-31"
        onDateChange={h.date}
        statusFilter="all"
        onStatusFilterChange={h.status}
        onCreateNew={h.create}
        createButtonLabel="Buat LAPBUL"
        extraActions={<button type="button">Impor</button>}
      />,
    );
    fireEvent.change(screen.getByPlaceholderText('Cari laporan, periode, atau nama...'), { target: { value: 'slik' } });
    expect(h.search).toHaveBeenCalledWith('slik');

    const year = screen.getByLabelText('Tahun') as HTMLSelectElement;
    expect(Array.from(year.options).map((o) => [o.value, o.text])).toEqual([['all', 'Semua Tahun'], ['2025', 'Tahun 2025'], ['2024', 'Tahun 2024']]);
    fireEvent.change(year, { target: { value: '2024' } });
    expect(h.year).toHaveBeenCalledWith('2024');

    const month = screen.getByLabelText('Bulan') as HTMLSelectElement;
    expect(month.options).toHaveLength(13);
    expect([month.options[0].text, month.options[3].value, month.options[3].text, month.options[12].value, month.options[12].text]).toEqual(['Semua Bulan', '03', 'Maret', '12', 'Desember']);
    fireEvent.change(month, { target: { value: '05' } });
    expect(h.month).toHaveBeenCalledWith('05');

    fireEvent.click(screen.getByLabelText('Hapus filter tanggal'));
    expect(h.date).toHaveBeenCalledWith('');

    const status = within(screen.getByRole('radiogroup', { name: 'Status' }));
    expect(status.getAllByRole('radio').map((r) => r.textContent)).toEqual(['Semua', 'Sudah Lapor', 'Draft']);
    expect(status.getByRole('radio', { name: 'Semua' })).toHaveAttribute('aria-checked', 'true');
    fireEvent.click(status.getByRole('radio', { name: 'Draft' }));
    expect(h.status).toHaveBeenCalledWith('Draft');

    const buttons = screen.getAllByRole('button').map((b) => b.textContent);
    expect(buttons.indexOf('Impor')).toBeLessThan(buttons.indexOf('Buat LAPBUL'));
    fireEvent.click(screen.getByText('Buat LAPBUL'));
    expect(h.create).toHaveBeenCalled();
  });

  it('hides the date clear button while no date is chosen', () => {
    render(<ReportListToolbar title="SCV" totalItems={0} selectedDate="" onDateChange={() => undefined} />);
    expect(screen.getByLabelText('Tanggal')).toBeInTheDocument();
    expect(screen.queryByLabelText('Hapus filter tanggal')).toBeNull();
  });
});

describe('ReportListPagination', () => {
  it('draws nothing when no instance passes the filters', () => {
    const { container } = render(<ReportListPagination currentPage={1} totalPages={0} totalFiltered={0} pageSize={9} onPageChange={() => undefined} />);
    expect(container).toBeEmptyDOMElement();
  });

  it.each([
    [1, 3, 20, 'Menampilkan 1 - 9 dari 20 laporan', [true, true, false, false]],
    [2, 3, 20, 'Menampilkan 10 - 18 dari 20 laporan', [false, false, false, false]],
    [3, 3, 20, 'Menampilkan 19 - 20 dari 20 laporan', [false, false, true, true]],
  ])('page %i of %i', (page, pages, n, range, disabled) => {
    const onPageChange = vi.fn();
    render(<ReportListPagination currentPage={page} totalPages={pages} totalFiltered={n} pageSize={9} onPageChange={onPageChange} />);
    expect(screen.getByTestId('report-pagination-range')).toHaveTextContent(range);
    expect(screen.getByText(`Halaman ${page} dari ${pages}`)).toBeInTheDocument();
    const titles = ['Halaman Pertama', 'Halaman Sebelumnya', 'Halaman Selanjutnya', 'Halaman Terakhir'];
    expect(titles.map((t) => (screen.getByTitle(t) as HTMLButtonElement).disabled)).toEqual(disabled);
    titles.forEach((t) => fireEvent.click(screen.getByTitle(t)));
    const expected = [[1], [page - 1], [page + 1], [pages]].filter((_, i) => !disabled[i]);
    expect(onPageChange.mock.calls).toEqual(expected);
  });

  it('shows only the range on a single page', () => {
    render(<ReportListPagination currentPage={1} totalPages={1} totalFiltered={4} pageSize={9} onPageChange={() => undefined} />);
    expect(screen.getByTestId('report-pagination-range')).toHaveTextContent('Menampilkan 1 - 4 dari 4 laporan');
    expect(screen.queryByRole('button')).toBeNull();
  });
});
