// What every upload-file import shares: a file's lines, the tone of a log line, and the words of
// each outcome.

/** The lines of a file, line ends (LF or CRLF) removed, lines of zero length dropped. */
export function fileLines(text: string): string[] {
  return text
    .split('\n')
    .map((l) => (l.endsWith('\r') ? l.slice(0, -1) : l))
    .filter((l) => l.length > 0);
}

export type LogTone = 'ok' | 'warn' | 'fail' | 'plain';

export function logTone(line: string): LogTone {
  if (line.includes('✅')) return 'ok';
  if (line.includes('⚠️')) return 'warn';
  if (line.includes('❌')) return 'fail';
  return 'plain';
}

/** The log text of one import outcome. */
export const importLog = {
  skipped: (file: string) => `⚠️ Lewati ${file} (mapping tidak ditemukan)`,
  empty: (file: string) => `⚠️ ${file}: File kosong atau hanya header`,
  inserted: (file: string, n: number, template: string) => `✅ ${file}: ${n} baris ke ${template}`,
  failed: (file: string, message: string) => `⚠️ ${file}: gagal insert${message ? ` (${message})` : ''}`,
};

/** One file's log line; `failure` holds the server's words when the file was refused. */
export interface ImportOutcome {
  line: string;
  failure?: string;
}
