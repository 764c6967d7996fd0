import { resetRuntimeConfigCache } from '@/lib/runtimeConfig';
import { REFERENCE_LISTS, useReferenceStore } from '@/stores/referenceStore';
import { useSysReferenceStore } from '@/stores/sysReferenceStore';
import { json, ok, stubNetwork } from '../fetchStub';

beforeEach(() => {
  resetRuntimeConfigCache();
  localStorage.clear();
  useReferenceStore.setState({ data: {}, isLoaded: false, lastLoaded: null, isLoading: false });
  useSysReferenceStore.setState({ data: {}, isLoaded: false, lastLoaded: null, isLoading: false });
});

test('70 lists load five at a time; a missing table gives an empty list only for itself', async () => {
  expect(REFERENCE_LISTS).toHaveLength(70);
  let running = 0;
  let most = 0;
  stubNetwork([
    [
      '/raw-query',
      async (req) => {
        running++;
        most = Math.max(most, running);
        await new Promise((r) => setTimeout(r, 1));
        running--;
        const sql = JSON.parse(req.body!).query as string;
        if (sql.includes('FROM lbi_ref_24_peringkat ')) return json({ responseCode: '99', responseMessage: "Table doesn't exist" });
        return ok([{ value: '01', label: sql.split(' FROM ')[1].split(' ')[0] }]);
      },
    ],
  ]);
  const warn = vi.spyOn(console, 'warn').mockImplementation(() => {});
  await useReferenceStore.getState().loadReferences('tok');
  expect(most).toBe(5);
  const store = useReferenceStore.getState();
  expect(store.getOptions('lbi_ref_24_peringkat')).toEqual([]);
  expect(store.getOptions('lbi_ref_24_sandi_bank')).toEqual([{ value: '01', label: 'lbi_ref_24_sandi_bank' }]);
  expect(store.getOptions('app_kode_kantor')).toEqual([{ value: '01', label: 'lbi_2018_00_4' }]);
  expect(store.getOptions('not-a-list')).toEqual([]);
  expect(warn).toHaveBeenCalledWith('⚠️ Gagal load referensi lbi_ref_24_peringkat');
  expect(JSON.parse(localStorage.getItem('reference-cache-v2')!).state.isLoaded).toBe(true);
  warn.mockRestore();
});

test('a load within 15 minutes fetches nothing unless forced', async () => {
  const net = stubNetwork([['/raw-query', ok([])]]);
  useReferenceStore.setState({ isLoaded: true, lastLoaded: Date.now() - 14 * 60_000 });
  await useReferenceStore.getState().loadReferences('tok');
  expect(net.calls('/raw-query')).toHaveLength(0);
  await useReferenceStore.getState().loadReferences('tok', true);
  expect(net.calls('/raw-query')).toHaveLength(70);
  useReferenceStore.setState({ lastLoaded: Date.now() - 16 * 60_000 });
  await useReferenceStore.getState().loadReferences('tok');
  expect(net.calls('/raw-query')).toHaveLength(140);
});

test('the system users come from the system console and are merged into the data', async () => {
  const net = stubNetwork([['/raw-query-sys', ok([{ user_id: 1, user_name: 'ADMIN' }])]]);
  useSysReferenceStore.setState({ data: { kept: [] } });
  await useSysReferenceStore.getState().loadReferences('tok');
  expect(JSON.parse(net.calls('/raw-query-sys')[0].body!).query).toBe(
    'SELECT user_id, user_name, nama_lengkap, unit_kerja FROM sys_daftar_user ORDER BY user_id',
  );
  expect(useSysReferenceStore.getState().data).toEqual({ kept: [], sys_daftar_user: [{ user_id: 1, user_name: 'ADMIN' }] });
});
