import { fireEvent, render, screen, waitFor, within } from '@testing-library/react';
import { MenuManagementPage } from '@/features/admin/MenuManagementPage';
import { RoleManagementPage } from '@/features/admin/RoleManagementPage';
import { UserManagementPage } from '@/features/admin/UserManagementPage';
import { resetRuntimeConfigCache } from '@/lib/runtimeConfig';
import { useAlertStore } from '@/stores/alertStore';
import { useAuthStore, type AuthUser } from '@/stores/authStore';
import { json, ok, stubNetwork } from '../fetchStub';

beforeEach(() => {
  resetRuntimeConfigCache();
  useAlertStore.setState({ alert: null });
  useAuthStore.setState({ user: { user_id: 1, username: 'ADMIN', token: 'tok-admin', menus: [] } as unknown as AuthUser });
});

const alert = () => useAlertStore.getState().alert;
const body = (r: { body: string | undefined }) => JSON.parse(r.body ?? 'null');

const users = [
  { user_id: '1', user_name: 'ADMIN', nama_lengkap: 'Admin Sistem', unit_kerja: '001', role_id: 1, role_name: 'admin', nama_kantor: 'Kantor Pusat' },
  { user_id: '3', user_name: 'TELLER01', nama_lengkap: 'Teller Satu', unit_kerja: '001', role_id: 2, role_name: 'TELLER', nama_kantor: 'Kantor Pusat' },
  { user_id: '4', user_name: 'CS02', nama_lengkap: '', unit_kerja: '002', role_id: null, role_name: null, nama_kantor: null },
];
const roles = [
  { role_id: 1, role_name: 'admin', keterangan: 'Administrator Sistem' },
  { role_id: 2, role_name: 'TELLER', keterangan: null },
];

test('the user screen counts, filters on "Belum Ada Role" and sends a cleared role as null', async () => {
  const net = stubNetwork([
    ['/users/', ok()],
    ['/users', ok(users)],
    ['/roles', ok(roles)],
  ]);
  render(<UserManagementPage />);
  await screen.findByText('TELLER01');
  expect(screen.getByTestId('stat-Belum Ada Role')).toHaveTextContent('1');
  expect(screen.getByTestId('stat-Unit Kerja / Cabang')).toHaveTextContent('2');
  expect(net.calls('/users')[0].headers.get('Authorization')).toBe('Bearer tok-admin');

  fireEvent.click(screen.getAllByRole('combobox')[0]); // the role picker
  fireEvent.click(await screen.findByRole('option', { name: 'Belum Ada Role' }));
  expect(screen.queryByText('TELLER01')).toBeNull();
  expect(screen.getByText('CS02')).toBeInTheDocument();
  expect(screen.getByText('Menampilkan 1 - 1 dari 1 pengguna')).toBeInTheDocument();
  fireEvent.click(screen.getByText('Reset Filter'));

  const row = screen.getByText('TELLER01').closest('tr')!;
  fireEvent.click(within(row).getByText('Ubah Role'));
  const dialog = await screen.findByRole('dialog');
  fireEvent.click(within(dialog).getByLabelText('Hapus pilihan'));
  fireEvent.click(within(dialog).getByText('Simpan Perubahan'));
  await waitFor(() => expect(alert()?.title).toBe('Berhasil'));
  const put = net.calls('/users/3')[0];
  expect(put.method).toBe('PUT');
  expect(put.body).toBe('{"role_id":null}');
  expect(put.headers.get('Authorization')).toBe('Bearer tok-admin');
});

test('a failed role save shows the server message and keeps the dialog', async () => {
  stubNetwork([
    ['/users/', json({ responseCode: '01', responseMessage: 'Anda tidak memiliki hak akses untuk fitur ini.', responseData: null }, 403)],
    ['/users', ok(users)],
    ['/roles', ok(roles)],
  ]);
  render(<UserManagementPage />);
  fireEvent.click(within((await screen.findByText('CS02')).closest('tr')!).getByText('Ubah Role'));
  fireEvent.click(within(await screen.findByRole('dialog')).getByText('Simpan Perubahan'));
  await waitFor(() => expect(alert()).toMatchObject({ title: 'Gagal Menyimpan', text: 'Anda tidak memiliki hak akses untuk fitur ini.' }));
  expect(screen.getByRole('dialog')).toBeInTheDocument();
});

test('a failed read of the user screen opens the load dialog', async () => {
  stubNetwork([
    ['/users', ok(users)],
    ['/roles', json({ responseCode: '99', responseMessage: 'x' }, 500)],
  ]);
  render(<UserManagementPage />);
  await waitFor(() => expect(alert()).toMatchObject({ title: 'Gagal Memuat Data', text: 'Terjadi kesalahan saat memuat data user atau role.' }));
});

const menus = [
  { menu_id: '99', menu_name: 'Pengaturan Aplikasi', path: '/app/pengaturan', icon: 'Settings', parent_id: null, order_num: 99, aktif: 1 },
  { menu_id: '99-4', menu_name: 'Manajemen User', path: null, icon: null, parent_id: '99', order_num: 4, aktif: 1 },
  { menu_id: '99-6', menu_name: 'Hak Akses Role', path: '/app/pengaturan/role', icon: 'KeyRound', parent_id: '99', order_num: 6, aktif: 1 },
  { menu_id: '7', menu_name: 'TKS', path: '/app/tks', icon: 'Activity', parent_id: null, order_num: 7, aktif: 0 },
];

test('the menu screen flips the status keeping the listed values, nulls included', async () => {
  const net = stubNetwork([
    ['/menus/', ok()],
    ['/menus', ok(menus)],
  ]);
  render(<MenuManagementPage />);
  const row = (await screen.findByText('Manajemen User')).closest('tr')!;
  expect(within(row).getByText('Header / Group')).toBeInTheDocument();
  expect(within(row).getByText('Pengaturan Aplikasi')).toBeInTheDocument();
  fireEvent.click(within(row).getByText('Aktif'));
  await waitFor(() => expect(net.calls('/menus/99-4')).toHaveLength(1));
  const put = net.calls('/menus/99-4')[0];
  expect(put.method).toBe('PUT');
  expect(body(put)).toEqual({ menu_id: '99-4', menu_name: 'Manajemen User', path: null, icon: null, parent_id: '99', order_num: 4, aktif: 0 });
  await waitFor(() => expect(net.calls('/menus').filter((r) => r.method === 'GET')).toHaveLength(2));
});

test('a new menu is validated, then posted trimmed with a null parent and its order', async () => {
  const net = stubNetwork([['/menus', (req) => (req.method === 'POST' ? ok() : ok(menus))]]);
  render(<MenuManagementPage />);
  await screen.findByText('Manajemen User');
  fireEvent.click(screen.getByText('Tambah Menu'));
  const dialog = await screen.findByRole('dialog');
  fireEvent.click(within(dialog).getByText('Simpan Menu'));
  expect(alert()).toMatchObject({ title: 'Validasi Gagal', text: 'Menu ID dan Nama Menu wajib diisi.' });
  fireEvent.change(within(dialog).getByPlaceholderText('Contoh: 3-9, 99-4, atau 10'), { target: { value: ' 13 ' } });
  fireEvent.change(within(dialog).getByPlaceholderText('Contoh: Proses SLIK Tahap 2'), { target: { value: ' Baru ' } });
  fireEvent.click(within(dialog).getByText('Simpan Menu'));
  await waitFor(() => expect(alert()).toMatchObject({ title: 'Berhasil', text: 'Menu baru berhasil disimpan.' }));
  const post = net.seen.find((r) => r.method === 'POST')!;
  expect(body(post)).toEqual({ menu_id: '13', menu_name: 'Baru', path: '', icon: '', parent_id: null, order_num: 5, aktif: 1 });
});

test('the role screen opens on the administrator, then saves the ticked tree of another role', async () => {
  const net = stubNetwork([
    ['/roles/1/permissions', ok([])],
    ['/roles/2/permissions', (req) => (req.method === 'POST' ? ok() : ok(['7']))],
    ['/roles', ok(roles)],
    ['/menus', ok(menus)],
  ]);
  render(<RoleManagementPage />);
  await screen.findByText('Role Administrator Utama:');
  expect(screen.queryAllByRole('checkbox')).toHaveLength(0);
  expect(screen.queryByText('Simpan Hak Akses')).toBeNull();

  fireEvent.click(screen.getByText('TELLER'));
  await screen.findByText('Mengonfigurasi: TELLER (ID: 2)');
  // The stored grant of the inactive "7" counts, though no box shows it.
  expect(await screen.findByTestId('grant-count')).toHaveTextContent('1 / 3 Menu');
  const box = (name: string) => within(screen.getByText(name).closest('label')!).getByRole('checkbox');
  fireEvent.click(box('Hak Akses Role'));
  expect(box('Pengaturan Aplikasi')).toBeChecked();
  expect(box('Manajemen User')).not.toBeChecked();
  fireEvent.click(screen.getByText('Simpan Hak Akses'));
  await waitFor(() => expect(alert()?.title).toBe('Berhasil Menyimpan'));
  expect(alert()?.text).toBe("Hak akses untuk role 'TELLER' telah diperbarui (3 menu aktif).");
  const saved = body(net.seen.filter((r) => r.method === 'POST')[0]);
  expect(saved.role_id).toBe(2);
  expect([...saved.menu_ids].sort()).toEqual(['7', '99', '99-6']);

  fireEvent.click(screen.getByText('Pilih Semua'));
  fireEvent.click(screen.getByText('Simpan Hak Akses'));
  await waitFor(() => expect(net.seen.filter((r) => r.method === 'POST')).toHaveLength(2));
  expect([...body(net.seen.filter((r) => r.method === 'POST')[1]).menu_ids].sort()).toEqual(['99', '99-4', '99-6']);
});

test.each([
  ['the user screen', () => <UserManagementPage />, '/users', 'Tidak ada user yang ditemukan'],
  ['the menu screen', () => <MenuManagementPage />, '/menus', 'Tidak ada menu yang ditemukan'],
])('%s read with a 403 says the session may not, with no search hint and no failure box', async (_name, draw, path, empty) => {
  stubNetwork([
    [path, json({ responseCode: '03', responseMessage: 'Anda tidak memiliki hak akses untuk fitur ini.', responseData: null }, 403)],
    ['/roles', json({ responseCode: '03', responseMessage: 'Anda tidak memiliki hak akses untuk fitur ini.', responseData: null }, 403)],
  ]);
  render(draw());
  expect(await screen.findByTestId('list-denied')).toHaveTextContent('Anda tidak memiliki hak akses untuk fitur ini.');
  expect(screen.queryByText(empty)).toBeNull();
  expect(screen.queryByText(/Coba sesuaikan kata kunci/)).toBeNull();
  expect(alert()).toBeNull();
});
