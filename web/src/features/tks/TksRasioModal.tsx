// The dictionary of the ratio formulas the server publishes, searchable by name, code or formula.
// The dialog stays mounted while closed, so its search and category survive a reopening; the
// host gives it a fresh instance per period.
import { useState } from 'react';
import { Modal } from '@/components/Modal';

export interface RasioFormulaItem {
  kodeRasio: string;
  namaRasio: string;
  kategori: string;
  formulaTeks: string;
  pembilang?: string;
  penyebut?: string;
  ambangBatas?: string;
  satuan?: string;
  dasarHukum?: string;
  keterangan?: string;
  posLapbul?: string;
}

export const FORMULA_CATEGORIES = ['ALL', 'Permodalan', 'Kualitas Aset', 'Rentabilitas', 'Likuiditas', 'Kepatuhan'] as const;

/** Items of the category ("ALL": every one) whose name, code or formula holds the search text, in any letter case. */
export function filterFormulas<T extends Pick<RasioFormulaItem, 'kodeRasio' | 'namaRasio' | 'kategori' | 'formulaTeks'>>(items: ReadonlyArray<T>, search: string, kategori: string): T[] {
  const q = search.toLowerCase();
  return items.filter((it) => (kategori === 'ALL' || it.kategori === kategori) && (q === '' || [it.namaRasio, it.kodeRasio, it.formulaTeks].some((t) => (t ?? '').toLowerCase().includes(q))));
}

interface Props {
  isOpen: boolean;
  onClose: () => void;
  items: ReadonlyArray<RasioFormulaItem>;
}

export function TksRasioModal({ isOpen, onClose, items }: Props) {
  const [search, onSearch] = useState('');
  const [kategori, onKategori] = useState<string>('ALL');
  if (!isOpen) return null;
  const shown = filterFormulas(items, search, kategori);
  const footer = (
    <div className="flex w-full items-center justify-between gap-3 text-xs text-slate-500">
      <span>
        Terhubung otomatis dengan modul <strong>Lapbul Form 0008</strong> &amp; <strong>TKS Profil Risiko</strong>
      </span>
      <button type="button" className="rounded-md border border-slate-300 px-3 py-1.5 text-sm text-slate-700" onClick={onClose}>
        Tutup Panduan
      </button>
    </div>
  );
  return (
    <Modal
      onClose={onClose}
      size="xl"
      title="Formula & Standar Hitung Rasio Keuangan OJK"
      subtitle="Kamus perhitungan rasio resmi yang terintegrasi antara modul Lapbul (Form 0008) dan TKS Profil Risiko"
      footer={footer}
    >
      <div className="space-y-3" data-testid="tks-rasio-modal">
        <input
          className="w-full rounded-md border border-slate-300 px-3 py-2 text-sm"
          placeholder="Cari nama rasio, kode, atau rumus (contoh: KPMM, NPL, BOPO)..."
          value={search}
          onChange={(e) => onSearch(e.target.value)}
        />
        <div className="flex flex-wrap gap-1">
          {FORMULA_CATEGORIES.map((c) => (
            <button key={c} type="button" aria-pressed={kategori === c} className={`rounded-full px-3 py-1 text-xs ${kategori === c ? 'bg-indigo-600 text-white' : 'bg-slate-100 text-slate-700'}`} onClick={() => onKategori(c)}>
              {c}
            </button>
          ))}
        </div>
        {shown.length === 0 ? (
          <p className="p-4 text-center text-sm text-slate-500">{`Tidak ditemukan rasio yang cocok dengan kata kunci "${search}"`}</p>
        ) : (
          shown.map((it) => (
            <div key={it.kodeRasio} className="rounded-lg border border-slate-200 p-3" data-testid="tks-rasio-item" data-kode={it.kodeRasio}>
              <div className="flex flex-wrap items-center gap-2">
                <span className="rounded bg-indigo-100 px-2 py-0.5 font-mono text-xs font-semibold text-indigo-700">{it.kodeRasio}</span>
                <span className="font-semibold">{it.namaRasio}</span>
              </div>
              <div className="mt-1 flex flex-wrap items-center gap-2 text-xs">
                <span className="rounded-full bg-slate-100 px-2 py-0.5">{it.kategori}</span>
                <span>{`Standar OJK: ${it.ambangBatas ?? ''}`}</span>
              </div>
              <div className="mt-2 text-sm">
                Rumus: <code className="rounded bg-slate-100 px-1">{it.formulaTeks}</code>
              </div>
              <div className="mt-2 grid gap-2 text-xs md:grid-cols-2">
                <div>
                  <div className="font-semibold">Komponen Pembilang (Numerator)</div>
                  {it.pembilang}
                </div>
                <div>
                  <div className="font-semibold">Komponen Penyebut (Denominator)</div>
                  {it.penyebut}
                </div>
              </div>
              <p className="mt-2 text-xs text-slate-600">{it.keterangan}</p>
              <p className="text-xs text-slate-500">{`Integrasi: ${it.posLapbul ?? ''}`}</p>
            </div>
          ))
        )}
      </div>
    </Modal>
  );
}
