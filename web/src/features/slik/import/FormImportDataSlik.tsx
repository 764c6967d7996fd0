// Reads SLIK upload files back into a report's segment tables, one file after another.
import { TxtImportForm } from '@/components/report/TxtImportForm';
import { importMappedFile, type ImportOutcome, type ImportReply } from '@/lib/import/txtImport';
import { postJson, type Envelope } from '../slikReportApi';
import { TABLE_MAP_SLIK, isSlikTxtName, lineToRow, segmentOfFile } from './slikImportLogic';

export interface FormImportDataSlikProps {
  periode: string;
  prefixTable: string;
}

/** One file into its segment table; the log line that tells the outcome. Throws when the server cannot be reached. */
async function importFile(file: File, text: string, prefixTable: string): Promise<ImportOutcome> {
  const code = segmentOfFile(file.name);
  const send = async (endpoint: string, body: Record<string, unknown>): Promise<ImportReply> => {
    const reply = await postJson<Envelope & { totalInserted?: number }>(`/slik/${endpoint}`, body);
    return { ok: reply.ok && reply.body?.responseCode === '00', message: reply.body?.responseMessage ?? '', inserted: reply.body?.totalInserted };
  };
  // The log says what went wrong; the screen raises no alert of its own for a refused file.
  const { line } = await importMappedFile(file.name, text, code ? TABLE_MAP_SLIK[code] : undefined, lineToRow, send, prefixTable);
  return { line };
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
