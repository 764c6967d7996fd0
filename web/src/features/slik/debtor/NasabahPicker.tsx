// Chooses a customer (CIF) from the core's customer list.
import { useEffect, useMemo, useState } from 'react';
import { RefreshCw, Search, X } from 'lucide-react';
import { Modal } from '@/components/Modal';
import { Pager, listBtn as btn } from '../listParts';
import { idNumber } from './debtorLogic';
import { cachedCustomers, loadCustomers, type Customer } from './nasabahCache';

export interface NasabahPickerProps {
  onPick: (customer: Customer) => void;
  onClose: () => void;
}

const PAGE = 10;

export function NasabahPicker({ onPick, onClose }: NasabahPickerProps) {
  const [customers, setCustomers] = useState<Customer[]>(cachedCustomers);
  const [loading, setLoading] = useState(cachedCustomers().length === 0);
  const [search, setSearch] = useState('');
  const [page, setPage] = useState(1);

  const load = (reload: boolean) => {
    if (reload || cachedCustomers().length === 0) setLoading(true);
    void loadCustomers(reload).then((list) => {
      setCustomers(list);
      setLoading(false);
    });
  };
  useEffect(() => load(false), []);

  const q = search.trim().toLowerCase();
  const matching = useMemo(
    () => (q ? customers.filter((c) => [c.nasabah_id, c.nama_nasabah, c.alamat].some((v) => String(v ?? '').toLowerCase().includes(q))) : customers),
    [customers, q],
  );
  const pages = Math.max(1, Math.ceil(matching.length / PAGE));
  const current = Math.min(page, pages);
  const shown = matching.slice((current - 1) * PAGE, current * PAGE);

  return (
    <Modal
      onClose={onClose}
      size="xl"
      title={
        <span data-testid="nasabah-picker-title">
          Pilih Data Nasabah / Debitur
          {!loading && <span className="ml-2 rounded bg-blue-100 px-2 py-0.5 text-xs text-blue-700">{`${idNumber(customers.length)} Nasabah`}</span>}
        </span>
      }
      subtitle="Cari dan pilih CIF debitur untuk mengisi data formulir secara instan."
      actions={
        <>
          <button type="button" className={btn} onClick={() => load(true)}>
            <RefreshCw size={12} /> Muat Ulang Data dari Server
          </button>
          <button type="button" className={btn} onClick={onClose} aria-label="Tutup Modal" title="Tutup Modal">
            Tutup Modal
          </button>
        </>
      }
    >
      <div className="flex flex-col gap-3" data-testid="nasabah-picker">
        <div className="relative">
          <Search size={13} className="absolute left-2 top-2 text-slate-400" />
          <input
            className="w-full rounded-md border border-slate-300 bg-white py-1.5 pl-7 pr-7 text-xs dark:border-slate-700 dark:bg-slate-800"
            placeholder="Cari berdasarkan No. CIF / ID Nasabah, Nama Lengkap, atau Alamat..."
            value={search}
            autoFocus
            onChange={(e) => {
              setSearch(e.target.value);
              setPage(1);
            }}
          />
          {search && (
            <button type="button" aria-label="Hapus pencarian" className="absolute right-2 top-1.5 text-slate-400" onClick={() => setSearch('')}>
              <X size={13} />
            </button>
          )}
        </div>
        {loading ? (
          <div className="flex flex-col gap-2">
            <p className="text-xs text-slate-500">Sedang menyinkronkan data nasabah dari database...</p>
            {[0, 1, 2, 3, 4].map((i) => (
              <div key={i} className="h-6 animate-pulse rounded bg-slate-100 dark:bg-slate-800" />
            ))}
          </div>
        ) : shown.length === 0 ? (
          <div className="py-6 text-center text-xs text-slate-500">
            <p className="font-semibold">Tidak ada data nasabah yang cocok.</p>
            {q ? (
              <>
                <p>{`Tidak ditemukan nasabah dengan kata kunci "${search}". Coba gunakan CIF atau bagian nama lainnya.`}</p>
                <button type="button" className={`${btn} mt-2`} onClick={() => setSearch('')}>
                  Reset Pencarian
                </button>
              </>
            ) : (
              <p>Database nasabah belum memiliki data.</p>
            )}
          </div>
        ) : (
          <table className="w-full text-xs">
            <thead>
              <tr className="border-b border-slate-200 text-left text-slate-500 dark:border-slate-700">
                <th className="py-1.5">No. CIF / ID</th>
                <th>Nama Nasabah</th>
                <th>Alamat Domisili</th>
                <th>Aksi</th>
              </tr>
            </thead>
            <tbody>
              {shown.map((c, i) => (
                <tr key={`${c.nasabah_id}-${i}`} className="border-b border-slate-100 dark:border-slate-800" data-testid="nasabah-row">
                  <td className="py-1 font-mono">{c.nasabah_id}</td>
                  <td>{c.nama_nasabah || '(Tanpa Nama)'}</td>
                  <td>{c.alamat || '-'}</td>
                  <td>
                    <button
                      type="button"
                      className="rounded-md bg-blue-600 px-2 py-0.5 text-xs font-semibold text-white hover:bg-blue-700"
                      onClick={() => {
                        onPick(c);
                        onClose();
                      }}
                    >
                      Pilih
                    </button>
                  </td>
                </tr>
              ))}
            </tbody>
          </table>
        )}
        <Pager text={`Menampilkan ${shown.length} dari ${matching.length} hasil${q ? ` untuk “${search}”` : ''}`} page={current} pages={pages} onPage={setPage} />
      </div>
    </Modal>
  );
}
