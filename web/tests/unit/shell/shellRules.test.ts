import ExcelJS from 'exceljs';
import { formatClock } from '@/features/shell/ClockWidget';
import { headerKeyAction } from '@/features/shell/HeaderBar';
import { RIBBON_GROUPS, RIBBON_TABS, moduleTitle, ribbonTabOf } from '@/features/shell/headerData';
import { judgeProbe, probeBackend } from '@/features/shell/LatencyBadge';
import { layoutKeyAction } from '@/features/shell/MainLayout';
import { filterMenuTree, filterPalette, paletteItems } from '@/features/shell/navigation';
import { quitApplication } from '@/features/shell/quitApplication';
import { reloadReferences, syncParameters } from '@/features/shell/syncCommands';
import { consolidatedFileName, displayTitle, exportAllTabs, sheetNames } from '@/features/shell/tabExport';
import { DEFAULT_FAVORITES, STATIC_MENUS, buildMenuTree } from '@/lib/menus';
import { resetRuntimeConfigCache } from '@/lib/runtimeConfig';
import { registerTabSheet } from '@/lib/tabSheets';
import { useAlertStore } from '@/stores/alertStore';
import { useAuthStore } from '@/stores/authStore';
import { useParameterStore } from '@/stores/parameterStore';
import { useReferenceStore } from '@/stores/referenceStore';
import { useSysReferenceStore } from '@/stores/sysReferenceStore';
import type { WorkspaceTab } from '@/stores/tabWorkspaceStore';
import { json, ok, stubNetwork } from '../fetchStub';

const saved: Array<{ blob: Blob; name: string }> = [];
vi.mock('@/lib/fileSave', () => ({
  downloadBlob: async (blob: Blob, name: string) => {
    saved.push({ blob, name });
    return true;
  },
}));

const tree = buildMenuTree(STATIC_MENUS);

describe('drawer search and palette', () => {
  test('a search for slik keeps "SLIK OJK" alone, without children, so it opens its own path', () => {
    const kept = filterMenuTree(tree, '  SLIK ');
    expect(kept.map((n) => [n.name, n.path, n.children.length])).toEqual([['SLIK OJK', '/app/slik', 0]]);
  });

  test('a search keeps parents of kept children and only those children', () => {
    const kept = filterMenuTree(tree, 'user');
    expect(kept.map((n) => [n.name, n.children.map((c) => c.name)])).toEqual([['Pengaturan Aplikasi', ['Manajemen User']]]);
    expect(filterMenuTree(tree, 'zzz')).toEqual([]);
    expect(filterMenuTree(tree, ' ')).toHaveLength(13);
  });

  test('the palette lists favourites, the 32 quick entries, then the tree leaves; an empty query shows the first 30', () => {
    const items = paletteItems(DEFAULT_FAVORITES, tree);
    expect(items).toHaveLength(4 + 32 + 39);
    expect(items[0]).toEqual({ id: 'fav-lapbul-0600', name: 'Form 0600 - Kredit Yang Diberikan', path: '/app/lapbul-bpr', category: '⭐ Form Favorit Saya', icon: 'Star' });
    expect(items[36]).toMatchObject({ id: '1', category: 'Menu', icon: 'LayoutDashboard' });
    expect(items.find((i) => i.id === '2-2')).toMatchObject({ category: 'Laporan Bulanan BPR' });
    const first = filterPalette(items, '   ');
    expect(first).toHaveLength(30);
    expect(first.slice(4).map((i) => i.id)).toEqual(items.slice(4, 30).map((i) => i.id));
  });

  test.each<[string, string[]]>([
    ['0600', ['fav-lapbul-0600', 'lapbul-f0600']],
    ['  CR006 ', ['fav-obox-cr006', 'obox-cr006']],
    ['/app/tks?tab=gcg', ['7-4']],
    ['scv lps', ['scv-nasabah', 'scv-kewajiban', 'scv-simpanan', 'scv-joint', '4-1', '4-2', '4-3']],
  ])('the query %s finds %j', (query, ids) => {
    expect(filterPalette(paletteItems(DEFAULT_FAVORITES, tree), query).map((i) => i.id)).toEqual(ids);
  });
});

describe('header tables', () => {
  test.each([
    ['/app', 'Dashboard', 'beranda'],
    ['/app/', 'Dashboard', 'beranda'],
    ['/app/lapbul-bpr/proses', 'Laporan Bulanan', 'lapbul'],
    ['/app/slik/pengaturan', 'Pelaporan SLIK', 'slik'],
    ['/app/scv-lps', 'Single Customer View', 'scv'],
    ['/app/tks/rasio', 'Tingkat Kesehatan', 'tks'],
    ['/app/sipesat', 'ROVALT Zuzov', 'sipesat'],
    ['/app/crs', 'ROVALT Zuzov', 'crs'],
    ['/app/pengaturan/user', 'Pengaturan & Utilitas', 'pengaturan'],
    ['/app/utility/scheduler', 'Pengaturan & Utilitas', 'pengaturan'],
    ['/app/patch-aplikasi', 'ROVALT Zuzov', 'pengaturan'],
    ['/app/about', 'ROVALT Zuzov', 'pengaturan'],
    ['/app/anything', 'ROVALT Zuzov', 'beranda'],
  ])('%s: title %s, ribbon tab %s', (path, label, tab) => {
    expect(moduleTitle(path).label).toBe(label);
    expect(ribbonTabOf(path)).toBe(tab);
  });

  test('15 ribbon tabs; seven go home at once; every tab has groups', () => {
    expect(RIBBON_TABS).toHaveLength(15);
    expect(RIBBON_TABS.filter((t) => t.goesHome).map((t) => t.id)).toEqual(['tks', 'insidental', 'saft', 'pkap', 'lsf', 'sipesat', 'crs']);
    const perTab = RIBBON_TABS.map((t) => RIBBON_GROUPS.filter((g) => g.tab === t.id).reduce((n, g) => n + g.entries.length, 0));
    expect(perTab).toEqual([20, 5, 9, 3, 3, 1, 1, 2, 1, 1, 1, 1, 1, 1, 9]);
  });
});

describe('keys', () => {
  const key = (init: KeyboardEventInit) => new KeyboardEvent('keydown', init);
  test.each<[string, KeyboardEventInit, boolean, string | null]>([
    ['Ctrl+F1', { key: 'F1', ctrlKey: true }, false, 'toggleRibbon'],
    ['Alt+B', { key: 'b', altKey: true }, false, 'toggleRibbon'],
    ['Ctrl+Shift+L', { key: 'L', ctrlKey: true, shiftKey: true }, false, 'toggleLog'],
    ['Cmd+Shift+L', { key: 'l', metaKey: true, shiftKey: true }, false, 'toggleLog'],
    ['Alt+R', { key: 'r', altKey: true }, false, 'reloadReferences'],
    ['⌥R', { key: '®', altKey: true }, false, 'reloadReferences'],
    ['Cmd+Shift+P', { key: 'p', metaKey: true, shiftKey: true }, false, 'syncParameters'],
    ['Alt+H', { key: '˙', altKey: true }, false, 'goHome'],
    ['Ctrl+Shift+Q', { key: 'Q', ctrlKey: true, shiftKey: true }, false, 'logout'],
    ['"?"', { key: '?', shiftKey: true }, false, 'toggleGuide'],
    ['Shift with the slash key', { key: '/', code: 'Slash', shiftKey: true }, false, 'toggleGuide'],
    ['"?" while typing', { key: '?', shiftKey: true }, true, null],
    ['Ctrl+/ while typing', { key: '/', ctrlKey: true }, true, 'toggleGuide'],
    ['Alt+M (the layout\'s)', { key: 'm', altKey: true }, false, null],
  ])('header: %s', (_name, init, typing, action) => expect(headerKeyAction(key(init), typing)).toBe(action));

  test.each<[string, KeyboardEventInit, string | null]>([
    ['Ctrl+K', { key: 'k', ctrlKey: true }, 'palette'],
    ['Cmd+K by code', { key: 'л', code: 'KeyK', metaKey: true }, 'palette'],
    ['Ctrl+F', { key: 'F', ctrlKey: true }, 'find'],
    ['Alt+M', { key: 'm', altKey: true }, 'drawer'],
    ['Cmd+Shift+M', { key: 'M', metaKey: true, shiftKey: true }, 'drawer'],
    ['µ', { key: 'µ', altKey: true }, 'drawer'],
    ['Escape', { key: 'Escape' }, 'escape'],
    ['K alone', { key: 'k' }, null],
  ])('layout: %s', (_name, init, action) => expect(layoutKeyAction(key(init))).toBe(action));
});

describe('latency and clock', () => {
  test.each<[string, { ok: boolean; ms: number } | null, string, number | null]>([
    ['a quick 2xx', { ok: true, ms: 249 }, 'online', 249],
    ['a 2xx after exactly 250 ms', { ok: true, ms: 250 }, 'slow', 250],
    ['a 500 after 10 ms', { ok: false, ms: 10 }, 'offline', 10],
    ['no reply', null, 'offline', null],
  ])('%s', (_name, reply, status, ms) => expect(judgeProbe(reply)).toEqual({ status, ms }));

  test('the probe GETs the configuration and times it; a failure clears the time', async () => {
    resetRuntimeConfigCache();
    let t = 0;
    const net = stubNetwork([['/config', () => json({}, 503)]]);
    expect(await probeBackend(() => (t += 40))).toEqual({ status: 'offline', ms: 40 });
    expect(net.calls('/config')[0].method).toBe('GET');
    stubNetwork([['/config', () => Promise.reject(new TypeError('Failed to fetch'))]]);
    expect(await probeBackend()).toEqual({ status: 'offline', ms: null });
  });

  test('the time reads with ":" and two digits', () => {
    const { time, date } = formatClock(new Date(2025, 0, 6, 7, 5, 9));
    expect(time).toBe('07:05:09');
    expect(date).toMatch(/06/);
    expect(date).toMatch(/2025/);
  });
});

describe('tab export', () => {
  const tab = (path: string, title = path): WorkspaceTab => ({ id: path, path, title, closable: true, pinned: false, lastAccessed: 0 });

  test.each<[string, string, string]>([
    ['an entry', '/app/slik/proses', 'SLIK - Proses'],
    ['an alias', '/app/scv-lps', 'SCV - Proses Laporan'],
    ['no entry, own title', '/app/x', 'Judul Sendiri'],
    ['no entry, path title: saft', '/app/saft/detail', 'Anti-Fraud (SAFT)'],
    ['tks/rasio before tks', '/app/tks/rasio/x', 'Kertas Kerja Rasio'],
    ['rbb', '/app/rbb', 'RBB OJK'],
    ['nothing matches', '/app/zzz', '/app/zzz'],
  ])('display title of %s', (_name, path, title) => {
    expect(displayTitle(tab(path, path === '/app/x' ? 'Judul Sendiri' : path))).toBe(title);
  });

  test('sheet names: entry titles stripped to letters, digits, spaces and "-", cut to 30, repeats numbered', () => {
    const names = sheetNames([
      tab('/app/saft/proses'),
      tab('/app/x', 'Laporan: A/B [uji]'),
      tab('/app/y', 'Laporan: A/B [uji]'),
      tab('/app/z', 'laporan a/b uji'),
      tab('/app/w', 'Nama yang panjang sekali untuk satu lembar kerja Excel'),
      tab('/app/v', 'Nama yang panjang sekali untuk satu lembar kerja Excel'),
    ]);
    expect(names).toEqual(['Anti-Fraud SAFT', 'Laporan AB uji', 'Laporan AB uji (2)', 'laporan ab uji (3)', 'Nama yang panjang sekali untuk', 'Nama yang panjang sekali un (2)']);
    expect(names.every((n) => n.length <= 31)).toBe(true);
  });

  test('the file name carries the UTC date', () => {
    expect(consolidatedFileName(new Date('2025-03-31T23:30:00-05:00'))).toBe('ROVALT_KONSOLIDASI_TABS_2025-04-01');
  });

  test('only tabs with a sheet are written, in display order, with what their screens show', async () => {
    saved.length = 0;
    expect(await exportAllTabs([tab('/app'), tab('/app/none')])).toBe(false);
    const offs = [
      registerTabSheet('/app/pengaturan/role', () => ({ columns: [{ key: 'n', label: 'Nama' }], rows: [{ n: 'admin' }] })),
      registerTabSheet('/app/pengaturan/user', () => ({ headers: ['user_name', 'unit_kerja'], rows: [{ user_name: 'TELLER01', unit_kerja: '001', x: 'hidden' }, { user_name: 'CS02', unit_kerja: 7 }] })),
    ];
    expect(await exportAllTabs([tab('/app'), tab('/app/pengaturan/user'), tab('/app/none'), tab('/app/pengaturan/role')])).toBe(true);
    offs.forEach((off) => off());
    expect(saved).toHaveLength(1);
    expect(saved[0].name).toMatch(/^ROVALT_KONSOLIDASI_TABS_\d{4}-\d{2}-\d{2}\.xlsx$/);
    const wb = new ExcelJS.Workbook();
    const bytes = await new Promise<ArrayBuffer>((resolve) => {
      const reader = new FileReader();
      reader.onload = () => resolve(reader.result as ArrayBuffer);
      reader.readAsArrayBuffer(saved[0].blob);
    });
    await wb.xlsx.load(bytes);
    expect(wb.worksheets.map((w) => w.name)).toEqual(['Manajemen User', 'Hak Akses Role']);
    const users = wb.worksheets[0];
    expect(users.getRow(1).values).toEqual([undefined, 'User Name', 'Unit Kerja']);
    expect(users.getRow(2).values).toEqual([undefined, 'TELLER01', '001']);
    expect(users.getRow(3).values).toEqual([undefined, 'CS02', 7]);
    expect(users.rowCount).toBe(3);
    expect((users.getCell('A1').fill as ExcelJS.FillPattern).fgColor?.argb).toBe('FF1E3A8A');
    expect(users.views[0]).toMatchObject({ state: 'frozen', ySplit: 1 });
    expect(wb.worksheets[1].getRow(2).values).toEqual([undefined, 'admin']);
  });
});

describe('commands', () => {
  const alert = () => useAlertStore.getState().alert;
  beforeEach(() => {
    resetRuntimeConfigCache();
    useAlertStore.setState({ alert: null });
  });

  test.each<[string, () => Response | Promise<Response>, string, string]>([
    ['a 2xx', () => ok(null), 'Parameter Disinkronkan', 'Parameter sistem berhasil diperbarui!'],
    ['a server without the endpoint', () => json({}, 404), 'Gagal Sync Parameter', 'Status server: 404'],
    ['no server', () => Promise.reject(new TypeError('Failed to fetch')), 'Gagal Sync Parameter', 'Koneksi ke server backend gagal.'],
  ])('"Sync Parameter" with %s', async (_name, reply, title, text) => {
    const net = stubNetwork([['/admin/refresh-sysparam', reply]]);
    await syncParameters();
    expect(net.calls('/admin/refresh-sysparam')[0]).toMatchObject({ method: 'POST', body: undefined });
    expect(alert()).toMatchObject({ title, text });
  });

  test('quitting asks first; confirmed, the desktop object quits, or a browser closes its window', async () => {
    const close = vi.spyOn(window, 'close').mockImplementation(() => {});
    quitApplication();
    expect(alert()).toMatchObject({
      icon: 'warning',
      title: 'Tutup Aplikasi ROVALT?',
      text: 'Sesi kerja Anda dan seluruh proses background akan dihentikan.',
      confirmButtonText: 'Ya, Tutup Aplikasi',
      cancelButtonText: 'Batal',
      confirmButtonColor: '#e11d48',
      cancelButtonColor: '#64748b',
      reverseButtons: true,
      showCancelButton: true,
    });
    alert()!.onResult!({ isConfirmed: false, isDenied: false, isDismissed: true });
    expect(close).not.toHaveBeenCalled();
    alert()!.onResult!({ isConfirmed: true, isDenied: false, isDismissed: false });
    expect(close).toHaveBeenCalledTimes(1);
    const Quit = vi.fn().mockResolvedValue(undefined);
    window.rovaltApp = { Quit };
    quitApplication();
    alert()!.onResult!({ isConfirmed: true, isDenied: false, isDismissed: false });
    expect(Quit).toHaveBeenCalledTimes(1);
    expect(close).toHaveBeenCalledTimes(1);
    delete window.rovaltApp;
    close.mockRestore();
  });

  describe('reloading the references', () => {
    beforeEach(() => {
      useAuthStore.setState({ user: { token: 'tok' } as never });
      useReferenceStore.setState({ data: { lbi_ref_18_kualitas: [{ value: '1', label: 'Lancar' }] }, isLoaded: true, lastLoaded: 5, isLoading: false });
      useSysReferenceStore.setState({ data: { sys_daftar_user: [{ value: 1, label: 'A' }] }, isLoaded: true, lastLoaded: 5, isLoading: false });
      useParameterStore.setState({ parameters: { A: '1' }, list: [], isLoaded: true, isLoading: false });
    });

    const confirmReload = async () => {
      reloadReferences();
      expect(alert()).toMatchObject({ icon: 'question', title: 'Muat Ulang Referensi?', confirmButtonText: 'Ya, Muat Ulang', showCancelButton: true });
      const question = alert()!;
      await question.onResult!({ isConfirmed: true, isDenied: false, isDismissed: false });
      await vi.waitFor(() => expect(alert()!.title).not.toBe('Muat Ulang Referensi?'));
      return alert()!;
    };

    test('without a server nothing is emptied and the failure is named', async () => {
      const warn = vi.spyOn(console, 'warn').mockImplementation(() => {});
      stubNetwork([]);
      const shown = await confirmReload();
      expect(shown).toMatchObject({ icon: 'error', title: 'Gagal Memuat Referensi', text: 'Tidak dapat terhubung ke server. Periksa jaringan atau konfigurasi API URL.' });
      expect(useReferenceStore.getState().getOptions('lbi_ref_18_kualitas')).toEqual([{ value: '1', label: 'Lancar' }]);
      expect(useReferenceStore.getState().lastLoaded).toBe(5);
      expect(useSysReferenceStore.getState().getOptions('sys_daftar_user')).toHaveLength(1);
      expect(useParameterStore.getState().getParameter('A')).toBe('1');
      warn.mockRestore();
    });

    test('a list that fails keeps its rows while the others load; a failed settings read still fails the reload', async () => {
      const warn = vi.spyOn(console, 'warn').mockImplementation(() => {});
      stubNetwork([
        ['/raw-query-sys', ok([{ user_id: 2 }])],
        ['/raw-query', (req) => (JSON.parse(req.body!).query.includes('lbi_ref_18_kualitas ') ? Promise.reject(new TypeError('x')) : ok([{ value: 'b', label: 'B' }]))],
        ['/setting-parameter', json({ responseCode: '99', responseMessage: 'tidak ada' }, 404)],
      ]);
      const shown = await confirmReload();
      expect(shown).toMatchObject({ title: 'Gagal Memuat Referensi', text: 'tidak ada' });
      expect(useReferenceStore.getState().getOptions('lbi_ref_18_kualitas')).toEqual([{ value: '1', label: 'Lancar' }]);
      expect(useReferenceStore.getState().getOptions('lbi_ref_24_sandi_bank')).toEqual([{ value: 'b', label: 'B' }]);
      expect(useReferenceStore.getState().lastLoaded).not.toBe(5);
      warn.mockRestore();
    });

    test('all three answering is reported as success', async () => {
      stubNetwork([
        ['/raw-query-sys', ok([])],
        ['/raw-query', ok([])],
        ['/setting-parameter', ok([])],
      ]);
      expect(await confirmReload()).toMatchObject({ icon: 'success', title: 'Referensi Berhasil Dimuat', text: 'Seluruh data referensi aktif telah diperbarui!' });
    });

    test('a failure without a message gets the fallback text', async () => {
      const warn = vi.spyOn(console, 'warn').mockImplementation(() => {});
      stubNetwork([
        ['/raw-query-sys', ok([])],
        ['/raw-query', ok([])],
        ['/setting-parameter', json({ responseCode: '99' }, 200)],
      ]);
      const original = useParameterStore.getState().loadParameters;
      useParameterStore.setState({ loadParameters: async () => ({ ok: false }) });
      expect(await confirmReload()).toMatchObject({ title: 'Gagal Memuat Referensi', text: 'Terjadi kendala saat memuat referensi.' });
      useParameterStore.setState({ loadParameters: original });
      warn.mockRestore();
    });
  });
});
