// A segment screen on a stubbed network: the load with the prefix only, the comparison reads
// (previous month's prefix, silent), the editor's save and delete bodies as the client shapes
// them, and a refused save keeping the editor, the user's values and the form.
import { fireEvent, render, screen, waitFor, within } from '@testing-library/react';
import { SlikSegmentForm, shareTexts } from '@/features/slik/segments/SlikSegmentForm';
import { SEGMENT_TABS } from '@/features/slik/segments/slikSegments';
import { GlobalAlertListener } from '@/features/shell/GlobalAlertListener';
import { useAlertStore } from '@/stores/alertStore';
import { json, stubNetwork, type SeenRequest } from '../fetchStub';

const D01 = SEGMENT_TABS.find((t) => t.code === 'D01')!;
const M01 = SEGMENT_TABS.find((t) => t.code === 'M01')!;
const dialogWith = async (text: string) => {
  await screen.findAllByText(text);
  return screen.getAllByRole('dialog').find((d) => d.textContent?.includes(text))!;
};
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

// The register answers whether last month's report exists.
const register = (n: number): [string, Response | (() => Response)] => ['/raw-query', () => json({ responseCode: '00', responseData: [{ n }] })];

function draw(tab = D01, periode = '202501') {
  return render(
    <>
      <SlikSegmentForm tab={tab} prefixTable={`${periode}_0`} periode={periode} />
      <GlobalAlertListener />
    </>,
  );
}

describe('SlikSegmentForm', () => {
  it('loads with the prefix, compares with the previous month silently and saves the edited row', async () => {
    const net = stubNetwork([
      [
        '/slik/d01',
        (req) =>
          req.method === 'POST'
            ? json({ success: true, mode: 'update', cifSynced: null, message: 'x' })
            : json({ success: true, rows: [{ id: 4, cif: 'C1', nama_lengkap: 'Ani', no_telepon: '', no_telepon_genggam: '0812' }], total: 1 }),
      ],
      register(1),
    ]);
    draw();
    await screen.findByText('Total 1 data debitur perorangan terdaftar');
    const reads = net.calls('/slik/d01').map((r) => new URL(r.url, 'http://x'));
    expect(reads[0].search).toBe('?prefixTable=202501_0');
    const previous = reads.find((u) => u.searchParams.get('prefixTable') === '202412_0');
    expect(previous?.searchParams.get('periode')).toBe('202412');
    for (const r of net.calls('/slik/d01').slice(1)) expect(r.headers.get('X-Silent')).toBe('true');

    fireEvent.doubleClick(await screen.findByText('Ani'));
    const editor = await dialogWith('Edit Data Debitur Perorangan');
    fireEvent.change(within(editor).getByLabelText('Alamat'), { target: { value: 'Jl. Baru 1' } });
    fireEvent.click(within(editor).getByRole('button', { name: 'Simpan' }));
    await screen.findByText('Data berhasil disimpan!');
    const saved = bodyOf(net.calls('/slik/d01').find((r) => r.method === 'POST')!);
    expect(saved).toMatchObject({ prefixtable: '202501_0', id: 4, cif: 'C1', alamat: 'Jl. Baru 1', no_telepon: '0812', flag_detail: 'D' });
    // null goes out as "" (the client's shaping)
    expect(Object.values(saved).some((v) => v === null)).toBe(false);
    // A saved row closes the editor.
    await waitFor(() => expect(screen.queryByText('Edit Data Debitur Perorangan')).toBeNull());
  });

  it("compares with the table's own read of the month, and reads the month apart while a filter narrows the table", async () => {
    const long = 'JL. KENANGA NO. 7 RT 01';
    const month = (prefix: string | null) =>
      prefix === '202412_0'
        ? [
            { id: 1, cif: 'C1', nama_lengkap: 'Ani', alamat: long },
            { id: 2, cif: 'C3', nama_lengkap: 'Citra', alamat: long },
          ]
        : [
            { id: 1, cif: 'C1', nama_lengkap: 'Ani', alamat: `${long} B` },
            { id: 3, cif: 'C2', nama_lengkap: 'Budi', alamat: long },
          ];
    const net = stubNetwork([
      [
        '/slik/d01',
        (req) => {
          const q = new URL(req.url, 'http://x').searchParams;
          const rows = month(q.get('prefixTable')).filter((r) => !q.get('cif') || r.cif === q.get('cif'));
          return json({ success: true, rows, total: rows.length });
        },
      ],
      register(1),
    ]);
    draw();
    const chip = (name: RegExp) => screen.findByRole('button', { name });
    await waitFor(async () => expect((await chip(/Berubah$/)).textContent).toBe('1Berubah'));
    expect((await chip(/Baru$/)).textContent).toBe('+1Baru');
    expect((await chip(/Dihapus$/)).textContent).toBe('-1Dihapus');
    const reads = () => net.calls('/slik/d01').map((r) => ({ q: new URL(r.url, 'http://x').searchParams, silent: r.headers.get('X-Silent') }));
    // Opened: the table's read and last month's, nothing else.
    expect(reads().map((r) => r.q.get('prefixTable'))).toEqual(['202501_0', '202412_0']);

    fireEvent.change(screen.getByLabelText('Filter cif', { exact: true }), { target: { value: 'C2' } });
    await screen.findByText('Total 1 data debitur perorangan terdaftar');
    const before = reads().length;
    fireEvent.click(screen.getByRole('button', { name: 'Bandingkan ulang data periode bulan lalu' }));
    await waitFor(() => expect(reads().length).toBe(before + 2));
    const again = reads().slice(before);
    expect(again.every((r) => r.silent === 'true' && !r.q.get('cif'))).toBe(true);
    expect(again.map((r) => r.q.get('prefixTable')).sort()).toEqual(['202412_0', '202501_0']);
    // The whole month is compared, not the filtered table.
    await waitFor(async () => expect((await chip(/Baru$/)).textContent).toBe('+1Baru'));
    expect((await chip(/Berubah$/)).textContent).toBe('1Berubah');
    expect(screen.getByTestId('slik-segment-total').textContent).toContain('Total 1 ');
  });

  it('without last month\'s report in the register: "Tidak ada laporan bulan sebelumnya", its table never read, the register asked once', async () => {
    const net = stubNetwork([
      ['/slik/d01', () => json({ success: true, rows: [{ id: 1, cif: 'C1', nama_lengkap: 'Ani' }], total: 1 })],
      register(0),
    ]);
    draw(D01, '202503');
    await screen.findByTestId('slik-compare-none');
    expect(screen.getByTestId('slik-compare-none')).toHaveTextContent('Tidak ada laporan bulan sebelumnya');
    fireEvent.click(screen.getByTitle(/Refresh|Muat ulang/i));
    await waitFor(() => expect(net.calls('/slik/d01').length).toBe(2));
    expect(net.calls('/slik/d01').map((r) => new URL(r.url, 'http://x').searchParams.get('prefixTable'))).toEqual(['202503_0', '202503_0']);
    expect(net.calls('/raw-query')).toHaveLength(1);
    expect(bodyOf(net.calls('/raw-query')[0]).query).toContain("prefix_table = '202502_0'");
  });

  it('holds the two months\' equal texts once without changing a value', () => {
    // Long and short texts, a column of 300 different texts (past the per-column pool), a
    // two-column key, rows of last month without a match and a changed value.
    const month = (n: number, shift: number) =>
      Array.from({ length: n }, (_, i) => ({
        no_rekening: `00112345678${String(i).padStart(4, '0')}`,
        cif: String(i % 3),
        tanggal_kondisi: '2025-12-31',
        keterangan: `KETERANGAN PANJANG ${i % 5}`,
        baki_debet: `${1000000 + i * shift}.00`,
        kode: '01',
        kosong: null as string | null,
      }));
    const cur = month(300, 1);
    const prev = month(320, 2);
    const before = JSON.stringify([prev, cur]);
    expect(shareTexts(prev, cur, ['no_rekening', 'cif'])).toBe(prev);
    expect(JSON.stringify([prev, cur])).toBe(before);
    expect(shareTexts([], cur, ['no_rekening'])).toEqual([]);
  });

  it('M01 deletes by both key columns; a refused save keeps the editor and the form', async () => {
    const net = stubNetwork([
      [
        '/slik/m01',
        (req) =>
          req.method === 'DELETE'
            ? json({ success: true, message: 'Data berhasil dihapus' })
            : req.method === 'POST'
              ? json({ success: false, error: 'tidak ada kolom valid untuk disimpan' }, 500)
              : json({ success: true, rows: [{ id: 1, no_identitas: 'X9', cif: 'C7', nama_pemilik: 'Budi' }], total: 1 }),
      ],
    ]);
    draw(M01);
    fireEvent.doubleClick(await screen.findByText('Budi'));
    let editor = await dialogWith('Edit Manajemen Debitur Badan Usaha');
    fireEvent.click(within(editor).getByRole('button', { name: 'Hapus' }));
    fireEvent.click(await screen.findByRole('button', { name: 'Ya, hapus!' }));
    await screen.findByText('Data berhasil dihapus!');
    expect(bodyOf(net.calls('/slik/m01').find((r) => r.method === 'DELETE')!)).toEqual({ prefixtable: '202501_0', body: { no_identitas: 'X9', cif: 'C7' } });
    fireEvent.click(screen.getByRole('button', { name: 'Mengerti' }));

    fireEvent.click(screen.getByRole('button', { name: /Tambah Data/ }));
    editor = await dialogWith('Tambah Manajemen Debitur Badan Usaha');
    expect((within(editor).getByRole('button', { name: 'Hapus' }) as HTMLButtonElement).disabled).toBe(true);
    fireEvent.change(within(editor).getByLabelText('Nama Pemilik'), { target: { value: 'Citra' } });
    fireEvent.click(within(editor).getByRole('button', { name: 'Simpan' }));
    await screen.findByText('Gagal Simpan');
    await waitFor(() => expect(within(editor).getByTestId('row-editor-refusal')).toHaveTextContent('tidak ada kolom valid untuk disimpan'));
    expect((within(editor).getByLabelText('Nama Pemilik') as HTMLInputElement).value).toBe('Citra');
    expect(screen.getByTestId('slik-segment-M01')).toBeInTheDocument();
    expect(screen.getByText('Budi')).toBeInTheDocument();
  });

  it('F01: a save refused for a named column marks it, keeps every value typed and reads nothing again; a bad date is stopped before it is sent', async () => {
    const F01 = SEGMENT_TABS.find((t) => t.code === 'F01')!;
    const net = stubNetwork([
      [
        '/slik/f01',
        (req) =>
          req.method === 'POST'
            ? json({ success: false, error: 'Tanggal Mulai: tanggal tidak valid (kemarin)', field: 'tanggal_mulai' }, 400)
            : json({
                success: true,
                rows: [{ id: 9, no_rekening: 'R1', cif: 'C1', nama_nasabah: 'Dewi', tanggal_mulai: '2025-01-02', keterangan: 'lama' }],
                total: 1,
                columns: [{ key: 'nama_nasabah', name: 'nama_nasabah', type: 'string', label: 'NAMA NASABAH' }, { key: 'tanggal_mulai', name: 'tanggal_mulai', type: 'date', label: 'TANGGAL MULAI' }, { key: 'plafon', name: 'plafon', type: 'number', label: 'PLAFON' }],
              }),
      ],
    ]);
    draw(F01);
    fireEvent.doubleClick(await screen.findByText('Dewi'));
    const editor = await dialogWith('Edit Data Fasilitas Kredit');
    // The date is the kit's eight-digit entry, the amount a decimal entry (typed as text, so the
    // decimal comma and a mistyped letter stay in view).
    const date = within(editor).getByLabelText('Tanggal Mulai') as HTMLInputElement;
    expect(date.value).toBe('20250102');
    expect((within(editor).getByLabelText('Plafon') as HTMLInputElement).inputMode).toBe('decimal');
    fireEvent.change(within(editor).getByLabelText('Keterangan'), { target: { value: 'baru' } });
    const reads = () => net.calls('/slik/f01').filter((r) => r.method === 'GET').length;
    const before = reads();

    fireEvent.change(date, { target: { value: '20251340' } });
    fireEvent.click(within(editor).getByRole('button', { name: 'Simpan' }));
    await waitFor(() => expect(within(editor).getByTestId('row-editor-refusal')).toHaveTextContent('Tanggal Mulai: tanggal tidak valid (20251340)'));
    expect(net.calls('/slik/f01').some((r) => r.method === 'POST')).toBe(false);

    fireEvent.change(date, { target: { value: '20250103' } });
    fireEvent.click(within(editor).getByRole('button', { name: 'Simpan' }));
    await waitFor(() => expect(within(editor).getByTestId('row-editor-refusal')).toHaveTextContent('Tanggal Mulai: tanggal tidak valid (kemarin)'));
    expect(bodyOf(net.calls('/slik/f01').find((r) => r.method === 'POST')!)).toMatchObject({ tanggal_mulai: '2025-01-03', keterangan: 'baru' });
    expect(editor.querySelector('[data-field="tanggal_mulai"]')?.getAttribute('data-invalid')).toBe('true');
    expect(date.getAttribute('aria-invalid')).toBe('true');
    expect((within(editor).getByLabelText('Keterangan') as HTMLInputElement).value).toBe('baru');
    expect(screen.getByText('Dewi')).toBeInTheDocument();
    expect(reads()).toBe(before);
  });
});
