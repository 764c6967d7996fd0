// The three calculation endpoints of a LAPBUL key, on the shared step requests.
import { API_CONFIG } from '@/lib/baseUrl';
import { readStepProgress, startStep, stopStep, type StartOptions, type StepProgress } from '@/lib/stepRequests';
import type { StopReply } from '@/lib/stepRun';

export { StartRefused, type StartOptions } from '@/lib/stepRequests';

export interface StartParams {
  periode: string;
  prefixTable: string;
}

export type KeyProgress = StepProgress;

const keyUrl = (key: string, action: string) => `${API_CONFIG.BASE_URL}/lapbul/hitung/${encodeURIComponent(key)}/${action}`;

export function startUrl(key: string, p: StartParams): string {
  return `${keyUrl(key, 'hitung')}?${new URLSearchParams({ periode: p.periode, prefixTable: p.prefixTable })}`;
}

export function startKey(key: string, p: StartParams, options: StartOptions = {}): Promise<void> {
  return startStep(startUrl(key, p), options);
}

export function readProgress(key: string, signal?: AbortSignal, waitMs = 0): Promise<KeyProgress> {
  return readStepProgress(keyUrl(key, 'progress'), signal, waitMs);
}

export function stopKey(key: string, signal?: AbortSignal): Promise<StopReply | void> {
  return stopStep(keyUrl(key, 'stop'), signal);
}
