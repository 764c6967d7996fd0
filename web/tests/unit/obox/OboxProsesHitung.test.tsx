// The OBOX calculation dialog on a fake server: what a selection starts, in which order, a
// refused start marked "Kendala" while the run goes on, and the final dialog that closes it.
import { fireEvent, render, screen, waitFor, within } from '@testing-library/react';
import { OboxProsesHitung } from '@/features/obox/OboxProsesHitung';
import { GlobalAlertListener } from '@/features/shell/GlobalAlertListener';
import type { StepApi } from '@/lib/stepRun';
import { StartRefused, type StepProgress } from '@/lib/stepRequests';
import { useAlertStore } from '@/stores/alertStore';

type Api = StepApi<string, { periode: string; prefixTable: string }, StepProgress> & { starts: string[] };

function fakeApi(refuse: readonly string[] = []): Api {
  const starts: string[] = [];
  return {
    starts,
    start: async (key) => {
      starts.push(key);
      if (refuse.includes(key)) throw new StartRefused(`Form ${key} sedang berjalan`);
    },
    progress: async () => ({ status: 'done', progress: 100, message: '✅ Selesai' }),
    stop: async () => {},
  };
}

function mount(api: Api, onClose = vi.fn()) {
  render(
    <>
      <OboxProsesHitung periode="20251215" prefixTable="20251215_0" onClose={onClose} api={api} />
      <GlobalAlertListener />
    </>,
  );
  return onClose;
}

async function run() {
  fireEvent.click(screen.getByRole('button', { name: /Mulai Hitung OBOX/ }));
  const ask = await screen.findByRole('alertdialog');
  expect(within(ask).getByText('Mulai Proses Hitung OBOX?')).toBeInTheDocument();
  fireEvent.click(within(ask).getByRole('button', { name: 'Ya, Mulai' }));
}

beforeEach(() => useAlertStore.setState({ alert: null }));

describe('OBOX calculation dialog', () => {
  it.each([
    // what is cleared before the run, the steps started
    ['nothing', [], ['cr006', 'cr007', 'cr008', 'cr009', 'op001', 'op002', 'op003', 'lq003', 'lq004', 'lq005', 'lq006', 'updateData']],
    ['everything', ['Kosongkan'], ['updateData']],
    ['all but two', ['Kosongkan', 'obox-step-lq005', 'obox-step-cr007', 'obox-step-updateData'], ['cr007', 'lq005', 'updateData']],
  ])('with %s cleared it starts %j in order', async (_what, clicks, started) => {
    const api = fakeApi();
    const onClose = mount(api);
    for (const c of clicks) fireEvent.click(c.startsWith('obox-') ? screen.getByTestId(c) : screen.getByRole('button', { name: c }));
    expect(screen.getByText(`${started.length} Form Terpilih`)).toBeInTheDocument();
    await run();
    const done = await screen.findByText('Perhitungan OBOX Selesai!', undefined, { timeout: 10_000 });
    expect(api.starts).toEqual(started);
    expect(screen.getByTestId('obox-hitung-status')).toHaveTextContent('Semua form OBOX selesai diproses.');
    fireEvent.click(within(done.closest('[role="alertdialog"]') as HTMLElement).getByRole('button', { name: 'Tutup & Refresh' }));
    await waitFor(() => expect(onClose).toHaveBeenCalled());
  }, 20_000);

  it('a refused start is "Kendala" with its reason, and the next forms still run', async () => {
    const api = fakeApi(['op002']);
    mount(api);
    fireEvent.click(screen.getByRole('button', { name: 'Kosongkan' }));
    for (const k of ['op001', 'op002', 'op003']) fireEvent.click(screen.getByTestId(`obox-step-${k}`));
    await run();
    await screen.findByText('Perhitungan Selesai dengan Kendala', undefined, { timeout: 10_000 });
    expect(screen.getByText('Proses perhitungan OBOX selesai, namun terdapat 1 form yang mengalami kendala.')).toBeInTheDocument();
    expect(api.starts).toEqual(['op001', 'op002', 'op003', 'updateData']);
    expect(['op001', 'op002', 'op003', 'updateData'].map((k) => screen.getByTestId(`obox-step-badge-${k}`).textContent)).toEqual(['Selesai', 'Kendala', 'Selesai', 'Selesai']);
    expect(screen.getByTestId('obox-hitung-log')).toHaveTextContent('Gagal memulai proses (Form op002 sedang berjalan)');
  }, 20_000);
});
