// The SCV calculation dialog on a fake server: the forms' order, the data update kept from
// running after a failed form, a stop that ends the run at once, and leaving that stops the form.
import { act, fireEvent, render, screen, within } from '@testing-library/react';
import { GlobalAlertListener } from '@/features/shell/GlobalAlertListener';
import { SCV_API, SKIPPED_UPDATE } from '@/features/scv/scvHitung';
import { ScvProsesHitung } from '@/features/scv/ScvProsesHitung';
import type { StepApi } from '@/lib/stepRun';
import { StartRefused, type StepProgress } from '@/lib/stepRequests';
import { useAlertStore } from '@/stores/alertStore';

type Api = StepApi<string, { periode: string; prefixTable: string }, StepProgress> & { starts: string[]; stops: string[] };

/** `fail`: forms whose start is refused; `hang`: forms that keep running until stopped. */
function fakeApi({ fail = [], hang = [] }: { fail?: string[]; hang?: string[] } = {}): Api {
  const starts: string[] = [];
  const stops: string[] = [];
  return {
    starts,
    stops,
    start: async (key) => {
      starts.push(key);
      if (fail.includes(key)) throw new StartRefused(`Form ${key} gagal`);
    },
    progress: async (key) =>
      hang.includes(key) ? { status: 'processing', progress: 10, message: `⏳ ${key} berjalan` } : { status: 'done', progress: 100, message: `✅ ${key} selesai` },
    stop: async (key) => void stops.push(key),
  };
}

function mount(api: Api) {
  const onClose = vi.fn();
  const view = render(
    <>
      <ScvProsesHitung periode="202512" prefixTable="202512_1" onClose={onClose} api={api} />
      <GlobalAlertListener />
    </>,
  );
  return { onClose, view };
}

async function confirm(button: RegExp | string, title: string, yes: string) {
  fireEvent.click(screen.getByRole('button', { name: button }));
  const box = await screen.findByRole('alertdialog');
  expect(within(box).getByText(title)).toBeInTheDocument();
  fireEvent.click(within(box).getByRole('button', { name: yes }));
}

const start = () => confirm(/Mulai Hitung SCV/, 'Mulai Proses Hitung SCV?', 'Ya, Mulai');
const badges = () => ['DN', 'DK', 'DS', 'updateData'].map((k) => screen.getByTestId(`scv-step-badge-${k}`).textContent);

beforeEach(() => useAlertStore.setState({ alert: null }));

describe('SCV calculation dialog', () => {
  it.each([
    // cleared, refused starts -> started, final alert, badges, update skipped
    [[], [], ['DN', 'DK', 'DS', 'updateData'], 'Perhitungan SCV Selesai!', ['Selesai', 'Selesai', 'Selesai', 'Selesai'], false],
    [['scv-step-DK'], [], ['DN', 'DS', 'updateData'], 'Perhitungan SCV Selesai!', ['Selesai', 'Menunggu', 'Selesai', 'Selesai'], false],
    [[], ['DN'], ['DN', 'DK', 'DS'], 'Perhitungan Selesai dengan Kendala', ['Kendala', 'Selesai', 'Selesai', 'Menunggu'], true],
    [['Kosongkan'], [], ['updateData'], 'Perhitungan SCV Selesai!', ['Menunggu', 'Menunggu', 'Menunggu', 'Selesai'], false],
  ])('cleared %j, refused %j: starts %j and ends "%s"', async (clicks, fail, started, alert, wantBadges, skipped) => {
    const api = fakeApi({ fail });
    mount(api);
    for (const c of clicks) fireEvent.click(c.startsWith('scv-') ? screen.getByTestId(c) : screen.getByRole('button', { name: c }));
    // The data update cannot be cleared.
    fireEvent.click(screen.getByTestId('scv-step-updateData'));
    expect(screen.getByText(`${started.length + (skipped ? 1 : 0)} Form Terpilih`)).toBeInTheDocument();
    await start();
    await screen.findByText(alert, undefined, { timeout: 10_000 });
    expect(api.starts).toEqual(started);
    expect(badges()).toEqual(wantBadges);
    const log = screen.getByTestId('scv-hitung-log');
    if (skipped) {
      expect(log).toHaveTextContent(SKIPPED_UPDATE);
      expect(log).toHaveTextContent('❌ Gagal memulai proses (Form DN gagal)');
      expect(screen.getByText('Proses perhitungan SCV selesai, namun terdapat 1 form yang mengalami kendala.')).toBeInTheDocument();
      expect(screen.getByTestId('scv-hitung-status')).toHaveTextContent('⚠️ Proses selesai dengan 1 form kendala.');
    } else {
      expect(log).not.toHaveTextContent('dilewati');
      expect(screen.getByTestId('scv-hitung-status')).toHaveTextContent('✅ Semua form SCV selesai diproses.');
    }
  }, 20_000);

  it('a stop during DK ends the run at once: DK "Stop", DS and the update never start', async () => {
    const api = fakeApi({ hang: ['DK'] });
    mount(api);
    await start();
    await screen.findByText('⏳ DK berjalan', undefined, { timeout: 5_000 });
    await confirm('Batalkan Proses', 'Batalkan Proses?', 'Ya, Hentikan');
    await screen.findByText('⏹️ Proses dihentikan oleh pengguna.', undefined, { timeout: 5_000 });
    expect(api.stops).toEqual(['DK']);
    expect(api.starts).toEqual(['DN', 'DK']);
    expect(badges()).toEqual(['Selesai', 'Stop', 'Menunggu', 'Menunggu']);
    expect(screen.getByTestId('scv-hitung-log')).toHaveTextContent('🛑 Dihentikan oleh pengguna');
  }, 20_000);

  it('leaving while a form runs stops it unasked', async () => {
    const api = fakeApi({ hang: ['DN'] });
    const { view } = mount(api);
    await start();
    await screen.findByText('⏳ DN berjalan', undefined, { timeout: 5_000 });
    act(() => view.unmount());
    expect(api.stops).toEqual(['DN']);
    expect(api.starts).toEqual(['DN']);
  }, 20_000);

  it('its requests go to the form\'s endpoints, silent', async () => {
    const calls: Array<{ url: string; silent: string | null }> = [];
    const fetchSpy = vi.spyOn(globalThis, 'fetch').mockImplementation(async (input, init) => {
      calls.push({ url: String(input), silent: new Headers(init?.headers).get('X-Silent') });
      return new Response(JSON.stringify({ success: true, status: 'done', message: 'ok' }), { status: 200, headers: { 'Content-Type': 'application/json' } });
    });
    try {
      await SCV_API.start('DS', { periode: '202512', prefixTable: '202512_1' }, new AbortController().signal);
      await SCV_API.progress('DS', new AbortController().signal, 0);
    } finally {
      fetchSpy.mockRestore();
    }
    expect(calls.map((c) => c.url.replace(/^.*\/api/, '/api'))).toEqual(['/api/scv/hitung/DS/hitung?periode=202512&prefixTable=202512_1', '/api/scv/hitung/DS/progress']);
    expect(calls.map((c) => c.silent)).toEqual(['true', 'true']);
  });
});
