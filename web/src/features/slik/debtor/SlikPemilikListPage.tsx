// The owners, commissioners and managers of business debtors (core table slik_pemilik).
import { useMemo } from 'react';
import { Plus } from 'lucide-react';
import { Modal } from '@/components/Modal';
import { IDENTITAS, JABATAN, KELAMIN, labelOf } from './debtorLogic';
import { NasabahPicker } from './NasabahPicker';
import { SlikPemilikForm } from './SlikPemilikForm';
import { useDebtorList, type DebtorRow as Row } from './useDebtorList';
import { Pager, PlainTable, RowActions, searchBox } from '../listParts';

const PAGE = 15;
const s = (v: unknown) => (v === null || v === undefined ? '' : String(v));

export function SlikPemilikListPage() {
  const { rows, loading, reload, search, onSearch, setPage, paged, remove, picking, setPicking, editor, setEditor } = useDebtorList('slik-pemilik', () => console.warn('Gagal memuat data pemilik debitur'));

  const q = search.trim().toLowerCase();
  const matching = useMemo(
    () => (q ? rows.filter((r) => [r.nasabah_id, r.nama_pemilik, r.no_identitas_pemilik, r.alamat_pemilik].some((x) => s(x).toLowerCase().includes(q))) : rows),
    [rows, q],
  );
  const { pages, current, shown } = paged(matching, PAGE);

  const removeRow = (r: Row) => remove(`Hapus data keuangan nasabah ${r.nasabah_id ?? ''} periode ${r.tgl_laporan ?? ''}?`, { nasabah_id: r.nasabah_id });

  return (
    <div className="flex flex-col gap-3 p-4" data-testid="slik-pemilik-list">
      <div className="flex flex-wrap items-end justify-between gap-3">
        <div>
          <h2 className="flex items-center gap-2 text-lg font-bold text-slate-900 dark:text-white">
            Data Manajemen Debitur Badan Usaha <span className="rounded bg-indigo-100 px-2 py-0.5 text-xs text-indigo-700">SLIK Form F02</span>
          </h2>
          <p className="text-xs text-slate-500">Pengelolaan data pengurus, dewan komisaris, dan pemilik saham debitur badan usaha.</p>
        </div>
        <div className="flex items-center gap-2">
          {searchBox('Cari nasabah, nama pemilik, identitas...', search, onSearch)}
          <button type="button" className="inline-flex items-center gap-1.5 rounded-lg bg-blue-600 px-3 py-1.5 text-xs font-semibold text-white hover:bg-blue-700" onClick={() => setPicking(true)}>
            <Plus size={13} /> Tambah Data Pemilik
          </button>
        </div>
      </div>
      <PlainTable
        headers={['No. CIF', 'Nama Pemilik / Pengurus', 'Identitas', 'Jabatan', 'Pangsa', 'Status', 'Alamat Domisili', 'Aksi']}
        placeholder={loading && rows.length === 0 ? 'Memuat data pemilik debitur...' : shown.length === 0 ? (
            <>
              <p className="font-semibold">Belum ada data pemilik / pengurus</p>
              <p>{q ? 'Tidak ada data yang sesuai dengan pencarian.' : "Klik tombol '+ Tambah Data Pemilik' untuk mulai menambahkan."}</p>
            </>
          ) : null}
      >
        {shown.map((r, i) => (
          <tr key={`${s(r.id)}-${i}`} className="border-b border-slate-100 dark:border-slate-800" data-testid="slik-pemilik-row">
            <td className="px-3 py-1.5 font-mono">{s(r.nasabah_id)}</td>
            <td className="px-3 py-1.5">
              <p className="font-semibold">{s(r.nama_pemilik)}</p>
              <p className="text-[10px] text-slate-500">{labelOf(KELAMIN, r.jenis_kelamin_pemilik) ?? ''}</p>
            </td>
            <td className="px-3 py-1.5">
              <p>{s(r.no_identitas_pemilik) || '-'}</p>
              <p className="text-[10px] text-slate-500">{labelOf(IDENTITAS, r.jenis_identitas_pemilik) ?? 'ID'}</p>
            </td>
            <td className="px-3 py-1.5">{labelOf(JABATAN, r.kode_jabatan_pemilik) ?? (s(r.kode_jabatan_pemilik) || '-')}</td>
            <td className="px-3 py-1.5">{`${s(r.pangsa_kepemilikan) || '0'}%`}</td>
            <td className="px-3 py-1.5">{s(r.status_pemilik) === '1' ? 'Aktif' : 'Non-Aktif'}</td>
            <td className="px-3 py-1.5">{s(r.alamat_pemilik) || '-'}</td>
            <td className="px-3 py-1.5">
              <RowActions
                onEdit={() => setEditor({ row: r, customer: { nasabah_id: s(r.nasabah_id), nama_nasabah: s(r.nama_pemilik), alamat: s(r.alamat_pemilik) } })}
                onDelete={() => void removeRow(r)}
              />
            </td>
          </tr>
        ))}
      </PlainTable>
      <Pager text={`Menampilkan ${shown.length} dari ${matching.length} data pengurus / pemilik`} page={current} pages={pages} onPage={setPage} />
      {picking && <NasabahPicker onClose={() => setPicking(false)} onPick={(c) => setEditor({ row: null, customer: c })} />}
      {editor && (
        <Modal size="xl" title="Data Pemilik / Pengurus" onClose={() => setEditor(null)}>
          <SlikPemilikForm row={editor.row} customer={editor.customer} onClose={() => setEditor(null)} onSaved={() => void reload()} />
        </Modal>
      )}
    </div>
  );
}
