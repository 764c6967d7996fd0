// Reads SCV upload files back into a report's four form tables, one file after another.
import { TxtImportForm } from '@/components/report/TxtImportForm';
import { importMappedFile, type ImportOutcome, type ImportReply } from '@/lib/import/txtImport';
import { isSuccess, replyMessage, sendJson } from '@/lib/reportRequests';
import { scvUrl } from './scvApi';
import { TABLE_MAP_SCV, formOfFile, isScvTxtName, lineToRow } from './scvImportLogic';

export interface FormImportDataSCVProps {
  periode: string;
  prefixTable: string;
}

/** One file into its form table. Throws when the server cannot be reached. */
async function importFile(file: File, text: string, prefixTable: string): Promise<ImportOutcome> {
  const code = formOfFile(file.name);
  const send = async (endpoint: string, body: Record<string, unknown>): Promise<ImportReply> => {
    const reply = await sendJson('POST', scvUrl(endpoint), body);
    return { ok: isSuccess(reply), message: replyMessage(reply) };
  };
  return importMappedFile(file.name, text, code ? TABLE_MAP_SCV[code] : undefined, lineToRow, send, prefixTable);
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
