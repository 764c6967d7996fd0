// The card above the tabs: whom the report rates, its composite ratings, the period and the
// header's actions, with the dialog that edits the header parameters.
import { useState } from 'react';
import { Modal } from '@/components/Modal';
import type { TksLaporanHeader } from './tksTypes';
import type { EffectiveBank } from './tksLogic';

export interface TksHeaderCardProps {
  header: TksLaporanHeader;
  bank: EffectiveBank;
  onChange: (h: TksLaporanHeader) => void;
  onRecalculate: () => void;
  isCalculating: boolean;
  onTarikLapbul?: () => void;
  isSyncingLapbul?: boolean;
  onOpenRasioModal?: () => void;
  /** Which composites have been assessed (scored and calculated); the others read "Belum dinilai". */
  assessed?: { gcg: boolean; risk: boolean };
}

const BUTTON = 'inline-flex items-center gap-1 rounded-md px-3 py-2 text-sm font-semibold disabled:opacity-60';
const FIELD = 'mt-1 w-full rounded-md border border-slate-300 bg-white px-3 py-2 text-sm dark:border-slate-600 dark:bg-slate-800';

export function rupiah(v: unknown): string {
  const n = typeof v === 'number' ? v : Number(v);
  if (!Number.isFinite(n) || n === 0) return '0';
  return Math.trunc(n).toLocaleString('id-ID');
}

export function gcgTone(r: number): string {
  return ['', 'bg-emerald-100 text-emerald-800', 'bg-blue-100 text-blue-800', 'bg-amber-100 text-amber-800', 'bg-orange-100 text-orange-800'][r] || 'bg-red-100 text-red-800';
}

export function riskTone(r: number): string {
  return ['', 'bg-emerald-100 text-emerald-800', 'bg-teal-100 text-teal-800', 'bg-amber-100 text-amber-800', 'bg-orange-100 text-orange-800'][r] || 'bg-red-100 text-red-800';
}

const toNumber = (s: string) => {
  const n = Number(s);
  return s.trim() === '' || !Number.isFinite(n) ? 0 : n;
};

export function TksHeaderCard({ header: h, bank, onChange, onRecalculate, isCalculating, onTarikLapbul, isSyncingLapbul, onOpenRasioModal, assessed = { gcg: true, risk: true } }: TksHeaderCardProps) {
  const [open, setOpen] = useState(false);
  const set = <K extends keyof TksLaporanHeader>(k: K, v: TksLaporanHeader[K]) => onChange({ ...h, [k]: v });
  // A value not assessed yet says so: no default rating stands in for it.
  const gcgRating = assessed.gcg ? h.peringkatKompositGcg || 0 : 0;
  const riskRating = assessed.risk ? h.peringkatKompositRisiko || 0 : 0;
  const nama = h.namaBank && h.namaBank !== 'PT BPR' ? h.namaBank : bank.nama;
  return (
    <div className="rounded-xl border border-slate-200 bg-white p-4 shadow-sm dark:border-slate-700 dark:bg-slate-900" data-testid="tks-header-card">
      <div className="flex flex-wrap items-center justify-between gap-3">
        <div>
          <div className="flex flex-wrap items-center gap-2">
            <span className="rounded bg-slate-100 px-2 py-0.5 font-mono text-xs">{h.sandiBank || bank.sandi || '600000'}</span>
            <span className="font-semibold" data-testid="tks-bank-name">{nama}</span>
            <span className="rounded bg-indigo-100 px-2 py-0.5 text-xs font-semibold text-indigo-700" data-testid="tks-bobot">{`Bobot ${h.bobotBpr || 'B'}`}</span>
          </div>
          <p className="mt-1 text-xs text-slate-500">
            {`Total Aset: Rp ${rupiah(h.totalAset)}`} · {`Modal Inti: Rp ${rupiah(h.modalInti)}`} · {h.statusAuditEkstern === 1 ? 'Telah Diaudit KAP' : 'Belum Diaudit KAP'}
          </p>
        </div>
        <div className="flex flex-wrap items-center gap-2">
          <label className="text-sm">
            Periode:
            <input className="ml-1 w-28 rounded-md border border-slate-300 px-2 py-1 text-sm" aria-label="Periode" placeholder="20260930" title="Format: YYYYMMDD" value={h.periode} onChange={(e) => set('periode', e.target.value)} />
          </label>
          {onTarikLapbul && (
            <button type="button" className={`${BUTTON} bg-sky-600 text-white`} disabled={isSyncingLapbul} title="Tarik data profil, neraca, dan rasio langsung dari modul Lapbul" onClick={onTarikLapbul}>
              {isSyncingLapbul ? 'Menarik...' : 'Tarik Lapbul'}
            </button>
          )}
          {onOpenRasioModal && (
            <button type="button" className={`${BUTTON} border border-slate-300`} title="Kamus dan formula hitung rasio keuangan resmi OJK" onClick={onOpenRasioModal}>
              Formula Rasio
            </button>
          )}
          <button type="button" className={`${BUTTON} bg-emerald-600 text-white`} disabled={isCalculating} title="Hitung ulang skor komposit GCG dan Profil Risiko" onClick={onRecalculate}>
            Hitung
          </button>
          <button type="button" className={`${BUTTON} border border-slate-300`} title="Ubah parameter profil entitas BPR, audit eksternal, atau nomor surat" onClick={() => setOpen(true)}>
            Parameter BPR
          </button>
        </div>
      </div>
      <div className="mt-3 grid gap-2 md:grid-cols-3">
        {gcgRating > 0 ? (
          <Tile title="Tata Kelola (GCG)" upper={`Nilai: ${(h.nilaiKompositGcg ?? 0).toFixed(2)}`} rating={`Peringkat ${gcgRating}`} badge={h.predikatGcg || '-'} tone={gcgTone(gcgRating)} id="gcg" />
        ) : (
          <Tile title="Tata Kelola (GCG)" upper="Nilai: -" badge={NOT_ASSESSED} tone={UNASSESSED_TONE} id="gcg" />
        )}
        {riskRating > 0 ? (
          <Tile title="Profil Risiko" upper="6 Pilar Risiko" rating={`Tingkat ${riskRating}`} badge={h.predikatRisiko || '-'} tone={riskTone(riskRating)} id="risk" />
        ) : (
          <Tile title="Profil Risiko" upper="6 Pilar Risiko" badge={NOT_ASSESSED} tone={UNASSESSED_TONE} id="risk" />
        )}
        <Tile
          title="Status Pelaporan"
          upper={h.jenisLaporan === '0' ? 'Pelaporan Rutin' : `Koreksi (No: ${h.noSurat || '-'})`}
          badge={h.statusLapor || 'Draft'}
          tone="bg-slate-100 text-slate-700"
          id="status"
        />
      </div>
      {open && (
        <Modal
          title="Parameter & Profil Entitas BPR"
          subtitle="Konfigurasi sandi bank, modal, aset, dan parameter penilaian TKS"
          size="lg"
          onClose={() => setOpen(false)}
          footer={
            <div className="flex justify-end gap-2">
              <button type="button" className={`${BUTTON} border border-slate-300`} onClick={() => setOpen(false)}>
                Batal
              </button>
              <button
                type="button"
                className={`${BUTTON} bg-indigo-600 text-white`}
                onClick={() => {
                  onRecalculate();
                  setOpen(false);
                }}
              >
                Simpan &amp; Terapkan Parameter
              </button>
            </div>
          }
        >
          <div className="grid gap-3 md:grid-cols-2">
            <label className="text-sm">
              Sandi BPR (OJK)
              <input className={FIELD} placeholder="Contoh: 600123" value={h.sandiBank} onChange={(e) => set('sandiBank', e.target.value)} />
              <span className="text-xs text-slate-500">Sandi LJK resmi sesuai modul Lapbul &amp; SysParam</span>
            </label>
            <label className="text-sm">
              Jenis Pelaporan
              <select className={FIELD} value={h.jenisLaporan} onChange={(e) => set('jenisLaporan', e.target.value)}>
                <option value="0">0 - Rutin</option>
                <option value="1">1 - Koreksi LJK</option>
                <option value="2">2 - Koreksi Pengawas</option>
              </select>
            </label>
            <label className="text-sm md:col-span-2">
              Nama Resmi BPR
              <input className={FIELD} placeholder="PT BPR ..." value={h.namaBank || bank.nama} onChange={(e) => set('namaBank', e.target.value)} />
            </label>
            <label className="text-sm">
              Total Aset (Rp)
              <input className={FIELD} type="number" value={h.totalAset} onChange={(e) => set('totalAset', toNumber(e.target.value))} />
            </label>
            <label className="text-sm">
              Modal Inti (Rp)
              <input className={FIELD} type="number" value={h.modalInti} onChange={(e) => set('modalInti', toNumber(e.target.value))} />
            </label>
            <label className="text-sm">
              Status Audit Eksternal
              <select className={FIELD} value={h.statusAuditEkstern} onChange={(e) => set('statusAuditEkstern', Number(e.target.value))}>
                <option value={1}>1 - Telah Diaudit KAP</option>
                <option value={2}>2 - Belum Diaudit KAP</option>
              </select>
            </label>
            <label className="text-sm">
              No. Surat Pengantar (Jika Koreksi)
              <input className={FIELD} placeholder="001/DIR/BPR/2026" value={h.noSurat} onChange={(e) => set('noSurat', e.target.value)} />
            </label>
          </div>
        </Modal>
      )}
    </div>
  );
}

export const NOT_ASSESSED = 'Belum dinilai';
const UNASSESSED_TONE = 'bg-slate-100 text-slate-600 dark:bg-slate-800 dark:text-slate-300';

function Tile({ title, upper, rating, badge, tone, id }: { title: string; upper: string; rating?: string; badge: string; tone: string; id: string }) {
  return (
    <div className="rounded-lg border border-slate-200 p-3 dark:border-slate-700" data-testid={`tks-tile-${id}`}>
      <p className="text-xs font-semibold text-slate-500">{title}</p>
      <p className="text-sm">{upper}</p>
      <div className="mt-1 flex items-center gap-2">
        {rating && <span className="font-semibold">{rating}</span>}
        <span className={`rounded-full px-2 py-0.5 text-xs font-semibold ${tone}`}>{badge}</span>
      </div>
    </div>
  );
}
