import { act, renderHook, waitFor } from '@testing-library/react';
import { afterEach, expect, test, vi } from 'vitest';
import { attempt, useBusyAction, useDocList, useReportList, type Failure } from '@/features/events/eventUi';
import { useAlertStore } from '@/stores/alertStore';

afterEach(() => useAlertStore.getState().clearAlert());

const shown = () => {
  const a = useAlertStore.getState().alert;
  return a ? { icon: a.icon, title: a.title, text: a.text } : null;
};

test.each<[string, () => Promise<unknown>, Failure, boolean, ReturnType<typeof shown>]>([
  ['finished work', async () => 1, 'Gagal menyimpan: ', true, null],
  ['a thrown error under a prefix', async () => { throw new Error('kolom terlalu panjang'); }, 'Gagal menyimpan: ', false, { icon: 'error', title: '', text: 'Gagal menyimpan: kolom terlalu panjang' }],
  ['a thrown text without a prefix', async () => { throw 'putus'; }, '', false, { icon: 'error', title: '', text: 'putus' }],
])('%s', async (_, work, fail, ok, alert) => {
  await expect(attempt(work, fail)).resolves.toBe(ok);
  expect(shown()).toEqual(alert);
});

test('a failure handler gets the thrown value and no alert of its own is shown', async () => {
  const handler = vi.fn();
  const err = new Error('x');
  await expect(attempt(async () => { throw err; }, handler)).resolves.toBe(false);
  expect(handler).toHaveBeenCalledWith(err);
  expect(shown()).toBeNull();
});

test('busy holds while the action runs and clears after it fails', async () => {
  const { result } = renderHook(() => useBusyAction());
  let release!: () => void;
  const gate = new Promise<void>((r) => { release = r; });
  let done!: Promise<boolean>;
  act(() => { done = result.current[1](async () => { await gate; throw new Error('gagal'); }, 'Gagal: '); });
  await waitFor(() => expect(result.current[0]).toBe(true));
  await act(async () => { release(); await done; });
  expect(result.current[0]).toBe(false);
  await expect(done).resolves.toBe(false);
  expect(shown()?.text).toBe('Gagal: gagal');
});

test('the report list keeps what it had when a later read fails, and reads with the given arguments', async () => {
  const answers: (string[] | null | Error)[] = [['A-1', 'A-2'], new Error('putus'), null];
  const seen: string[] = [];
  const fetch = async (kind: string) => {
    seen.push(kind);
    const next = answers.shift();
    if (next instanceof Error) throw next;
    return next ?? null;
  };
  const quiet = vi.spyOn(console, 'error').mockImplementation(() => {});
  const { result } = renderHook(() => useReportList(fetch));
  await act(() => result.current[1]('RAKB'));
  expect(result.current[0]).toEqual(['A-1', 'A-2']);
  await act(() => result.current[1]('LAKB'));
  expect(result.current[0]).toEqual(['A-1', 'A-2']);
  expect(quiet).toHaveBeenCalledOnce();
  await act(() => result.current[1]('RAKB'));
  expect(result.current[0]).toEqual([]);
  expect(seen).toEqual(['RAKB', 'LAKB', 'RAKB']);
  quiet.mockRestore();
});

test.each<[string, boolean, boolean, string[], string | null]>([
  ['declined', false, true, ['d1', 'd2'], null],
  ['removed', true, true, ['d2'], 'Dokumen berhasil dihapus'],
  ['refused by the server', true, false, ['d1', 'd2'], 'Gagal menghapus: dokumen dikunci'],
])('a document %s', async (_, confirmed, serverOk, left, alert) => {
  const ask = vi.spyOn(window, 'confirm').mockReturnValue(confirmed);
  const del = vi.fn(async (id: string) => { if (!serverOk) throw new Error('dokumen dikunci'); return id; });
  const { result } = renderHook(() => useDocList<{ id: string }>());
  act(() => result.current[1]([{ id: 'd1' }, { id: 'd2' }]));
  await act(() => result.current[2]('d1', 'Hapus dokumen PDF ini?', del, 'Gagal menghapus: '));
  expect(ask).toHaveBeenCalledWith('Hapus dokumen PDF ini?');
  expect(del).toHaveBeenCalledTimes(confirmed ? 1 : 0);
  expect(result.current[0].map((d) => d.id)).toEqual(left);
  expect(shown()?.text ?? null).toBe(alert);
  ask.mockRestore();
});
