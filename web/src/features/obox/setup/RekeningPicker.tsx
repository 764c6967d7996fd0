// The interbank account lookup of the mapping screen: the accounts of GET /api/aba, searched by
// account number, bank name and the account's number at the other bank, 10 a page.
import { useEffect, useMemo, useState } from 'react';
import { Landmark, Loader2, Search, X } from 'lucide-react';
import { Modal } from '@/components/Modal';
import { readAba } from './oboxSetupApi';
import { bankAccountNo, filterAccounts, type AbaAccount } from './oboxSetupLogic';

const PAGE = 10;
const btn =
  'inline-flex items-center gap-1 rounded-md border border-slate-300 bg-white px-2 py-1 text-xs font-semibold text-slate-700 hover:bg-slate-50 disabled:opacity-50 dark:border-slate-700 dark:bg-slate-800 dark:text-slate-200';

export interface RekeningPickerProps {
  open: boolean;
  onClose: () => void;
  onSelect: (account: AbaAccount) => void;
}

export function RekeningPicker({ open, onClose, onSelect }: RekeningPickerProps) {
  if (!open) return null;
  return <RekeningDialog onClose={onClose} onSelect={onSelect} />;
}

function RekeningDialog({ onClose, onSelect }: Omit<RekeningPickerProps, 'open'>) {
  const [accounts, setAccounts] = useState<AbaAccount[]>([]);
  const [loading, setLoading] = useState(true);
  const [search, setSearch] = useState('');
  const [page, setPage] = useState(1);

  useEffect(() => {
    let alive = true;
    readAba()
      .then((list) => alive && setAccounts(Array.isArray(list) ? (list as AbaAccount[]) : []))
      .catch(() => alive && setAccounts([]))
      .finally(() => alive && setLoading(false));
    return () => {
      alive = false;
    };
  }, []);

  const matching = useMemo(() => filterAccounts(accounts, search), [accounts, search]);
  const pages = Math.max(1, Math.ceil(matching.length / PAGE));
  const current = Math.min(page, pages);
  const shown = matching.slice((current - 1) * PAGE, current * PAGE);
  const typed = (text: string) => {
    setSearch(text);
    setPage(1);
  };

  return (
    <Modal onClose={onClose} title="Lookup Data Rekening Bank" subtitle="Pilih rekening penempatan atau perantara bank." icon={<Landmark className="h-5 w-5" />} size="lg">
      <div className="flex flex-col gap-3 p-5" data-testid="rekening-picker">
        <label className="relative block">
          <Search className="pointer-events-none absolute left-3 top-1/2 h-4 w-4 -translate-y-1/2 text-slate-400" />
          <input
            autoFocus
            value={search}
            onChange={(e) => typed(e.target.value)}
            placeholder="Cari nomor rekening, nama bank, atau rekening bank..."
            className="h-10 w-full rounded-lg border border-slate-300 bg-white pl-9 pr-9 text-sm outline-none focus:border-blue-500 dark:border-slate-600 dark:bg-slate-800"
          />
          {search !== '' && (
            <button type="button" aria-label="Hapus pencarian" className="absolute right-2 top-1/2 -translate-y-1/2 text-slate-400 hover:text-slate-600" onClick={() => typed('')}>
              <X className="h-4 w-4" />
            </button>
          )}
        </label>
        <div className="max-h-[55vh] min-h-[12rem] overflow-auto rounded-lg border border-slate-200 dark:border-slate-700">
          {loading ? (
            <div className="flex items-center justify-center gap-2 py-10 text-sm text-slate-500">
              <Loader2 className="h-4 w-4 animate-spin" /> Memuat data rekening...
            </div>
          ) : shown.length === 0 ? (
            <div className="py-10 text-center text-sm text-slate-500">Tidak ada hasil pencarian rekening.</div>
          ) : (
            <ul className="divide-y divide-slate-100 dark:divide-slate-800">
              {shown.map((a, i) => (
                <li key={`${a.no_rekening ?? ''}-${i}`} className="flex items-center gap-3 px-3 py-2 text-sm" data-rekening={a.no_rekening ?? ''}>
                  <div className="min-w-0 flex-1">
                    <div className="flex flex-wrap items-center gap-2">
                      <span className="font-mono font-bold">{a.no_rekening}</span>
                      {bankAccountNo(a) !== '' && <span className="rounded bg-slate-100 px-1.5 py-0.5 text-[11px] text-slate-600 dark:bg-slate-800 dark:text-slate-300">{`Rek: ${bankAccountNo(a)}`}</span>}
                    </div>
                    <div className="truncate text-xs text-slate-500">{a.nama_bank || '(Tanpa Nama Bank)'}</div>
                  </div>
                  <button
                    type="button"
                    className="rounded-md bg-blue-600 px-3 py-1 text-xs font-semibold text-white hover:bg-blue-700"
                    onClick={() => {
                      onSelect(a);
                      onClose();
                    }}
                  >
                    Pilih
                  </button>
                </li>
              ))}
            </ul>
          )}
        </div>
        {pages > 1 && (
          <div className="flex items-center justify-between text-xs text-slate-500">
            <span>{`Menampilkan ${matching.length} rekening • Hal ${current} dari ${pages}`}</span>
            <span className="flex gap-2">
              <button type="button" className={btn} disabled={current <= 1} onClick={() => setPage(current - 1)}>
                Prev
              </button>
              <button type="button" className={btn} disabled={current >= pages} onClick={() => setPage(current + 1)}>
                Next
              </button>
            </span>
          </div>
        )}
      </div>
    </Modal>
  );
}
