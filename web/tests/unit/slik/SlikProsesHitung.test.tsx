// The calculation dialog on screen and its requests: the step list and selection, the paid-off
// range, a whole run through the real request code, the copied log, and leaving during a run.
import { act, fireEvent, render, screen, waitFor, within } from '@testing-library/react';
import { SlikProsesHitung } from '@/features/slik/hitung/SlikProsesHitung';
import { startQuery, startStep, stopStep, readProgress } from '@/features/slik/hitung/slikHitungApi';
import { copyLogText, emptySteps, isLunasPrefix, mergedLogs, rangeFromPrefix, freshServerLogs } from '@/features/slik/hitung/slikHitungLogic';
import type { RunApi } from '@/features/slik/hitung/slikHitungRun';
import { GlobalAlertListener } from '@/features/shell/GlobalAlertListener';
import { useAlertStore } from '@/stores/alertStore';
import { json, ok, stubNetwork } from '../fetchStub';

const KEYS = ['TablePrep', 'UpdateDefault', 'PerhitunganSlik', 'UpdateData'];
const pressed = () => KEYS.filter((k) => screen.getByTestId(`slik-step-${k}`).getAttribute('aria-pressed') === 'true');
const badges = () => KEYS.map((k) => screen.getByTestId(`slik-step-badge-${k}`).textContent);

function idleApi(): RunApi & { stops: string[]; starts: string[] } {
  const stops: string[] = [];
  const starts: string[] = [];
  return {
    stops,
    starts,
    start: async (key) => {
      starts.push(key);
    },
    progress: (_key, signal) => new Promise((_, reject) => signal.addEventListener('abort', () => reject(new DOMException('aborted', 'AbortError')))),
    stop: async (key) => {
      stops.push(key);
    },
  };
}

beforeEach(() => {
  useAlertStore.setState({ alert: null });
});

describe('SLIK calculation dialog', () => {
  test('opens with the report badges and four waiting steps; Kosongkan leaves Update Data, Pilih Semua all four', async () => {
    const net = stubNetwork([]);
    render(<SlikProsesHitung periode="202512" prefixTable="202512_0" onPrev={() => {}} onNext={() => {}} api={idleApi()} />);
    expect(screen.getByText('Proses Hitung Pelaporan SLIK OJK')).toBeInTheDocument();
    expect(screen.getByText('Eksekusi persiapan data kredit, update default, kalkulasi SLIK, dan rekonsiliasi data pelaporan.')).toBeInTheDocument();
    expect(screen.getByText('Periode: 202512')).toBeInTheDocument();
    expect(screen.getByText('Prefix: 202512_0')).toBeInTheDocument();
    expect(screen.queryByText(/^Lunas:/)).toBeNull();
    expect(badges()).toEqual(['Menunggu', 'Menunggu', 'Menunggu', 'Menunggu']);
    expect(screen.getByText('Tahapan Proses (4/4)')).toBeInTheDocument();
    expect(screen.getByText('4 Tahap Terpilih')).toBeInTheDocument();
    expect(screen.getByTestId('slik-hitung-status')).toHaveTextContent('Siap untuk memulai perhitungan data SLIK...');
    expect(screen.getByText('Belum ada log proses...')).toBeInTheDocument();
    expect(within(screen.getByTestId('slik-tile-Waktu')).getByText('00:00')).toBeInTheDocument();

    fireEvent.click(screen.getByRole('button', { name: 'Kosongkan' }));
    expect(pressed()).toEqual(['UpdateData']);
    expect(screen.getByText('Tahapan Proses (1/4)')).toBeInTheDocument();
    fireEvent.click(screen.getByTestId('slik-step-UpdateData'));
    expect(pressed()).toEqual(['UpdateData']);
    fireEvent.click(screen.getByTestId('slik-step-PerhitunganSlik'));
    expect(pressed()).toEqual(['PerhitunganSlik', 'UpdateData']);
    fireEvent.click(screen.getByRole('button', { name: 'Pilih Semua' }));
    expect(pressed()).toEqual(KEYS);
    expect(screen.getByRole('button', { name: 'Kosongkan' })).toBeInTheDocument();
    // A routine report asks the register nothing.
    expect(net.seen).toEqual([]);
  });

  test('a paid-off range: the host dates, else the register, else the prefix; "_LUNAS" in its letter case only', async () => {
    const cases: Array<{ prefix: string; mulai?: string; selesai?: string; register: Response | null; badge: string | null; asked: boolean }> = [
      { prefix: '20251101_20251130_LUNAS', register: ok([{ tgl_mulai: '2025-11-03', tgl_akhir: '2025-11-28' }]), badge: 'Lunas: 2025-11-03 s.d 2025-11-28', asked: true },
      { prefix: '20251101_20251130_LUNAS', register: json({ responseCode: '99', responseMessage: 'x' }, 500), badge: 'Lunas: 2025-11-01 s.d 2025-11-30', asked: true },
      { prefix: '202402_LUNAS', register: ok([]), badge: 'Lunas: 2024-02-01 s.d 2024-02-29', asked: true },
      { prefix: '20251101_20251130_LUNAS', mulai: '2025-11-05', selesai: '2025-11-20', register: null, badge: 'Lunas: 2025-11-05 s.d 2025-11-20', asked: false },
      { prefix: "20251101_20251130_LUNAS'x", register: null, badge: 'Lunas: 2025-11-01 s.d 2025-11-30', asked: false },
      { prefix: '20251101_20251130_lunas', register: null, badge: null, asked: false },
    ];
    for (const c of cases) {
      const net = stubNetwork(c.register ? [['/raw-query', c.register]] : []);
      const view = render(
        <SlikProsesHitung periode="202511" prefixTable={c.prefix} tglLunasMulai={c.mulai} tglLunasSelesai={c.selesai} onPrev={() => {}} onNext={() => {}} api={idleApi()} />,
      );
      if (c.badge) expect(await screen.findByText(c.badge)).toBeInTheDocument();
      else expect(screen.queryByText(/^Lunas:/)).toBeNull();
      const asks = net.calls('/raw-query');
      expect(asks.length).toBe(c.asked ? 1 : 0);
      if (c.asked) expect(JSON.parse(asks[0].body ?? '{}').query).toContain(`WHERE prefix_table = '${c.prefix}' LIMIT 1`);
      view.unmount();
    }
  });

  test('a run through the real requests: hitungDebius=YA, X-Silent, the dates on every start; the outcome closes with onNext; Salin Log', async () => {
    // The server writes its lines in UTC (10:00); the page's clock reads 17:00 WIB two seconds
    // later: every line shows WIB, whatever zone the suite runs in.
    vi.useFakeTimers({ toFake: ['Date'], shouldAdvanceTime: true });
    vi.setSystemTime(new Date(Date.UTC(2025, 10, 30, 10, 0, 2)));
    onTestFinished(() => {
      vi.useRealTimers();
    });
    // The first read is held, as the server holds it until the step ends, while the running
    // dialog is looked at.
    let release = () => {};
    const held = new Promise<void>((r) => (release = r));
    const done = () => json({ status: 'done', progress: 100, message: '✅ Selesai. Proses UpdateData selesai diproses.', logs: ['[10:00:00] 🚀 Memulai proses UpdateData...', '[10:00:01] ✅ Selesai. Proses UpdateData selesai diproses.'] });
    const net = stubNetwork([
      ['/hitung?', json({ success: true, message: 'Worker SLIK dimulai (UpdateData).' })],
      ['/progress', async () => (await held, done())],
    ]);
    const writeText = vi.fn(async () => {});
    Object.defineProperty(navigator, 'clipboard', { value: { writeText }, configurable: true });
    const onNext = vi.fn();
    const results: string[] = [];
    render(
      <>
        <SlikProsesHitung
          periode="202511"
          prefixTable="20251101_20251130_LUNAS"
          tglLunasMulai="2025-11-01"
          tglLunasSelesai="2025-11-30"
          onPrev={() => {}}
          onNext={onNext}
          setReportResult={(t) => results.push(t)}
        />
        <GlobalAlertListener />
      </>,
    );
    fireEvent.click(screen.getByRole('button', { name: 'Kosongkan' }));
    fireEvent.click(screen.getByRole('button', { name: 'Mulai Hitung SLIK' }));
    const ask = await screen.findByRole('alertdialog');
    expect(ask).toHaveTextContent('Mulai Proses Hitung SLIK?');
    expect(ask).toHaveTextContent('Apakah Anda yakin ingin memulai proses kalkulasi dan integrasi data SLIK?');
    fireEvent.click(within(ask).getByRole('button', { name: 'Ya, Mulai' }));
    expect(await screen.findByRole('button', { name: 'Batalkan Proses' })).toBeInTheDocument();
    expect(screen.getByRole('button', { name: 'Tutup' })).toBeDisabled();
    expect(screen.getByText('LIVE')).toBeInTheDocument();
    await waitFor(() => expect(net.calls('/progress')).toHaveLength(1));
    expect(new URL(net.calls('/progress')[0].url).searchParams.get('wait')).toBe('150');
    release();

    const box = await screen.findByText('Perhitungan SLIK Selesai!', {}, { timeout: 10_000 });
    expect(box.closest('[role="alertdialog"]')).toHaveTextContent('Semua tahapan perhitungan SLIK OJK berhasil diselesaikan dengan sukses.');
    const starts = net.calls('/hitung?');
    expect(starts).toHaveLength(1);
    const url = new URL(starts[0].url);
    expect(url.pathname).toBe('/api/slik/hitung/UpdateData/hitung');
    expect(Object.fromEntries(url.searchParams)).toEqual({
      periode: '202511',
      prefixTable: '20251101_20251130_LUNAS',
      hitungDebius: 'YA',
      tglLunasMulai: '2025-11-01',
      tglLunasSelesai: '2025-11-30',
    });
    expect(starts[0].method).toBe('POST');
    expect(starts[0].headers.get('X-Silent')).toBe('true');
    expect(starts[0].headers.get('Content-Type')).toBe('application/json');
    expect(starts[0].body).toBeUndefined();
    for (const p of net.calls('/progress')) expect(p.headers.get('X-Silent')).toBe('true');
    expect(badges()).toEqual(['Menunggu', 'Menunggu', 'Menunggu', 'Selesai']);
    expect(screen.getByTestId('slik-hitung-status')).toHaveTextContent('Semua tahapan SLIK selesai diproses.');
    expect(results).toEqual(['Semua Tahapan SLIK berhasil diselesaikan.']);

    fireEvent.click(screen.getByRole('button', { name: 'Tutup & Refresh' }));
    await waitFor(() => expect(onNext).toHaveBeenCalledTimes(1));

    const entries = screen.getAllByTestId('slik-hitung-log-entry').map((e) => e.textContent);
    expect(entries[0]).toMatch(/^17:00:0\d \[Update Data Internal, Relasi & Sinkronisasi\] 🚀 Memulai proses\.\.\.$/);
    expect(entries[1]).toBe('17:00:00 [Update Data Internal, Relasi & Sinkronisasi] 🚀 Memulai proses UpdateData...');
    fireEvent.click(screen.getByRole('button', { name: 'Salin Log' }));
    expect(await screen.findByRole('button', { name: 'Tersalin' })).toBeInTheDocument();
    const copied = (writeText.mock.calls[0] as unknown as [string])[0];
    expect(copied.split('\n')[0]).toBe('[UpdateData - Update Data Internal, Relasi & Sinkronisasi]');
    expect(copied).toContain('\n17:00:01 - ✅ Selesai. Proses UpdateData selesai diproses.\n');
    expect(copied.trimEnd().endsWith(' - ✅ Tahapan selesai diproses.')).toBe(true);
  });

  test('leaving during a run sends the stop of the running step without asking', async () => {
    stubNetwork([]);
    const api = idleApi();
    const view = render(
      <>
        <SlikProsesHitung periode="202512" prefixTable="202512_0" onPrev={() => {}} onNext={() => {}} api={api} />
        <GlobalAlertListener />
      </>,
    );
    fireEvent.click(screen.getByRole('button', { name: 'Mulai Hitung SLIK' }));
    fireEvent.click(within(await screen.findByRole('alertdialog')).getByRole('button', { name: 'Ya, Mulai' }));
    await waitFor(() => expect(api.starts).toEqual(['TablePrep']));
    act(() => view.unmount());
    expect(api.stops).toEqual(['TablePrep']);
  });

  test('the user stop asks first, then stops the running step and keeps the dialog open', async () => {
    stubNetwork([]);
    const api = idleApi();
    render(
      <>
        <SlikProsesHitung periode="202512" prefixTable="202512_0" onPrev={() => {}} onNext={() => {}} api={api} />
        <GlobalAlertListener />
      </>,
    );
    fireEvent.click(screen.getByRole('button', { name: 'Mulai Hitung SLIK' }));
    fireEvent.click(within(await screen.findByRole('alertdialog')).getByRole('button', { name: 'Ya, Mulai' }));
    await waitFor(() => expect(api.starts).toEqual(['TablePrep']));
    fireEvent.click(await screen.findByRole('button', { name: 'Batalkan Proses' }));
    const ask = await screen.findByRole('alertdialog');
    expect(ask).toHaveTextContent('Batalkan Proses?');
    expect(ask).toHaveTextContent('Apakah Anda yakin ingin menghentikan proses perhitungan SLIK yang sedang berjalan?');
    fireEvent.click(within(ask).getByRole('button', { name: 'Ya, Hentikan' }));
    await waitFor(() => expect(screen.getByTestId('slik-hitung-status')).toHaveTextContent('⏹️ Proses dihentikan oleh pengguna.'));
    expect(api.stops).toEqual(['TablePrep']);
    expect(api.starts).toEqual(['TablePrep']);
    expect(badges()).toEqual(['Stop', 'Menunggu', 'Menunggu', 'Menunggu']);
    expect(screen.getByRole('button', { name: 'Mulai Hitung SLIK' })).toBeInTheDocument();
    expect(screen.queryByRole('alertdialog')).toBeNull();
  });
});

describe('SLIK calculation requests and rules', () => {
  test('a start fails with the reason the dialog shows; a reply that is not JSON counts as started', async () => {
    const cases: Array<[Response | (() => never), string | null]> = [
      [json({ message: 'x' }, 500), 'HTTP 500'],
      [json({ success: false, message: '⚠️ Form TablePrep sedang berjalan.' }), '⚠️ Form TablePrep sedang berjalan.'],
      [json({ success: false }), 'Gagal memulai proses kalkulasi SLIK'],
      [new Response('OK', { status: 200 }), null],
      [json({ success: true, message: 'Worker SLIK dimulai (TablePrep).' }), null],
    ];
    for (const [reply, reason] of cases) {
      stubNetwork([['/slik/hitung/TablePrep/hitung', reply as Response]]);
      const p = startStep('TablePrep', { periode: '202512', prefixTable: '202512_0' });
      if (reason) await expect(p).rejects.toThrow(reason);
      else await expect(p).resolves.toBeUndefined();
    }
    // One date alone is not sent; a routine report sends none.
    expect(startQuery({ periode: '202512', prefixTable: '202512_0', tglLunasMulai: '2025-11-01' })).toBe('periode=202512&prefixTable=202512_0&hitungDebius=YA');
  });

  test('stop and progress requests carry their headers', async () => {
    const net = stubNetwork([
      ['/stop', json({ success: true })],
      ['/progress', json({ status: 'idle', progress: 0, message: 'Idle' })],
    ]);
    await stopStep('UpdateDefault');
    expect(await readProgress('UpdateDefault')).toEqual({ status: 'idle', message: 'Idle', logs: [] });
    expect(net.calls('/stop')[0]).toMatchObject({ method: 'POST' });
    expect(net.calls('/stop')[0].headers.get('Content-Type')).toBe('application/json');
    expect(net.calls('/progress')[0].headers.get('X-Silent')).toBe('true');
  });

  test('prefix ranges, the paid-off test, merged and copied logs, a capped server log', () => {
    expect(rangeFromPrefix('20251101_20251130_LUNAS')).toEqual({ mulai: '2025-11-01', selesai: '2025-11-30' });
    expect(rangeFromPrefix('20251101_LUNAS')).toEqual({ mulai: '2025-11-01', selesai: '2025-11-01' });
    expect(rangeFromPrefix('202312_LUNAS_2')).toEqual({ mulai: '2023-12-01', selesai: '2023-12-31' });
    expect(rangeFromPrefix('2025_LUNAS')).toEqual({ mulai: '', selesai: '' });
    expect(isLunasPrefix('20251101_20251130_LUNAS')).toBe(true);
    expect(isLunasPrefix('20251101_20251130_Lunas')).toBe(false);

    const steps = emptySteps();
    steps.TablePrep.logs = [{ text: 'a', time: '10:00:02' }, { text: 'b', time: '10:00:05' }];
    steps.UpdateData.logs = [{ text: 'c', time: '10:00:03' }];
    // The order the lines happened in: steps run one after another.
    expect(mergedLogs(steps).map((e) => e.text)).toEqual(['a', 'b', 'c']);
    expect(copyLogText(steps)).toBe(
      '[TablePrep - Persiapan Tabel & Rekening Kredit Pelaporan]\n10:00:02 - a\n10:00:05 - b\n\n[UpdateData - Update Data Internal, Relasi & Sinkronisasi]\n10:00:03 - c',
    );

    // The server keeps its newest lines only: once full, the count stays and the list shifts.
    expect(freshServerLogs(['x2', 'x3', 'x4'], 3, 'x3')).toEqual(['x4']);
    expect(freshServerLogs(['x1', 'x2', 'x3'], 2, 'x2')).toEqual(['x3']);
    expect(freshServerLogs(['y1'], 3, 'x3')).toEqual(['y1']);
  });
});
