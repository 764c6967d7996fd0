// Reads SCV upload files back into a report's four form tables, one file after another.
import { MappedTxtImportForm, type MappedTxtImport } from '@/components/report/MappedTxtImportForm';
import { mappingByCode } from '@/lib/import/txtImport';
import { isSuccess, replyMessage, sendJson } from '@/lib/reportRequests';
import { scvUrl } from './scvApi';
import { TABLE_MAP_SCV, formOfFile, isScvTxtName, lineToRow } from './scvImportLogic';

export interface FormImportDataSCVProps {
  periode: string;
  prefixTable: string;
}

const SCV_IMPORT: MappedTxtImport = {
  idPrefix: 'scv',
  report: 'SCV',
  pickLabel: 'Pilih File SCV (.txt)',
  confirmText: 'Yakin ingin melakukan proses import? Harap lakukan backup data terlebih dahulu.',
  accepts: isScvTxtName,
  mappingOf: mappingByCode(formOfFile, TABLE_MAP_SCV),
  toRow: lineToRow,
  send: async (endpoint, body) => {
    const reply = await sendJson('POST', scvUrl(endpoint), body);
    return { ok: isSuccess(reply), message: replyMessage(reply) };
  },
  alertRefusal: true,
};

export function FormImportDataSCV({ periode, prefixTable }: FormImportDataSCVProps) {
  return <MappedTxtImportForm config={SCV_IMPORT} periode={periode} prefixTable={prefixTable} />;
}
