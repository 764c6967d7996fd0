// The customer list shared by the page's pickers: one load in flight, reused, renewed by a
// reload, emptied by a failure.
import { cachedCustomers, loadCustomers, resetCustomerCache } from '@/features/slik/debtor/nasabahCache';
import { json, stubNetwork } from '../fetchStub';

beforeEach(() => resetCustomerCache());

describe('the customer cache', () => {
  it('two pickers opening together share one request, and later openings send none', async () => {
    const net = stubNetwork([['/nasabah', json([{ nasabah_id: 'C1', nama_nasabah: 'Ani', alamat: 'Jl. Mawar' }])]]);
    const [a, b] = await Promise.all([loadCustomers(), loadCustomers()]);
    expect(a).toBe(b);
    expect(await loadCustomers()).toHaveLength(1);
    expect(net.calls('/nasabah')).toHaveLength(1);
    await loadCustomers(true);
    expect(net.calls('/nasabah')).toHaveLength(2);
  });

  it.each([
    ['a list in rows', json({ rows: [{ nasabah_id: 'C2' }] }), 1],
    ['a failed reply', json({ error: 'x' }, 500), 0],
  ])('%s', async (_, reply, n) => {
    stubNetwork([['/nasabah', json([{ nasabah_id: 'C0' }])]]);
    await loadCustomers();
    stubNetwork([['/nasabah', reply]]);
    await loadCustomers(true);
    expect(cachedCustomers()).toHaveLength(n);
  });

  it('a request that does not arrive empties the cache', async () => {
    stubNetwork([['/nasabah', json([{ nasabah_id: 'C0' }])]]);
    await loadCustomers();
    stubNetwork([]);
    expect(await loadCustomers(true)).toEqual([]);
  });
});
