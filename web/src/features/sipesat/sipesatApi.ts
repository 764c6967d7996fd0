// The customer list's endpoints as the screen reads them: the reply's own text on a refusal.
import { jsonCall } from '@/lib/jsonCall';
import type { SipesatList } from './sipesatLogic';

interface Envelope<T> {
  responseCode?: string;
  responseDesc?: string;
  responseData?: T;
}

/** The stored reporter id; "" when none is set or the reply is a refusal. */
export async function fetchIdPjk(): Promise<string> {
  const r = await jsonCall<Envelope<{ id_pjk?: string }>>('/api/sipesat/config');
  return r?.responseCode === '00' ? (r.responseData?.id_pjk ?? '') : '';
}

export async function saveIdPjk(id: string): Promise<boolean> {
  const r = await jsonCall<Envelope<unknown>>('/api/sipesat/config', 'POST', { id_pjk: id });
  return r?.responseCode === '00';
}

export async function fetchList(query: string): Promise<SipesatList> {
  const r = await jsonCall<Envelope<SipesatList>>(`/api/sipesat/data?${query}`);
  if (r?.responseCode !== '00' || !r.responseData) throw new Error(r?.responseDesc || 'Gagal mengambil data SIPESAT');
  return r.responseData;
}
