// A form screen on a stubbed network: the rows handed to the preview, the compact panel's
// reference and upload body (the desktop dialog's content sent unchanged), the row marked before
// the reload, and the save's alert and body.
import { fireEvent, render, screen, waitFor, within } from '@testing-library/react';
import { OboxFormScreen, type OboxRow } from '@/features/obox/OboxFormScreen';
import { GlobalAlertListener } from '@/features/shell/GlobalAlertListener';
import { useAlertStore } from '@/stores/alertStore';
import { json, stubNetwork, type SeenRequest } from '../fetchStub';

const bodyOf = (r: SeenRequest) => JSON.parse(r.body ?? '{}') as Record<string, unknown>;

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

function draw(template: string) {
  const kept = new Map<string, OboxRow[]>();
  const slot = { get: (t: string) => kept.get(t), set: (t: string, rows: OboxRow[]) => void kept.set(t, rows) };
  render(
    <>
      <OboxFormScreen template={template} prefixTable="20251231_0" periode="20251231" slot={slot} />
      <GlobalAlertListener />
    </>,
  );
  return kept;
}

describe('OboxFormScreen', () => {
  it('files an LQ003 row without a CIF under its ID, sends the dialog content unchanged and marks the row', async () => {
    let flagged = false;
    const row = () => ({ id: 9, flag_detail: 'D', no_cif: '', nama_nasabah: 'Ani', no_id: '3201', jenis_dpk: 'T', nominal: 5, status_uns: flagged ? '1' : '0', has_uns: flagged });
    const net = stubNetwork([
      ['/obox/uns/list', () => json(flagged ? [{ id: 1, nama_lampiran: 'Surat Kuasa', filename: '1_Surat_Kuasa.pdf', path: '/uploads/unstructured/1_Surat_Kuasa.pdf' }] : [])],
      ['/obox/uns/upload', () => json({ success: true, path: '/uploads/unstructured/1_Surat_Kuasa.pdf', ekstensi: 'pdf' })],
      ['/obox/lq003', () => json({ success: true, rows: [row()], count: 1 })],
    ]);
    const kept = draw('obx_lq_003');
    await screen.findByText('Total 1 data nasabah dana masuk terdaftar');
    expect(kept.get('obx_lq_003')).toEqual([row()]);
    // "Aksi" first, after the row's checkbox.
    expect(screen.getAllByRole('columnheader').map((h) => h.textContent?.trim()).slice(1, 3)).toEqual(['Aksi', expect.stringMatching(/detail/i)]);
    expect(new URL(net.calls('/obox/lq003')[0].url).searchParams.get('prefixTable')).toBe('20251231_0');

    fireEvent.click(await screen.findByRole('button', { name: 'Upload UNS' }));
    const panel = await screen.findByTestId('obox-uns-panel');
    expect(screen.getByText('Upload File UNS (LQ003)')).toBeTruthy();
    within(panel).getByText('Referensi: 3201');
    within(panel).getByText('Nasabah: Ani');
    expect(within(panel).getByLabelText('Nama Lampiran').getAttribute('placeholder')).toBe('Misal: Surat Kuasa, Dokumen Pendukung');
    const file = Object.assign(new File(['x'], 'Surat Kuasa.pdf', { type: 'application/pdf' }), { _base64: 'JVBERi0xLjQK' });
    fireEvent.change(within(panel).getByLabelText('Pilih File'), { target: { files: [file] } });
    flagged = true;
    fireEvent.click(within(panel).getByRole('button', { name: 'Upload' }));
    await screen.findByText('File berhasil diupload.');
    expect(bodyOf(net.calls('/obox/uns/upload')[0])).toEqual({
      prefixTable: '20251231_0', no_referensi: '3201', form: 'LQ003-A', nama_lampiran: 'Surat Kuasa', filename: 'Surat Kuasa.pdf', content: 'JVBERi0xLjQK', row_id: '9',
    });
    await within(panel).findByText('Surat Kuasa (1_Surat_Kuasa.pdf)');
    within(panel).getByText('Flag UNS: 1 (1 Lampiran)');
    within(panel).getByText('File Terlampir:');
    expect(within(panel).queryByText('Preview')).toBeNull();
    await screen.findByRole('button', { name: 'UNS (Ada)' });
    expect(net.calls('/obox/uns/list').map((r) => new URL(r.url).searchParams.get('no_referensi'))).toEqual(['3201', '3201']);
  });

  it('saves an edited OP001 row with its two-blank alert and keeps OP002 rows out of the slot', async () => {
    const net = stubNetwork([
      ['/obox/op001', (req) => (req.method === 'POST' ? json({ success: true, mode: 'update' }) : json([{ id: 17, flag_detail: 'D', sandi_kantor: '001', tanggal: '20240115', saldo_awal_hari: 10, debit: 0, kredit: 0, saldo_akhir_hari: 10, status_uns: '0', has_uns: false }]))],
      ['/obox/op002', () => json([{ id: 1, no_rekening: 'R1', status_uns: '0', has_uns: false }])],
    ]);
    draw('obx_op_001');
    const uns = await screen.findByRole('button', { name: 'Upload UNS' });
    fireEvent.doubleClick(uns.closest('tr')!);
    const editor = await screen.findByRole('dialog', { name: 'Edit Mutasi Kas Harian' });
    within(editor).getByText('Form OP001');
    fireEvent.click(within(editor).getByRole('button', { name: 'Simpan' }));
    // Two blanks, as written: the default matcher would fold them.
    await screen.findByText((_, el) => el?.textContent === 'Data  berhasil disimpan!');
    const body = bodyOf(net.calls('/obox/op001').find((r) => r.method === 'POST')!);
    expect(body).toMatchObject({ id: 17, prefixTable: '20251231_0', tanggal: '20240115', saldo_akhir_hari: 10, status_uns: '0' });
    await waitFor(() => expect(net.calls('/obox/op001').filter((r) => r.method === 'GET')).toHaveLength(2));

    const kept = draw('obx_op_002');
    await waitFor(() => expect(net.calls('/obox/op002')).toHaveLength(1));
    await screen.findByText('Total 1 data penempatan bank lain terdaftar');
    expect(kept.size).toBe(0);
  });

  it('draws 50 of the loaded rows a page, and an edited rate keeps its two decimals', async () => {
    const rows = Array.from({ length: 120 }, (_, i) => ({ id: i + 1, flag_detail: 'D', no_rekening: `REK-${String(i + 1).padStart(3, '0')}`, suku_bunga: '6.25', status_uns: '0', has_uns: false }));
    const net = stubNetwork([['/obox/cr009', (req) => (req.method === 'POST' ? json({ success: true, mode: 'update' }) : json(rows))]]);
    draw('obx_cr_009');
    await screen.findByText('Halaman 1 dari 3');
    const first = () => document.querySelector('tr[data-index="0"]')?.textContent ?? '';
    expect(first()).toContain('REK-001');
    fireEvent.click(screen.getByRole('button', { name: 'Berikutnya' }));
    await screen.findByText('Halaman 2 dari 3');
    await waitFor(() => expect(first()).toContain('REK-051'));
    fireEvent.click(screen.getByRole('button', { name: 'Berikutnya' }));
    await screen.findByText('Halaman 3 dari 3');
    await waitFor(() => expect(first()).toContain('REK-101'));
    expect(screen.getByRole('button', { name: 'Berikutnya' }).hasAttribute('disabled')).toBe(true);

    fireEvent.doubleClick(document.querySelector('tr[data-index="0"]')!);
    const editor = await screen.findByRole('dialog', { name: '' });
    within(editor).getByText('Form CR009');
    const rate = within(editor).getByLabelText('Suku Bunga') as HTMLInputElement;
    expect(rate.value).toBe('6.25');
    fireEvent.change(rate, { target: { value: '7,5' } });
    fireEvent.change(rate, { target: { value: '7.505' } });
    expect(rate.value).toBe('7.5');
    fireEvent.click(within(editor).getByRole('button', { name: 'Simpan' }));
    await screen.findByText((_, el) => el?.textContent === 'Data  berhasil disimpan!');
    expect(bodyOf(net.calls('/obox/cr009').find((r) => r.method === 'POST')!)).toMatchObject({ id: 101, suku_bunga: '7.5', no_rekening: 'REK-101' });
  });

  it('asks before deleting an OP003 attachment and marks the row by the list it reads again', async () => {
    let files = [{ id: 1, nama_lampiran: 'Stok', filename: '1_stok.xlsx', path: '/uploads/unstructured/1_stok.xlsx' }];
    let listing = 0;
    const net = stubNetwork([
      ['/obox/uns/list', () => (++listing === 1 ? json({ error: 'x' }, 500) : json(files))],
      ['/obox/uns/delete', () => {
        files = [];
        return json({ success: true });
      }],
      ['/obox/op003', () => json([{ id: 3, flag_detail: 'D', tanggal: '20251231', status_uns: files.length > 0 ? '1' : '0', has_uns: files.length > 0 }])],
    ]);
    draw('obx_op_003');
    fireEvent.click(await screen.findByRole('button', { name: 'UNS (Ada)' }));
    let panel = await screen.findByTestId('obox-uns-panel');
    await within(panel).findByText('Gagal mengambil lampiran');
    within(panel).getByText('No Referensi (ID-Tanggal)');
    expect(within(panel).getByTestId('obox-uns-reference').textContent).toBe('3-20251231');
    fireEvent.click(within(panel).getByRole('button', { name: 'Batal' }));
    fireEvent.click(await screen.findByRole('button', { name: 'UNS (Ada)' }));
    panel = await screen.findByTestId('obox-uns-panel');
    await within(panel).findByRole('button', { name: 'Download' });
    fireEvent.click(within(panel).getByRole('button', { name: 'Hapus' }));
    const ask = await screen.findByRole('alertdialog');
    within(ask).getByText('Yakin ingin menghapus lampiran ini?');
    fireEvent.click(within(ask).getByRole('button', { name: 'Ya, hapus!' }));
    await within(panel).findByText('Flag UNS: 0 (Tidak Ada)');
    expect(bodyOf(net.calls('/obox/uns/delete')[0])).toEqual({ prefixTable: '20251231_0', no_referensi: '3-20251231', form: 'OP003-A', filename: '1_stok.xlsx' });
    await screen.findByRole('button', { name: 'Upload UNS' });
  });
});
