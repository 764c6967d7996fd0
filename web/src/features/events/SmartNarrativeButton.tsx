// The button beside an event form's free-text fields that asks the server for standard wording
// and hands the suggestions to the form; with several topics the arrow picks the scenario.
import { useEffect, useRef, useState } from 'react';
import { ChevronDown, Loader2, Sparkles } from 'lucide-react';
import { apiFetch } from '@/lib/api';
import { notify } from '@/lib/alertDialogs';

export interface NarrativeSuggestion {
  field_key: string;
  field_label?: string;
  suggested_text: string;
}

export interface NarrativeTopic {
  key: string;
  label: string;
}

interface NarrativeReply {
  success?: boolean;
  bank_name?: string;
  suggestions?: NarrativeSuggestion[] | null;
}

export interface SmartNarrativeButtonProps {
  modul: string;
  kodeForm: string;
  contextData?: Record<string, string>;
  topics?: readonly NarrativeTopic[];
  onApply: (suggestions: NarrativeSuggestion[]) => void;
  className?: string;
  label?: string;
}

/** The suggestions of one request; throws the server's words, else the generic failure. */
export async function requestNarrative(modul: string, kodeForm: string, topic: string, contextData: Record<string, string>): Promise<{ suggestions: NarrativeSuggestion[]; bankName: string }> {
  const reply = await apiFetch<NarrativeReply>('/api/v1/smart-narrative/generate', {
    method: 'POST',
    body: { modul, kode_form: kodeForm, topic, gaya: 'formal', context_data: contextData },
  });
  const data = reply.responseData;
  if (reply.responseCode !== '00' || !data || data.success !== true) {
    throw new Error((typeof reply.responseDesc === 'string' && reply.responseDesc) || 'Gagal menghasilkan narasi cerdas');
  }
  return { suggestions: Array.isArray(data.suggestions) ? data.suggestions : [], bankName: data.bank_name || 'BPR' };
}

export function SmartNarrativeButton({ modul, kodeForm, contextData = {}, topics = [], onApply, className = '', label = 'Generate Narasi Smart' }: SmartNarrativeButtonProps) {
  const [busy, setBusy] = useState(false);
  const [menuOpen, setMenuOpen] = useState(false);
  const box = useRef<HTMLDivElement>(null);

  useEffect(() => {
    if (!menuOpen) return;
    const close = (e: MouseEvent) => {
      if (box.current && !box.current.contains(e.target as Node)) setMenuOpen(false);
    };
    document.addEventListener('mousedown', close);
    return () => document.removeEventListener('mousedown', close);
  }, [menuOpen]);

  const run = async (topic: string) => {
    setMenuOpen(false);
    setBusy(true);
    try {
      const { suggestions, bankName } = await requestNarrative(modul, kodeForm, topic, contextData);
      if (suggestions.length === 0) {
        notify('info', 'Info', 'Tidak ada saran narasi untuk formulir ini.');
        return;
      }
      onApply(suggestions);
      notify('success', 'Draf Narasi Cerdas Diterapkan', `Berhasil membuat ${suggestions.length} poin narasi standar POJK untuk ${bankName}. Silakan periksa atau sesuaikan sebelum menyimpan.`);
    } catch (err) {
      notify('error', 'Gagal Menghasilkan Narasi', (err instanceof Error && err.message) || 'Terjadi kesalahan saat memproses narasi cerdas');
    } finally {
      setBusy(false);
    }
  };

  const main = 'inline-flex items-center gap-1.5 bg-violet-600 px-2.5 py-1 text-xs font-semibold text-white hover:bg-violet-700 disabled:cursor-not-allowed disabled:opacity-60';
  const icon = busy ? <Loader2 size={13} className="animate-spin" /> : <Sparkles size={13} />;
  const first = topics[0]?.key ?? '';

  if (topics.length <= 1) {
    return (
      <button type="button" className={`${main} rounded-md ${className}`} disabled={busy} onClick={() => void run(first)} data-testid="smart-narrative">
        {icon} {label}
      </button>
    );
  }
  return (
    <div ref={box} className={`relative inline-flex ${className}`} data-testid="smart-narrative">
      <button type="button" className={`${main} rounded-l-md`} disabled={busy} onClick={() => void run(first)}>
        {icon} {label}
      </button>
      <button type="button" className={`${main} rounded-r-md border-l border-violet-400 px-1.5`} disabled={busy} title="Pilih Topik Kasus/Uraian" aria-haspopup="menu" aria-expanded={menuOpen} onClick={() => setMenuOpen((o) => !o)}>
        <ChevronDown size={13} />
      </button>
      {menuOpen && (
        <div role="menu" className="absolute right-0 top-full z-30 mt-1 w-72 rounded-lg border border-slate-200 bg-white p-1 shadow-lg dark:border-slate-700 dark:bg-slate-800">
          <p className="px-2 py-1 text-[11px] font-semibold text-slate-500">Pilih Skenario / Topik Kasus:</p>
          {topics.map((t) => (
            <button key={t.key} type="button" role="menuitem" className="block w-full rounded px-2 py-1.5 text-left text-xs text-slate-700 hover:bg-violet-50 dark:text-slate-200 dark:hover:bg-slate-700" onClick={() => void run(t.key)}>
              {t.label}
            </button>
          ))}
        </div>
      )}
    </div>
  );
}

/** Writes each suggestion into the member its `field_key` names. */
export function applySuggestions<T extends object>(target: T, suggestions: readonly NarrativeSuggestion[]): T {
  const out: Record<string, unknown> = { ...(target as Record<string, unknown>) };
  for (const s of suggestions) if (s.field_key) out[s.field_key] = s.suggested_text;
  return out as T;
}
