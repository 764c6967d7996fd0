import { act, fireEvent, render, screen, waitFor, within } from '@testing-library/react';
import { json, stubNetwork, type SeenRequest } from '../fetchStub';
import { FormTab } from '@/features/lapbul/FormTab';
import { findForm } from '@/features/lapbul/lapbulForms';
import { useAlertStore } from '@/stores/alertStore';

beforeEach(() => useAlertStore.setState({ alert: null }));
afterEach(() => vi.unstubAllGlobals());

const COLUMNS = [
  { key: 'id', label: 'ID' },
  { key: 'no_rekening', label: 'NO REKENING' },
];

// A savings form of 250 rows: pages of 100 answered from the query, the count on its own request.
function savings(count: { resolve?: () => void } = {}) {
  return stubNetwork([
    [
      '/lapbul/form1100?',
      (req: SeenRequest) => {
        const q = new URL(req.url).searchParams;
        if (q.get('countOnly') === 'true') {
          const reply = json({ success: true, total: 250 });
          return count.resolve ? new Promise<Response>((done) => (count.resolve = () => done(reply))) : reply;
        }
        const page = Number(q.get('page'));
        const rows = Array.from({ length: page < 3 ? 100 : 50 }, (_, i) => ({ id: String((page - 1) * 100 + i + 1), no_rekening: `R${i}` }));
        return json({ success: true, count: rows.length, page, limit: 100, rows, data: rows, columns: COLUMNS });
      },
    ],
  ]);
}

const pager = () => within(screen.getByTestId('lapbul-form-pager'));
const counts = (seen: SeenRequest[]) => seen.filter((r) => new URL(r.url).searchParams.get('countOnly') === 'true');
const pages = (seen: SeenRequest[]) => seen.filter((r) => r.url.includes('/lapbul/form1100?') && new URL(r.url).searchParams.get('countOnly') !== 'true');

describe('form tab paging', () => {
  it('asks for the first page before the count and shows it while the count is on its way', async () => {
    const count: { resolve?: () => void } = { resolve: () => {} };
    const net = savings(count);
    render(<FormTab form={findForm('form1100')!} prefixTable="202512_0" periode="202512" />);
    // The page has landed once the pager takes clicks again.
    await waitFor(() => expect(pager().getByRole('button', { name: 'Berikutnya' })).toBeEnabled());
    expect(pages(net.seen)[0].url).toContain('noCount=true');
    expect(net.seen.findIndex((r) => pages([r]).length > 0)).toBeLessThan(net.seen.findIndex((r) => counts([r]).length > 0));
    expect(screen.getByTestId('lapbul-form-total').textContent).toBe('Menghitung total baris...');
    expect(screen.getByTestId('lapbul-form-page').textContent).toBe('Halaman 1 dari …');
    expect(pager().getByRole('button', { name: 'Berikutnya' })).toBeEnabled();
    count.resolve!();
    await waitFor(() => expect(screen.getByTestId('lapbul-form-total').textContent).toBe('Total 250 baris'));
    expect(screen.getByTestId('lapbul-form-page').textContent).toBe('Halaman 1 dari 3');
    // One request for the page and one count: the table reporting its empty filters on first draw is no new reading.
    expect(pages(net.seen)).toHaveLength(1);
    expect(counts(net.seen)).toHaveLength(1);
  });

  it('counts once per filter: paging keeps the count, a new filter counts again', async () => {
    const net = savings();
    render(<FormTab form={findForm('form1100')!} prefixTable="202512_0" periode="202512" />);
    await waitFor(() => expect(screen.getByTestId('lapbul-form-total').textContent).toBe('Total 250 baris'));
    for (const n of [2, 3]) {
      fireEvent.click(pager().getByRole('button', { name: 'Berikutnya' }));
      await waitFor(() => expect(pager().getByRole('button', { name: 'Sebelumnya' })).toBeEnabled());
      expect(screen.getByTestId('lapbul-form-page').textContent).toBe(`Halaman ${n} dari 3`);
      expect(new URL(pages(net.seen).at(-1)!.url).searchParams.get('page')).toBe(String(n));
    }
    expect(pager().getByRole('button', { name: 'Berikutnya' })).toBeDisabled();
    expect(counts(net.seen)).toHaveLength(1);
    expect(pages(net.seen).every((r) => new URL(r.url).searchParams.get('noCount') === 'true')).toBe(true);

    fireEvent.change(screen.getByLabelText('Filter NO REKENING', { exact: true }), { target: { value: 'R1' } });
    await waitFor(() => expect(counts(net.seen)).toHaveLength(2), { timeout: 3000 });
    expect(new URL(counts(net.seen)[1].url).searchParams.get('no_rekening')).toBe('R1');
  });

  it("shows a new filter's count only beside that filter's rows", async () => {
    // The filtered page and its count are both held; the count is let go first.
    let releasePage: (() => void) | undefined;
    let releaseCount: (() => void) | undefined;
    const net = stubNetwork([
      [
        '/lapbul/form1100?',
        (req: SeenRequest) => {
          const q = new URL(req.url).searchParams;
          const filtered = q.get('no_rekening') === 'R1';
          if (q.get('countOnly') === 'true') {
            const reply = json({ success: true, total: filtered ? 7 : 250 });
            return filtered ? new Promise<Response>((done) => (releaseCount = () => done(reply))) : reply;
          }
          const rows = Array.from({ length: filtered ? 7 : 100 }, (_, i) => ({ id: String(i + 1), no_rekening: filtered ? 'R1' : `R${i}` }));
          const reply = json({ success: true, count: rows.length, page: 1, limit: 100, rows, data: rows, columns: COLUMNS });
          return filtered ? new Promise<Response>((done) => (releasePage = () => done(reply))) : reply;
        },
      ],
    ]);
    render(<FormTab form={findForm('form1100')!} prefixTable="202512_0" periode="202512" />);
    await waitFor(() => expect(screen.getByTestId('lapbul-form-total').textContent).toBe('Total 250 baris'));
    fireEvent.change(screen.getByLabelText('Filter NO REKENING', { exact: true }), { target: { value: 'R1' } });
    await waitFor(() => expect(releaseCount && releasePage).toBeDefined(), { timeout: 3000 });
    // The count of 7 is in, the rows are not: no total stands over the old filter's rows.
    await act(async () => {
      releaseCount!();
      for (let i = 0; i < 10; i++) await Promise.resolve();
    });
    expect(counts(net.seen)).toHaveLength(2);
    expect(screen.getByTestId('lapbul-form-total').textContent).toBe('Menghitung total baris...');
    releasePage!();
    await waitFor(() => expect(screen.getByTestId('lapbul-form-total').textContent).toBe('Total 7 baris'));
  });

  it('shows a page before its last names and fills them in from the reply\'s second line', async () => {
    // jsdom lays nothing out: the rows get the sizes a browser gives them, so the table draws them.
    const sizes = { clientHeight: 340, clientWidth: 1200, offsetHeight: 34, offsetWidth: 1200 };
    for (const [k, v] of Object.entries(sizes)) {
      const own = Object.getOwnPropertyDescriptor(HTMLElement.prototype, k);
      Object.defineProperty(HTMLElement.prototype, k, { configurable: true, get: () => v });
      onTestFinished(() => {
        if (own) Object.defineProperty(HTMLElement.prototype, k, own);
        else delete (HTMLElement.prototype as unknown as Record<string, unknown>)[k];
      });
    }
    const columns = [...COLUMNS, { key: 'nama_nasabah', label: 'NAMA NASABAH' }];
    const rows = [
      { id: '1', no_rekening: 'R0', nama_nasabah: 'ANI' },
      { id: '2', no_rekening: 'R1', nama_nasabah: null },
      { id: '3', no_rekening: 'R2', nama_nasabah: null },
    ];
    let sendNames: (() => void) | undefined;
    const net = stubNetwork([
      [
        '/lapbul/form1100?',
        (req: SeenRequest) => {
          if (new URL(req.url).searchParams.get('countOnly') === 'true') return json({ success: true, total: 3 });
          const text = new TextEncoder();
          const body = new ReadableStream<Uint8Array>({
            start(out) {
              // The page and its line break in two pieces, so that a line is read across chunks.
              const first = JSON.stringify({ success: true, count: 3, namesPending: [1, 2], rows, data: rows, columns }) + '\n';
              out.enqueue(text.encode(first.slice(0, 40)));
              out.enqueue(text.encode(first.slice(40)));
              sendNames = () => {
                out.enqueue(text.encode('{"names":{"1":"BUDI","2":"-"}}\n'));
                out.close();
              };
            },
          });
          return new Response(body, { status: 200, headers: { 'Content-Type': 'application/json' } });
        },
      ],
    ]);
    render(<FormTab form={findForm('form1100')!} prefixTable="202512_0" periode="202512" />);
    await waitFor(() => expect(screen.getByRole('button', { name: 'Ubah baris 3' })).toBeInTheDocument());
    expect(new URL(pages(net.seen)[0].url).searchParams.get('namesLater')).toBe('true');
    expect(screen.getByText('ANI')).toBeInTheDocument();
    expect(screen.queryByText('BUDI')).toBeNull();
    expect(pager().getByRole('button', { name: 'Sebelumnya' })).toBeDisabled();
    act(() => sendNames!());
    await waitFor(() => expect(screen.getByText('BUDI')).toBeInTheDocument());
    expect(screen.getByText('ANI')).toBeInTheDocument();
    expect(screen.getByRole('button', { name: 'Ubah baris 3' }).closest('tr')!.textContent).toContain('-');
  });
});
