import { act, fireEvent, render, screen, waitFor, within } from '@testing-library/react';
import { SchedulerConfigPage } from '@/features/maintenance/SchedulerConfigPage';
import { draftAfterSave, formatLastRun, runUrl, type SchedulerConfigItem } from '@/features/maintenance/schedulerApi';
import { GlobalAlertListener } from '@/features/shell/GlobalAlertListener';
import { useAlertStore } from '@/stores/alertStore';
import { useAuthStore, type AuthUser } from '@/stores/authStore';
import { json, ok, stubNetwork, type SeenRequest } from '../fetchStub';

const row = (over: Partial<SchedulerConfigItem>): SchedulerConfigItem => ({
  id: 1,
  task_name: 'LAPBUL',
  description: 'Laporan Bulanan BPR',
  enabled: 0,
  schedule_type: 'monthly',
  day_of_month: 1,
  hour: 1,
  minute: 0,
  period_mode: 'PREVIOUS_MONTH',
  last_run: null,
  last_status: null,
  last_error: null,
  ...over,
});

const ROWS = [
  row({ id: 1, task_name: 'LAPBUL', enabled: 1, schedule_type: 'monthly', day_of_month: 5, last_status: 'SUCCESS', last_run: '2025-01-31T01:00:05+07:00' }),
  row({ id: 2, task_name: 'SLIK', description: 'SLIK OJK', enabled: 2, schedule_type: 'daily', hour: 2, last_status: 'FAILED', last_error: '<b>tebal</b>\n  baris dua' }),
  row({ id: 3, task_name: 'SLIK_LUNAS', description: 'SLIK Lunas', enabled: 0, hour: 3, last_status: 'RUNNING' }),
  row({ id: 4, task_name: 'SCV', description: 'SCV LPS', enabled: 0, hour: 4, last_status: 'ANEH' }),
];

const card = (task: string) => screen.getByTestId(`scheduler-card-${task}`);
const listCalls = (seen: SeenRequest[]) => seen.filter((r) => r.method === 'GET' && r.url.endsWith('/scheduler/config'));
const dialog = () => screen.getByRole('alertdialog');

function renderPage() {
  return render(
    <>
      <SchedulerConfigPage />
      <GlobalAlertListener />
    </>,
  );
}

beforeEach(() => {
  useAlertStore.setState({ alert: null });
  useAuthStore.setState({ user: { user_id: 1, username: 'ADMIN', token: 'tok-admin', menus: [] } as unknown as AuthUser });
});

describe('scheduler screen', () => {
  test('cards in the server order: switch on only for 1, pickers locked only for 0, the day only for monthly, badges by status', async () => {
    stubNetwork([['/scheduler/config', ok(ROWS)]]);
    renderPage();
    await screen.findByTestId('scheduler-card-SCV');
    expect(screen.getAllByRole('switch').map((s) => s.getAttribute('aria-checked'))).toEqual(['true', 'false', 'false', 'false']);
    expect(within(card('LAPBUL')).getByText('Aktif')).toBeInTheDocument();
    expect(within(card('SLIK')).getByText('Nonaktif')).toBeInTheDocument();
    // enabled 2 is on for the tick, so its pickers stay usable.
    expect(within(card('SLIK')).getByRole('combobox', { name: 'Jam' })).toBeEnabled();
    expect(within(card('SCV')).getByRole('combobox', { name: 'Jam' })).toBeDisabled();
    // The pickers show their labels only, never the stored codes beside them.
    expect(within(card('LAPBUL')).getByRole('combobox', { name: 'Tanggal Eksekusi' }).textContent).toBe('Tanggal 5');
    expect(within(card('LAPBUL')).getByRole('combobox', { name: 'Frekuensi Kalkulasi' }).textContent).toBe('Bulanan (Monthly)');
    expect(within(card('LAPBUL')).getByRole('combobox', { name: 'Mode Periode Data' }).textContent).toMatch(/^Bulan (Sebelumnya|Berjalan)$/);
    expect(within(card('SLIK')).queryByRole('combobox', { name: 'Tanggal Eksekusi' })).toBeNull();
    expect(within(card('LAPBUL')).getByText('TUGAS: LAPBUL')).toBeInTheDocument();

    expect(within(card('LAPBUL')).getByText('SUKSES')).toBeInTheDocument();
    expect(within(card('LAPBUL')).getByText(formatLastRun('2025-01-31T01:00:05+07:00'))).toBeInTheDocument();
    expect(within(card('SLIK')).getByText('GAGAL')).toBeInTheDocument();
    expect(within(card('SLIK')).getByText('Belum pernah dijalankan')).toBeInTheDocument();
    expect(within(card('SLIK_LUNAS')).getByText('PROSES...')).toBeInTheDocument();
    expect(within(card('SLIK_LUNAS')).getByRole('button', { name: 'Memproses...' })).toBeDisabled();
    for (const badge of ['SUKSES', 'GAGAL', 'PROSES...', 'BELUM RUN']) expect(within(card('SCV')).queryByText(badge)).toBeNull();
    expect(within(card('SCV')).getByRole('button', { name: 'Jalankan Sekarang' })).toBeEnabled();
  });

  test('the switch saves the whole card at once and reloads; a failed save says why', async () => {
    const net = stubNetwork([
      ['/scheduler/config', (req) => (req.method === 'POST' ? ok(null) : ok(ROWS))],
    ]);
    renderPage();
    await screen.findByTestId('scheduler-card-SCV');
    const before = listCalls(net.seen).length;
    fireEvent.click(within(card('SCV')).getByRole('switch'));
    await waitFor(() => expect(dialog()).toHaveTextContent('Berhasil'));
    expect(dialog()).toHaveTextContent('Konfigurasi untuk SCV berhasil disimpan.');
    const posted = net.seen.filter((r) => r.method === 'POST');
    expect(posted).toHaveLength(1);
    expect(posted[0].headers.get('Content-Type')).toBe('application/json');
    expect(JSON.parse(posted[0].body ?? '{}')).toEqual({ ...ROWS[3], enabled: 1 });
    await waitFor(() => expect(listCalls(net.seen).length).toBe(before + 1));

    stubNetwork([['/scheduler/config', (req) => (req.method === 'POST' ? json({ responseCode: '99', responseMessage: 'Gagal menyimpan konfigurasi: database sys belum terhubung' }, 500) : ok(ROWS))]]);
    fireEvent.click(within(card('LAPBUL')).getByRole('button', { name: 'Simpan Konfigurasi' }));
    await waitFor(() => expect(dialog()).toHaveTextContent('Gagal menyimpan'));
    expect(dialog()).toHaveTextContent('Gagal menyimpan konfigurasi: database sys belum terhubung');
  });

  test('an unsaved hour survives a reload, is what a save sends, and gives way to the stored value once saved', async () => {
    let stored = ROWS.map((r) => ({ ...r }));
    const net = stubNetwork([
      [
        '/scheduler/config',
        (req) => {
          if (req.method === 'POST') {
            const body = JSON.parse(req.body ?? '{}') as SchedulerConfigItem;
            stored = stored.map((r) => (r.task_name === body.task_name ? { ...r, hour: body.hour } : r));
            return ok(null);
          }
          return ok(stored);
        },
      ],
    ]);
    renderPage();
    await screen.findByTestId('scheduler-card-LAPBUL');
    fireEvent.click(within(card('LAPBUL')).getByRole('combobox', { name: 'Jam' }));
    fireEvent.click(screen.getByRole('option', { name: '05' }));
    expect(within(card('LAPBUL')).getByRole('combobox', { name: 'Jam' })).toHaveTextContent('05');

    await waitFor(() => expect(screen.getByRole('button', { name: 'Refresh Status' })).toBeEnabled());
    const before = listCalls(net.seen).length;
    fireEvent.click(screen.getByRole('button', { name: 'Refresh Status' }));
    await waitFor(() => expect(listCalls(net.seen).length).toBe(before + 1));
    await waitFor(() => expect(screen.getByRole('button', { name: 'Refresh Status' })).toBeEnabled());
    expect(within(card('LAPBUL')).getByRole('combobox', { name: 'Jam' })).toHaveTextContent('05');

    fireEvent.click(within(card('LAPBUL')).getByRole('button', { name: 'Simpan Konfigurasi' }));
    await waitFor(() => expect(dialog()).toHaveTextContent('Berhasil'));
    const post = net.seen.find((r) => r.method === 'POST');
    expect(JSON.parse(post?.body ?? '{}')).toMatchObject({ task_name: 'LAPBUL', hour: 5, day_of_month: 5 });
    // The save's own reload ends first; then a change stored elsewhere shows: the saved draft
    // no longer hides it.
    await waitFor(() => expect(listCalls(net.seen).length).toBe(before + 2));
    await waitFor(() => expect(screen.getByRole('button', { name: 'Refresh Status' })).toBeEnabled());
    stored = stored.map((r) => (r.task_name === 'LAPBUL' ? { ...r, hour: 7 } : r));
    fireEvent.click(screen.getByRole('button', { name: 'Refresh Status' }));
    await waitFor(() => expect(within(card('LAPBUL')).getByRole('combobox', { name: 'Jam' })).toHaveTextContent('07'), { timeout: 5000 });
  });

  test('a run asks first; "Batal" sends nothing; a refusal shows the server text under "Pemberitahuan"; the name is encoded', async () => {
    const odd = row({ id: 9, task_name: 'A/B?', description: 'Aneh', enabled: 1 });
    const net = stubNetwork([
      ['/run', json({ responseCode: '99', responseMessage: 'Gagal memulai proses: task A/B? belum tersedia di versi aplikasi ini', responseData: null }, 500)],
      ['/scheduler/config', ok([...ROWS, odd])],
    ]);
    renderPage();
    await screen.findByTestId('scheduler-card-A/B?');
    const runButton = within(card('A/B?')).getByRole('button', { name: 'Jalankan Sekarang' });
    fireEvent.click(runButton);
    await waitFor(() => expect(dialog()).toHaveTextContent('Jalankan Kalkulasi Sekarang?'));
    expect(dialog()).toHaveTextContent('Apakah Anda yakin ingin memicu tugas otomatis A/B? sekarang di background?');
    expect(within(dialog()).getByRole('button', { name: 'Ya, Jalankan' })).toHaveStyle({ backgroundColor: '#2563EB' });
    fireEvent.click(within(dialog()).getByRole('button', { name: 'Batal' }));
    await waitFor(() => expect(screen.queryByRole('alertdialog')).toBeNull());
    expect(net.calls('/run')).toHaveLength(0);

    fireEvent.click(runButton);
    await waitFor(() => expect(dialog()).toHaveTextContent('Jalankan Kalkulasi Sekarang?'));
    fireEvent.click(within(dialog()).getByRole('button', { name: 'Ya, Jalankan' }));
    await waitFor(() => expect(dialog()).toHaveTextContent('Pemberitahuan'));
    expect(dialog()).toHaveTextContent('Gagal memulai proses: task A/B? belum tersedia di versi aplikasi ini');
    expect(net.calls('/run')).toHaveLength(1);
    expect(net.calls('/run')[0].url).toBe(runUrl('A/B?'));
    expect(net.calls('/run')[0].url.endsWith('/scheduler/config/A%2FB%3F/run')).toBe(true);
    expect(net.calls('/run')[0].method).toBe('POST');
    await waitFor(() => expect(runButton).toBeEnabled());
  });

  test('a started run says so and reloads; a failed request names the error', async () => {
    const net = stubNetwork([
      ['/run', json({ responseCode: '00', responseMessage: 'Proses LAPBUL berhasil dimulai di latar belakang', responseData: null })],
      ['/scheduler/config', ok(ROWS)],
    ]);
    renderPage();
    await screen.findByTestId('scheduler-card-LAPBUL');
    const before = listCalls(net.seen).length;
    fireEvent.click(within(card('LAPBUL')).getByRole('button', { name: 'Jalankan Sekarang' }));
    await waitFor(() => expect(dialog()).toHaveTextContent('Jalankan Kalkulasi Sekarang?'));
    fireEvent.click(within(dialog()).getByRole('button', { name: 'Ya, Jalankan' }));
    await waitFor(() => expect(dialog()).toHaveTextContent('Proses Dimulai'));
    expect(dialog()).toHaveTextContent('Proses LAPBUL berhasil dimulai di latar belakang');
    await waitFor(() => expect(listCalls(net.seen).length).toBe(before + 1));

    stubNetwork([['/scheduler/config', (req) => (req.method === 'POST' ? Promise.reject(new TypeError('Failed to fetch')) : ok(ROWS))]]);
    fireEvent.click(within(dialog()).getByRole('button', { name: 'Mengerti' }));
    fireEvent.click(within(card('LAPBUL')).getByRole('button', { name: 'Jalankan Sekarang' }));
    await waitFor(() => expect(dialog()).toHaveTextContent('Jalankan Kalkulasi Sekarang?'));
    fireEvent.click(within(dialog()).getByRole('button', { name: 'Ya, Jalankan' }));
    await waitFor(() => expect(dialog()).toHaveTextContent('Terjadi kesalahan'));
    expect(dialog()).toHaveTextContent('Failed to fetch');
  });

  test('"Detail Error" shows last_error as plain preformatted text, never as markup', async () => {
    stubNetwork([['/scheduler/config', ok(ROWS)]]);
    renderPage();
    await screen.findByTestId('scheduler-card-SLIK');
    fireEvent.click(within(card('SLIK')).getByRole('button', { name: 'Detail Error' }));
    const box = await screen.findByTestId('scheduler-error-detail');
    expect(box.tagName).toBe('PRE');
    expect(box.textContent).toBe('<b>tebal</b>\n  baris dua');
    expect(box.querySelector('b')).toBeNull();
    const detail = screen.getByRole('dialog');
    expect(detail).toHaveTextContent('Detail Log Kesalahan - SLIK');
    fireEvent.click(within(detail).getByRole('button', { name: 'Tutup' }));
    expect(screen.queryByTestId('scheduler-error-detail')).toBeNull();
  });

  test('failed loads raise their alerts; reloads come every 10 s and stop with the screen', async () => {
    // The reload timer is captured rather than faked: the screen's waits run on real timers.
    const timers: Array<{ fn: () => void; ms: number }> = [];
    const realSet = globalThis.setInterval;
    const realClear = globalThis.clearInterval;
    const setSpy = vi.spyOn(globalThis, 'setInterval').mockImplementation(((fn: () => void, ms: number) => {
      if (ms !== 10_000) return realSet(fn, ms);
      timers.push({ fn, ms });
      return 4242 as unknown as ReturnType<typeof setInterval>;
    }) as typeof setInterval);
    const clearSpy = vi.spyOn(globalThis, 'clearInterval').mockImplementation(((id: ReturnType<typeof setInterval>) => {
      if ((id as unknown) !== 4242) realClear(id);
    }) as typeof clearInterval);
    try {
      stubNetwork([['/scheduler/config', json({ responseCode: '99', responseMessage: 'Gagal memuat konfigurasi: database sys belum terhubung' }, 500)]]);
      const view = renderPage();
      await waitFor(() => expect(dialog()).toHaveTextContent('Gagal memuat data'));
      expect(dialog()).toHaveTextContent('Gagal memuat konfigurasi: database sys belum terhubung');
      expect(timers.map((t) => t.ms)).toEqual([10_000]);

      // A reply without a message falls back to the screen's own words.
      stubNetwork([['/scheduler/config', json({})]]);
      await act(async () => timers[0].fn());
      await waitFor(() => expect(dialog()).toHaveTextContent('Gagal memuat konfigurasi scheduler.'));

      stubNetwork([['/scheduler/config', () => Promise.reject(new TypeError('Failed to fetch'))]]);
      await act(async () => timers[0].fn());
      await waitFor(() => expect(dialog()).toHaveTextContent('Kesalahan jaringan'));
      expect(dialog()).toHaveTextContent('Failed to fetch');

      const again = stubNetwork([['/scheduler/config', ok([row({})])]]);
      await act(async () => timers[0].fn());
      await screen.findByTestId('scheduler-card-LAPBUL');
      expect(listCalls(again.seen)).toHaveLength(1);
      view.unmount();
      expect(clearSpy).toHaveBeenCalledWith(4242);
    } finally {
      setSpy.mockRestore();
      clearSpy.mockRestore();
    }
  });
});

describe('scheduler helpers', () => {
  test('a save keeps only the draft values changed since it was sent', () => {
    const sent = row({ hour: 5, minute: 30 });
    expect(draftAfterSave({ hour: 5, minute: 30 }, sent)).toBeUndefined();
    expect(draftAfterSave({ hour: 6, minute: 30 }, sent)).toEqual({ hour: 6 });
    expect(draftAfterSave(undefined, sent)).toBeUndefined();
  });

  test('last_run is written in the Indonesian locale, else "Belum pernah dijalankan"', () => {
    expect(formatLastRun(null)).toBe('Belum pernah dijalankan');
    expect(formatLastRun('')).toBe('Belum pernah dijalankan');
    const shown = formatLastRun('2025-01-31T01:00:05+07:00');
    expect(shown).toMatch(/2025/);
    expect(shown).toMatch(/Januari|Februari|Desember/);
  });
});
