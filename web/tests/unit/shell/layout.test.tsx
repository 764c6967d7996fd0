import { act, fireEvent, render, screen, waitFor, within } from '@testing-library/react';
import { useState } from 'react';
import { MemoryRouter, Navigate, Route, Routes, useLocation, useNavigate, type NavigateFunction } from 'react-router';
import { CommandPalette } from '@/features/shell/CommandPalette';
import { ComingSoon } from '@/features/shell/ComingSoon';
import { GlobalAlertListener } from '@/features/shell/GlobalAlertListener';
import { HeaderBar } from '@/features/shell/HeaderBar';
import { MainLayout } from '@/features/shell/MainLayout';
import { Sidebar } from '@/features/shell/Sidebar';
import { WorkspaceTabBar } from '@/features/shell/WorkspaceTabBar';
import { RIBBON_GROUPS, RIBBON_TABS } from '@/features/shell/headerData';
import { ZoomControlWidget } from '@/features/shell/ZoomControlWidget';
import { escapeLayerCount } from '@/components/escapeLayers';
import { DEFAULT_FAVORITES, STATIC_MENUS, buildMenuTree } from '@/lib/menus';
import { resetRuntimeConfigCache } from '@/lib/runtimeConfig';
import { registerTabSheet, useTabSheet } from '@/lib/tabSheets';
import { useAlertStore } from '@/stores/alertStore';
import { useAuthStore, type AuthUser } from '@/stores/authStore';
import { useFavoritesStore } from '@/stores/favoritesStore';
import { usePermissionStore } from '@/stores/permissionStore';
import { DEFAULT_BERANDA_TAB, useTabWorkspaceStore } from '@/stores/tabWorkspaceStore';
import { useZoomStore } from '@/stores/zoomStore';
import { ok, stubNetwork } from '../fetchStub';

const admin = { user_id: 1, username: 'ADMIN', user_name: 'ADMIN', nama_lengkap: 'Administrator', unit_kerja: '001', nama_kantor: 'KANTOR PUSAT', alamat_kantor: '', role_id: 1, token: 't', menus: [] } as AuthUser;

function resetTabs() {
  useTabWorkspaceStore.setState({ tabs: [{ ...DEFAULT_BERANDA_TAB }], activeTabId: '/app', splitTabPath: null });
}

beforeEach(() => {
  // jsdom does not scroll.
  vi.spyOn(window, 'scrollTo').mockImplementation(() => {});
  resetRuntimeConfigCache();
  localStorage.clear();
  sessionStorage.clear();
  useAlertStore.setState({ alert: null });
  useAuthStore.setState({ user: admin, initialized: true });
  useZoomStore.getState().setZoom(100);
  resetTabs();
  stubNetwork([['/auth/my-menus', ok(['99', '99-4'])]]);
});
afterEach(() => vi.restoreAllMocks());

describe('the main layout', () => {
  const mounts: Record<string, number> = {};
  function Typing({ name }: { name: string }) {
    const [value, setValue] = useState('');
    useState(() => (mounts[name] = (mounts[name] ?? 0) + 1));
    useTabSheet(() => ({ headers: ['v'], rows: [{ v: value }] }));
    return <input data-testid={`screen-${name}`} value={value} onChange={(e) => setValue(e.target.value)} />;
  }
  const A = () => <Typing name="a" />;
  const B = () => <Typing name="b" />;
  const Home = () => <p>Layar Beranda</p>;
  const resolve = (path: string) => ({ '/app': Home, '/app/slik/proses': A, '/app/scv/proses': B, '/app/scv-lps': B })[path] ?? null;

  let navigate: NavigateFunction;
  let location = '';
  function Probe() {
    navigate = useNavigate();
    location = useLocation().pathname;
    return null;
  }

  const draw = async (start = '/app/slik/proses') => {
    for (const k of Object.keys(mounts)) delete mounts[k];
    render(
      <MemoryRouter initialEntries={[start]}>
        <Probe />
        <Routes>
          <Route path="/app" element={<MainLayout resolveScreen={resolve} />}>
            <Route path="rbb" element={<Navigate to="/app/rbb/proses" replace />} />
            <Route path="*" element={<ComingSoon />} />
          </Route>
          <Route path="/login" element={<p>Layar Login</p>} />
        </Routes>
      </MemoryRouter>,
    );
    // The layout shows its spinner for a moment before the screens.
    await waitFor(() => expect(screen.queryByText('Memuat tampilan...')).toBeNull());
  };
  const go = (path: string) => act(() => void navigate(path));
  const paths = () => useTabWorkspaceStore.getState().tabs.map((t) => t.path);

  test('each tab\'s screen is mounted once: switching tabs and the split view keep typed input', async () => {
    await draw();
    const a = await screen.findByTestId('screen-a');
    fireEvent.change(a, { target: { value: 'ketikan' } });
    await go('/app/scv-lps');
    const b = await screen.findByTestId('screen-b');
    expect(paths()).toEqual(['/app', '/app/slik/proses', '/app/scv-lps']);
    expect(a.closest('[hidden]')).not.toBeNull();
    expect(b.closest('[hidden]')).toBeNull();
    await go('/app/slik/proses');
    expect(a.closest('[hidden]')).toBeNull();
    expect((a as HTMLInputElement).value).toBe('ketikan');

    act(() => useTabWorkspaceStore.getState().toggleSplitTab('/app/scv-lps'));
    expect(screen.getByText('Panel Kiri (Aktif)')).toBeInTheDocument();
    expect(screen.getByText('Panel Kanan (Pembanding)')).toBeInTheDocument();
    expect(a.closest('[hidden]')).toBeNull();
    expect(b.closest('[hidden]')).toBeNull();
    fireEvent.click(screen.getByRole('button', { name: 'Tutup Split' }));
    expect(screen.queryByText('Panel Kiri (Aktif)')).toBeNull();
    expect(screen.getByTestId('screen-a')).toBe(a);
    expect((a as HTMLInputElement).value).toBe('ketikan');
    expect(mounts).toEqual({ a: 1, b: 1 });

    // Closing a tab ends its screen.
    act(() => useTabWorkspaceStore.getState().closeTab('/app/scv-lps', (p) => void navigate(p)));
    expect(screen.queryByTestId('screen-b')).toBeNull();
  });

  test('"/app/rbb" is redirected and gets no tab; an unknown address shows the placeholder in its tab', async () => {
    await draw('/app');
    await screen.findByText('Layar Beranda');
    await go('/app/rbb');
    await waitFor(() => expect(location).toBe('/app/rbb/proses'));
    expect(paths()).toEqual(['/app', '/app/rbb/proses']);
    await go('/app/tidak-ada');
    await waitFor(() => expect(useTabWorkspaceStore.getState().activeTabId).toBe('/app/tidak-ada'));
    // Shown in the active tab; the hidden "/app/rbb/proses" tab, without a screen here, has its own.
    await waitFor(() => expect(screen.getAllByText('Fitur Sedang Dipersiapkan').filter((e) => !e.closest('[hidden]'))).toHaveLength(1));
    expect(screen.getByRole('tablist', { name: 'Tab Workspace' })).toHaveTextContent('/app/tidak-ada');
  });

  test('Ctrl+K, Alt+M and Ctrl+F act once and keep the browser\'s own action off; Escape closes the palette and the find bar', async () => {
    await draw('/app');
    await screen.findByText('Layar Beranda');
    const k = new KeyboardEvent('keydown', { key: 'k', ctrlKey: true, bubbles: true, cancelable: true });
    act(() => void window.dispatchEvent(k));
    expect(k.defaultPrevented).toBe(true);
    expect(await screen.findByPlaceholderText('Cari form, kode (misal: 1401, CR101, Kredit, Neraca)...')).toBeInTheDocument();
    const f = new KeyboardEvent('keydown', { key: 'f', ctrlKey: true, bubbles: true, cancelable: true });
    act(() => void window.dispatchEvent(f));
    expect(f.defaultPrevented).toBe(true);
    fireEvent.change(screen.getByPlaceholderText('Cari di halaman ini...'), { target: { value: 'abc' } });
    fireEvent.keyDown(window, { key: 'Escape' });
    expect(screen.queryByPlaceholderText('Cari di halaman ini...')).toBeNull();
    expect(screen.queryByPlaceholderText('Cari form, kode (misal: 1401, CR101, Kredit, Neraca)...')).toBeNull();
    act(() => void window.dispatchEvent(new KeyboardEvent('keydown', { key: 'f', ctrlKey: true })));
    expect((screen.getByPlaceholderText('Cari di halaman ini...') as HTMLInputElement).value).toBe('');

    // A key a displayed table already acted on is left alone.
    const claimed = new KeyboardEvent('keydown', { key: 'm', altKey: true, bubbles: true, cancelable: true });
    claimed.preventDefault();
    act(() => void window.dispatchEvent(claimed));
    expect(screen.queryByRole('dialog', { name: 'Daftar Menu Navigasi' })).toBeNull();
    act(() => void window.dispatchEvent(new KeyboardEvent('keydown', { key: 'm', altKey: true, cancelable: true })));
    expect(await screen.findByRole('dialog', { name: 'Daftar Menu Navigasi' })).toBeInTheDocument();
    // The drawer shows the menus the server granted, plus the event reports.
    await waitFor(() => expect(screen.getAllByTestId('drawer-root').map((b) => b.textContent)).toEqual([
      'Laporan Insidental (PMDK)', 'Strategi Anti-Fraud (SAFT)', 'PKAP & EKAP (Akuntan Publik)', 'Keuangan Berkelanjutan (LSF)', 'Pengaturan Aplikasi',
    ]));
  });

  test('without a signed-in user it goes to the sign-in screen', async () => {
    useAuthStore.setState({ user: null });
    await draw('/app');
    expect(await screen.findByText('Layar Login')).toBeInTheDocument();
  });
});

describe('zoom control', () => {
  const press = (init: KeyboardEventInit) => {
    const e = new KeyboardEvent('keydown', { cancelable: true, bubbles: true, ...init });
    act(() => void window.dispatchEvent(e));
    return e;
  };

  test('one key handler however many controls; none without a control; keys go past the buttons\' 140', () => {
    const { unmount } = render(
      <>
        <ZoomControlWidget />
        <ZoomControlWidget variant="full" />
      </>,
    );
    expect(press({ key: '=', ctrlKey: true }).defaultPrevented).toBe(true);
    expect(useZoomStore.getState().zoom).toBe(105);
    press({ key: '-', metaKey: true });
    press({ key: '-', metaKey: true });
    expect(useZoomStore.getState().zoom).toBe(95);
    press({ key: '0', ctrlKey: true });
    expect(useZoomStore.getState().zoom).toBe(100);
    act(() => useZoomStore.getState().setZoom(140));
    expect(screen.getByTitle('Perbesar Font & Tampilan [Ctrl +]')).toBeDisabled();
    expect(screen.getByTitle('Perbesar Tampilan (Ctrl + +)')).toBeDisabled();
    press({ key: '+', ctrlKey: true, shiftKey: true });
    expect(useZoomStore.getState().zoom).toBe(145);
    act(() => useZoomStore.getState().setZoom(80));
    expect(screen.getByTitle('Perkecil Font & Tampilan [Ctrl -]')).toBeDisabled();
    unmount();
    expect(press({ key: '=', ctrlKey: true }).defaultPrevented).toBe(false);
    expect(useZoomStore.getState().zoom).toBe(80);
  });

  test('the preset list marks 100 and the large sizes, applies a choice and closes', () => {
    render(<ZoomControlWidget />);
    fireEvent.click(screen.getByTitle('Pilih Ukuran Font / Skala Tampilan'));
    const menu = screen.getByRole('menu');
    expect(within(menu).getByText('Skala Zoom')).toBeInTheDocument();
    expect(within(menu).getAllByRole('menuitemradio')).toHaveLength(10);
    expect(within(menu).getAllByText('Besar')).toHaveLength(4);
    fireEvent.click(within(menu).getByText('120%'));
    expect(useZoomStore.getState().zoom).toBe(120);
    expect(screen.queryByRole('menu')).toBeNull();
    fireEvent.click(screen.getByTitle('Pilih Ukuran Font / Skala Tampilan'));
    fireEvent.click(screen.getByTitle('Kembali ke standar 100%'));
    expect(useZoomStore.getState().zoom).toBe(100);
  });
});

describe('drawer and palette', () => {
  beforeEach(() => {
    usePermissionStore.setState({ menus: [...STATIC_MENUS], tree: buildMenuTree(STATIC_MENUS), loading: false });
    useFavoritesStore.setState({ favorites: [...DEFAULT_FAVORITES] });
  });

  test('the drawer opens one root at a time, a search hit without children opens its own path, a favourite goes away', () => {
    const open = vi.fn();
    const close = vi.fn();
    render(<Sidebar isOpen onClose={close} onOpenPath={open} />);
    expect(screen.getByText('4 Form')).toBeInTheDocument();
    fireEvent.click(screen.getByRole('button', { name: 'Pengaturan Aplikasi' }));
    expect(screen.getByRole('button', { name: 'Manajemen User' })).toBeInTheDocument();
    fireEvent.click(screen.getByRole('button', { name: 'OBOX' }));
    expect(screen.queryByRole('button', { name: 'Manajemen User' })).toBeNull();
    expect(screen.getByRole('button', { name: 'Entry Buku' })).toBeInTheDocument();
    fireEvent.click(screen.getAllByTitle('Hapus dari favorit')[0]);
    expect(screen.getByText('3 Form')).toBeInTheDocument();
    fireEvent.change(screen.getByPlaceholderText('Cari menu pelaporan...'), { target: { value: 'slik' } });
    expect(screen.queryByText('Form Favorit Saya')).toBeNull();
    expect(screen.getAllByTestId('drawer-root').map((b) => b.textContent)).toEqual(['SLIK OJK']);
    fireEvent.click(screen.getByRole('button', { name: 'SLIK OJK' }));
    expect(open).toHaveBeenCalledWith('/app/slik');
    expect(close).toHaveBeenCalled();
  });

  test('Escape closes the drawer; no match says so', () => {
    const close = vi.fn();
    const before = escapeLayerCount();
    render(<Sidebar isOpen onClose={close} onOpenPath={() => {}} />);
    // The drawer is an overlay of the Escape stack, so a table under it can tell it is covered.
    expect(escapeLayerCount()).toBe(before + 1);
    fireEvent.change(screen.getByPlaceholderText('Cari menu pelaporan...'), { target: { value: 'tidak ada' } });
    expect(screen.getByText('Tidak ada menu yang sesuai')).toBeInTheDocument();
    fireEvent.keyDown(window, { key: 'Escape' });
    expect(close).toHaveBeenCalledTimes(1);
  });

  test('the palette shows 30 rows, Up on the first selects the last, Enter opens it; a query narrows', () => {
    const go = vi.fn();
    const close = vi.fn();
    render(<CommandPalette isOpen onClose={close} onNavigate={go} />);
    const input = screen.getByPlaceholderText('Cari form, kode (misal: 1401, CR101, Kredit, Neraca)...');
    const options = () => screen.getAllByRole('option');
    expect(options()).toHaveLength(30);
    expect(screen.getByText('30 opsi tersedia')).toBeInTheDocument();
    fireEvent.keyDown(input, { key: 'ArrowUp' });
    expect(options()[29]).toHaveAttribute('aria-selected', 'true');
    fireEvent.keyDown(input, { key: 'ArrowDown' });
    expect(options()[0]).toHaveAttribute('aria-selected', 'true');
    fireEvent.keyDown(input, { key: 'ArrowUp' });
    fireEvent.keyDown(input, { key: 'Enter' });
    expect(go).toHaveBeenCalledWith('/app/obox/proses');
    expect(close).toHaveBeenCalled();
    fireEvent.change(input, { target: { value: '0600' } });
    expect(options().map((o) => o.textContent)).toEqual([
      expect.stringContaining('Form 0600 - Kredit Yang Diberikan'),
      expect.stringContaining('Form 0600 - Daftar Kredit Diberikan'),
    ]);
    fireEvent.change(input, { target: { value: 'zzzz' } });
    expect(screen.getByText('Tidak ada menu atau form yang cocok')).toBeInTheDocument();
  });
});

describe('tab bar', () => {
  beforeEach(() => {
    const s = useTabWorkspaceStore.getState();
    s.openTab('Manajemen User', '/app/pengaturan/user');
    s.openTab('Hak Akses Role', '/app/pengaturan/role');
  });

  test('middle click closes a closable tab but not a pinned one; a double click announces a refresh', () => {
    const go = vi.fn();
    render(<WorkspaceTabBar onNavigate={go} />);
    expect(screen.getByText('3/7 Tab')).toBeInTheDocument();
    const tab = (path: string) => document.querySelector(`[data-tab-path="${path}"]`)!;
    act(() => useTabWorkspaceStore.getState().togglePinTab('/app/pengaturan/user'));
    fireEvent(tab('/app/pengaturan/user'), new MouseEvent('auxclick', { button: 1, bubbles: true }));
    expect(tab('/app/pengaturan/user')).not.toBeNull();
    fireEvent(tab('/app/pengaturan/role'), new MouseEvent('auxclick', { button: 1, bubbles: true }));
    expect(tab('/app/pengaturan/role')).toBeNull();
    expect(go).toHaveBeenCalledWith('/app/pengaturan/user');
    const refreshed = vi.fn();
    window.addEventListener('kuvo:refresh-active-tab', refreshed);
    fireEvent.doubleClick(tab('/app'));
    window.removeEventListener('kuvo:refresh-active-tab', refreshed);
    expect(refreshed).toHaveBeenCalledTimes(1);
    fireEvent.click(tab('/app'));
    expect(go).toHaveBeenLastCalledWith('/app');
  });

  test('the menu: split with the first other tab, the export only with a sheet, closing others', () => {
    render(<WorkspaceTabBar onNavigate={() => {}} />);
    fireEvent.click(screen.getByTitle('Opsi Tab Workspace'));
    const exportItem = screen.getByRole('menuitem', { name: 'Ekspor Semua Tab (.xlsx)' });
    expect(exportItem).toBeDisabled();
    expect(exportItem).toHaveAttribute('title', 'Tidak ada tab dengan data tabel untuk diekspor');
    let off: () => void = () => {};
    act(() => void (off = registerTabSheet('/app/pengaturan/user', () => ({ rows: [] }))));
    expect(screen.getByRole('menuitem', { name: 'Ekspor Semua Tab (.xlsx)' })).toBeEnabled();
    off();
    fireEvent.click(screen.getByRole('menuitem', { name: 'Bandingkan 2 Form (Split)' }));
    expect(useTabWorkspaceStore.getState().splitTabPath).toBe('/app');
    expect(screen.getByText('Split Dual View')).toBeInTheDocument();
    fireEvent.click(screen.getByTitle('Opsi Tab Workspace'));
    fireEvent.click(screen.getByRole('menuitem', { name: 'Tutup Split Dual View' }));
    expect(useTabWorkspaceStore.getState().splitTabPath).toBeNull();
    fireEvent.click(screen.getByTitle('Opsi Tab Workspace'));
    fireEvent.click(screen.getByRole('menuitem', { name: 'Tutup Tab Lainnya' }));
    expect(useTabWorkspaceStore.getState().tabs.map((t) => t.path)).toEqual(['/app', '/app/pengaturan/role']);
  });
});

/** The window's height as the shell reads it (jsdom's own is 768). */
function windowHeight(px: number) {
  Object.defineProperty(window, 'innerHeight', { configurable: true, writable: true, value: px });
  act(() => void window.dispatchEvent(new Event('resize')));
}

describe('header', () => {
  // The full ribbon of a tall window; the folded one of a short window has its own test.
  beforeEach(() => windowHeight(900));
  afterEach(() => windowHeight(768));
  const drawHeader = (path = '/app') => {
    const go = vi.fn();
    let at = '';
    function Where() {
      at = useLocation().pathname;
      return null;
    }
    render(
      <MemoryRouter initialEntries={[path]}>
        <Where />
        <HeaderBar user={admin} onLogout={() => {}} drawerOpen={false} onToggleDrawer={() => {}} onNavigate={go} />
        <GlobalAlertListener />
      </MemoryRouter>,
    );
    return { go, at: () => at };
  };
  const ribbonTab = (name: string) => within(screen.getByTestId('ribbon-tabs')).getByRole('tab', { name: new RegExp(`^${name}`) });

  test('the active tab collapsed only expands, then goes home; crs always goes home; a double click toggles and is stored', () => {
    localStorage.setItem('rovalt_ribbon_collapsed', 'true');
    const { go } = drawHeader('/app/lapbul-bpr/report');
    expect(ribbonTab('Lapbul BPR')).toHaveAttribute('aria-selected', 'true');
    expect(screen.queryByTestId('ribbon-groups')).toBeNull();
    fireEvent.click(ribbonTab('Lapbul BPR'));
    expect(go).not.toHaveBeenCalled();
    expect(screen.getByRole('region', { name: 'Pelaporan Bulanan' })).toBeInTheDocument();
    fireEvent.click(ribbonTab('Lapbul BPR'));
    expect(go).toHaveBeenCalledWith('/app/lapbul-bpr/proses');
    fireEvent.click(ribbonTab('SLIK OJK'));
    expect(go).toHaveBeenCalledTimes(1);
    expect(screen.getByRole('region', { name: 'Debitur & Tagihan' })).toBeInTheDocument();
    fireEvent.click(ribbonTab('CRS'));
    expect(go).toHaveBeenLastCalledWith('/app/crs');
    fireEvent.doubleClick(ribbonTab('CRS'));
    expect(localStorage.getItem('rovalt_ribbon_collapsed')).toBe('true');
    fireEvent.click(ribbonTab('CRS'));
    expect(go).toHaveBeenLastCalledWith('/app/crs');
    expect(localStorage.getItem('rovalt_ribbon_collapsed')).toBe('false');
    expect(screen.getByRole('button', { name: /Ciutkan/ })).toHaveAttribute('title', 'Ciutkan Ribbon Toolbar (Ctrl+F1)');
  });

  test('a short window folds the ribbon to its tabs: a tab opens its groups over the screen, closed by a command, Escape or a press outside; every command keeps its label', () => {
    windowHeight(700);
    const { go } = drawHeader('/app/lapbul-bpr/report');
    expect(screen.getByTestId('ribbon')).toHaveAttribute('data-folded', 'true');
    expect(screen.queryByTestId('ribbon-groups')).toBeNull();
    expect(screen.getByRole('button', { name: /Buka Ribbon/ })).toHaveAttribute('title', 'Sematkan / Buka Ribbon Toolbar (Ctrl+F1)');

    // The active tab opens its panel without going anywhere; Escape shuts it.
    fireEvent.click(ribbonTab('Lapbul BPR'));
    expect(go).not.toHaveBeenCalled();
    expect(within(screen.getByTestId('ribbon-panel')).getByRole('region', { name: 'Pelaporan Bulanan' })).toBeInTheDocument();
    expect(screen.getByRole('button', { name: /Ciutkan/ })).toBeInTheDocument();
    fireEvent.keyDown(window, { key: 'Escape' });
    expect(screen.queryByTestId('ribbon-panel')).toBeNull();

    // A press outside the ribbon shuts it; a press on its own tabs does not.
    fireEvent.click(ribbonTab('SLIK OJK'));
    fireEvent.mouseDown(ribbonTab('SLIK OJK'));
    expect(screen.getByRole('region', { name: 'Debitur & Tagihan' })).toBeInTheDocument();
    fireEvent.mouseDown(document.body);
    expect(screen.queryByTestId('ribbon-panel')).toBeNull();

    // A command chosen runs and shuts the panel.
    fireEvent.click(ribbonTab('SLIK OJK'));
    fireEvent.click(within(screen.getByRole('region', { name: 'Debitur & Tagihan' })).getByRole('button', { name: 'Daftar Debius' }));
    expect(go).toHaveBeenLastCalledWith('/app/slik/debius');
    expect(screen.queryByTestId('ribbon-panel')).toBeNull();

    // The open panel's tab clicked again goes home, as the expanded ribbon's does.
    fireEvent.click(ribbonTab('SLIK OJK'));
    fireEvent.click(ribbonTab('SLIK OJK'));
    expect(go).toHaveBeenLastCalledWith('/app/slik/proses');
    expect(screen.queryByTestId('ribbon-panel')).toBeNull();

    // Every tab's every command is in its panel under its own label, with the utilities.
    for (const tab of RIBBON_TABS) {
      fireEvent.click(ribbonTab(tab.label));
      const panel = screen.getByTestId('ribbon-panel');
      for (const group of RIBBON_GROUPS.filter((g) => g.tab === tab.id)) {
        const region = within(panel).getByRole('region', { name: group.title });
        for (const entry of group.entries) expect(within(region).getByRole('button', { name: new RegExp(`^${entry.title.replace(/[()&/]/g, '\\$&')}`) })).toBeInTheDocument();
      }
      expect(within(within(panel).getByRole('region', { name: 'Utilitas' })).getByRole('button', { name: /Keluar/ })).toBeInTheDocument();
      fireEvent.keyDown(window, { key: 'Escape' });
    }

    // The stored choice stays the tall window's: a double click still toggles it.
    fireEvent.doubleClick(ribbonTab('CRS'));
    expect(localStorage.getItem('rovalt_ribbon_collapsed')).toBe('true');
    // A taller window lays the groups out again, as stored (collapsed here).
    windowHeight(900);
    expect(screen.getByTestId('ribbon')).not.toHaveAttribute('data-folded');
    expect(screen.queryByTestId('ribbon-panel')).toBeNull();
  });

  test('header keys: "?" opens the guide unless typing, Ctrl+/ always; Alt+R asks first; a claimed key does nothing', () => {
    drawHeader();
    const input = document.createElement('input');
    document.body.append(input);
    input.focus();
    fireEvent.keyDown(input, { key: '?', shiftKey: true });
    expect(screen.queryByText('Daftar Shortcut Keyboard KUVO')).toBeNull();
    fireEvent.keyDown(input, { key: '/', ctrlKey: true });
    expect(screen.getByText('Daftar Shortcut Keyboard KUVO')).toBeInTheDocument();
    expect(screen.getAllByRole('listitem').length).toBeGreaterThanOrEqual(13);
    fireEvent.keyDown(window, { key: 'Escape' });
    expect(screen.queryByText('Daftar Shortcut Keyboard KUVO')).toBeNull();
    input.remove();

    const claimed = new KeyboardEvent('keydown', { key: 'r', altKey: true, bubbles: true, cancelable: true });
    claimed.preventDefault();
    act(() => void window.dispatchEvent(claimed));
    expect(useAlertStore.getState().alert).toBeNull();
    const e = new KeyboardEvent('keydown', { key: 'r', altKey: true, bubbles: true, cancelable: true });
    act(() => void window.dispatchEvent(e));
    expect(e.defaultPrevented).toBe(true);
    expect(screen.getByText('Muat Ulang Referensi?')).toBeInTheDocument();
  });

  test('titles follow the path; the profile menu shows the session and closes on a click elsewhere', () => {
    drawHeader('/app/sipesat');
    expect(screen.getByTestId('header-module')).toHaveTextContent('ROVALT Zuzov');
    expect(screen.getByTestId('header-institution')).toHaveTextContent('KANTOR PUSAT');
    expect(ribbonTab('SIPESAT')).toHaveAttribute('aria-selected', 'true');
    fireEvent.click(screen.getByRole('button', { name: /Administrator/ }));
    const menu = screen.getByRole('menu');
    expect(menu).toHaveTextContent('@ADMIN • KANTOR PUSAT');
    expect(within(menu).getByText('Tema: Mode Terang')).toBeInTheDocument();
    fireEvent.click(within(menu).getByText('Sesi Aktif'));
    expect(screen.getByRole('menu')).toBeInTheDocument();
    fireEvent.click(document.body);
    expect(screen.queryByRole('menu')).toBeNull();
  });
});

test('the alert dialog draws the given button colours and, reversed, the confirm button first', () => {
  render(<GlobalAlertListener />);
  act(() =>
    useAlertStore.getState().showAlert({ title: 'T', showCancelButton: true, confirmButtonText: 'Ya', cancelButtonText: 'Batal', confirmButtonColor: '#e11d48', cancelButtonColor: '#64748b', reverseButtons: true }),
  );
  const confirm = screen.getByRole('button', { name: 'Ya' });
  const cancel = screen.getByRole('button', { name: 'Batal' });
  expect(confirm.style.backgroundColor).toBe('rgb(225, 29, 72)');
  expect(cancel.style.backgroundColor).toBe('rgb(100, 116, 139)');
  expect(confirm.parentElement!.className).toContain('flex-row-reverse');
  // Without the options the dialog is as before.
  act(() => useAlertStore.getState().showAlert({ title: 'U', showCancelButton: true }));
  expect(screen.getByRole('button', { name: 'Mengerti' }).style.backgroundColor).toBe('');
  expect(screen.getByRole('button', { name: 'Mengerti' }).parentElement!.className).not.toContain('flex-row-reverse');
});
