// The customer list that every picker of the page shares for the life of the page, and the one
// load in flight.
import { getJson } from '../slikReportApi';
import { listOf } from './debtorLogic';

export interface Customer {
  nasabah_id?: string;
  nama_nasabah?: string;
  alamat?: string;
}

let cache: Customer[] = [];
let inflight: Promise<Customer[]> | null = null;

export const cachedCustomers = () => cache;

/** The customers: the cache when it holds any (unless `reload`), else the shared load. */
export function loadCustomers(reload = false): Promise<Customer[]> {
  if (!reload && cache.length > 0) return Promise.resolve(cache);
  if (inflight && !reload) return inflight;
  const run = (async () => {
    try {
      const r = await getJson<unknown>('/nasabah');
      cache = r.ok ? (listOf<Customer>(r.body) ?? []) : [];
    } catch {
      cache = [];
    }
    return cache;
  })();
  inflight = run;
  void run.finally(() => {
    if (inflight === run) inflight = null;
  });
  return run;
}

/** For tests: forget the page's customers. */
export function resetCustomerCache() {
  cache = [];
  inflight = null;
}
