// The LAPBUL calculation dialog on screen and its requests: the key list, categories and
// selection, a run through the real request code, the copied log, the user's stop, leaving
// during a run, and the direct "Update Data" button.
import { act, fireEvent, render, screen, waitFor, within } from '@testing-library/react';
import { LapbulProsesHitung } from '@/features/lapbul/calc/LapbulProsesHitung';
import { UpdateDataButton, type UpdateDataApi } from '@/features/lapbul/calc/UpdateDataButton';
import { readProgress, startKey, stopKey } from '@/features/lapbul/calc/lapbulHitungApi';
import type { RunApi } from '@/features/lapbul/calc/lapbulHitungRun';
import { GlobalAlertListener } from '@/features/shell/GlobalAlertListener';
import { useAlertStore } from '@/stores/alertStore';
import { json, stubNetwork } from '../../fetchStub';

const boxes = () => screen.getAllByRole('checkbox') as HTMLInputElement[];
const badge = (key: string) => screen.getByTestId(`lapbul-badge-${key}`).textContent;
const status = () => screen.getByTestId('lapbul-hitung-status').textContent;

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

function mount(api?: RunApi, onClose = () => {}, prefixTable = '202512_0') {
  return render(
    <>
      <LapbulProsesHitung periode="202512" prefixTable={prefixTable} onClose={onClose} api={api} />
      <GlobalAlertListener />
    </>,
  );
}

async function confirmStart() {
  fireEvent.click(screen.getByRole('button', { name: /^Mulai Perhitungan/ }));
  const ask = await screen.findByRole('alertdialog');
  return ask;
}

beforeEach(() => {
  useAlertStore.setState({ alert: null });
});

describe('LAPBUL calculation dialog', () => {
  test('opens with the report chips, 30 selected keys, the category counts and the empty log', () => {
    mount(idleApi());
    const dialog = screen.getByRole('dialog');
    for (const text of [
      'Proses Hitung',
      'ROVALT COMPUTE ENGINE',
      'Engine Komputasi Multi-Tabel',
      'Periode: 202512',
      'Prefix: 202512_0',
      'Daftar Form (30/30)',
      'Semua (30)',
      'Keuangan (6)',
      'Kredit (5)',
      'Dana (8)',
      'Lainnya (11)',
      '30 Form Terpilih',
      'Siap untuk memulai perhitungan data...',
      'Menunggu perintah eksekusi...',
      'Pilih form di sebelah kiri dan klik Mulai Hitung',
      'STANDBY',
      '— Update Data Internal & Sinkronisasi',
    ]) {
      expect(within(dialog).getByText(text)).toBeInTheDocument();
    }
    expect(screen.getByRole('button', { name: 'Mulai Perhitungan (30 Form)' })).toBeEnabled();
    expect(screen.getByTestId('lapbul-figure-Progres')).toHaveTextContent('0% (0/30)');
    expect(screen.getByTestId('lapbul-figure-Waktu')).toHaveTextContent('00:00');
    expect(boxes()).toHaveLength(30);
    expect(boxes().every((b) => b.checked)).toBe(true);
    expect(screen.getByRole('button', { name: 'Salin' })).toHaveAttribute('title', 'Salin seluruh log');
  });

  test('a category shows its keys only and narrows what runs; the selection spans categories; nothing selected disables the start at 0', () => {
    mount(idleApi(), () => {}, '');
    expect(screen.getByText('Prefix: -')).toBeInTheDocument();
    fireEvent.click(screen.getByRole('tab', { name: 'Kredit (5)' }));
    expect(screen.getAllByTestId(/^lapbul-key-/).map((e) => e.getAttribute('data-testid'))).toEqual(
      ['06', '061', '07', '15', '19'].map((k) => `lapbul-key-${k}`),
    );
    expect(screen.getByText('Daftar Form (5/5)')).toBeInTheDocument();
    expect(screen.getByRole('button', { name: 'Mulai Perhitungan (5 Form)' })).toBeEnabled();
    fireEvent.click(screen.getByRole('button', { name: 'Kosongkan' }));
    expect(screen.getByText('Daftar Form (0/5)')).toBeInTheDocument();
    expect(screen.getByRole('button', { name: 'Mulai Perhitungan (0 Form)' })).toBeDisabled();
    fireEvent.click(within(screen.getByTestId('lapbul-key-061')).getByRole('checkbox'));
    fireEvent.click(screen.getByRole('tab', { name: 'Semua (30)' }));
    expect(boxes().filter((b) => b.checked)).toHaveLength(1);
    expect(screen.getByText('1 Form Terpilih')).toBeInTheDocument();
    fireEvent.click(screen.getByRole('button', { name: 'Pilih Semua' }));
    expect(screen.getByRole('button', { name: 'Mulai Perhitungan (30 Form)' })).toBeEnabled();
  });

  test('a run through the real requests: the order, the headers, a non-JSON start, a refused start, the outcome box, Salin', async () => {
    // Form 01's first read is held, as the server holds it until the form ends, while the
    // running dialog is looked at.
    let release = () => {};
    const held = new Promise<void>((r) => (release = r));
    const net = stubNetwork([
      ['/hitung/01/hitung?', json({ message: 'Worker Form 01 dimulai.', success: true })],
      ['/hitung/01/progress', async () => (await held, json({ status: 'done', progress: 100, message: '✅ Form 01 selesai' }))],
      ['/hitung/02/hitung?', json({ message: '⚠️ Form 02 sedang berjalan.', success: false })],
      ['/hitung/updateData/hitung?', new Response('OK', { status: 200 })],
      ['/hitung/updateData/progress', json({ status: 'error', progress: 100, message: '❌ Error: Update data belum tersedia' })],
    ]);
    const writeText = vi.fn(async (_: string) => {});
    Object.defineProperty(navigator, 'clipboard', { value: { writeText }, configurable: true });
    const onClose = vi.fn();
    mount(undefined, onClose);
    fireEvent.click(screen.getByRole('button', { name: 'Kosongkan' }));
    for (const k of ['updateData', '02', '01']) fireEvent.click(within(screen.getByTestId(`lapbul-key-${k}`)).getByRole('checkbox'));
    const ask = await confirmStart();
    expect(ask).toHaveTextContent('Mulai Perhitungan?');
    expect(ask).toHaveTextContent('Menjalankan proses komputasi untuk 3 form yang dipilih. Pastikan koneksi dan database aktif.');
    fireEvent.click(within(ask).getByRole('button', { name: 'Ya, Mulai Hitung' }));
    expect(await screen.findByRole('button', { name: 'Batalkan Perhitungan' })).toBeInTheDocument();
    expect(screen.getByRole('button', { name: 'Tutup' })).toBeDisabled();
    expect(screen.getByText('STREAMING')).toBeInTheDocument();
    expect(boxes().every((b) => b.disabled)).toBe(true);
    expect(status()).toBe('Memproses 0100 — Laporan Posisi Keuangan...');
    expect(badge('01')).toBe(' Hitung');
    await waitFor(() => expect(net.calls('/hitung/01/progress')).toHaveLength(1));
    expect(new URL(net.calls('/hitung/01/progress')[0].url).searchParams.get('wait')).toBe('150');
    release();

    const box = await screen.findByText('Perhitungan Selesai dengan Kendala', {}, { timeout: 45_000 });
    expect(box.closest('[role="alertdialog"]')).toHaveTextContent('Proses perhitungan Lapbul selesai, namun terdapat 2 form yang mengalami kendala.');
    expect(status()).toBe('Proses selesai dengan 2 form mengalami kendala.');
    expect([badge('01'), badge('02'), badge('updateData')]).toEqual([' Done', ' Gagal', ' Gagal']);
    expect(screen.getByTestId('lapbul-figure-Progres')).toHaveTextContent('100% (1/3)');
    expect(screen.getByTestId('lapbul-figure-Sukses')).toHaveTextContent('1 form');
    expect(screen.getByTestId('lapbul-figure-Kendala')).toHaveTextContent('2 form');

    const starts = net.seen.filter((r) => r.url.includes('/hitung?'));
    expect(starts.map((r) => new URL(r.url).pathname)).toEqual(['/api/lapbul/hitung/01/hitung', '/api/lapbul/hitung/02/hitung', '/api/lapbul/hitung/updateData/hitung']);
    for (const r of starts) {
      expect(r.method).toBe('POST');
      expect(Object.fromEntries(new URL(r.url).searchParams)).toEqual({ periode: '202512', prefixTable: '202512_0' });
      expect(r.headers.get('X-Silent')).toBe('true');
      expect(r.headers.get('Content-Type')).toBe('application/json');
      expect(r.body).toBeUndefined();
    }
    // A refused key is never polled.
    expect(net.calls('/progress').map((r) => new URL(r.url).pathname)).toEqual(['/api/lapbul/hitung/01/progress', '/api/lapbul/hitung/updateData/progress']);
    for (const r of net.calls('/progress')) expect(r.headers.get('X-Silent')).toBe('true');

    const lines = screen.getAllByTestId('lapbul-hitung-log-line').map((e) => e.textContent?.replace(/^\S+ /, ''));
    expect(lines).toEqual([
      '[0100 — Laporan Posisi Keuangan] 🚀 Memulai proses kalkulasi...',
      '[0100 — Laporan Posisi Keuangan] ✅ Form 01 selesai',
      '[0100 — Laporan Posisi Keuangan] Form selesai diproses.',
      '[0200 — Laporan Laba Rugi] Gagal memulai proses (⚠️ Form 02 sedang berjalan.)',
      '[Update Data — Update Data Internal & Sinkronisasi] 🚀 Memulai proses kalkulasi...',
      '[Update Data — Update Data Internal & Sinkronisasi] ❌ Error: Update data belum tersedia',
      '[Update Data — Update Data Internal & Sinkronisasi] Form selesai dengan error / kendala.',
    ]);
    expect(screen.getAllByTestId('lapbul-hitung-log-line')[0].textContent).toMatch(/^\d{2}\.\d{2}\.\d{2} /);

    // The box covers the dialog; the copy button is pressed beneath it, as during a run.
    fireEvent.click(screen.getByRole('button', { name: 'Salin' }));
    expect(await screen.findByRole('button', { name: 'Tersalin' })).toBeInTheDocument();
    const copied = writeText.mock.calls[0][0].split('\n');
    expect(copied.slice(0, 3)).toEqual(['=== ROVALT LOG PERHITUNGAN LAPBUL ===', 'Periode: 202512 | Database Prefix: 202512_0', '']);
    expect(copied[3]).toMatch(/^\[\d{2}\.\d{2}\.\d{2}\] \[0100 — Laporan Posisi Keuangan\] 🚀 Memulai proses kalkulasi\.\.\.$/);
    expect(copied).toHaveLength(3 + 7);

    fireEvent.click(screen.getByRole('button', { name: 'Tutup & Refresh' }));
    await waitFor(() => expect(onClose).toHaveBeenCalledTimes(1));
  }, 60_000);

  test('the stop asks first, stops the key being processed, keeps the dialog open with "Proses dihentikan oleh pengguna."', async () => {
    stubNetwork([]);
    const api = idleApi();
    const onClose = vi.fn();
    mount(api, onClose);
    fireEvent.click(within(await confirmStart()).getByRole('button', { name: 'Ya, Mulai Hitung' }));
    await waitFor(() => expect(api.starts).toEqual(['01']));
    fireEvent.click(await screen.findByRole('button', { name: 'Batalkan Perhitungan' }));
    const ask = await screen.findByRole('alertdialog');
    expect(ask).toHaveTextContent('Hentikan Proses?');
    expect(ask).toHaveTextContent('Apakah Anda yakin ingin membatalkan perhitungan yang sedang berjalan?');
    fireEvent.click(within(ask).getByRole('button', { name: 'Kembali' }));
    expect(api.stops).toEqual([]);
    fireEvent.click(screen.getByRole('button', { name: 'Batalkan Perhitungan' }));
    fireEvent.click(within(await screen.findByRole('alertdialog')).getByRole('button', { name: 'Ya, Hentikan' }));
    await waitFor(() => expect(status()).toBe('Proses dihentikan oleh pengguna.'));
    expect(api.stops).toEqual(['01']);
    expect(api.starts).toEqual(['01']);
    expect(badge('01')).toBe('Stop');
    expect(screen.getByText('Dihentikan oleh pengguna')).toBeInTheDocument();
    expect(screen.queryByRole('alertdialog')).toBeNull();
    expect(onClose).not.toHaveBeenCalled();
    expect(screen.getByRole('button', { name: 'Tutup' })).toBeEnabled();
  });

  test('closing the window mid-key sends that key\'s stop; the window\'s own close reaches onClose', async () => {
    stubNetwork([]);
    const api = idleApi();
    const onClose = vi.fn();
    const view = mount(api, onClose);
    fireEvent.click(within(await confirmStart()).getByRole('button', { name: 'Ya, Mulai Hitung' }));
    await waitFor(() => expect(api.starts).toEqual(['01']));
    fireEvent.click(screen.getByRole('button', { name: 'Tutup (Esc)' }));
    expect(onClose).toHaveBeenCalledTimes(1);
    act(() => view.unmount());
    expect(api.stops).toEqual(['01']);
  });
});

describe('LAPBUL calculation requests', () => {
  test('a start fails with the reason the dialog shows; a reply that is not JSON counts as started', async () => {
    const cases: Array<[Response, string | null]> = [
      [json({ message: 'prefixTable tidak valid', success: false }, 400), 'HTTP 400'],
      [json({ message: '⚠️ Form 06 sedang berjalan.', success: false }), '⚠️ Form 06 sedang berjalan.'],
      [json({ success: false }), 'Gagal memulai proses kalkulasi'],
      [new Response('<html>ok</html>', { status: 200 }), null],
      [json({ message: 'Worker Form 06 dimulai.', success: true }), null],
    ];
    for (const [reply, reason] of cases) {
      stubNetwork([['/lapbul/hitung/06/hitung', reply]]);
      const p = startKey('06', { periode: '202512', prefixTable: '202512_0' });
      if (reason) await expect(p).rejects.toThrow(reason);
      else await expect(p).resolves.toBeUndefined();
    }
  });

  test('stop and progress carry their headers; progress reads status, progress and message', async () => {
    const net = stubNetwork([
      ['/stop', json({ message: 'Worker Form 05 dihentikan.', success: true })],
      ['/progress', json({ status: 'idle', progress: 0, message: 'Idle' })],
    ]);
    await stopKey('05');
    expect(await readProgress('05')).toEqual({ status: 'idle', progress: 0, message: 'Idle' });
    expect(net.calls('/stop')[0].method).toBe('POST');
    expect(net.calls('/stop')[0].headers.get('Content-Type')).toBe('application/json');
    expect(net.calls('/progress')[0].headers.get('X-Silent')).toBe('true');
  });
});

describe('Update Data button', () => {
  test('starts updateData without X-Silent, polls at once and every 1.2 s with the bar, then reloads once', async () => {
    vi.useFakeTimers();
    try {
      const replies = [{ status: 'processing', progress: 10 }, { status: 'processing', progress: 140 }, { status: 'done', progress: 100 }];
      const net = stubNetwork([
        ['/hitung/updateData/hitung?', json({ message: 'Worker Form updatedata dimulai.', success: true })],
        ['/hitung/updateData/progress', () => json({ ...replies.shift(), message: 'x' })],
      ]);
      const onDone = vi.fn();
      render(<UpdateDataButton periode="202512" prefixTable="202512_0" onDone={onDone} />);
      fireEvent.click(screen.getByRole('button', { name: 'Update Data' }));
      await act(async () => {
        await vi.advanceTimersByTimeAsync(0);
      });
      expect(screen.getByRole('button', { name: 'Proses Update...' })).toBeDisabled();
      expect(screen.getByTestId('lapbul-update-progress')).toHaveTextContent('10%');
      await act(async () => {
        await vi.advanceTimersByTimeAsync(1200);
      });
      // More than 100 shows 100.
      expect(screen.getByTestId('lapbul-update-progress')).toHaveTextContent('100%');
      expect(onDone).not.toHaveBeenCalled();
      await act(async () => {
        await vi.advanceTimersByTimeAsync(1200);
      });
      expect(onDone).toHaveBeenCalledTimes(1);
      expect(screen.queryByTestId('lapbul-update-progress')).toBeNull();
      expect(screen.getByRole('button', { name: 'Update Data' })).toBeEnabled();
      const start = net.calls('/hitung?')[0];
      expect(start.method).toBe('POST');
      expect(start.headers.get('X-Silent')).toBeNull();
      expect(Object.fromEntries(new URL(start.url).searchParams)).toEqual({ periode: '202512', prefixTable: '202512_0' });
      expect(net.calls('/progress')).toHaveLength(3);
      // Each read lets the server hold it until the pipeline ends or the interval has passed.
      expect(net.calls('/progress').map((c) => new URL(c.url).searchParams.get('wait'))).toEqual(['1200', '1200', '1200']);
    } finally {
      vi.useRealTimers();
    }
  });

  test('ends on "idle", "error", "stopped" or a failing request, and follows a pipeline that already runs', async () => {
    const cases: Array<{ start?: Error; replies: Array<{ status: string; progress: number } | Error>; polls: number }> = [
      { replies: [{ status: 'idle', progress: 0 }], polls: 1 },
      { replies: [{ status: 'error', progress: 100 }], polls: 1 },
      { replies: [{ status: 'processing', progress: 5 }, { status: 'stopped', progress: 100 }], polls: 2 },
      { replies: [{ status: 'processing', progress: 5 }, new Error('HTTP 500')], polls: 2 },
      { start: new Error('HTTP 400'), replies: [], polls: 0 },
    ];
    for (const c of cases) {
      let polls = 0;
      const api: UpdateDataApi = {
        start: async () => {
          if (c.start) throw c.start;
        },
        progress: async () => {
          const r = c.replies[polls++];
          if (r instanceof Error) throw r;
          return r;
        },
      };
      const onDone = vi.fn();
      const view = render(<UpdateDataButton periode="202512" prefixTable="202512_0" onDone={onDone} api={api} />);
      fireEvent.click(screen.getByRole('button', { name: 'Update Data' }));
      await waitFor(() => expect(onDone).toHaveBeenCalledTimes(1), { timeout: 5000 });
      expect(polls).toBe(c.polls);
      view.unmount();
    }
    // A start refused because the pipeline runs already still follows that run.
    const net = stubNetwork([
      ['/hitung/updateData/hitung?', json({ message: '⚠️ Form updatedata sedang berjalan.', success: false })],
      ['/hitung/updateData/progress', json({ status: 'done', progress: 100, message: '✅ Update Data Lapbul Selesai' })],
    ]);
    const onDone = vi.fn();
    render(<UpdateDataButton periode="202512" prefixTable="202512_0" onDone={onDone} />);
    fireEvent.click(screen.getByRole('button', { name: 'Update Data' }));
    await waitFor(() => expect(onDone).toHaveBeenCalledTimes(1));
    expect(net.calls('/progress')).toHaveLength(1);
  }, 30_000);
});
