// The desktop object that the native window binds into the page. Every caller asks for it at
// the moment of use: the binding may be absent (an ordinary browser) or may lack a method.

export interface SelectedFile {
  name: string;
  content: string;
  size: number;
  path: string;
}

export interface DesktopApp {
  // The REST base the window wants the page to use (the port the server really listens on).
  apiBase?: string;
  SaveFile?: (name: string, base64: string) => Promise<string>;
  SaveToDownloads?: (name: string, base64: string) => Promise<string>;
  ShowInFolder?: (path: string) => Promise<void>;
  SelectFile?: (title: string, filterExt: string) => Promise<string>;
  PickFile?: (title: string, filterName: string, pattern: string) => Promise<SelectedFile | null>;
  PickMultipleFiles?: (title: string, filterName: string, pattern: string) => Promise<SelectedFile[] | null>;
  GetLogs?: () => Promise<string[]>;
  ClearLogs?: () => Promise<void>;
  OpenLogFolder?: () => Promise<void>;
  PrintPdfDocument?: (name: string, base64: string) => Promise<string>;
  // Closes the window; the process then shuts down as when the user closes it.
  Quit?: () => Promise<void>;
  // Big files, streamed natively (no Base64 through the page): a reply of the REST API saved
  // into Downloads (answers the path), and a natively picked file sent as multipart "file"
  // (an empty url only picks: answers {name, size}; then the url sends it: {status, body, name}).
  DownloadToDownloads?: (url: string, name: string, authorization: string) => Promise<string>;
  UploadPickedFile?: (url: string, accept: string, authorization: string) => Promise<unknown>;
}

declare global {
  interface Window {
    rovaltApp?: DesktopApp;
  }
}

// The window serves the page from its own scheme; this is how the page knows where it runs.
export const DESKTOP_PROTOCOL = 'rovalt:';
export const DESKTOP_ORIGIN = 'rovalt://app';

export function getDesktop(): DesktopApp | undefined {
  return typeof window === 'undefined' ? undefined : window.rovaltApp;
}

export function desktopMethod<K extends keyof DesktopApp>(name: K): NonNullable<DesktopApp[K]> | undefined {
  const app = getDesktop();
  const fn = app?.[name];
  return typeof fn === 'function' ? ((fn as (...a: unknown[]) => unknown).bind(app) as NonNullable<DesktopApp[K]>) : undefined;
}

export function isDesktopOrigin(): boolean {
  return typeof window !== 'undefined' && window.location.protocol === DESKTOP_PROTOCOL;
}

// True for an address the window must not be sent to: this machine or the window's own scheme.
export function isLocalOrInternal(url: string): boolean {
  const lower = url.toLowerCase();
  return lower.includes('localhost') || lower.includes('127.0.0.1') || lower.startsWith(DESKTOP_PROTOCOL);
}
