// The preview's two smaller dialogs: the error file's result and the bulk send-flag list.
import { useState } from 'react';
import { Modal } from '@/components/Modal';
import { postJson, type Envelope } from '../slikReportApi';
import { formatCascadeSummary, splitBulkList } from '../slikReportLogic';
import { notify } from '../slikUi';

export interface EtlerrRecord {
  rowNum?: number | null;
  fields?: Record<string, unknown>;
  errors?: Array<{ code?: string; message?: string }>;
  matched?: boolean;
}

export interface EtlerrResult {
  segment?: string;
  totalErrorRecords?: number;
  totalMatched?: number;
  totalNotFound?: number;
  records?: EtlerrRecord[];
}

export function ErrorFileResultModal({ result, onClose }: { result: EtlerrResult; onClose: () => void }) {
  const records = result.records ?? [];
  return (
    <Modal title={`Hasil Proses File Error — Segmen ${result.segment ?? ''}`} size="3xl" onClose={onClose}>
      <div className="flex flex-col gap-3 text-sm" data-testid="slik-etlerr-result">
        <div className="flex flex-wrap gap-3">
          <span className="rounded-lg bg-slate-100 px-3 py-1 dark:bg-slate-800">Total baris error: {result.totalErrorRecords ?? 0}</span>
          <span className="rounded-lg bg-emerald-100 px-3 py-1 text-emerald-800">Ditandai status_kirim=1: {result.totalMatched ?? 0}</span>
          {(result.totalNotFound ?? 0) > 0 && (
            <span className="rounded-lg bg-amber-100 px-3 py-1 text-amber-800">
              Tidak ketemu di DB: {result.totalNotFound} (kemungkinan data sudah diubah/dihapus sejak file dikirim)
            </span>
          )}
        </div>
        <table className="w-full text-xs">
          <thead className="bg-slate-100 dark:bg-slate-800">
            <tr>
              {['No', 'Status', 'Data (RECORD)', 'Error'].map((h) => (
                <th key={h} className="px-2 py-1.5 text-left">
                  {h}
                </th>
              ))}
            </tr>
          </thead>
          <tbody>
            {records.map((r, i) => (
              <tr key={i} className="border-t border-slate-100 align-top dark:border-slate-800">
                <td className="px-2 py-1.5">{r.rowNum ?? '-'}</td>
                <td className={`px-2 py-1.5 font-semibold ${r.matched ? 'text-emerald-600' : 'text-amber-600'}`}>{r.matched ? 'Ditandai' : 'Tidak ketemu'}</td>
                <td className="px-2 py-1.5">
                  {Object.entries(r.fields ?? {}).map(([k, v]) => (
                    <div key={k}>
                      {k}: {v === '' || v === null || v === undefined ? '-' : String(v)}
                    </div>
                  ))}
                </td>
                <td className="px-2 py-1.5">
                  {(r.errors ?? []).map((e, j) => (
                    <div key={j}>
                      {e.code} {e.message}
                    </div>
                  ))}
                </td>
              </tr>
            ))}
          </tbody>
        </table>
      </div>
    </Modal>
  );
}

type BulkMode = 'skip' | 'send' | 'reset';

export function BulkStatusModal({ prefixTable, onClose, onDone }: { prefixTable: string; onClose: () => void; onDone: () => void }) {
  const [by, setBy] = useState<'rekening' | 'cif'>('rekening');
  const [value, setValue] = useState('');
  const [mode, setMode] = useState<BulkMode>('skip');
  const [busy, setBusy] = useState(false);
  const items = splitBulkList(value);

  const apply = async () => {
    if (items.length === 0) {
      notify('warning', 'Daftar Kosong', 'Silakan masukkan minimal 1 nomor rekening atau CIF.');
      return;
    }
    setBusy(true);
    try {
      const reply = await postJson<Envelope>('/slik/update-status-kirim-cascade', {
        prefixTable,
        statusKirim: mode === 'skip' ? 0 : 1,
        resetAllFirst: mode === 'reset',
        noRekenings: by === 'rekening' ? items : [],
        cifs: by === 'cif' ? items : [],
      });
      if (reply.ok && reply.body?.responseCode === '00') {
        notify('success', 'Set Status Kirim Massal Berhasil', formatCascadeSummary(reply.body.data) || reply.body.responseMessage || '');
        setValue('');
        onClose();
        onDone();
      } else {
        notify('error', 'Gagal', reply.body?.responseMessage || 'Gagal memperbarui status kirim.');
      }
    } catch {
      notify('error', 'Gagal', 'Gagal memperbarui status kirim.');
    } finally {
      setBusy(false);
    }
  };

  const radio = 'flex items-center gap-2 text-sm';
  return (
    <Modal
      title="Set Status Kirim Massal & Sinkron Relasi"
      subtitle="Paste daftar Nomor Rekening atau CIF (dari Excel/baris/koma). Sistem otomatis menyinkronkan F01/F06, A01, P01, D01/D02, M01, dan K01 terkait."
      size="lg"
      onClose={onClose}
      footer={
        <button
          type="button"
          className="rounded-lg bg-blue-600 px-4 py-2 text-sm font-semibold text-white disabled:opacity-50"
          disabled={items.length === 0 || busy}
          onClick={() => void apply()}
        >
          Terapkan ke Database
        </button>
      }
    >
      <div className="flex flex-col gap-3">
        <div className="flex gap-4">
          <label className={radio}>
            <input type="radio" checked={by === 'rekening'} onChange={() => setBy('rekening')} /> Berdasarkan Nomor Rekening
          </label>
          <label className={radio}>
            <input type="radio" checked={by === 'cif'} onChange={() => setBy('cif')} /> Berdasarkan CIF Debitur
          </label>
        </div>
        <label className="flex flex-col gap-1 text-sm font-medium">
          {`Daftar ${by === 'cif' ? 'CIF' : 'Nomor Rekening'} (1 per baris atau dipisah koma/tab)`}
          <textarea className="h-40 rounded-lg border border-slate-300 p-2 font-mono text-xs dark:border-slate-700 dark:bg-slate-800" value={value} onChange={(e) => setValue(e.target.value)} />
        </label>
        <p className="text-xs text-slate-500">{items.length} item unik terdeteksi</p>
        <div className="flex flex-col gap-1">
          <label className={radio}>
            <input type="radio" checked={mode === 'skip'} onChange={() => setMode('skip')} /> Lewati (status_kirim = 0)
          </label>
          <label className={radio}>
            <input type="radio" checked={mode === 'send'} onChange={() => setMode('send')} /> Kirim (status_kirim = 1)
          </label>
          <label className={radio}>
            <input type="radio" checked={mode === 'reset'} onChange={() => setMode('reset')} /> Reset Semua Segmen ke 0 dulu, lalu Kirim (1)
          </label>
        </div>
      </div>
    </Modal>
  );
}
