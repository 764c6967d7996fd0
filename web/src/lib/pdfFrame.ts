// Attachments live in the server's upload folder; a row holding any other address (a remote
// page, a blob of another window) is never framed.
const UPLOAD_PATH = /^\/uploads\/pdf\/[A-Za-z0-9][A-Za-z0-9._-]*$/;

/** The frame's address for a stored attachment path, "" for none, null for one not framed. */
export function pdfFrameUrl(pdfUrl: string | null | undefined, apiBase: string): string | null {
  const path = (pdfUrl ?? '').trim();
  if (path === '') return '';
  if (!UPLOAD_PATH.test(path) || path.includes('..')) return null;
  return `${apiBase.replace(/\/+$/, '')}${path}`;
}
