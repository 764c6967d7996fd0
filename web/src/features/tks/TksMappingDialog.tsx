// Which ledger account prefixes make up each position of the core fill. Read again at every
// opening, so "Batal" drops the edits; a save (even a failed one) is followed by the core fill.
import { useEffect, useState } from 'react';
import { Modal } from '@/components/Modal';
import { getTksMappingPos, saveTksMappingPos } from './tksApi';
import type { TksMappingPos } from './rasioLogic';
import { messageOf } from './TksNotice';
import { TableHead } from './TksRasioParts';
import type { RasioMessage } from './TksRasioWorkpaperView';

interface Props {
  onClose: () => void;
  onMessage: (m: RasioMessage) => void;
  /** Runs the fill from the core. */
  onSaved: () => void;
}

export function TksMappingDialog({ onClose, onMessage, onSaved }: Props) {
  const [rows, setRows] = useState<TksMappingPos[]>([]);
  const [loading, setLoading] = useState(true);
  const [saving, setSaving] = useState(false);

  useEffect(() => {
    let live = true;
    getTksMappingPos()
      .then((r) => live && setRows(r))
      .catch((err) => live && onMessage({ kind: 'error', text: 'Gagal memuat mapping: ' + messageOf(err, 'Gagal mengambil mapping pos TKS') }))
      .finally(() => live && setLoading(false));
    return () => {
      live = false;
    };
  }, [onMessage]);

  const save = async () => {
    setSaving(true);
    try {
      await saveTksMappingPos(rows);
      onClose();
      onMessage({ kind: 'success', text: 'Mapping pos GL Core berhasil disimpan!' });
    } catch (err) {
      onMessage({ kind: 'error', text: 'Gagal menyimpan mapping: ' + messageOf(err, 'Gagal menyimpan mapping pos TKS') });
    } finally {
      setSaving(false);
    }
    onSaved();
  };

  const footer = (
    <div className="flex w-full items-center justify-between gap-3">
      <span className="text-sm text-slate-500">{`Total ${rows.length} pos perkiraan terkonfigurasi`}</span>
      <div className="flex gap-2">
        <button type="button" className="rounded-md border border-slate-300 px-3 py-1.5 text-sm" onClick={onClose}>
          Batal
        </button>
        <button type="button" className="rounded-md bg-teal-600 px-3 py-1.5 text-sm font-semibold text-white disabled:opacity-60" disabled={saving} onClick={() => void save()}>
          {saving ? 'Menyimpan...' : 'Simpan & Hitung dari Core'}
        </button>
      </div>
    </div>
  );

  return (
    <Modal
      onClose={onClose}
      size="2xl"
      title="Konfigurasi Mapping Pos Perkiraan GL Core ke TKS"
      subtitle="Tentukan prefix kode perkiraan GL (COA QXB) untuk kalkulasi otomatis Kertas Kerja Rasio langsung dari Core / Snapshot RE."
      footer={footer}
    >
      <div className="space-y-3" data-testid="tks-mapping-dialog">
        <p className="rounded-md bg-amber-50 p-2 text-xs text-amber-900">
          <strong>Petunjuk Format Prefix:</strong> Masukkan kode prefix rekening GL dipisahkan titik koma (<code>;</code>) atau spasi. Contoh: <code>101</code> untuk Kas, <code>10501;10502</code> untuk
          Bank Lain, atau gunakan tanda minus (<code>-20501</code>) untuk pos pengurang.
        </p>
        {loading ? (
          <p className="p-4 text-center text-sm text-slate-500">Memuat tabel mapping pos...</p>
        ) : (
          <table className="min-w-full text-sm">
            <TableHead columns={['No', 'Nama Pos TKS', 'Kategori', 'Prefix Kode Perk GL', 'Keterangan']} />
            <tbody>
              {rows.map((r, i) => (
                <tr key={r.posKey} className="border-b border-slate-100" data-testid={`mapping-${r.posKey}`}>
                  <td className="px-2 py-1">{i + 1}</td>
                  <td className="px-2 py-1">
                    <div className="font-semibold">{r.namaPos}</div>
                    <div className="font-mono text-xs text-slate-500">{r.posKey}</div>
                  </td>
                  <td className="px-2 py-1">{r.kategori}</td>
                  <td className="px-2 py-1">
                    <input
                      className="w-48 rounded-md border border-slate-300 px-2 py-1 font-mono text-sm"
                      aria-label={`Prefix ${r.posKey}`}
                      placeholder="e.g. 101;102"
                      value={r.prefixKodePerk ?? ''}
                      onChange={(e) => {
                        const v = e.target.value;
                        setRows((cur) => cur.map((x) => (x.posKey === r.posKey ? { ...x, prefixKodePerk: v } : x)));
                      }}
                    />
                  </td>
                  <td className="px-2 py-1 text-xs text-slate-600">{r.keterangan || '-'}</td>
                </tr>
              ))}
            </tbody>
          </table>
        )}
      </div>
    </Modal>
  );
}
