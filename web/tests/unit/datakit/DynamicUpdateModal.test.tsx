import { act, configure, fireEvent, render, screen, waitFor, within } from '@testing-library/react';
import { DynamicUpdateModal, type DynamicUpdateModalProps } from '@/components/report/DynamicUpdateModal';
import { FieldList } from '@/components/report/FieldList';
import { GlobalAlertListener } from '@/features/shell/GlobalAlertListener';
import { API_CONFIG } from '@/lib/baseUrl';
import { useAlertStore } from '@/stores/alertStore';
import { useAuthStore, type AuthUser } from '@/stores/authStore';
import { json, stubNetwork } from '../fetchStub';

// Generous waits: the whole suite runs in parallel with the server's tests.
configure({ asyncUtilTimeout: 5000 });

const alert = () => useAlertStore.getState().alert;

const columns = [
  { value: 'ID', label: 'ID' },
  { value: 'kode_kantor_cabang', label: 'Kode Kantor Cabang' },
  { value: 'keterangan', label: 'Keterangan' },
  { value: 'dati_II_bpr', label: 'Dati II Bpr' },
  { value: 'tanggal_mulai', label: 'Tanggal Mulai' },
];

beforeEach(() => {
  useAlertStore.setState({ alert: null });
  useAuthStore.setState({ user: { user_id: 1, username: 'ADMIN', token: 'tok-admin', menus: [] } as unknown as AuthUser });
});

function open(props: Partial<DynamicUpdateModalProps> = {}) {
  const onClose = vi.fn();
  const onRefresh = vi.fn();
  render(
    <>
      <DynamicUpdateModal show onClose={onClose} onRefresh={onRefresh} allColumns={columns} jenis="slik" tableName="202512_0_slik_f01" {...props} />
      <GlobalAlertListener />
    </>,
  );
  return { onClose, onRefresh, dialog: screen.getByRole('dialog') };
}

// Picks `label` in the picker whose placeholder is `placeholder`, then presses `button`.
function add(placeholder: string, label: string, button: string) {
  fireEvent.click(screen.getByText(placeholder));
  fireEvent.click(screen.getByRole('option', { name: label }));
  fireEvent.click(screen.getByRole('button', { name: button }));
}

function fill(label: string, value: string, nth = 0) {
  fireEvent.change(screen.getAllByRole('textbox', { name: label })[nth], { target: { value } });
}

function setKeteranganWhereCabang() {
  add('-- Pilih kolom untuk diupdate --', 'Keterangan', 'Tambah Kolom');
  fill('Keterangan', 'DIPERIKSA');
  add('-- Pilih kolom syarat WHERE --', 'Kode Kantor Cabang', 'Tambah Syarat');
  fill('Kode Kantor Cabang', '001');
}

test('posts exactly table, set, where and db to the module endpoint, with the session, and closes on "00"', async () => {
  const net = stubNetwork([['/slik/raw-update', json({ responseCode: '00', responseMessage: 'Data berhasil diperbarui' })]]);
  const { onClose, onRefresh } = open();
  setKeteranganWhereCabang();
  expect(screen.getByText('1 kolom terpilih')).toBeInTheDocument();
  expect(screen.getByText('1 syarat')).toBeInTheDocument();
  fireEvent.click(screen.getByRole('button', { name: 'Eksekusi Update' }));
  await waitFor(() => expect(alert()?.text).toBe('Data berhasil diupdate.'));
  expect(alert()).toMatchObject({ icon: 'success', title: 'Update Data' });
  const sent = net.calls('/raw-update');
  expect(sent).toHaveLength(1);
  expect(sent[0].url).toBe(`${API_CONFIG.BASE_URL}/slik/raw-update`);
  expect(sent[0].method).toBe('POST');
  expect(sent[0].headers.get('Content-Type')).toBe('application/json');
  expect(sent[0].headers.get('Authorization')).toBe('Bearer tok-admin');
  expect(sent[0].body).toBe('{"table":"202512_0_slik_f01","set":{"keterangan":"DIPERIKSA"},"where":{"kode_kantor_cabang":"001"},"db":"pelaporan"}');
  expect(onRefresh).toHaveBeenCalledTimes(1);
  expect(onClose).toHaveBeenCalledTimes(1);
});

test('column names keep their case, "Kosongkan" sends "", a removed column is not sent, "id" in any case is not offered', async () => {
  const net = stubNetwork([['/lapbul/raw-update', json({ responseCode: '00' })]]);
  open({ jenis: undefined });
  fireEvent.click(screen.getByText('-- Pilih kolom untuk diupdate --'));
  const offered = within(screen.getByRole('listbox')).getAllByRole('option').map((o) => o.textContent);
  expect(offered).toEqual(['Kode Kantor Cabang', 'Keterangan', 'Dati II Bpr', 'Tanggal Mulai']);
  fireEvent.click(screen.getByRole('option', { name: 'Dati II Bpr' }));
  fireEvent.click(screen.getByRole('button', { name: 'Tambah Kolom' }));
  fill('Dati II Bpr', 'JAKARTA');
  add('-- Pilih kolom untuk diupdate --', 'Keterangan', 'Tambah Kolom');
  fill('Keterangan', 'X');
  // Adding a column already listed keeps its value.
  add('-- Pilih kolom untuk diupdate --', 'Dati II Bpr', 'Tambah Kolom');
  expect(screen.getByRole('textbox', { name: 'Dati II Bpr' })).toHaveValue('JAKARTA');
  fireEvent.click(within(screen.getByRole('textbox', { name: 'Dati II Bpr' }).closest('li')!).getByTitle('Set kosongkan nilai (empty string)'));
  add('-- Pilih kolom syarat WHERE --', 'Tanggal Mulai', 'Tambah Syarat');
  add('-- Pilih kolom syarat WHERE --', 'Kode Kantor Cabang', 'Tambah Syarat');
  fill('Kode Kantor Cabang', '002');
  fireEvent.click(within(screen.getByRole('textbox', { name: 'Tanggal Mulai' }).closest('li')!).getByTitle('Hapus kolom ini'));
  fireEvent.click(screen.getByRole('button', { name: 'Eksekusi Update' }));
  await waitFor(() => expect(alert()?.title).toBe('Update Data'));
  expect(net.calls('/lapbul/raw-update')[0].body).toBe(
    '{"table":"202512_0_slik_f01","set":{"dati_II_bpr":"","keterangan":"X"},"where":{"kode_kantor_cabang":"002"},"db":"pelaporan"}',
  );
});

test('without a SET column nothing is sent', () => {
  const net = stubNetwork([]);
  open();
  fireEvent.click(screen.getByRole('button', { name: 'Eksekusi Update' }));
  expect(alert()).toMatchObject({ icon: 'warning', title: 'Update Data', text: 'Isi minimal satu kolom yang akan di-update.' });
  expect(net.seen).toHaveLength(0);
});

test('without WHERE it asks first: "Batal" shows "Dibatalkan" and sends nothing; "Ya, lanjutkan" sends where {}', async () => {
  const net = stubNetwork([['/slik/raw-update', json({ responseCode: '00' })]]);
  open();
  expect(screen.getByText('⚠️ Mengubah seluruh data')).toBeInTheDocument();
  add('-- Pilih kolom untuk diupdate --', 'Keterangan', 'Tambah Kolom');
  fill('Keterangan', 'SEMUA');
  fireEvent.click(screen.getByRole('button', { name: 'Eksekusi Update' }));
  expect(alert()).toMatchObject({ title: 'Tanpa Kondisi WHERE', text: 'Tidak ada kondisi WHERE. Semua data dalam tabel akan diupdate! Yakin lanjut?' });
  fireEvent.click(within(screen.getByRole('alertdialog')).getByRole('button', { name: 'Batal' }));
  await waitFor(() => expect(alert()).toMatchObject({ icon: 'info', title: 'Dibatalkan', text: 'Update data dibatalkan.' }));
  expect(net.seen).toHaveLength(0);
  // The dialog and its list are still there.
  expect(screen.getByRole('textbox', { name: 'Keterangan' })).toHaveValue('SEMUA');

  act(() => useAlertStore.setState({ alert: null }));
  fireEvent.click(screen.getByRole('button', { name: 'Eksekusi Update' }));
  fireEvent.click(within(screen.getByRole('alertdialog')).getByRole('button', { name: 'Ya, lanjutkan' }));
  await waitFor(() => expect(alert()?.text).toBe('Data berhasil diupdate.'));
  expect(net.calls('/raw-update')[0].body).toBe('{"table":"202512_0_slik_f01","set":{"keterangan":"SEMUA"},"where":{},"db":"pelaporan"}');
});

const dbError = "Incorrect date value: '31-12-2025x' for column `tanggal_mulai` at row 1";
test.each([
  ['a refusal with 200', () => json({ responseCode: '99', responseMessage: dbError }), 'Update Gagal', dbError],
  ['a refusal with 500', () => json({ responseCode: '99', responseMessage: dbError }, 500), 'Update Gagal', dbError],
  ['a refusal with 400 and no message', () => json({ responseCode: '99', responseMessage: '' }, 400), 'Update Gagal', 'Terjadi kesalahan saat update data.'],
  ['a reply that is not JSON', () => new Response('<html>502</html>', { status: 502 }), 'Koneksi Error', 'Gagal terhubung ke server.'],
  ['a request that fails', () => Promise.reject(new TypeError('Failed to fetch')), 'Koneksi Error', 'Gagal terhubung ke server.'],
])('%s: the alert, and the dialog stays with both lists', async (_name, reply, title, text) => {
  stubNetwork([['/raw-update', reply as () => Response]]);
  const { onClose, onRefresh } = open();
  add('-- Pilih kolom untuk diupdate --', 'Tanggal Mulai', 'Tambah Kolom');
  fill('Tanggal Mulai', '31-12-2025x');
  add('-- Pilih kolom syarat WHERE --', 'Kode Kantor Cabang', 'Tambah Syarat');
  fill('Kode Kantor Cabang', '001');
  fireEvent.click(screen.getByRole('button', { name: 'Eksekusi Update' }));
  await waitFor(() => expect(alert()?.title).toBe(title));
  expect(alert()).toMatchObject({ icon: 'error', text });
  expect(onClose).not.toHaveBeenCalled();
  expect(onRefresh).not.toHaveBeenCalled();
  expect(screen.getByRole('textbox', { name: 'Tanggal Mulai' })).toHaveValue('31-12-2025x');
  expect(screen.getByRole('textbox', { name: 'Kode Kantor Cabang' })).toHaveValue('001');
  expect(screen.getByRole('button', { name: 'Eksekusi Update' })).toBeEnabled();
});

test('while sending the button reads "Memproses Update..." and is disabled', async () => {
  let answer: (r: Response) => void = () => {};
  stubNetwork([['/raw-update', () => new Promise<Response>((r) => (answer = r))]]);
  open();
  setKeteranganWhereCabang();
  fireEvent.click(screen.getByRole('button', { name: 'Eksekusi Update' }));
  const busy = await screen.findByRole('button', { name: 'Memproses Update...' });
  expect(busy).toBeDisabled();
  answer(json({ responseCode: '00' }));
  await waitFor(() => expect(alert()?.text).toBe('Data berhasil diupdate.'));
});

test('title and target table; Escape closes unless an alert is showing', () => {
  stubNetwork([]);
  const { onClose } = open();
  expect(screen.getByText('Update Data Massal (Batch Update)')).toBeInTheDocument();
  expect(screen.getByText(/Tabel target:/)).toHaveTextContent('Tabel target: 202512_0_slik_f01');
  fireEvent.click(screen.getByRole('button', { name: 'Eksekusi Update' })); // the warning alert
  fireEvent.keyDown(window, { key: 'Escape' });
  expect(onClose).not.toHaveBeenCalled();
  act(() => useAlertStore.setState({ alert: null }));
  fireEvent.keyDown(window, { key: 'Escape' });
  expect(onClose).toHaveBeenCalledTimes(1);
});

test('FieldList shows nothing for an empty list and labels by option, else by name', () => {
  const { container, rerender } = render(
    <FieldList type="condition" fields={[]} values={{}} allColumns={columns} onChange={() => {}} onRemove={() => {}} />,
  );
  expect(container).toBeEmptyDOMElement();
  const onChange = vi.fn();
  rerender(<FieldList type="condition" fields={['keterangan', 'unknown_col']} values={{ keterangan: 'a' }} allColumns={columns} onChange={onChange} onRemove={() => {}} />);
  expect(screen.getByText('Keterangan')).toBeInTheDocument();
  expect(screen.getByText('unknown_col')).toBeInTheDocument();
  expect(screen.queryByText('Kosongkan')).toBeNull(); // condition rows have no "empty" button
  fireEvent.change(screen.getByRole('textbox', { name: 'unknown_col' }), { target: { value: 'z' } });
  expect(onChange).toHaveBeenCalledWith('condition', 'unknown_col', 'z');
});
