// The requests a report screen sends outside the page's API client: bodies go as built (the
// client would turn a null letter number into "" and lower-case column names), replies are read
// whatever envelope the endpoint uses, and a file reply is told apart from a refusal.
import { getDesktop } from './desktop';
import { formDataToJson } from './desktopBridge';
import { dispositionFilename } from './fileTypes';
import { currentToken } from './session';

export interface Envelope {
  responseCode?: string;
  responseMessage?: string;
  responseData?: unknown;
  success?: boolean;
  error?: string;
  message?: string;
  [key: string]: unknown;
}

export const FAILED_REPLY = 'Server tidak memberi jawaban yang dapat dibaca.';

/** `extra` with the session's bearer token, when there is one. */
export function authHeaders(extra: Record<string, string> = {}): Record<string, string> {
  const token = currentToken();
  return token ? { ...extra, Authorization: `Bearer ${token}` } : extra;
}

/** A reply's JSON object; a plain-text reply becomes a refusal carrying its own words. */
export async function envelopeOf(res: Response): Promise<Envelope> {
  const text = await res.text();
  try {
    const body = JSON.parse(text) as unknown;
    if (body && typeof body === 'object' && !Array.isArray(body)) return body as Envelope;
  } catch {
    // a plain-text reply carries its own words
  }
  return { responseCode: '99', responseMessage: text.trim() || FAILED_REPLY, success: false };
}

/** A reply's words for the user, whichever envelope the endpoint uses. */
export function replyMessage(e: Envelope): string {
  if (typeof e.responseMessage === 'string' && e.responseMessage !== '') return e.responseMessage;
  if (typeof e.error === 'string' && e.error !== '') return e.error;
  return FAILED_REPLY;
}

/** The first of `keys` that holds a non-empty text, else `fallback`. */
export function firstText(e: Envelope, keys: readonly string[], fallback: string): string {
  for (const k of keys) {
    const v = e[k];
    if (typeof v === 'string' && v !== '') return v;
  }
  return fallback;
}

/** The register and dynamic endpoints carry the outcome in `responseCode` or `success`. */
export function isSuccess(e: Envelope): boolean {
  return e.responseCode === '00' || e.success === true;
}

export async function sendJson(method: string, url: string, body: unknown, extra: Record<string, string> = {}): Promise<Envelope> {
  const res = await fetch(url, { method, headers: authHeaders({ 'Content-Type': 'application/json', ...extra }), body: JSON.stringify(body) });
  return envelopeOf(res);
}

export interface FileReply {
  blob: Blob;
  name: string;
}

/** A reply that is not OK, or is JSON, is a refusal; `message` gives its words. */
export function isFileReply(res: Response): boolean {
  const type = res.headers.get('Content-Type') ?? '';
  return res.ok && !type.toLowerCase().includes('application/json');
}

/**
 * An export is a file only with a success status and a type that is not JSON; else it throws
 * with the words `message` reads from the refusal (by default `replyMessage`).
 */
export async function fileOrFailure(res: Response, fallbackName: string, message: (e: Envelope) => string = replyMessage): Promise<FileReply> {
  if (!isFileReply(res)) throw new Error(message(await envelopeOf(res)));
  return { blob: await res.blob(), name: dispositionFilename(res.headers.get('Content-Disposition')) || fallbackName };
}

/**
 * Posts a form with its files. Inside the desktop window an upload travels as the bridge's JSON
 * form (the window's web view cannot stream a multipart body to the local server).
 */
export async function postForm(url: string, form: FormData, extra: Record<string, string> = {}): Promise<Response> {
  if (getDesktop()) {
    const json = await formDataToJson(form);
    return fetch(url, { method: 'POST', headers: authHeaders({ 'Content-Type': 'application/json', ...extra }), body: JSON.stringify(json ?? {}) });
  }
  return fetch(url, { method: 'POST', headers: authHeaders(extra), body: form });
}
