// A monthly report's upload files read back into its working tables, each file name telling its
// table: the module gives the names it takes, the table of a name, how a line becomes a row and
// how its endpoint is asked.
import { TxtImportForm } from '@/components/report/TxtImportForm';
import { importMappedFile, type FileMapping, type ImportOutcome, type ImportReply } from '@/lib/import/txtImport';

export type ImportSend = (endpoint: 'raw-delete-all' | 'raw-bulk-insert', body: Record<string, unknown>) => Promise<ImportReply>;

export interface MappedTxtImport {
  /** "slik" gives the test ids slik-import-txt, slik-import-input and slik-import-log. */
  idPrefix: string;
  /** The report's name in the title and the lead ("SLIK"). */
  report: string;
  pickLabel: string;
  confirmText: string;
  accepts: (name: string) => boolean;
  /** The table of a file's name; none skips the file. */
  mappingOf: (name: string) => FileMapping | undefined;
  toRow: (line: string, columns: readonly string[]) => Record<string, string | null>;
  send: ImportSend;
  /** A refused file raises an alert as well; without it the log line alone tells it. */
  alertRefusal: boolean;
}

export interface MappedTxtImportFormProps {
  config: MappedTxtImport;
  periode: string;
  prefixTable: string;
}

/** One file into its table. Throws when the server cannot be reached. */
async function importFile(config: MappedTxtImport, file: File, text: string, prefixTable: string): Promise<ImportOutcome> {
  const out = await importMappedFile(file.name, text, config.mappingOf(file.name), config.toRow, config.send, prefixTable);
  return config.alertRefusal ? out : { line: out.line };
}

export function MappedTxtImportForm({ config, periode, prefixTable }: MappedTxtImportFormProps) {
  return (
    <TxtImportForm
      idPrefix={config.idPrefix}
      periode={periode}
      prefixTable={prefixTable}
      title={`Import Data Pelaporan ${config.report}`}
      lead={
        <>
          Gunakan fitur ini untuk mengimpor <b>file laporan Data Pelaporan {config.report}</b> (.txt). Pilih satu atau beberapa file laporan yang ingin Anda masukkan ke dalam sistem.
        </>
      }
      pickLabel={config.pickLabel}
      confirmText={config.confirmText}
      accepts={config.accepts}
      importFile={(file, text) => importFile(config, file, text, prefixTable)}
    />
  );
}
