// The send-flag buttons for the rows selected in a segment table: the cascade by account or
// customer, carried to the related segments by the server.
import { useState } from 'react';
import { Loader2 } from 'lucide-react';
import type { Row } from '@/components/datatable';
import { postJson, type Envelope } from '../slikReportApi';
import { formatCascadeSummary } from '../slikReportLogic';
import { errorText, notify } from '../slikUi';
import { selectedKeys } from './segmentForms';

export interface SlikBatchStatusButtonsProps {
  prefixTable: string;
  rows: readonly Row[];
  mode: 'cif' | 'rekening';
  onClear: () => void;
  onReload: () => void;
}

export function SlikBatchStatusButtons({ prefixTable, rows, mode, onClear, onReload }: SlikBatchStatusButtonsProps) {
  const [busy, setBusy] = useState(false);

  const run = async (statusKirim: 0 | 1) => {
    const keys = selectedKeys(rows, mode);
    if (keys.length === 0) return;
    const title = statusKirim === 1 ? 'Kirim Terpilih (Sinkron)' : 'Lewati Terpilih (Sinkron)';
    setBusy(true);
    try {
      const r = await postJson<Envelope>('/slik/update-status-kirim-cascade', {
        prefixTable,
        statusKirim,
        noRekenings: mode === 'rekening' ? keys : [],
        cifs: mode === 'cif' ? keys : [],
      });
      if (r.ok && r.body?.responseCode === '00') {
        notify('success', title, formatCascadeSummary(r.body.data) || r.body.responseMessage || '');
        onClear();
        onReload();
      } else {
        notify('error', 'Gagal Update Status Kirim', r.body?.responseMessage || 'Terjadi kesalahan saat menyinkronkan status kirim.');
      }
    } catch (err) {
      notify('error', 'Error', errorText(err, 'Gagal menghubungi server.'));
    } finally {
      setBusy(false);
    }
  };

  const cls = 'inline-flex items-center gap-1 rounded-md px-2.5 py-1 text-xs font-semibold text-white disabled:opacity-50';
  return (
    <>
      <button
        type="button"
        className={`${cls} bg-emerald-600 hover:bg-emerald-700`}
        title="Set status_kirim = 1 untuk baris terpilih beserta segmen terkait (F01/F06, A01, P01, D01/D02, M01, K01)"
        disabled={busy}
        onClick={() => void run(1)}
      >
        {busy && <Loader2 size={12} className="animate-spin" />} Kirim Terpilih (Sinkron)
      </button>
      <button
        type="button"
        className={`${cls} bg-amber-600 hover:bg-amber-700`}
        title="Set status_kirim = 0 untuk baris terpilih beserta agunan/penjamin/debitur terkait jika tidak punya fasilitas aktif lain"
        disabled={busy}
        onClick={() => void run(0)}
      >
        {busy && <Loader2 size={12} className="animate-spin" />} Lewati Terpilih (Sinkron)
      </button>
    </>
  );
}
