// Reads LTBPRK upload files back into the open annual report: a text file replaces its form's
// rows in one request (a refused file leaves the form as it was), a PDF becomes its chapter's
// document. Files go one request each: the desktop window passes on only the last file of a
// multipart body.
import { TxtImportForm } from '@/components/report/TxtImportForm';
import { API_CONFIG } from '@/lib/baseUrl';
import { importLog, type ImportOutcome } from '@/lib/import/txtImport';
import { FAILED_REPLY, envelopeOf, firstText, isSuccess, postForm, sendJson, type Envelope } from '@/lib/reportRequests';
import { ltbprUrl } from './ltbprApi';
import { isLtbprkFile, isPdfName, ltbprLog, pdfMapOf, textMapOf, textRows } from './ltbprFileMaps';

export interface FormImportDataIntiProps {
  periode: string;
  prefixTable: string;
}

const cause = (env: Envelope, status?: number) => firstText(env, ['responseMessage', 'message', 'error'], status ? `HTTP ${status}` : FAILED_REPLY);

async function importText(name: string, text: string, prefixTable: string): Promise<ImportOutcome> {
  const map = textMapOf(name);
  if (!map) return { line: importLog.skipped(name) };
  const rows = textRows(text, map.columns);
  const reply = await sendJson('POST', ltbprUrl('raw-replace'), { table: map.template, prefixTable, rows });
  return reply.responseCode === '00' ? { line: ltbprLog.replaced(name, rows.length) } : { line: ltbprLog.failed(name, cause(reply)) };
}

/** A PDF named after no chapter is passed over without a line. */
async function importPdf(file: File, prefixTable: string): Promise<ImportOutcome> {
  const map = pdfMapOf(file.name);
  if (!map) return { line: '' };
  const form = new FormData();
  form.append('file', file, file.name);
  form.append('prefixTable', prefixTable);
  form.append('table', map.template);
  const res = await postForm(`${API_CONFIG.BASE_URL}/upload-pdf`, form);
  const up = await envelopeOf(res);
  if (up.success !== true || typeof up.path !== 'string') return { line: ltbprLog.failed(file.name, cause(up, res.status)) };
  const saved = await sendJson('POST', ltbprUrl(map.form), { path: up.path, prefixTable });
  return isSuccess(saved) ? { line: ltbprLog.uploaded(file.name) } : { line: ltbprLog.failed(file.name, cause(saved)) };
}

export function FormImportDataInti({ periode, prefixTable }: FormImportDataIntiProps) {
  return (
    <TxtImportForm
      idPrefix="ltbpr"
      periode={periode}
      prefixTable={prefixTable}
      title="Import Laporan LTBPR"
      lead="Pilih file laporan LTBPR (.txt atau .pdf) yang ingin diimpor."
      pickLabel="Pilih File LTBPR"
      confirmText="Yakin ingin melakukan proses import LTBPR? Harap backup data terlebih dahulu."
      accepts={isLtbprkFile}
      accept=".txt,.pdf"
      noneValid="Tidak ada file .txt atau .pdf LTBPRK yang valid."
      errorFallback="Kesalahan import LTBPR."
      importFile={(file, text) => (isPdfName(file.name) ? importPdf(file, prefixTable) : importText(file.name, text, prefixTable))}
    />
  );
}
