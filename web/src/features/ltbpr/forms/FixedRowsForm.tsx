// A table of fixed component rows saved together, one request per row in table order; the
// computed rows are posted with the values shown, so the upload file carries the same totals.
// The save goes through the shared row editor: a cell showing a text that is no number holds it
// and stops "Simpan" with the cell named, the note is
// checked against its column, and a refused save keeps every value on screen.
import { useEffect, useRef, useState } from 'react';
import { RefusalBanner, useRowEditor, type EditorField } from '@/components/datatable';
import { FieldCheckScope, heldMessage, useHeldText } from '@/components/fieldChecks';
import { fieldBorder } from '@/components/fieldStyles';
import { InputTextAreaField } from '@/components/InputTextAreaField';
import { Section } from '@/components/Section';
import { notify } from '@/lib/alertDialogs';
import { postLtbpr } from '../ltbprApi';
import { FIXED_ROWS_CONFIGS, HIGHLIGHTED_ROWS } from './fixedRowsConfigs';
import type { FormScreenProps } from './types';
import { formOfTab, idAfterSave, isComputed, matchFixedRows, savedBody, savedText, setFixedValue, setLastNote, totalText, typedProblem, typedValue, type FixedRowsConfig, type FormRow } from './recordLogic';
import { FormHeading, ReadFailure, primaryButton, useFormRows } from './recordParts';

const cell = 'border border-slate-200 px-2 py-1 dark:border-slate-700';
const shownValue = (v: unknown) => (v === null || v === undefined ? '' : String(v));

type Note = { keterangan: unknown };

export function FixedRowsForm({ tab, report }: FormScreenProps) {
  const cfg = FIXED_ROWS_CONFIGS[tab];
  const form = formOfTab(tab);
  const read = useFormRows(form, report.prefixTable);
  const [rows, setRows] = useState<FormRow[]>([]);
  // The editor holds the note of the last row; the cells hold their own unreported texts in its checks.
  const editor = useRowEditor<Note>({ keterangan: null }, tab);
  const saving = editor.saving;
  const { open } = editor;

  useEffect(() => {
    if (read.state !== 'read' || !cfg) return;
    const matched = matchFixedRows(cfg, read.rows);
    setRows(matched);
    open({ keterangan: matched[matched.length - 1]?.keterangan ?? null });
  }, [read, cfg, open]);

  if (!cfg) return null;
  if (read.state === 'failed') return <ReadFailure code={tab.replace(/^ltbpr_/, '').toUpperCase()} />;

  const note = editor.values ?? { keterangan: null };
  const noteField: EditorField[] = editor.declared([{ key: 'keterangan', label: cfg.noteLabel }]);

  const save = async () => {
    let kept: Note = note;
    const done = await editor.save(noteField, async (values) => {
      kept = values;
      const saved = values.keterangan === null || values.keterangan === undefined ? [...rows] : setLastNote(rows, String(values.keterangan));
      const cut = new Set<string>();
      try {
        for (let i = 0; i < saved.length; i++) {
          const row = saved[i];
          let reply;
          try {
            reply = await postLtbpr(form, savedBody(report, row));
          } catch {
            reply = undefined;
          }
          if (reply?.success !== true) {
            const message = `Gagal simpan id ${shownValue(row.id)}`;
            notify('error', 'Gagal Simpan', message);
            return { message };
          }
          saved[i] = { ...row, id: idAfterSave(row.id, reply) };
          for (const c of Array.isArray(reply.truncated) ? reply.truncated : []) cut.add(String(c));
        }
        notify('success', 'Berhasil', savedText(cfg.success, { truncated: [...cut] }));
        return null;
      } finally {
        // Rows saved before a failure keep their new ids, so a second save does not insert them again.
        setRows((now) => now.map((r, i) => ({ ...r, id: saved[i]?.id ?? r.id })));
      }
    });
    if (done) open(kept);
  };

  return (
    <div className="flex flex-col gap-3" data-testid={`ltbpr-form-${tab}`}>
      <FormHeading title={cfg.title}>
        <button type="button" className={primaryButton} disabled={saving || read.state !== 'read'} onClick={() => void save()}>
          {saving ? 'Menyimpan...' : '💾 Simpan'}
        </button>
      </FormHeading>
      <Section title={cfg.panel}>
        <RefusalBanner refusal={editor.refusal} />
        <FieldCheckScope checks={editor.checks}>
        <div className="overflow-x-auto">
          <FixedTable cfg={cfg} rows={rows} onChange={(i, key, v) => setRows((now) => setFixedValue(cfg, now, i, key, v))} />
        </div>
        </FieldCheckScope>
        {cfg.notes && (
          <ul className="mt-2 text-xs text-slate-500">
            {cfg.notes.map((n) => (
              <li key={n}>{n}</li>
            ))}
          </ul>
        )}
        {rows.length > 0 && <InputTextAreaField label={cfg.noteLabel} name="keterangan" value={note.keterangan} onChange={(e) => editor.set('keterangan', e.target.value)} />}
      </Section>
    </div>
  );
}

function FixedTable({ cfg, rows, onChange }: { cfg: FixedRowsConfig; rows: FormRow[]; onChange: (index: number, key: string, value: number | null) => void }) {
  const groups: { name: string; span: number }[] = [];
  for (const c of cfg.columns) {
    const g = c.group ?? '';
    if (groups.length > 0 && groups[groups.length - 1].name === g) groups[groups.length - 1].span++;
    else groups.push({ name: g, span: 1 });
  }
  const grouped = groups.some((g) => g.name !== '');
  const headingRows = grouped ? 2 : 1;
  return (
    <table className="w-full border-collapse text-xs">
      <thead className="bg-slate-50 dark:bg-slate-800">
        <tr>
          <th className={cell} rowSpan={headingRows}>
            Kode Komponen
          </th>
          <th className={cell} rowSpan={headingRows}>
            Deskripsi
          </th>
          {grouped
            ? groups.map((g) => (
                <th key={g.name} className={cell} colSpan={g.span}>
                  {g.name}
                </th>
              ))
            : cfg.columns.map((c) => (
                <th key={c.key} className={cell}>
                  {c.label}
                </th>
              ))}
        </tr>
        {grouped && (
          <tr>
            {cfg.columns.map((c) => (
              <th key={c.key} className={cell}>
                {c.label}
              </th>
            ))}
          </tr>
        )}
      </thead>
      <tbody>
        {rows.map((r, i) => {
          const code = String(r.kode_komponen);
          const def = cfg.rows.find((d) => d.code === code);
          const computed = isComputed(cfg, code);
          const tone = computed ? 'bg-purple-50 font-semibold dark:bg-purple-500/10' : HIGHLIGHTED_ROWS.has(code) ? 'bg-amber-50 font-semibold dark:bg-amber-500/10' : '';
          return (
            <tr key={code} className={tone} data-testid={`fixed-row-${code}`}>
              <td className={cell}>{code}</td>
              <td className={cell}>{shownValue(r.deskripsi)}</td>
              {cfg.columns.map((c) => (
                <td key={c.key} className={`${cell} text-right`} data-testid={`fixed-${code}-${c.key}`}>
                  {def?.heading ? null : computed ? (
                    totalText(r[c.key])
                  ) : (
                    <FixedCell cfg={cfg} name={`${code}.${c.key}`} label={`${code} ${c.group ? `${c.group} ` : ''}${c.label}`} value={r[c.key]} onChange={(v) => onChange(i, c.key, v)} />
                  )}
                </td>
              ))}
            </tr>
          );
        })}
      </tbody>
    </table>
  );
}

/**
 * One value cell, typed as text so what the user typed stays in view: a number ("85,5" reads
 * 85.5) is reported, an emptied cell is null, a text that is no number is held and marked,
 * reported as nothing, and a negative the form refuses is not taken.
 */
function FixedCell({ cfg, name, label, value, onChange }: { cfg: FixedRowsConfig; name: string; label: string; value: unknown; onChange: (value: number | null) => void }) {
  const [typed, setTyped] = useState(() => shownValue(value));
  const [invalid, setInvalid] = useState(false);
  const hold = useHeldText(name);
  const reported = useRef(value);

  // A value set from outside (a new read) replaces the text; the cell's own report does not.
  useEffect(() => {
    if (value === reported.current) return;
    reported.current = value;
    setTyped(shownValue(value));
    setInvalid(false);
    hold(null);
  }, [value, hold]);

  const change = (text: string) => {
    const problem = typedProblem(cfg, text);
    // A negative where the form refuses them is not taken: the cell keeps its value.
    if (problem === 'tidak boleh negatif') return;
    setTyped(text);
    if (problem) {
      setInvalid(true);
      hold({ message: heldMessage(label, name, problem, text), mark: () => setInvalid(true) });
      return;
    }
    const v = typedValue(cfg, text) ?? null;
    setInvalid(false);
    hold(null);
    reported.current = v;
    onChange(v);
  };

  return (
    <input
      type="text"
      inputMode="decimal"
      autoComplete="off"
      aria-label={label}
      aria-invalid={invalid || undefined}
      value={typed}
      onChange={(e) => change(e.target.value)}
      className={`h-8 w-28 rounded border px-2 text-right dark:bg-slate-800 ${invalid ? fieldBorder.invalid : 'border-slate-300 dark:border-slate-600'}`}
    />
  );
}
