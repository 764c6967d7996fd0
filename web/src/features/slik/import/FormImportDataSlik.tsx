// Reads SLIK upload files back into a report's segment tables, one file after another.
import { MappedTxtImportForm, type MappedTxtImport } from '@/components/report/MappedTxtImportForm';
import { mappingByCode } from '@/lib/import/txtImport';
import { postJson, type Envelope } from '../slikReportApi';
import { TABLE_MAP_SLIK, isSlikTxtName, lineToRow, segmentOfFile } from './slikImportLogic';

export interface FormImportDataSlikProps {
  periode: string;
  prefixTable: string;
}

const SLIK_IMPORT: MappedTxtImport = {
  idPrefix: 'slik',
  report: 'SLIK',
  pickLabel: 'Pilih File (.txt)',
  confirmText: 'Yakin ingin melakukan proses import? Harap backup data terlebih dahulu.',
  accepts: isSlikTxtName,
  mappingOf: mappingByCode(segmentOfFile, TABLE_MAP_SLIK),
  toRow: lineToRow,
  send: async (endpoint, body) => {
    const reply = await postJson<Envelope & { totalInserted?: number }>(`/slik/${endpoint}`, body);
    return { ok: reply.ok && reply.body?.responseCode === '00', message: reply.body?.responseMessage ?? '', inserted: reply.body?.totalInserted };
  },
  // The log says what went wrong; the screen raises no alert of its own for a refused file.
  alertRefusal: false,
};

export function FormImportDataSlik({ periode, prefixTable }: FormImportDataSlikProps) {
  return <MappedTxtImportForm config={SLIK_IMPORT} periode={periode} prefixTable={prefixTable} />;
}
