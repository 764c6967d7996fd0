// The chart-of-accounts picker: the accounts of GET /api/perkiraan as a tree, searchable by
// code and name. The chart is read afresh on every opening, since the books may have gained
// accounts since the last time.
import { useEffect, useMemo, useState } from 'react';
import { ChevronDown, ChevronRight, FolderTree, Loader2, Search } from 'lucide-react';
import { API_CONFIG } from '@/lib/baseUrl';
import { currentToken } from '@/lib/session';
import { Modal } from './Modal';
import { buildPerkiraanTree, filterPerkiraanTree, perkiraanList, type Perkiraan, type PerkiraanNode } from './perkiraanTree';

export const PERKIRAAN_HINT = 'Pilih kode perkiraan akuntansi hierarkis untuk modul keuangan.';
export const PERKIRAAN_SEARCH = 'Cari kode perkiraan atau nama akun COA...';
export const PERKIRAAN_LOADING = 'Memuat struktur bagan perkiraan...';
export const PERKIRAAN_EMPTY = 'Tidak ada hasil pencarian akun perkiraan.';

export interface PerkiraanPickerProps {
  open: boolean;
  onClose: () => void;
  onSelect: (account: Perkiraan) => void;
}

async function readChart(signal: AbortSignal): Promise<Perkiraan[]> {
  const token = currentToken();
  const res = await fetch(`${API_CONFIG.BASE_URL}/perkiraan`, { headers: token ? { Authorization: `Bearer ${token}` } : {}, signal });
  if (!res.ok) return [];
  return perkiraanList(await res.json());
}

export function PerkiraanPicker({ open, onClose, onSelect }: PerkiraanPickerProps) {
  if (!open) return null;
  return <PerkiraanDialog onClose={onClose} onSelect={onSelect} />;
}

function PerkiraanDialog({ onClose, onSelect }: Omit<PerkiraanPickerProps, 'open'>) {
  const [accounts, setAccounts] = useState<Perkiraan[]>([]);
  const [loading, setLoading] = useState(true);
  const [search, setSearch] = useState('');

  useEffect(() => {
    const ctl = new AbortController();
    readChart(ctl.signal)
      .then(setAccounts)
      .catch(() => {
        // A failed read leaves the tree empty; the search then says nothing matches.
        if (!ctl.signal.aborted) setAccounts([]);
      })
      .finally(() => {
        if (!ctl.signal.aborted) setLoading(false);
      });
    return () => ctl.abort();
  }, []);

  const tree = useMemo(() => buildPerkiraanTree(accounts), [accounts]);
  const shown = useMemo(() => filterPerkiraanTree(tree, search), [tree, search]);
  const searching = search.trim() !== '';

  return (
    <Modal onClose={onClose} title="Pilih Kode Perkiraan" subtitle={PERKIRAAN_HINT} icon={<FolderTree className="h-5 w-5" />} size="lg">
      <div className="flex flex-col gap-3 p-5" data-testid="perkiraan-picker">
        <label className="relative block">
          <Search className="pointer-events-none absolute left-3 top-1/2 h-4 w-4 -translate-y-1/2 text-slate-400" />
          <input
            autoFocus
            value={search}
            onChange={(e) => setSearch(e.target.value)}
            placeholder={PERKIRAAN_SEARCH}
            aria-label={PERKIRAAN_SEARCH}
            className="h-10 w-full rounded-lg border border-slate-300 bg-white pl-9 pr-3 text-sm outline-none focus:border-blue-500 dark:border-slate-600 dark:bg-slate-800"
          />
        </label>
        <div className="max-h-[55vh] min-h-[12rem] overflow-auto rounded-lg border border-slate-200 p-2 dark:border-slate-700">
          {loading ? (
            <div className="flex items-center justify-center gap-2 py-10 text-sm text-slate-500">
              <Loader2 className="h-4 w-4 animate-spin" /> {PERKIRAAN_LOADING}
            </div>
          ) : shown.length === 0 ? (
            <div className="py-10 text-center text-sm text-slate-500">{PERKIRAAN_EMPTY}</div>
          ) : (
            <ul role="tree">
              {shown.map((n) => (
                <TreeNode key={n.account.kode_perk} node={n} depth={0} forceOpen={searching} onPick={onSelect} />
              ))}
            </ul>
          )}
        </div>
      </div>
    </Modal>
  );
}

function TreeNode({ node, depth, forceOpen, onPick }: { node: PerkiraanNode; depth: number; forceOpen: boolean; onPick: (a: Perkiraan) => void }) {
  const [open, setOpen] = useState(depth === 0);
  const expanded = forceOpen || open;
  const hasChildren = node.children.length > 0;
  return (
    <li role="treeitem" aria-expanded={hasChildren ? expanded : undefined}>
      <div className="flex items-center gap-1 rounded-md hover:bg-blue-50 dark:hover:bg-slate-800" style={{ paddingLeft: depth * 16 }}>
        <button
          type="button"
          className="flex h-7 w-6 items-center justify-center text-slate-400 disabled:opacity-0"
          disabled={!hasChildren}
          onClick={() => setOpen(!expanded)}
          aria-label={expanded ? 'Tutup' : 'Buka'}
        >
          {expanded ? <ChevronDown className="h-4 w-4" /> : <ChevronRight className="h-4 w-4" />}
        </button>
        <button type="button" className="flex flex-1 items-center gap-3 py-1 text-left text-sm" onClick={() => onPick(node.account)} data-kode={node.account.kode_perk}>
          <span className="font-mono text-xs font-semibold text-blue-700 dark:text-blue-300">{node.account.kode_perk}</span>
          <span className="text-slate-700 dark:text-slate-200">{String(node.account.nama_perk ?? '')}</span>
        </button>
      </div>
      {hasChildren && expanded ? (
        <ul role="group">
          {node.children.map((c) => (
            <TreeNode key={c.account.kode_perk} node={c} depth={depth + 1} forceOpen={forceOpen} onPick={onPick} />
          ))}
        </ul>
      ) : null}
    </li>
  );
}
