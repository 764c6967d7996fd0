// The narrative forms: one block per item under its section, points written, split to the
// portal's line limit, filled from the server's suggestions, deleted, and saved one by one.
import { useState } from 'react';
import { Plus, Scissors, Sparkles, Trash2 } from 'lucide-react';
import { ask, notify, withLoader } from '@/lib/alertDialogs';
import { deleteRow, errorText, postRbb, type ReportKey } from './rbbEditorApi';
import {
  addPoint,
  mergeNarrativeSuggestions,
  narrativeEntryView,
  narrativeFormCode,
  narrativeSaveRow,
  entriesToSave,
  narrativeSections,
  splitEntry,
  type NarrativeEntry,
  type NarrativeSuggestion,
} from './rbbNarrative';
import { getNarrativeSandiList } from './rbbRefs';

export const NARRATIVE_STYLES = [
  ['moderat', 'Moderat (Standar)'],
  ['ekspansif', 'Ekspansif (Tinggi)'],
  ['konservatif', 'Konservatif (Hati-hati)'],
] as const;

/** Saves every changed point, one request each in list order; the first failure stops the run. */
export async function saveNarratives(key: ReportKey, formCode: string, entries: readonly NarrativeEntry[]): Promise<boolean> {
  const todo = entriesToSave(entries);
  if (todo.length === 0) {
    notify('info', 'Sudah Tersimpan', 'Tidak ada perubahan narasi baru untuk disimpan.');
    return false;
  }
  return withLoader(`Menyimpan ${todo.length} entri narasi Form ${formCode}...`, async () => {
    for (const e of todo) {
      try {
        const env = await postRbb(encodeURIComponent(formCode), { prefixTable: key.prefixTable, kodeLaporan: key.kodeLaporan, row: narrativeSaveRow(e) }, true);
        if (env.success !== true) {
          notify('error', 'Gagal Menyimpan', errorText(env, `Gagal menyimpan sandi ${e.sandi}`));
          return false;
        }
      } catch (err) {
        notify('error', 'Gagal Menyimpan', (err as Error)?.message || 'Gagal menyimpan narasi.');
        return false;
      }
    }
    notify('success', 'Narasi Disimpan', `${todo.length} entri narasi Form ${formCode} berhasil disimpan.`);
    return true;
  });
}

export interface RbbNarrativeEditorProps {
  reportKey: ReportKey;
  formCode: string;
  entries: NarrativeEntry[];
  onEntries: (next: NarrativeEntry[]) => void;
  style: string;
  onStyle: (style: string) => void;
  onSave: () => void;
}

export function RbbNarrativeEditor({ reportKey, formCode, entries, onEntries, style, onStyle, onSave }: RbbNarrativeEditorProps) {
  const [busy, setBusy] = useState(false);
  const items = getNarrativeSandiList(reportKey.kodeLaporan, formCode);

  const suggest = async (onlySandi?: string) => {
    setBusy(true);
    try {
      const reply = await withLoader(`Menghasilkan draf narasi cerdas Form ${formCode}...`, () =>
        postRbb('generate-narrative', { prefixTable: reportKey.prefixTable, formCode: narrativeFormCode(reportKey.kodeLaporan, formCode), gaya: style }, true),
      );
      const list = reply.suggestions;
      if (reply.success !== true || !Array.isArray(list)) throw new Error(errorText(reply, 'Gagal menghasilkan saran narasi cerdas'));
      onEntries(mergeNarrativeSuggestions(entries, list as NarrativeSuggestion[], onlySandi));
      notify('success', 'Draft Narasi Cerdas Dihasilkan', `Berhasil membuat draf narasi berbasis angka proyeksi riil (Gaya: ${style.toUpperCase()}). Silakan tinjau dan sesuaikan sebelum klik Simpan.`);
    } catch (err) {
      notify('error', 'Gagal Generate Narasi', (err as Error)?.message || 'Terjadi kesalahan saat memproses generator narasi');
    } finally {
      setBusy(false);
    }
  };

  const remove = async (e: NarrativeEntry) => {
    if (e.id !== undefined && e.uraian.trim() !== '') {
      const yes = await ask({ title: 'Hapus Poin Narasi?', text: `Poin narasi pada Sandi ${e.sandi} akan dihapus permanen. Lanjutkan?`, confirm: 'Ya, Hapus', icon: 'warning' });
      if (!yes) return;
    }
    if (e.id !== undefined) {
      try {
        const env = await deleteRow(reportKey, formCode, e.id);
        if (env.success !== true) return notify('error', 'Gagal Menghapus', errorText(env, 'Gagal menghapus poin narasi.'));
      } catch (err) {
        return notify('error', 'Error', (err as Error)?.message || 'Gagal menghapus poin narasi.');
      }
    }
    onEntries(entries.filter((x) => x.localKey !== e.localKey));
  };

  const split = (e: NarrativeEntry) => {
    const next = splitEntry(entries, e.localKey);
    if (!next) return;
    onEntries(next);
    notify('success', 'Narasi Berhasil Dipecah', 'Teks narasi otomatis dipecah menjadi beberapa poin terpisah yang memenuhi batas OJK VOZAV (maksimal 2000 karakter per baris).');
  };

  const type = (e: NarrativeEntry, uraian: string) => onEntries(entries.map((x) => (x.localKey === e.localKey ? { ...x, uraian, dirty: true } : x)));

  return (
    <div className="flex flex-col gap-4" data-testid="rbb-narrative">
      <div className="flex flex-wrap items-center gap-3 rounded-lg bg-slate-50 px-3 py-2 text-xs dark:bg-slate-800">
        <span>
          Setiap sandi komponen maksimal <b>2.000 karakter</b> per baris <code>D01</code> (karakter <code>|</code> &amp; enter otomatis dinormalisasi saat ekspor TXT).
        </span>
        <label className="ml-auto flex items-center gap-1">
          Gaya:
          <select aria-label="Gaya" value={style} onChange={(e) => onStyle(e.target.value)} className="rounded border border-slate-300 px-1 py-0.5 dark:border-slate-600 dark:bg-slate-900">
            {NARRATIVE_STYLES.map(([v, l]) => (
              <option key={v} value={v}>
                {l}
              </option>
            ))}
          </select>
        </label>
        <button type="button" disabled={busy} title="Generate seluruh draft narasi form ini berdasarkan data proyeksi riil" onClick={() => void suggest()} className="inline-flex items-center gap-1 rounded bg-violet-600 px-2 py-1 font-semibold text-white disabled:opacity-50">
          <Sparkles size={12} /> {busy ? 'Memproses...' : 'Generate Narasi Cerdas'}
        </button>
      </div>
      {narrativeSections(items).map(({ section, items: sectionItems }) => (
        <section key={section} className="flex flex-col gap-3">
          <h3 className="text-sm font-bold text-slate-700 dark:text-slate-200">{section}</h3>
          {sectionItems.map((item) => {
            const own = entries.filter((e) => e.sandi === item.sandi);
            return (
              <div key={item.sandi} className="rounded-lg border border-slate-200 p-3 dark:border-slate-700" data-testid="rbb-narrative-item" data-sandi={item.sandi}>
                <div className="mb-2 flex flex-wrap items-center gap-2 text-xs">
                  <span className="font-mono font-bold">{item.sandi}</span>
                  <span className="font-semibold">{item.label}</span>
                  <span className="rounded bg-slate-100 px-1 dark:bg-slate-800">{item.multi ? 'Multi' : 'Single'}</span>
                  <span className="rounded bg-slate-100 px-1 dark:bg-slate-800">{item.optional ? 'Opsional (C)' : 'Wajib (M)'}</span>
                  <button type="button" title={`Generate draft cerdas untuk sandi ${item.sandi}`} onClick={() => void suggest(item.sandi)} className="ml-auto inline-flex items-center gap-1 rounded border border-violet-300 px-1.5 py-0.5 text-violet-700">
                    <Sparkles size={11} /> Draf Cerdas
                  </button>
                  {item.multi && (
                    <button type="button" onClick={() => onEntries(addPoint(entries, item.sandi))} className="inline-flex items-center gap-1 rounded border border-slate-300 px-1.5 py-0.5">
                      <Plus size={11} /> Tambah Poin
                    </button>
                  )}
                </div>
                {own.map((e, n) => {
                  const view = narrativeEntryView(e, item, own.length);
                  return (
                    <div key={e.localKey} className="mb-2 flex flex-col gap-1" data-testid="rbb-narrative-point">
                      <div className="flex flex-wrap items-center gap-2 text-[11px]">
                        {view.numbered && <span className="font-semibold">Poin #{n + 1}</span>}
                        {view.unsaved && <span className="text-amber-600">Belum disimpan</span>}
                        {view.hasPipe && <span className="text-rose-600">Mengandung '|'</span>}
                        {view.tooLong && <span className="text-rose-600">Melebihi 2000 karakter</span>}
                        <span className="ml-auto text-slate-500" data-testid="rbb-narrative-counter">{view.counter}</span>
                        {view.canSplit && (
                          <button type="button" title="Pecah otomatis teks ini menjadi beberapa poin terpisah (maks 1900 karakter per poin)" onClick={() => split(e)} className="inline-flex items-center gap-1 rounded border border-slate-300 px-1.5 py-0.5">
                            <Scissors size={11} /> Pecah Otomatis Jadi Poin Baru
                          </button>
                        )}
                        {view.canDelete && (
                          <button type="button" title="Hapus poin narasi ini" aria-label="Hapus poin narasi ini" onClick={() => void remove(e)} className="rounded p-0.5 text-rose-600">
                            <Trash2 size={12} />
                          </button>
                        )}
                      </div>
                      <textarea
                        rows={3}
                        value={e.uraian}
                        aria-label={`Uraian ${item.sandi} poin ${n + 1}`}
                        placeholder={`Ketikkan uraian ${item.label} (${item.sandi})...`}
                        onChange={(ev) => type(e, ev.target.value)}
                        className="w-full rounded border border-slate-300 px-2 py-1 text-sm dark:border-slate-600 dark:bg-slate-900"
                      />
                    </div>
                  );
                })}
              </div>
            );
          })}
        </section>
      ))}
      <div>
        <button type="button" onClick={onSave} className="rounded bg-emerald-600 px-3 py-1.5 text-sm font-semibold text-white">
          Simpan Semua Narasi
        </button>
      </div>
    </div>
  );
}
