import { DEFAULT_FAVORITES, STATIC_MENUS } from '@/lib/menus';
import { resetRuntimeConfigCache } from '@/lib/runtimeConfig';
import { useAuthStore, type AuthUser } from '@/stores/authStore';
import { readFavorites, useFavoritesStore } from '@/stores/favoritesStore';
import { allowedMenus, usePermissionStore } from '@/stores/permissionStore';
import { DEFAULT_BERANDA_TAB, evictionCandidate, useTabWorkspaceStore, type WorkspaceTab } from '@/stores/tabWorkspaceStore';
import { clampZoom, parseStoredZoom, useZoomStore } from '@/stores/zoomStore';
import { json, ok, stubNetwork } from '../fetchStub';

describe('zoom', () => {
  // jsdom's style object drops "zoom"; what the store writes is watched at the call.
  let written: string[] = [];
  beforeEach(() => {
    useZoomStore.getState().setZoom(100);
    written = [];
    vi.spyOn(CSSStyleDeclaration.prototype, 'setProperty').mockImplementation(function (this: CSSStyleDeclaration, name: string, value: string | null) {
      if (name === 'zoom' && this === document.documentElement.style) written.push(String(value));
    });
  });
  afterEach(() => vi.restoreAllMocks());

  test.each<[string | null, number]>([
    [null, 100],
    ['79', 100],
    ['80', 80],
    ['112', 112],
    [' 125 ', 125],
    ['180', 180],
    ['181', 100],
    ['abc', 100],
    ['112.5', 100],
    ['1e2', 100],
    ['', 100],
  ])('a stored %j starts the page at %i', (stored, zoom) => expect(parseStoredZoom(stored)).toBe(zoom));

  test.each([
    [112.4, 112],
    [112.5, 113],
    [10, 80],
    [500, 180],
    [Number.NaN, 100],
  ])('setting %s gives %i', (level, zoom) => expect(clampZoom(level)).toBe(zoom));

  test('the level is applied to the root, stored, and stays within 80..180 by the steps', () => {
    const z = useZoomStore.getState();
    z.setZoom(112.4);
    expect(useZoomStore.getState().zoom).toBe(112);
    expect(written).toEqual(['112%']);
    expect(localStorage.getItem('rovalt_app_zoom')).toBe('112');
    z.setZoom(180);
    z.zoomIn();
    expect(useZoomStore.getState().zoom).toBe(180);
    z.setZoom(82);
    z.zoomOut();
    expect(useZoomStore.getState().zoom).toBe(80);
    z.zoomIn();
    expect(useZoomStore.getState().zoom).toBe(85);
    z.resetZoom();
    expect(useZoomStore.getState().zoom).toBe(100);
  });

  test('a refusing storage changes nothing but the stored copy', () => {
    const spy = vi.spyOn(Storage.prototype, 'setItem').mockImplementation(() => {
      throw new Error('full');
    });
    useZoomStore.getState().setZoom(120);
    expect(useZoomStore.getState().zoom).toBe(120);
    spy.mockRestore();
  });

  test('the stored level is applied while the module loads', async () => {
    vi.resetModules();
    localStorage.setItem('rovalt_app_zoom', '130');
    const fresh = await import('@/stores/zoomStore');
    expect(fresh.useZoomStore.getState().zoom).toBe(130);
    expect(written).toEqual(['130%']);
    localStorage.setItem('rovalt_app_zoom', '181');
    vi.resetModules();
    expect((await import('@/stores/zoomStore')).useZoomStore.getState().zoom).toBe(100);
  });
});

describe('favourites', () => {
  const f = (id: string, path = `/app/${id}`) => ({ id, title: id, path, module: 'm', code: id });

  test.each<[string, string | null, string[]]>([
    ['missing', null, DEFAULT_FAVORITES.map((d) => d.id)],
    ['an empty list', '[]', DEFAULT_FAVORITES.map((d) => d.id)],
    ['not an array', '{"id":"a"}', DEFAULT_FAVORITES.map((d) => d.id)],
    ['unreadable', '{oops', DEFAULT_FAVORITES.map((d) => d.id)],
    ['only broken entries', '[1,"x",{"id":"a"}]', DEFAULT_FAVORITES.map((d) => d.id)],
    ['a stored list', JSON.stringify([f('a'), f('b')]), ['a', 'b']],
  ])('%s gives the expected list', (_name, raw, ids) => {
    const warn = vi.spyOn(console, 'warn').mockImplementation(() => {});
    expect(readFavorites(raw).map((x) => x.id)).toEqual(ids);
    warn.mockRestore();
  });

  test('add ignores a known id or path, remove takes id or path, toggle flips, and the list is stored', () => {
    useFavoritesStore.setState({ favorites: [f('a'), f('b')] });
    const s = useFavoritesStore.getState();
    s.addFavorite(f('a', '/elsewhere'));
    s.addFavorite(f('c', '/app/b'));
    expect(useFavoritesStore.getState().favorites.map((x) => x.id)).toEqual(['a', 'b']);
    s.addFavorite(f('c'));
    s.removeFavorite('/app/a');
    expect(useFavoritesStore.getState().favorites.map((x) => x.id)).toEqual(['b', 'c']);
    expect(s.isFavorite('c') && s.isFavorite('/app/c') && !s.isFavorite('a')).toBe(true);
    s.toggleFavorite(f('c'));
    s.toggleFavorite(f('d'));
    expect(useFavoritesStore.getState().favorites.map((x) => x.id)).toEqual(['b', 'd']);
    expect(JSON.parse(localStorage.getItem('kuvo_favorite_forms')!).map((x: { id: string }) => x.id)).toEqual(['b', 'd']);
    // An emptied list is stored as it is; the next start shows the defaults.
    s.removeFavorite('b');
    s.removeFavorite('d');
    expect(localStorage.getItem('kuvo_favorite_forms')).toBe('[]');
    expect(readFavorites(localStorage.getItem('kuvo_favorite_forms'))).toHaveLength(4);
  });
});

describe('menu rights', () => {
  const user = (role_id: number | undefined): AuthUser => ({ user_id: 5, username: 'U', user_name: 'U', nama_lengkap: 'U', unit_kerja: '', nama_kantor: '', alamat_kantor: '', role_id: role_id as number, token: 't', menus: [] });
  const ids = () => usePermissionStore.getState().menus.map((m) => m.id);
  const rootNames = () => usePermissionStore.getState().tree.map((n) => n.name);

  beforeEach(() => {
    resetRuntimeConfigCache();
    sessionStorage.clear();
    usePermissionStore.setState({ menus: [], tree: [], loading: false });
    useAuthStore.setState({ user: user(3) });
  });

  test.each<[string, unknown[], string[]]>([
    ['one right', ['2-2'], ['2-2', '9', '10', '11', '12']],
    ['rights as numbers', [1, 2], ['1', '2', '9', '10', '11', '12']],
    ['an id the table lacks', ['3-1', '77-7'], ['3-1', '9', '10', '11', '12']],
    ['no rights', [], ['9', '10', '11', '12']],
  ])('%s: the menus are the allowed rows in table order', async (_name, answer, expected) => {
    stubNetwork([['/auth/my-menus', ok(answer)]]);
    await usePermissionStore.getState().loadPermissions();
    expect(ids()).toEqual(expected);
    expect(JSON.parse(sessionStorage.getItem('permission-store')!).ids).toEqual(expected);
  });

  test('one right: "Proses Laporan" becomes a root and sorts by its order before the event reports', async () => {
    stubNetwork([['/auth/my-menus', ok(['2-2'])]]);
    await usePermissionStore.getState().loadPermissions();
    expect(rootNames()).toEqual(['Proses Laporan', 'Laporan Insidental (PMDK)', 'Strategi Anti-Fraud (SAFT)', 'PKAP & EKAP (Akuntan Publik)', 'Keuangan Berkelanjutan (LSF)']);
  });

  test('it always asks with the session role, 0 and a missing role included', async () => {
    const net = stubNetwork([['/auth/my-menus', ok([])]]);
    useAuthStore.setState({ user: user(0) });
    await usePermissionStore.getState().loadPermissions();
    useAuthStore.setState({ user: user(undefined) });
    await usePermissionStore.getState().loadPermissions();
    expect(net.calls('/auth/my-menus').map((r) => new URL(r.url).searchParams.get('roleId'))).toEqual(['0', '0']);
  });

  test.each<[string, () => Response | Promise<Response>]>([
    ['HTTP 500', () => json({ responseCode: '99', responseMessage: 'x' }, 500)],
    ['a "01" answer', () => json({ responseCode: '01', responseData: ['1'] })],
    ['an answer without a list', () => ok({ ids: ['1'] })],
    ['unreadable JSON', () => new Response('<html>', { status: 200 })],
    ['no server', () => Promise.reject(new TypeError('Failed to fetch'))],
  ])('%s keeps the last successful menus of the session, else only the event reports', async (_name, reply) => {
    const error = vi.spyOn(console, 'error').mockImplementation(() => {});
    stubNetwork([['/auth/my-menus', ok(['3', '3-1'])]]);
    await usePermissionStore.getState().loadPermissions();
    stubNetwork([['/auth/my-menus', reply]]);
    await usePermissionStore.getState().loadPermissions();
    expect(ids()).toEqual(['3', '3-1', '9', '10', '11', '12']);
    sessionStorage.clear();
    await usePermissionStore.getState().loadPermissions();
    expect(ids()).toEqual(['9', '10', '11', '12']);
    expect(error).toHaveBeenCalledWith('❌ loadPermissions dynamic:', expect.anything());
    expect(usePermissionStore.getState().loading).toBe(false);
    error.mockRestore();
  });

  test('without a user the menus are empty and nothing is asked', async () => {
    const net = stubNetwork([]);
    useAuthStore.setState({ user: null });
    usePermissionStore.setState({ menus: allowedMenus(['1']) });
    await usePermissionStore.getState().loadPermissions();
    expect(ids()).toEqual([]);
    expect(net.seen).toHaveLength(0);
  });

  test('a stored copy that does not read back is removed when the page loads; a good one is the start', async () => {
    sessionStorage.setItem('permission-store', 'x');
    vi.resetModules();
    const fresh = await import('@/stores/permissionStore');
    expect(sessionStorage.getItem('permission-store')).toBeNull();
    expect(fresh.usePermissionStore.getState().menus).toEqual([]);
    sessionStorage.setItem('permission-store', JSON.stringify({ ids: ['99', '99-4'] }));
    vi.resetModules();
    const again = await import('@/stores/permissionStore');
    expect(again.usePermissionStore.getState().menus.map((m) => m.id)).toEqual(['99', '99-4', '9', '10', '11', '12'].sort((a, b) => STATIC_MENUS.findIndex((m) => m.id === a) - STATIC_MENUS.findIndex((m) => m.id === b)));
  });
});

describe('workspace tabs', () => {
  const store = () => useTabWorkspaceStore.getState();
  const paths = () => store().tabs.map((t) => t.path);
  const nav = vi.fn();
  let now = 1000;

  beforeEach(() => {
    nav.mockReset();
    now = 1000;
    vi.spyOn(Date, 'now').mockImplementation(() => ++now);
    useTabWorkspaceStore.setState({ tabs: [{ ...DEFAULT_BERANDA_TAB }], activeTabId: '/app', splitTabPath: null });
  });
  afterEach(() => vi.restoreAllMocks());

  test.each([
    ['/app/slik/proses/', '/app/slik/proses'],
    ['/app/', '/app'],
    ['/app/tks?tab=risk', '/app/tks'],
    ['/app/lapbul-bpr/proses/', '/app/lapbul-bpr/proses'],
  ])('%s opens the tab %s', (address, path) => {
    store().openTab('T', address);
    expect(store().activeTabId).toBe(path);
    expect(paths().filter((p) => p === path)).toHaveLength(1);
  });

  test('an open address is activated with a new time and title, nothing else changes', () => {
    store().openTab('A', '/app/a');
    store().openTab('B', '/app/b');
    const before = store().tabs.find((t) => t.path === '/app/a')!.lastAccessed;
    store().openTab('A baru', '/app/a/');
    const a = store().tabs.find((t) => t.path === '/app/a')!;
    expect(paths()).toEqual(['/app', '/app/a', '/app/b']);
    expect([store().activeTabId, a.title, a.lastAccessed > before]).toEqual(['/app/a', 'A baru', true]);
    store().openTab(undefined, '/app/c');
    expect(store().tabs.at(-1)!.title).toBe('/app/c');
  });

  const tab = (path: string, lastAccessed: number, extra: Partial<WorkspaceTab> = {}): WorkspaceTab => ({ id: path, path, title: path, closable: true, pinned: false, lastAccessed, ...extra });

  test.each<[string, WorkspaceTab[], string | null]>([
    ['the least recently used', [tab('/app', 0, { closable: false }), tab('/a', 5), tab('/b', 3), tab('/c', 9)], '/b'],
    ['the first on a tie', [tab('/app', 0, { closable: false }), tab('/a', 3), tab('/b', 3)], '/a'],
    ['never pinned or unclosable', [tab('/app', 0, { closable: false }), tab('/a', 1, { pinned: true, closable: false }), tab('/b', 7)], '/b'],
    ['none to drop', [tab('/app', 0, { closable: false }), tab('/a', 1, { pinned: true, closable: false })], null],
  ])('eviction picks %s', (_name, tabs, dropped) => {
    expect(evictionCandidate(tabs)?.path ?? null).toBe(dropped);
  });

  test('an eighth screen drops the least recently used closable, unpinned tab; with six pinned it goes beyond the limit', () => {
    for (const p of ['/app/1', '/app/2', '/app/3', '/app/4', '/app/5', '/app/6']) store().openTab(p, p);
    store().openTab('1', '/app/1');
    store().togglePinTab('/app/2');
    store().openTab('7', '/app/7');
    expect(paths()).toEqual(['/app', '/app/1', '/app/2', '/app/4', '/app/5', '/app/6', '/app/7']);
    for (const p of ['/app/1', '/app/4', '/app/5', '/app/6', '/app/7']) store().togglePinTab(p);
    store().openTab('8', '/app/8');
    expect(paths()).toHaveLength(8);
    expect(store().tabs.find((t) => t.path === '/app/2')).toMatchObject({ pinned: true, closable: false });
  });

  test('closing: home and pinned tabs stay; the active third activates the second; an inactive one leaves the address alone', () => {
    for (const p of ['/app/a', '/app/b', '/app/c']) store().openTab(p, p);
    store().closeTab('/app', nav);
    store().togglePinTab('/app/a');
    store().closeTab('/app/a', nav);
    expect(paths()).toEqual(['/app', '/app/a', '/app/b', '/app/c']);
    store().closeTab('/app/b', nav);
    expect([store().activeTabId, nav.mock.calls.length]).toEqual(['/app/c', 0]);
    store().closeTab('/app/c', nav);
    expect([store().activeTabId, nav.mock.calls]).toEqual(['/app/a', [['/app/a']]]);
    store().closeTab('/app/nothing', nav);
    expect(paths()).toEqual(['/app', '/app/a']);
  });

  test('closing the split partner ends the split view; the same address again ends it too', () => {
    for (const p of ['/app/a', '/app/b']) store().openTab(p, p);
    store().toggleSplitTab('/app/a');
    expect(store().splitTabPath).toBe('/app/a');
    store().toggleSplitTab('/app/a');
    expect(store().splitTabPath).toBeNull();
    store().toggleSplitTab('/app/a');
    store().closeTab('/app/a', nav);
    expect(store().splitTabPath).toBeNull();
  });

  test('close others keeps home, pinned and the given one without navigating; close all keeps home and pinned and goes home', () => {
    for (const p of ['/app/a', '/app/b', '/app/c']) store().openTab(p, p);
    store().togglePinTab('/app/a');
    store().toggleSplitTab('/app/c');
    store().closeOtherTabs('/app/b');
    expect([paths(), store().activeTabId, store().splitTabPath, nav.mock.calls.length]).toEqual([['/app', '/app/a', '/app/b'], '/app/b', null, 0]);
    store().closeAllTabs(nav);
    expect([paths(), store().activeTabId, nav.mock.calls]).toEqual([['/app', '/app/a'], '/app', [['/app']]]);
    store().togglePinTab('/app/a');
    expect(store().tabs[1]).toMatchObject({ pinned: false, closable: true });
    store().togglePinTab('/app');
    store().togglePinTab('/app');
    expect(store().tabs[0]).toMatchObject({ pinned: false, closable: false });
  });
});
