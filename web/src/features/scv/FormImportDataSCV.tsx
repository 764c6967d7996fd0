// Reads SCV upload files back into a report's four form tables, one file after another.
import { TxtImportForm } from '@/components/report/TxtImportForm';
import type { ImportOutcome } from '@/lib/import/txtImport';
import { isSuccess, replyMessage, sendJson } from '@/lib/reportRequests';
import { scvUrl } from './scvApi';
import { TABLE_MAP_SCV, fileLines, formOfFile, importLog, isScvTxtName, lineToRow } from './scvImportLogic';

export interface FormImportDataSCVProps {
  periode: string;
  prefixTable: string;
}

/** One file into its form table. Throws when the server cannot be reached. */
async function importFile(file: File, text: string, prefixTable: string): Promise<ImportOutcome> {
  const code = formOfFile(file.name);
  const mapping = code ? TABLE_MAP_SCV[code] : undefined;
  if (!mapping) return { line: importLog.skipped(file.name) };
  const lines = fileLines(text);
  if (lines.length < 2) {
    // A header-only file says the form has no rows this month: last month's rows must not stay.
    const reply = await sendJson('POST', scvUrl('raw-delete-all'), { table: mapping.template, prefixTable });
    if (isSuccess(reply)) return { line: importLog.empty(file.name) };
    const why = replyMessage(reply);
    return { line: importLog.failed(file.name, why), failure: why };
  }
  const rows = lines.slice(1).map((l) => lineToRow(l, mapping.columns));
  // Emptying and refilling go in one request, one transaction: a refused line keeps the rows
  // the table held.
  const reply = await sendJson('POST', scvUrl('raw-bulk-insert'), { table: mapping.template, prefixTable, replace: true, rows });
  if (isSuccess(reply)) return { line: importLog.inserted(file.name, rows.length, mapping.template) };
  const why = replyMessage(reply);
  return { line: importLog.failed(file.name, why), failure: why };
}

export function FormImportDataSCV({ periode, prefixTable }: FormImportDataSCVProps) {
  return (
    <TxtImportForm
      idPrefix="scv"
      periode={periode}
      prefixTable={prefixTable}
      title="Import Data Pelaporan SCV"
      lead={
        <>
          Gunakan fitur ini untuk mengimpor <b>file laporan Data Pelaporan SCV</b> (.txt). Pilih satu atau beberapa file laporan yang ingin Anda masukkan ke dalam sistem.
        </>
      }
      pickLabel="Pilih File SCV (.txt)"
      confirmText="Yakin ingin melakukan proses import? Harap lakukan backup data terlebih dahulu."
      accepts={isScvTxtName}
      importFile={(file, text) => importFile(file, text, prefixTable)}
    />
  );
}
