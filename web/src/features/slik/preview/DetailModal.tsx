// "Resume Perbandingan": the report against the monthly report's form 0600 and the core data,
// in total and per collectability.
import { Modal } from '@/components/Modal';
import { countText, rupiah } from '../slikReportLogic';
import { KOLEK_ROWS, kolekOf, matches, num, type CompareSummary, type ReportSummary } from './slikSummaries';

export interface DetailModalProps {
  resume: ReportSummary | null;
  core: CompareSummary | null;
  lapbul: CompareSummary | null;
  prefixTable: string;
  onClose: () => void;
}

const diffText = (a: number, b: number, same: string) => (matches(a, b) ? same : rupiah(a - b));

function Badge({ label, text, ok }: { label: string; text: string; ok: boolean }) {
  return (
    <span className={`rounded-md px-2 py-0.5 text-xs font-semibold ${ok ? 'bg-emerald-100 text-emerald-700' : 'bg-red-100 text-red-700'}`}>
      {label} {text}
    </span>
  );
}

export function DetailModal({ resume, core, lapbul, onClose }: DetailModalProps) {
  const has = lapbul?.available === true;
  const slikRek = num(resume?.jumlah_aktif);
  const slikBaki = num(resume?.baki_debet);
  const lapRek = num(lapbul?.jumlah_aktif);
  const lapBaki = num(lapbul?.kredit);
  const coreRek = num(core?.jumlah_aktif);
  const coreBaki = num(core?.kredit);
  const rekDiff = (other: number) => (slikRek - other === 0 ? '✔ Sama' : `${countText(slikRek - other)} Rek`);
  const cell = 'px-2 py-1.5 text-right tabular-nums';
  return (
    <Modal
      title="Resume Perbandingan SLIK vs Lapbul & Core Banking"
      subtitle="Rincian Baki Debet & Jumlah Fasilitas per Kolektibilitas (SLIK F01 vs Lapbul Form 0600 vs Core Banking)"
      size="3xl"
      onClose={onClose}
      footer={
        <button type="button" className="rounded-lg border border-slate-300 px-4 py-2 text-sm dark:border-slate-600" onClick={onClose}>
          Tutup
        </button>
      }
    >
      <div className="flex flex-col gap-4 text-sm" data-testid="slik-detail-modal">
        <div className="grid grid-cols-1 gap-3 md:grid-cols-2">
          <div className="rounded-xl border border-slate-200 p-3 dark:border-slate-700">
            <p className="font-semibold">Total Rekening Aktif</p>
            <p>SLIK: {countText(slikRek)}</p>
            <p>Lapbul: {has ? countText(lapRek) : '-'}</p>
            <p>Core: {countText(coreRek)}</p>
            <div className="mt-2 flex gap-2">
              {has && <Badge label="vs Lapbul" text={rekDiff(lapRek)} ok={slikRek === lapRek} />}
              <Badge label="vs Core" text={rekDiff(coreRek)} ok={slikRek === coreRek} />
            </div>
          </div>
          <div className="rounded-xl border border-slate-200 p-3 dark:border-slate-700">
            <p className="font-semibold">Total Baki Debet</p>
            <p>SLIK: {rupiah(slikBaki)}</p>
            <p>Lapbul: {has ? rupiah(lapBaki) : '-'}</p>
            <p>Core: {rupiah(coreBaki)}</p>
            <div className="mt-2 flex gap-2">
              {has && <Badge label="vs Lapbul" text={diffText(slikBaki, lapBaki, '✔ Match')} ok={matches(slikBaki, lapBaki)} />}
              <Badge label="vs Core" text={diffText(slikBaki, coreBaki, '✔ 100% Match')} ok={matches(slikBaki, coreBaki)} />
            </div>
          </div>
        </div>
        <div className="overflow-x-auto">
          <table className="w-full text-xs">
            <thead className="bg-slate-100 dark:bg-slate-800">
              <tr>
                {['Kolektibilitas', 'Rek SLIK', 'Rek Lapbul', 'Rek Core', 'Baki Debet SLIK', 'Baki Debet Lapbul', 'Baki Debet Core', 'Selisih SLIK-Lapbul', 'Selisih SLIK-Core'].map((h) => (
                  <th key={h} className="px-2 py-1.5 text-left font-semibold">
                    {h}
                  </th>
                ))}
              </tr>
            </thead>
            <tbody>
              {KOLEK_ROWS.map(({ k, label, tone }) => {
                const s = kolekOf(resume?.per_kolek, k);
                const l = kolekOf(lapbul?.per_kolek, k);
                const c = kolekOf(core?.per_kolek, k);
                return (
                  <tr key={k} className="border-t border-slate-100 dark:border-slate-800">
                    <td className={`px-2 py-1.5 font-semibold ${tone}`}>{label}</td>
                    <td className={cell}>{countText(s.rek)}</td>
                    <td className={cell}>{has ? countText(l.rek) : '-'}</td>
                    <td className={cell}>{countText(c.rek)}</td>
                    <td className={cell}>{rupiah(s.baki)}</td>
                    <td className={cell}>{has ? rupiah(l.baki) : '-'}</td>
                    <td className={cell}>{rupiah(c.baki)}</td>
                    <td className={cell}>{has ? diffText(s.baki, l.baki, '✔ Sama') : '-'}</td>
                    <td className={cell}>{diffText(s.baki, c.baki, '✔ Sama')}</td>
                  </tr>
                );
              })}
            </tbody>
            <tfoot className="bg-slate-50 font-semibold dark:bg-slate-800/60">
              <tr>
                <td className="px-2 py-1.5">TOTAL (Kolek 1 - 5)</td>
                <td className={cell}>{countText(slikRek)}</td>
                <td className={cell}>{has ? countText(lapRek) : '-'}</td>
                <td className={cell}>{countText(coreRek)}</td>
                <td className={cell}>{rupiah(slikBaki)}</td>
                <td className={cell}>{has ? rupiah(lapBaki) : '-'}</td>
                <td className={cell}>{rupiah(coreBaki)}</td>
                <td className={cell} data-testid="slik-detail-total-lapbul">
                  {has ? diffText(slikBaki, lapBaki, '✔ 100% Match') : '-'}
                </td>
                <td className={cell} data-testid="slik-detail-total-core">
                  {diffText(slikBaki, coreBaki, '✔ 100% Match')}
                </td>
              </tr>
            </tfoot>
          </table>
        </div>
        <div className="rounded-xl border border-amber-200 bg-amber-50 p-3 text-xs text-amber-900 dark:border-amber-500/30 dark:bg-amber-500/10 dark:text-amber-200">
          <p className="font-semibold">Catatan Regulasi SLIK OJK &amp; Lapbul:</p>
          <ul className="ml-4 list-disc">
            <li>
              Perbandingan SLIK mengevaluasi seluruh rekening aktif (<code>kode_kondisi = '00'</code>).
            </li>
            <li>
              Fasilitas Lunas (<code>kode_kondisi = '02'</code>) dilaporkan dengan baki debet Rp 0 sesuai ketentuan standar pelaporan SLIK OJK.
            </li>
            <li>
              Data pembanding Lapbul diambil dari <code>Form 0600 (lbi_2018_06)</code>
              {has && lapbul?.prefix_table
                ? ` pada periode/prefix ${lapbul.prefix_table}.`
                : ' — belum ditemukan tabel Form 0600 untuk periode ini (hitung Lapbul terlebih dahulu untuk membandingkan).'}
            </li>
          </ul>
        </div>
      </div>
    </Modal>
  );
}
