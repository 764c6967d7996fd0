// Form A0304: the NPL explanation, one text row per component, each saved by its own button.
// The generator only drafts the texts; nothing is stored until a row's "Simpan". Each row is a
// shared row editor: a text longer than its column is named and nothing is sent, and a refused
// save keeps the row as typed.
import { useEffect, useState } from 'react';
import { RefusalBanner, refusalOf, useRowEditor, type EditorField } from '@/components/datatable';
import { InputField } from '@/components/InputField';
import { InputTextAreaField } from '@/components/InputTextAreaField';
import { Section } from '@/components/Section';
import { FieldCheckScope } from '@/components/fieldChecks';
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
  // Each draft of the generator opens the rows' editors again on the drafted texts.
  const [draft, setDraft] = useState(0);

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
      setDraft((d) => d + 1);
      notify('success', 'Draft Narasi NPL Dihasilkan', nplDraftText(outcome.bprName));
    } catch {
      notify('error', 'Gagal Generate Narasi', 'Terjadi kesalahan saat memanggil Smart Narrative Generator');
    } finally {
      setGenerating(false);
    }
  };

  // The screen keeps every row as edited, so a later draft lands on the user's texts.
  const set = (index: number, changed: FormRow) => setRows((now) => now.map((r, i) => (i === index ? { ...r, ...changed } : r)));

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
            <NarrativeRow
              key={`${draft}-${i}`}
              row={r}
              index={i}
              last={i === rows.length - 1}
              report={report}
              savingRow={savingRow}
              onSaving={setSavingRow}
              onChange={(changed) => set(i, changed)}
            />
          ))}
        </div>
      </Section>
    </div>
  );
}

const ROW_FIELDS: readonly EditorField[] = [
  { key: 'nama_komponen', label: 'Nama Komponen' },
  { key: 'uraian', label: 'Uraian' },
];
const LAST_ROW_FIELDS: readonly EditorField[] = [...ROW_FIELDS, { key: 'keterangan', label: 'Keterangan' }];

interface NarrativeRowProps {
  row: FormRow;
  index: number;
  last: boolean;
  report: FormScreenProps['report'];
  savingRow: number | null;
  onSaving: (index: number | null) => void;
  onChange: (changed: FormRow) => void;
}

function NarrativeRow({ row, index, last, report, savingRow, onSaving, onChange }: NarrativeRowProps) {
  const editor = useRowEditor<FormRow>(row, 'ltbpr_a0304');
  const values = editor.values ?? row;
  const fields = editor.declared(last ? LAST_ROW_FIELDS : ROW_FIELDS);
  const set = (key: string, value: unknown) => {
    editor.set(key, value);
    onChange({ [key]: value });
  };

  const save = async () => {
    let kept: FormRow = values;
    onSaving(index);
    try {
      const saved = await editor.save(fields, async (sent) => {
        let reply;
        try {
          reply = await postLtbpr('forma0304', savedBody(report, sent));
        } catch {
          reply = undefined;
        }
        if (reply?.success !== true) {
          notify('error', 'Gagal Simpan', 'Gagal menyimpan data');
          return refusalOf(reply, 'Gagal menyimpan data', fields);
        }
        kept = { ...values, id: idAfterSave(values.id, reply) };
        notify(truncatedNote(reply) ? 'warning' : 'success', 'Berhasil', savedText('Data berhasil disimpan!', reply));
        return null;
      });
      if (saved) {
        editor.open(kept);
        onChange({ id: kept.id });
      }
    } finally {
      onSaving(null);
    }
  };

  return (
    <div className="flex flex-col gap-2 rounded-lg border border-slate-200 p-3 dark:border-slate-700" data-testid="a0304-row">
      <RefusalBanner refusal={editor.refusal} />
      <FieldCheckScope checks={editor.checks}>
        <InputField label="Nama Komponen" name={`nama_komponen_${index}`} value={values.nama_komponen} onChange={(e) => set('nama_komponen', e.target.value)} />
        <InputTextAreaField label="Uraian" name={`uraian_${index}`} value={values.uraian} onChange={(e) => set('uraian', e.target.value)} />
        {last && <InputTextAreaField label="Keterangan" name={`keterangan_${index}`} value={values.keterangan} onChange={(e) => set('keterangan', e.target.value)} />}
      </FieldCheckScope>
      <div className="flex justify-end">
        <button type="button" className={secondaryButton} disabled={savingRow !== null} onClick={() => void save()}>
          {savingRow === index ? 'Menyimpan...' : 'Simpan'}
        </button>
      </div>
    </div>
  );
}
