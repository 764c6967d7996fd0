// The ratio work paper of one period: loaded (and filled from LAPBUL when it has no component
// amounts), filled from LAPBUL or the core, edited with previews, computed, saved and pushed into
// LAPBUL Form 00_8. The server computes and stores; the page only previews.
import { useEffect, useRef, useState } from 'react';
import { Calculator, Database, RefreshCw, Save, Send, Settings } from 'lucide-react';
import {
  calculateRasioWorkpaper,
  fetchRasioWorkpaper,
  saveRasioWorkpaper,
  syncRasioWorkpaperFromCore,
  syncRasioWorkpaperFromLapbul,
  syncRasioWorkpaperToLapbul,
} from './tksApi';
import { buildDefaultWorkpaper, editAtmrRow, editKpmm, editSection, hasRows, isValidPeriode, lacksAmounts, num, type RasioWorkpaper } from './rasioLogic';
import { messageOf } from './TksNotice';
import { AtmrTab, KpmmTab, RekapTab } from './TksRasioCapital';
import { TksMappingDialog } from './TksMappingDialog';
import { CashRatioTab, CkpnTab, KapTab, LdrTab, NplTab, PpkaTab, RentabilitasTab, type SectionEdit } from './TksRasioTabs';

const TABS = ['Rekap Rasio', 'ATMR', 'KPMM', 'KAP', 'NPL', 'PPKA', 'Rentabilitas', 'Cash Ratio', 'LDR', 'CKPN'] as const;
type Tab = (typeof TABS)[number];

export type RasioMessage = { kind: 'success' | 'error'; text: string } | null;

const BUTTON = 'inline-flex items-center gap-1 rounded-md px-3 py-1.5 text-sm font-semibold disabled:opacity-60';

export function TksRasioWorkpaperView({ periode }: { periode: string }) {
  const [w, setW] = useState<RasioWorkpaper | null>(() => buildDefaultWorkpaper(periode));
  const [tab, setTab] = useState<Tab>('ATMR');
  const [loading, setLoading] = useState(false);
  const [saving, setSaving] = useState(false);
  const [sending, setSending] = useState(false);
  const [message, setMessage] = useState<RasioMessage>(null);
  const [mappingOpen, setMappingOpen] = useState(false);
  // A load answered after the period changed again belongs to the old period.
  const loadSeq = useRef(0);

  useEffect(() => {
    if (!isValidPeriode(periode)) return;
    const seq = ++loadSeq.current;
    setMessage(null);
    setLoading(true);
    void (async () => {
      try {
        let paper = await fetchRasioWorkpaper(periode);
        if (hasRows(paper) && lacksAmounts(paper)) {
          try {
            const filled = await syncRasioWorkpaperFromLapbul(periode);
            if (num(filled?.atmr?.totalNominal) > 0) paper = filled;
          } catch {
            // A failed automatic fill leaves the loaded paper.
          }
        }
        if (seq === loadSeq.current && hasRows(paper)) setW(paper);
      } catch {
        // A failed load keeps what is on screen, silently.
      } finally {
        if (seq === loadSeq.current) setLoading(false);
      }
    })();
  }, [periode]);

  const fail = (prefix: string, err: unknown, fallback: string) => setMessage({ kind: 'error', text: prefix + messageOf(err, fallback) });

  // The two fills: the message line clears when one starts and ends with its outcome.
  const fill = async (from: (p: string) => Promise<RasioWorkpaper>, success: string, prefix: string, fallback: string) => {
    setMessage(null);
    setLoading(true);
    try {
      setW(await from(periode));
      setMessage({ kind: 'success', text: success });
    } catch (err) {
      fail(prefix, err, fallback);
    } finally {
      setLoading(false);
    }
  };
  const fillLapbul = () =>
    fill(syncRasioWorkpaperFromLapbul, 'Berhasil menyedot data rasio keuangan dari Formulir Pelaporan Lapbul OJK (Form 00, 01, 02, 06)!', 'Gagal menarik dari Lapbul: ', 'Gagal sinkronisasi dari data Lapbul');
  const fillCore = () =>
    fill(syncRasioWorkpaperFromCore, 'Berhasil menghitung Kertas Kerja Rasio TKS langsung dari Core (Snapshot RE / History Gen 2)!', 'Gagal menghitung dari Core: ', 'Gagal sinkronisasi dari data Core/RE');

  const recompute = async () => {
    if (!w) return;
    setLoading(true);
    try {
      let paper = w;
      if (lacksAmounts(paper)) {
        try {
          const filled = await syncRasioWorkpaperFromLapbul(periode);
          if (hasRows(filled)) paper = filled;
        } catch {
          // Computing what is on screen is still worth doing.
        }
      }
      setW(await calculateRasioWorkpaper(paper));
      setMessage({ kind: 'success', text: 'Kalkulasi rasio berhasil diperbarui!' });
    } catch (err) {
      fail('Gagal menghitung: ', err, 'Gagal menghitung kertas kerja rasio');
    } finally {
      setLoading(false);
    }
  };

  const save = async () => {
    if (!w) return;
    setSaving(true);
    try {
      setW(await saveRasioWorkpaper(w));
      setMessage({ kind: 'success', text: 'Kertas kerja rasio berhasil disimpan ke database!' });
    } catch (err) {
      fail('Gagal menyimpan: ', err, 'Gagal menyimpan kertas kerja rasio');
    } finally {
      setSaving(false);
    }
  };

  const send = async () => {
    if (!w) return;
    setSending(true);
    try {
      const reply = await syncRasioWorkpaperToLapbul(periode, w);
      setMessage({ kind: 'success', text: reply.message || 'Sukses menyinkronkan 9 rasio utama TKS ke Pelaporan Lapbul Form 0008!' });
    } catch (err) {
      fail('Gagal sinkron ke Lapbul: ', err, 'Gagal menyambungkan rasio ke Pelaporan Lapbul Form 0008');
    } finally {
      setSending(false);
    }
  };

  const onSection: SectionEdit = (section, field, value) => setW((cur) => (cur ? editSection(cur, section, field, value) : cur));

  const body = () => {
    if (!w) return <p className="p-6 text-center text-sm text-slate-500">{loading ? 'Memuat kertas kerja rasio keuangan...' : 'Tidak ada data.'}</p>;
    switch (tab) {
      case 'Rekap Rasio':
        return <RekapTab w={w} />;
      case 'ATMR':
        return <AtmrTab w={w} onRow={(i, f, v) => setW((cur) => (cur ? editAtmrRow(cur, i, f, v) : cur))} />;
      case 'KPMM':
        return <KpmmTab w={w} onField={(f, v) => setW((cur) => (cur ? editKpmm(cur, f, v) : cur))} />;
      case 'KAP':
        return <KapTab w={w} />;
      case 'NPL':
        return <NplTab w={w} onEdit={onSection} />;
      case 'PPKA':
        return <PpkaTab w={w} onEdit={onSection} />;
      case 'Rentabilitas':
        return <RentabilitasTab w={w} onEdit={onSection} />;
      case 'Cash Ratio':
        return <CashRatioTab w={w} onEdit={onSection} />;
      case 'LDR':
        return <LdrTab w={w} onEdit={onSection} />;
      case 'CKPN':
        return <CkpnTab w={w} onEdit={onSection} />;
    }
  };

  return (
    <div className="space-y-3 rounded-lg border border-slate-200 bg-white p-4" data-testid="rasio-workpaper" data-loading={loading ? 'true' : 'false'}>
      <div className="flex flex-wrap items-start justify-between gap-3">
        <div>
          <h2 className="flex items-center gap-2 text-lg font-bold">
            Tingkat Kesehatan BPR
            <span className="rounded-full bg-sky-100 px-2 py-0.5 text-xs font-semibold text-sky-700" data-testid="rasio-source">
              {w?.sumberData === 'core' ? 'Core (RE / History)' : 'Lapbul Form 01/06'}
            </span>
          </h2>
          <p className="text-sm text-slate-600">Kertas Kerja Rasio Keuangan & Form Resmi OJK (Form 0800 / ATMR / KPMM)</p>
          <p className="text-xs text-slate-500">Bulanan: Internal BPR • Semesteran/Tahunan: Pelaporan VOZAV OJK</p>
        </div>
        <div className="flex flex-wrap items-center gap-2">
          <button type="button" className={`${BUTTON} bg-sky-600 text-white`} disabled={loading} title="Tarik data rasio dari Formulir Lapbul OJK (Form 00, 01, 02, 06)" onClick={() => void fillLapbul()}>
            <Database size={15} /> Tarik dari Lapbul
          </button>
          <button type="button" className={`${BUTTON} bg-teal-600 text-white`} disabled={loading} title="Hitung langsung dari Snapshot RE atau History Core tanpa perlu proses Lapbul" onClick={() => void fillCore()}>
            <Calculator size={15} /> Hitung dari Core
          </button>
          <button type="button" className={`${BUTTON} border border-slate-300`} title="Konfigurasi Mapping Pos Perkiraan GL Core ke Pos TKS" aria-label="Konfigurasi Mapping Pos Perkiraan GL Core ke Pos TKS" onClick={() => setMappingOpen(true)}>
            <Settings size={15} />
          </button>
          <label className="text-sm">
            Tanggal:
            <input
              className="ml-1 w-28 rounded-md border border-slate-300 px-2 py-1 text-sm"
              aria-label="Tanggal"
              placeholder="30/09/2026"
              value={w?.tanggalPerhitungan ?? ''}
              onChange={(e) => setW((cur) => (cur ? { ...cur, tanggalPerhitungan: e.target.value } : cur))}
            />
          </label>
          <button type="button" className={`${BUTTON} bg-emerald-600 text-white`} disabled={loading} title="Hitung Ulang Rasio & TKS" onClick={() => void recompute()}>
            <RefreshCw size={15} /> Hitung Ulang
          </button>
          <button type="button" className={`${BUTTON} bg-indigo-600 text-white`} disabled={saving} onClick={() => void save()}>
            <Save size={15} /> {saving ? 'Menyimpan...' : 'Simpan'}
          </button>
          <button
            type="button"
            className={`${BUTTON} bg-orange-600 text-white`}
            disabled={sending}
            title="Sambungkan 9 Rasio Utama TKS ke Pelaporan Lapbul Form 0008 (KPMM, KAP, NPL Gross/Net, PPAP, ROA, BOPO, NIM, LDR, Cash Ratio)"
            onClick={() => void send()}
          >
            <Send size={15} /> {sending ? 'Menyambungkan...' : 'Kirim ke Form 0008'}
          </button>
        </div>
      </div>
      <div className="flex flex-wrap gap-1 border-b border-slate-200" role="tablist" aria-label="Tab kertas kerja rasio">
        {TABS.map((t) => (
          <button key={t} type="button" role="tab" aria-selected={tab === t} className={`px-3 py-1.5 text-sm ${tab === t ? 'border-b-2 border-sky-600 font-semibold text-sky-700' : 'text-slate-600'}`} onClick={() => setTab(t)}>
            {t}
          </button>
        ))}
      </div>
      {message && (
        <div role="status" data-testid="rasio-message" data-kind={message.kind} className={`rounded-md border px-3 py-2 text-sm ${message.kind === 'success' ? 'border-emerald-300 bg-emerald-50 text-emerald-800' : 'border-red-300 bg-red-50 text-red-800'}`}>
          {message.text}
        </div>
      )}
      {w?.catatan && <p className="rounded-md bg-amber-50 px-3 py-2 text-xs text-amber-800" data-testid="rasio-catatan">{w.catatan}</p>}
      {body()}
      {mappingOpen && <TksMappingDialog onClose={() => setMappingOpen(false)} onMessage={setMessage} onSaved={() => void fillCore()} />}
    </div>
  );
}
