// The financial statements of business debtors (core table slik_keuangan), one row a customer.
import { useMemo } from 'react';
import { Plus } from 'lucide-react';
import { Modal } from '@/components/Modal';
import { n } from './debtorLogic';
import { NasabahPicker } from './NasabahPicker';
import { SLIKDataKeuangan } from './SLIKDataKeuangan';
import { useDebtorList, type DebtorRow as Row } from './useDebtorList';
import { Pager, PlainTable, RowActions, searchBox } from '../listParts';

const PAGE = 20;
const fmt = (v: unknown) => n(v).toLocaleString();

export function SlikKeuanganListPage() {
  const { rows, loading, reload, search, onSearch, setPage, paged, remove, picking, setPicking, editor, setEditor } = useDebtorList('slik-keuangan');

  const q = search.toLowerCase();
  const matching = useMemo(() => rows.filter((r) => String(r.nasabah_id ?? '').toLowerCase().includes(q) || String(r.tgl_laporan ?? '').toLowerCase().includes(q)), [rows, q]);
  const { pages, current, shown } = paged(matching, PAGE);

  const removeRow = (r: Row) => remove(`Hapus data keuangan nasabah ${r.nasabah_id ?? ''} periode ${r.tgl_laporan ?? ''}?`, { nasabah_id: r.nasabah_id });

  return (
    <div className="flex flex-col gap-3 p-4" data-testid="slik-keuangan-list">
      <div className="flex flex-wrap items-end justify-between gap-3">
        <div>
          <h2 className="text-lg font-bold text-slate-900 dark:text-white">Data Keuangan Debitur Badan Usaha</h2>
          <p className="text-xs text-slate-500">Pelaporan SLIK – Data Keuangan</p>
        </div>
        <div className="flex items-center gap-2">
          {searchBox('Cari nasabah, tanggal...', search, onSearch)}
          <button type="button" className="inline-flex items-center gap-1.5 rounded-lg bg-blue-600 px-3 py-1.5 text-xs font-semibold text-white hover:bg-blue-700" onClick={() => setPicking(true)}>
            <Plus size={13} /> Tambah Data
          </button>
        </div>
      </div>
      <PlainTable
        headers={['Tanggal', 'Nasabah', 'Aset', 'Liabilitas', 'Ekuitas', 'Laba / Rugi', 'Aksi']}
        right={['Aset', 'Liabilitas', 'Ekuitas', 'Laba / Rugi']}
        placeholder={loading && rows.length === 0 ? 'Memuat data...' : shown.length === 0 ? 'Belum ada data keuangan debitur' : null}
      >
        {shown.map((r, i) => (
          <tr key={`${r.nasabah_id}-${i}`} className="border-b border-slate-100 dark:border-slate-800" data-testid="slik-keuangan-row">
            <td className="px-3 py-1.5">{String(r.tgl_laporan ?? '')}</td>
            <td className="px-3 py-1.5 font-mono">{String(r.nasabah_id ?? '')}</td>
            <td className="px-3 py-1.5 text-right">{fmt(r.aset)}</td>
            <td className="px-3 py-1.5 text-right">{fmt(r.liabilitas)}</td>
            <td className="px-3 py-1.5 text-right">{fmt(r.ekuitas)}</td>
            <td className="px-3 py-1.5 text-right">{fmt(r.laba_rugi_sebelum_pajak)}</td>
            <td className="px-3 py-1.5">
              <RowActions onEdit={() => setEditor({ row: r, customer: { nasabah_id: String(r.nasabah_id ?? '') } })} onDelete={() => void removeRow(r)} />
            </td>
          </tr>
        ))}
      </PlainTable>
      <Pager text={`Menampilkan ${shown.length} dari ${matching.length} data`} page={current} pages={pages} onPage={setPage} />
      {picking && <NasabahPicker onClose={() => setPicking(false)} onPick={(c) => setEditor({ row: null, customer: c })} />}
      {editor && (
        <Modal size="2xl" title="Data Keuangan Debitur" onClose={() => setEditor(null)}>
          <SLIKDataKeuangan row={editor.row} customer={editor.customer} onClose={() => setEditor(null)} onSaved={() => void reload()} />
        </Modal>
      )}
    </div>
  );
}
