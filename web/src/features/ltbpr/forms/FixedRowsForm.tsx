// A table of fixed component rows saved together, one request per row in table order; the
// computed rows are posted with the values shown, so the upload file carries the same totals.
import { useEffect, useState } from 'react';
import { InputTextAreaField } from '@/components/InputTextAreaField';
import { Section } from '@/components/Section';
import { notify } from '@/lib/alertDialogs';
import { postLtbpr } from '../ltbprApi';
import { FIXED_ROWS_CONFIGS, HIGHLIGHTED_ROWS } from './fixedRowsConfigs';
import type { FormScreenProps } from './types';
import { formOfTab, idAfterSave, isComputed, matchFixedRows, savedBody, savedText, setFixedValue, setLastNote, totalText, typedValue, type FixedRowsConfig, type FormRow } from './recordLogic';
import { FormHeading, ReadFailure, primaryButton, useFormRows } from './recordParts';

const cell = 'border border-slate-200 px-2 py-1 dark:border-slate-700';
const shownValue = (v: unknown) => (v === null || v === undefined ? '' : String(v));

export function FixedRowsForm({ tab, report }: FormScreenProps) {
  const cfg = FIXED_ROWS_CONFIGS[tab];
  const form = formOfTab(tab);
  const read = useFormRows(form, report.prefixTable);
  const [rows, setRows] = useState<FormRow[]>([]);
  const [saving, setSaving] = useState(false);

  useEffect(() => {
    if (read.state === 'read' && cfg) setRows(matchFixedRows(cfg, read.rows));
  }, [read, cfg]);

  if (!cfg) return null;
  if (read.state === 'failed') return <ReadFailure code={tab.replace(/^ltbpr_/, '').toUpperCase()} />;

  const save = async () => {
    setSaving(true);
    const saved = [...rows];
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
          notify('error', 'Gagal Simpan', `Gagal simpan id ${shownValue(row.id)}`);
          return;
        }
        saved[i] = { ...row, id: idAfterSave(row.id, reply) };
        for (const c of Array.isArray(reply.truncated) ? reply.truncated : []) cut.add(String(c));
      }
      notify('success', 'Berhasil', savedText(cfg.success, { truncated: [...cut] }));
    } finally {
      // Rows saved before a failure keep their new ids, so a second save does not insert them again.
      setRows((now) => now.map((r, i) => ({ ...r, id: saved[i]?.id ?? r.id })));
      setSaving(false);
    }
  };

  const last = rows[rows.length - 1];
  return (
    <div className="flex flex-col gap-3" data-testid={`ltbpr-form-${tab}`}>
      <FormHeading title={cfg.title}>
        <button type="button" className={primaryButton} disabled={saving || read.state !== 'read'} onClick={() => void save()}>
          {saving ? 'Menyimpan...' : '💾 Simpan'}
        </button>
      </FormHeading>
      <Section title={cfg.panel}>
        <div className="overflow-x-auto">
          <FixedTable cfg={cfg} rows={rows} onChange={(i, key, v) => setRows((now) => setFixedValue(cfg, now, i, key, v))} />
        </div>
        {cfg.notes && (
          <ul className="mt-2 text-xs text-slate-500">
            {cfg.notes.map((n) => (
              <li key={n}>{n}</li>
            ))}
          </ul>
        )}
        {last && <InputTextAreaField label={cfg.noteLabel} name="keterangan" value={last.keterangan} onChange={(e) => setRows((now) => setLastNote(now, e.target.value))} />}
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
                    <input
                      type="number"
                      aria-label={`${code} ${c.group ? `${c.group} ` : ''}${c.label}`}
                      min={cfg.noNegatives ? 0 : undefined}
                      step={cfg.step ?? '1'}
                      value={shownValue(r[c.key])}
                      onChange={(e) => {
                        const v = typedValue(cfg, e.target.value);
                        if (v !== undefined) onChange(i, c.key, v);
                      }}
                      className="h-8 w-28 rounded border border-slate-300 px-2 text-right dark:border-slate-600 dark:bg-slate-800"
                    />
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
