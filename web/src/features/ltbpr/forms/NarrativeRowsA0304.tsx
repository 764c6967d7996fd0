// Form A0304: the NPL explanation, one text row per component, each saved by its own button.
// The generator only drafts the texts; nothing is stored until a row's "Simpan".
import { useEffect, useState } from 'react';
import { InputField } from '@/components/InputField';
import { InputTextAreaField } from '@/components/InputTextAreaField';
import { Section } from '@/components/Section';
import { notify } from '@/lib/alertDialogs';
import { postLtbpr, requestNplNarrative } from '../ltbprApi';
import type { FormScreenProps } from './types';
import { NPL_TARGET, applySuggestions, idAfterSave, nplDraftText, nplOutcome, savedBody, savedText, truncatedNote, type FormRow } from './recordLogic';
import { FormHeading, ReadFailure, primaryButton, useFormRows } from './recordParts';

const secondaryButton =
  'inline-flex items-center gap-1.5 rounded-lg border border-purple-300 bg-white px-3 py-1.5 text-xs font-semibold text-purple-700 hover:bg-purple-50 disabled:opacity-50 dark:border-purple-500/40 dark:bg-slate-800 dark:text-purple-300';

export function NarrativeRowsA0304({ report }: FormScreenProps) {
  const read = useFormRows('forma0304', report.prefixTable);
  const [rows, setRows] = useState<FormRow[]>([]);
  const [generating, setGenerating] = useState(false);
  const [savingRow, setSavingRow] = useState<number | null>(null);

  useEffect(() => {
    if (read.state === 'read') setRows(read.rows);
  }, [read]);

  if (read.state === 'failed') return <ReadFailure code="A0304" />;

  const generate = async () => {
    setGenerating(true);
    try {
      const outcome = nplOutcome(await requestNplNarrative(report.prefixTable, NPL_TARGET));
      if (!outcome.ok) {
        notify('error', 'Gagal Generate Narasi', outcome.text);
        return;
      }
      setRows((now) => applySuggestions(now, outcome.suggestions, report.jenisPelaporan));
      notify('success', 'Draft Narasi NPL Dihasilkan', nplDraftText(outcome.bprName));
    } catch {
      notify('error', 'Gagal Generate Narasi', 'Terjadi kesalahan saat memanggil Smart Narrative Generator');
    } finally {
      setGenerating(false);
    }
  };

  const save = async (index: number) => {
    const row = rows[index];
    setSavingRow(index);
    try {
      const reply = await postLtbpr('forma0304', savedBody(report, row));
      if (reply.success !== true) {
        notify('error', 'Gagal Simpan', 'Gagal menyimpan data');
        return;
      }
      setRows((now) => now.map((r, i) => (i === index ? { ...r, id: idAfterSave(r.id, reply) } : r)));
      notify(truncatedNote(reply) ? 'warning' : 'success', 'Berhasil', savedText('Data berhasil disimpan!', reply));
    } catch {
      notify('error', 'Gagal Simpan', 'Gagal menyimpan data');
    } finally {
      setSavingRow(null);
    }
  };

  const set = (index: number, name: string, value: unknown) => setRows((now) => now.map((r, i) => (i === index ? { ...r, [name]: value } : r)));

  return (
    <div className="flex flex-col gap-3" data-testid="ltbpr-form-ltbpr_a0304">
      <FormHeading title="Form 03.04 - Penjelasan NPL">
        <button
          type="button"
          className={primaryButton}
          title="Otomatis buat draf analisis penyebab, strategi, dan target NPL standar SEOJK"
          disabled={generating || read.state === 'loading'}
          onClick={() => void generate()}
        >
          {generating ? 'Membuat draf...' : 'Generate Analisis NPL Otomatis'}
        </button>
      </FormHeading>
      <Section title="Penjelasan NPL">
        <div className="flex flex-col gap-4">
          {rows.map((r, i) => (
            <div key={i} className="flex flex-col gap-2 rounded-lg border border-slate-200 p-3 dark:border-slate-700" data-testid="a0304-row">
              <InputField label="Nama Komponen" name={`nama_komponen_${i}`} value={r.nama_komponen} onChange={(e) => set(i, 'nama_komponen', e.target.value)} />
              <InputTextAreaField label="Uraian" name={`uraian_${i}`} value={r.uraian} onChange={(e) => set(i, 'uraian', e.target.value)} />
              {i === rows.length - 1 && <InputTextAreaField label="Keterangan" name={`keterangan_${i}`} value={r.keterangan} onChange={(e) => set(i, 'keterangan', e.target.value)} />}
              <div className="flex justify-end">
                <button type="button" className={secondaryButton} disabled={savingRow !== null} onClick={() => void save(i)}>
                  {savingRow === i ? 'Menyimpan...' : 'Simpan'}
                </button>
              </div>
            </div>
          ))}
        </div>
      </Section>
    </div>
  );
}
