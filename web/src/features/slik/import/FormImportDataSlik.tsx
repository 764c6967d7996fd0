// Reads SLIK upload files back into a report's segment tables, one file after another.
import { TxtImportForm } from '@/components/report/TxtImportForm';
import type { ImportOutcome } from '@/lib/import/txtImport';
import { postJson, type Envelope } from '../slikReportApi';
import { TABLE_MAP_SLIK, fileLines, importLog, isSlikTxtName, lineToRow, segmentOfFile } from './slikImportLogic';

export interface FormImportDataSlikProps {
  periode: string;
  prefixTable: string;
}

/** One file into its segment table; the log line that tells the outcome. Throws when the server cannot be reached. */
async function importFile(file: File, text: string, prefixTable: string): Promise<ImportOutcome> {
  const code = segmentOfFile(file.name);
  const mapping = code ? TABLE_MAP_SLIK[code] : undefined;
  if (!mapping) return { line: importLog.skipped(file.name) };
  const lines = fileLines(text);
  if (lines.length < 2) {
    // Nothing to report this month: the table is emptied so that last month's rows do not go out again.
    await postJson('/slik/raw-delete-all', { table: mapping.template, prefixTable });
    return { line: importLog.empty(file.name) };
  }
  const rows = lines.slice(1).map((l) => lineToRow(l, mapping.columns));
  // One request empties and refills the table in one transaction: a refused line leaves the
  // rows it held.
  const reply = await postJson<Envelope & { totalInserted?: number }>('/slik/raw-bulk-insert', { table: mapping.template, prefixTable, replace: true, rows });
  if (reply.ok && reply.body?.responseCode === '00') return { line: importLog.inserted(file.name, Number(reply.body.totalInserted ?? rows.length), mapping.template) };
  return { line: importLog.failed(file.name, reply.body?.responseMessage ?? '') };
}

export function FormImportDataSlik({ periode, prefixTable }: FormImportDataSlikProps) {
  return (
    <TxtImportForm
      idPrefix="slik"
      periode={periode}
      prefixTable={prefixTable}
      title="Import Data Pelaporan SLIK"
      lead={
        <>
          Gunakan fitur ini untuk mengimpor <b>file laporan Data Pelaporan SLIK</b> (.txt). Pilih satu atau beberapa file laporan yang ingin Anda masukkan ke dalam sistem.
        </>
      }
      pickLabel="Pilih File (.txt)"
      confirmText="Yakin ingin melakukan proses import? Harap backup data terlebih dahulu."
      accepts={isSlikTxtName}
      importFile={(file, text) => importFile(file, text, prefixTable)}
    />
  );
}
