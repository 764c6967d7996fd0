import ExcelJS from 'exceljs';
import { act, fireEvent, render, screen, waitFor, within } from '@testing-library/react';
import { AuditAdjustmentModal } from '@/components/audit/AuditAdjustmentModal';
import { auditFileName, auditPageUrl, filterAuditRows, type AuditAdjustmentEntry } from '@/components/audit/auditAdjustments';
import { API_CONFIG } from '@/lib/baseUrl';
import { registerSession } from '@/lib/session';
import { json, stubNetwork } from '../fetchStub';

const saved: Array<{ blob: Blob; name: string }> = [];
vi.mock('@/lib/fileSave', () => ({
  downloadBlob: async (blob: Blob, name: string) => {
    saved.push({ blob, name });
    return true;
  },
}));

function entry(id: number, over: Partial<AuditAdjustmentEntry> = {}): AuditAdjustmentEntry {
  return {
    id,
    modul: 'SLIK',
    periode: '202511',
    prefix_table: '202511_0',
    form_code: 'F01',
    table_name: 'slik_f01',
    record_id: `REK${id}`,
    field_name: 'baki_debet',
    tipe_penyesuaian: id % 2 === 0 ? 'KODE_DEFAULT' : 'PENYESUAIAN_SELISIH',
    nilai_awal: id % 3 === 0 ? '' : `${id}00`,
    nilai_baru: `${id}01`,
    keterangan: `alasan nomor ${id}`,
    created_at: '2025-11-30T10:20:30+07:00',
    ...over,
  };
}

const page = (rows: AuditAdjustmentEntry[], total: number, p = 1) => json({ success: true, data: rows, total, page: p, limit: 50 });
const bodyRows = () => screen.queryAllByRole('row').slice(1);

beforeEach(() => {
  saved.length = 0;
  registerSession({ getToken: () => 'token-uji', onSessionExpired: () => {} });
});
afterEach(() => registerSession({ getToken: () => undefined, onSessionExpired: () => {} }));

describe('the page request', () => {
  test('is built on the window API address with only the given filters, then page and limit 50', () => {
    expect(auditPageUrl({ modul: 'LAPBUL', periode: '', prefixTable: '202511_0', formCode: 'lbi_2018_06' }, 3, 'http://127.0.0.1:50123/api/')).toBe(
      'http://127.0.0.1:50123/api/audit/adjustments?modul=LAPBUL&prefixTable=202511_0&formCode=lbi_2018_06&page=3&limit=50',
    );
    expect(auditPageUrl({}, 1)).toBe(`${API_CONFIG.BASE_URL}/audit/adjustments?page=1&limit=50`);
  });

  test('opening loads page 1 with Accept and the session token', async () => {
    const net = stubNetwork([['/audit/adjustments', page([entry(1)], 1)]]);
    render(<AuditAdjustmentModal isOpen onClose={() => {}} modul="SLIK" periode="202511" prefixTable="202511_0" formCode="F01" title="Audit Penyesuaian & Nilai Default Sistem (SLIK)" />);
    await waitFor(() => expect(bodyRows()).toHaveLength(1));
    const [req] = net.calls('/audit/adjustments');
    expect(req.url).toBe(`${API_CONFIG.BASE_URL}/audit/adjustments?modul=SLIK&periode=202511&prefixTable=202511_0&formCode=F01&page=1&limit=50`);
    expect(req.headers.get('Accept')).toBe('application/json');
    expect(req.headers.get('Authorization')).toBe('Bearer token-uji');
    expect(screen.getByText('Audit Penyesuaian & Nilai Default Sistem (SLIK)')).toBeInTheDocument();
    expect(screen.getByTestId('audit-total')).toHaveTextContent('1 Log Tercatat');
  });
});

describe('the table', () => {
  test('badges, struck values, NULL and "-" for empties, the time of day', async () => {
    stubNetwork([['/audit/adjustments', page([entry(1), entry(2, { record_id: '' }), entry(3)], 3)]]);
    render(<AuditAdjustmentModal isOpen onClose={() => {}} modul="SLIK" />);
    await waitFor(() => expect(bodyRows()).toHaveLength(3));
    const [first, second, third] = bodyRows().map((r) => within(r));
    expect(first.getByText('SELISIH')).toBeInTheDocument();
    expect(first.getByText('100').tagName).toBe('S');
    expect(second.getByText('DEFAULT')).toBeInTheDocument();
    expect(second.getByText('-')).toBeInTheDocument();
    expect(third.getByText('NULL')).toBeInTheDocument();
    expect(first.getByText(new Date('2025-11-30T10:20:30+07:00').toLocaleTimeString('id-ID'))).toBeInTheDocument();
    expect(screen.getByText('Audit Selisih & Penyesuaian Sistem')).toBeInTheDocument();
    expect(screen.getByText('Menampilkan 3 dari 3 catatan log sistem.')).toBeInTheDocument();
  });

  test('search and type filter the loaded page only', async () => {
    const rows = [entry(1), entry(2), entry(3, { keterangan: 'Pembulatan KOLEKTIBILITAS' }), entry(4, { table_name: 'slik_a01' })];
    expect(filterAuditRows(rows, '  kolektibilitas ', 'ALL').map((r) => r.id)).toEqual([3]);
    expect(filterAuditRows(rows, 'A01', 'ALL').map((r) => r.id)).toEqual([4]);
    expect(filterAuditRows(rows, 'rek', 'KODE_DEFAULT').map((r) => r.id)).toEqual([2, 4]);
    const net = stubNetwork([['/audit/adjustments', page(rows, 4)]]);
    render(<AuditAdjustmentModal isOpen onClose={() => {}} modul="SLIK" />);
    await waitFor(() => expect(bodyRows()).toHaveLength(4));
    fireEvent.click(screen.getByRole('button', { name: 'Kode Default' }));
    expect(bodyRows()).toHaveLength(2);
    expect(bodyRows().every((r) => within(r).queryByText('DEFAULT'))).toBe(true);
    fireEvent.change(screen.getByPlaceholderText('Cari berdasarkan No Rekening, Pos, Field, atau Keterangan...'), { target: { value: 'rek4' } });
    expect(bodyRows()).toHaveLength(1);
    fireEvent.click(screen.getByRole('button', { name: 'Hapus pencarian' }));
    fireEvent.click(screen.getByRole('button', { name: 'Semua' }));
    expect(bodyRows()).toHaveLength(4);
    expect(net.calls('/audit/adjustments')).toHaveLength(1);
  });

  test('a change of form reloads page 1 and clears the search and the type', async () => {
    const net = stubNetwork([['/audit/adjustments', (req) => page([entry(req.url.includes('F02') ? 9 : 1)], 120)]]);
    const { rerender } = render(<AuditAdjustmentModal isOpen onClose={() => {}} modul="SLIK" formCode="F01" />);
    await waitFor(() => expect(bodyRows()).toHaveLength(1));
    fireEvent.click(screen.getByRole('button', { name: /Next/ }));
    await waitFor(() => expect(screen.getByText('Halaman 2')).toBeInTheDocument());
    fireEvent.click(screen.getByRole('button', { name: 'Selisih Matematika' }));
    fireEvent.change(screen.getByRole('textbox'), { target: { value: 'zzz' } });
    rerender(<AuditAdjustmentModal isOpen onClose={() => {}} modul="SLIK" formCode="F02" />);
    await waitFor(() => expect(screen.getByText('REK9')).toBeInTheDocument());
    expect(screen.getByText('Halaman 1')).toBeInTheDocument();
    expect(screen.getByRole('textbox')).toHaveValue('');
    expect(screen.getByRole('button', { name: 'Semua' })).toHaveAttribute('aria-pressed', 'true');
    expect(net.calls('/audit/adjustments').map((r) => new URL(r.url).searchParams.get('page'))).toEqual(['1', '2', '1']);
  });

  test('Next is off while page × 50 reaches the total; Prev on page 1', async () => {
    const net = stubNetwork([['/audit/adjustments', (req) => page([entry(Number(new URL(req.url).searchParams.get('page')))], 100)]]);
    render(<AuditAdjustmentModal isOpen onClose={() => {}} modul="SLIK" />);
    const next = () => screen.getByRole('button', { name: /Next/ });
    const prev = () => screen.getByRole('button', { name: /Prev/ });
    await waitFor(() => expect(next()).toBeEnabled());
    expect(prev()).toBeDisabled();
    fireEvent.click(next());
    await waitFor(() => expect(screen.getByText('REK2')).toBeInTheDocument());
    expect(next()).toBeDisabled();
    fireEvent.click(prev());
    await waitFor(() => expect(screen.getByText('REK1')).toBeInTheDocument());
    fireEvent.click(screen.getByRole('button', { name: /Muat Ulang Log/ }));
    await waitFor(() => expect(net.calls('/audit/adjustments')).toHaveLength(4));
    expect(new URL(net.calls('/audit/adjustments')[3].url).searchParams.get('page')).toBe('1');
  });

  test.each<[string, () => Response | Promise<Response>]>([
    ['an error status', () => json({ success: true, data: [entry(1)], total: 1 }, 500)],
    ['success false', () => json({ success: false, data: [entry(1)], total: 1 })],
    ['no answer', () => Promise.reject(new TypeError('Failed to fetch'))],
  ])('%s shows no rows and no error', async (_, reply) => {
    stubNetwork([['/audit/adjustments', reply]]);
    render(<AuditAdjustmentModal isOpen onClose={() => {}} modul="SCV" />);
    await waitFor(() => expect(screen.getByText('Tidak Ada Penyesuaian Otomatis')).toBeInTheDocument());
    expect(bodyRows()).toHaveLength(0);
    expect(screen.getByTestId('audit-total')).toHaveTextContent('0 Log Tercatat');
    expect(screen.getByRole('button', { name: /Export Audit Excel/ })).toBeDisabled();
  });
});

describe('closing and export', () => {
  test('a click outside and "Tutup" close it; closed it draws nothing', async () => {
    stubNetwork([['/audit/adjustments', page([], 0)]]);
    const onClose = vi.fn();
    const { rerender } = render(<AuditAdjustmentModal isOpen onClose={onClose} />);
    const backdrop = screen.getByRole('dialog').parentElement!;
    fireEvent.mouseDown(screen.getByRole('dialog'));
    fireEvent.click(backdrop);
    expect(onClose).not.toHaveBeenCalled();
    fireEvent.mouseDown(backdrop);
    fireEvent.click(backdrop);
    fireEvent.click(screen.getByRole('button', { name: /Tutup/ }));
    expect(onClose).toHaveBeenCalledTimes(2);
    rerender(<AuditAdjustmentModal isOpen={false} onClose={onClose} />);
    expect(screen.queryByRole('dialog')).toBeNull();
  });

  test('the workbook holds the rows shown under the styled header', async () => {
    stubNetwork([['/audit/adjustments', page([entry(1), entry(2), entry(3)], 3)]]);
    render(<AuditAdjustmentModal isOpen onClose={() => {}} modul="SLIK" periode="202511" formCode="F01" />);
    await waitFor(() => expect(bodyRows()).toHaveLength(3));
    fireEvent.click(screen.getByRole('button', { name: 'Selisih Matematika' }));
    await act(async () => {
      fireEvent.click(screen.getByRole('button', { name: /Export Audit Excel/ }));
    });
    await waitFor(() => expect(saved).toHaveLength(1));
    expect(saved[0].name).toBe('Audit_Selisih_Sistem_SLIK_F01_202511.xlsx');
    const wb = new ExcelJS.Workbook();
    const bytes = await new Promise<ArrayBuffer>((resolve) => {
      const reader = new FileReader();
      reader.onload = () => resolve(reader.result as ArrayBuffer);
      reader.readAsArrayBuffer(saved[0].blob);
    });
    await wb.xlsx.load(bytes);
    expect(wb.worksheets.map((w) => w.name)).toEqual(['Audit Penyesuaian']);
    const ws = wb.getWorksheet('Audit Penyesuaian')!;
    expect(ws.getRow(1).values).toEqual([
      undefined, 'No', 'Modul', 'Periode', 'Form / Pos', 'Tabel Database', 'Tipe Penyesuaian', 'Record / No Rekening',
      'Field Kolom', 'Nilai Awal (Sebelum)', 'Nilai Baru (Sesudah)', 'Keterangan / Alasan Rekonsiliasi', 'Waktu Pencatatan',
    ]);
    expect(ws.columns.map((c) => c.width)).toEqual([6, 12, 12, 14, 18, 22, 26, 18, 20, 20, 50, 22]);
    const head = ws.getRow(1).getCell(1);
    expect(head.font).toMatchObject({ bold: true, color: { argb: 'FFFFFFFF' } });
    expect(head.fill).toMatchObject({ type: 'pattern', pattern: 'solid', fgColor: { argb: 'FF0F172A' } });
    expect(ws.rowCount).toBe(3);
    expect(ws.getRow(2).values).toEqual([
      undefined, 1, 'SLIK', '202511', 'F01', 'slik_f01', 'PENYESUAIAN_SELISIH', 'REK1', 'baki_debet', '100', '101', 'alasan nomor 1',
      '2025-11-30T10:20:30+07:00',
    ]);
    expect(ws.getRow(3).getCell(1).value).toBe(2);
    expect(ws.getRow(3).getCell(7).value).toBe('REK3');
    expect(auditFileName({})).toBe('Audit_Selisih_Sistem_ALL_FORM_ALL.xlsx');
  });
});
