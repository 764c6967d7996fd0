import { API_CONFIG } from '@/lib/baseUrl';
import { currentToken } from '@/lib/session';

/** One task row as the server lists it. */
export interface SchedulerConfigItem {
  id: number;
  task_name: string;
  description: string | null;
  enabled: number;
  schedule_type: string;
  day_of_month: number;
  hour: number;
  minute: number;
  period_mode: string | null;
  last_run: string | null;
  last_status: string | null;
  last_error: string | null;
}

/** The schedule fields the pickers change on the screen only. */
export type ScheduleDraft = Partial<Pick<SchedulerConfigItem, 'schedule_type' | 'period_mode' | 'day_of_month' | 'hour' | 'minute'>>;

export interface Envelope {
  responseCode?: unknown;
  responseMessage?: unknown;
  responseData?: unknown;
}

const listUrl = () => `${API_CONFIG.BASE_URL}/scheduler/config`;

/** The run address; the name is encoded, so a name with "/" or "?" stays one path segment. */
export const runUrl = (task: string) => `${listUrl()}/${encodeURIComponent(task)}/run`;

function headers(extra: Record<string, string> = {}): Record<string, string> {
  const token = currentToken();
  return token ? { ...extra, Authorization: `Bearer ${token}` } : extra;
}

// A reply that is not JSON (a proxy's error page) reads as an envelope without fields.
async function envelope(res: Response): Promise<Envelope> {
  try {
    const body = (await res.json()) as unknown;
    return body && typeof body === 'object' ? (body as Envelope) : {};
  } catch {
    return {};
  }
}

export const isSuccess = (e: Envelope) => e.responseCode === '00';
export const messageOf = (e: Envelope) => (typeof e.responseMessage === 'string' ? e.responseMessage : '');

/** Rejects only when the request itself fails. */
export async function loadSchedulerConfigs(): Promise<Envelope> {
  return envelope(await fetch(listUrl(), { headers: headers() }));
}

export async function saveSchedulerConfig(card: SchedulerConfigItem): Promise<Envelope> {
  return envelope(
    await fetch(listUrl(), { method: 'POST', headers: headers({ 'Content-Type': 'application/json' }), body: JSON.stringify(card) }),
  );
}

export async function runSchedulerTask(task: string): Promise<Envelope> {
  return envelope(await fetch(runUrl(task), { method: 'POST', headers: headers() }));
}

/** The card as the screen shows it: the stored row with the unsaved picker values over it. */
export function withDraft(card: SchedulerConfigItem, draft: ScheduleDraft | undefined): SchedulerConfigItem {
  return draft ? { ...card, ...draft } : card;
}

/** What stays unsaved once `sent` has been stored: the draft's values changed since. */
export function draftAfterSave(draft: ScheduleDraft | undefined, sent: SchedulerConfigItem): ScheduleDraft | undefined {
  if (!draft) return undefined;
  const left = Object.fromEntries(
    Object.entries(draft).filter(([k, v]) => sent[k as keyof SchedulerConfigItem] !== v),
  ) as ScheduleDraft;
  return Object.keys(left).length > 0 ? left : undefined;
}

const LAST_RUN_FORMAT: Intl.DateTimeFormatOptions = {
  day: '2-digit',
  month: 'long',
  year: 'numeric',
  hour: '2-digit',
  minute: '2-digit',
  second: '2-digit',
};

/** last_run in the Indonesian locale; "Belum pernah dijalankan" when there is none. */
export function formatLastRun(lastRun: string | null | undefined): string {
  if (!lastRun) return 'Belum pernah dijalankan';
  const d = new Date(lastRun);
  if (Number.isNaN(d.getTime())) return lastRun;
  return d.toLocaleString('id-ID', LAST_RUN_FORMAT);
}

/** Hours and minutes travel as two digits in the pickers, so the picker shows no second form. */
export const two = (n: number) => String(n).padStart(2, '0');
export const HOUR_OPTIONS = Array.from({ length: 24 }, (_, h) => two(h));
export const MINUTE_OPTIONS = Array.from({ length: 60 }, (_, m) => two(m));
export const DAY_OPTIONS = Array.from({ length: 31 }, (_, i) => ({ value: String(i + 1), label: `Tanggal ${i + 1}` }));
export const FREQUENCY_OPTIONS = [
  { value: 'daily', label: 'Setiap Hari (Daily)' },
  { value: 'monthly', label: 'Bulanan (Monthly)' },
];
export const PERIOD_OPTIONS = [
  { value: 'PREVIOUS_MONTH', label: 'Bulan Sebelumnya' },
  { value: 'CURRENT_MONTH', label: 'Bulan Berjalan' },
];
