// The editor's dialogs: one row in full, the quick-projection wizard, and the LAPBUL file upload.
import { useMemo, useState } from 'react';
import { Modal } from '@/components/Modal';
import { RefusalBanner, useRowEditor, type EditRefusal, type EditorField } from '@/components/datatable';
import { ModalOnly } from '@/components/ModalOnly';
import { SelectPicker } from '@/components/SelectPicker';
import {
  isAutoCalculatedCell,
  isPercentCell,
  isProjection50MRestricted,
  isSkkJaringan,
  LONG_TEXT_COLS,
  MODAL_INTI_THRESHOLD,
  NUMERIC_COLS,
  FIXED_SANDI_FORMS,
  visibleColumns,
  type GridRow,
  type RbbFormMeta,
} from './rbbForms';
import { getColOptionsForForm, stripRefCode, type LongRefLists } from './rbbRefs';
import { lapbulSelectionText, numberPreview, presetValues, WIZARD_FIELDS, WIZARD_KEYS, WIZARD_PRESETS, wizardShown, type WizardKey } from './rbbEditor';

const FIELD = 'w-full rounded border border-slate-300 bg-white px-2 py-1 text-sm disabled:bg-slate-100 dark:border-slate-600 dark:bg-slate-900';
const BTN = 'rounded-lg border border-slate-300 px-3 py-1.5 text-sm font-semibold hover:bg-slate-50 dark:border-slate-600 dark:hover:bg-slate-800';
const PRIMARY = 'rounded-lg bg-blue-600 px-3 py-1.5 text-sm font-semibold text-white hover:bg-blue-700 disabled:opacity-50';

export interface RowDialogProps {
  form: RbbFormMeta;
  row: GridRow;
  isNew: boolean;
  modalInti: number;
  longRefs: LongRefLists | null;
  saving: boolean;
  onClose: () => void;
  /** Sends the row: null when it was saved (the caller closes the dialog), else the refusal. */
  onSave: (row: GridRow) => Promise<EditRefusal | null>;
}

/** The checks of the row dialog's columns: numbers where the form keeps numbers. */
export function rbbEditorFields(form: RbbFormMeta): EditorField[] {
  return visibleColumns(form).map(({ column, label }) => ({ key: column, label, kind: NUMERIC_COLS.has(column) ? 'number' : 'text' }));
}

export function RbbRowDialog({ form, row: initial, isNew, modalInti, longRefs, saving, onClose, onSave }: RowDialogProps) {
  // A refused save keeps the dialog open with every value as typed.
  const editor = useRowEditor<GridRow>(initial, `rbb_${form.code}`);
  const row = editor.values ?? initial;
  const fields = useMemo(
    () => editor.declared(rbbEditorFields(form)).map((f) => (isProjection50MRestricted(form.code, f.key, modalInti) ? { ...f, readOnly: true } : f)),
    [form, editor.declared, modalInti],
  );
  const set = (column: string, value: unknown) => {
    editor.set(column, value);
    if (form.code === '1000' && column === 'jaringan_kantor' && !isSkkJaringan(value)) editor.set('kantor_induk', '');
  };
  const fixed = FIXED_SANDI_FORMS.has(form.code);
  return (
    <Modal
      onClose={onClose}
      title={`${isNew ? 'Tambah Baris Formulir' : 'Edit Baris Formulir'} ${form.code}`}
      subtitle={form.name}
      size="lg"
      footer={
        <div className="flex justify-end gap-2">
          <button type="button" className={BTN} onClick={onClose}>
            Batal
          </button>
          <button type="button" className={PRIMARY} disabled={saving || editor.saving} onClick={() => void editor.save(fields, onSave)}>
            {saving ? 'Menyimpan...' : 'Simpan Baris'}
          </button>
        </div>
      }
    >
      <RefusalBanner refusal={editor.refusal} />
      <div className="grid grid-cols-1 gap-3 md:grid-cols-2" data-testid="rbb-row-dialog">
        {visibleColumns(form).map(({ column, label }) => {
          const id = `rbb-row-${column}`;
          const value = row[column] == null ? '' : String(row[column]);
          if (isProjection50MRestricted(form.code, column, modalInti)) {
            return (
              <label key={column} className="flex flex-col gap-1 text-xs font-semibold">
                {label}: <span className="font-normal text-amber-600">Modal Inti &lt; 50M — dikosongkan (NULL)</span>
                <input id={id} disabled value="" placeholder="Otomatis NULL (Modal Inti < Rp 50 Miliar)" className={FIELD} />
              </label>
            );
          }
          const options = getColOptionsForForm(form.code, column, longRefs);
          if (options) {
            const locked = form.code === '1000' && column === 'kantor_induk' && !isSkkJaringan(row.jaringan_kantor);
            return (
              <div key={column} className="flex flex-col gap-1 text-xs font-semibold">
                {label}:
                <SelectPicker
                  label={label}
                  value={locked ? '' : stripRefCode(row[column])}
                  options={options}
                  disabled={locked}
                  placeholder={locked ? 'Khusus Jaringan Sentra Keuangan Khusus (21, 23, 26)' : `-- Pilih ${label} --`}
                  onValueChange={(v) => set(column, v)}
                />
              </div>
            );
          }
          if (LONG_TEXT_COLS.has(column)) {
            return (
              <label key={column} htmlFor={id} className="flex flex-col gap-1 text-xs font-semibold md:col-span-2">
                {label}:
                <textarea id={id} rows={3} value={value} onChange={(e) => set(column, e.target.value)} className={FIELD} />
              </label>
            );
          }
          if (NUMERIC_COLS.has(column)) {
            const percent = isPercentCell(form.code, column, row);
            const auto = !isNew && isAutoCalculatedCell(form.code, column, row);
            return (
              <label key={column} htmlFor={id} className="flex flex-col gap-1 text-xs font-semibold">
                <span>
                  {label}:{auto && ' AUTO'} <span className="font-normal text-slate-500">{numberPreview(value, percent, column)}</span>
                </span>
                <input id={id} inputMode="decimal" disabled={auto} value={value} placeholder={percent ? 'Contoh: 12.50' : '0'} onChange={(e) => set(column, e.target.value)} className={FIELD} />
              </label>
            );
          }
          const readOnly = ['pos_pos', 'komponen', 'plus_minus'].includes(column) || (column === 'sandi' && !isNew && fixed);
          return (
            <label key={column} htmlFor={id} className="flex flex-col gap-1 text-xs font-semibold">
              {label}:
              <input id={id} readOnly={readOnly} value={value} onChange={(e) => set(column, e.target.value)} className={FIELD} />
            </label>
          );
        })}
      </div>
    </Modal>
  );
}

export interface WizardValues {
  basePeriod: 'des_prev' | 'nov';
  overwriteExisting: boolean;
  pct: Record<WizardKey, string>;
}

export const initialWizard = (): WizardValues => ({ basePeriod: 'des_prev', overwriteExisting: false, pct: presetValues(0) });

export function RbbWizardDialog({ modalInti, running, onClose, onRun }: { modalInti: number; running: boolean; onClose: () => void; onRun: (v: WizardValues) => void }) {
  const [v, setV] = useState<WizardValues>(initialWizard);
  const full = modalInti >= MODAL_INTI_THRESHOLD;
  return (
    <ModalOnly open onClose={onClose} title="Wizard Proyeksi Cepat (% Growth & Skenario)" maxWidth="52rem">
      <div className="flex flex-col gap-3 p-4 text-sm" data-testid="rbb-wizard">
        <p>
          Otomatis menghitung proyeksi <b>Jun (X)</b>, <b>Des (X)</b>
          {full ? (
            <>
              , <b>Des (X+1)</b>, dan <b>Des (X+2)</b>
            </>
          ) : (
            ' (s.d. Des X karena Modal Inti < 50M)'
          )}
          :
        </p>
        <ul className="list-disc pl-5 text-xs">
          <li>Rollover Laba Ditahan (3105010000) &amp; Laba Tahun Berjalan (0320 → 0310) otomatis.</li>
          <li>
            Neraca <b>Form 0310 otomatis diseimbangkan</b> (Aset = Pasiva) via Penempatan Bank Lain / Pinjaman.
          </li>
          <li>
            Turunan <b>0330, 0610, 0620, 0630, 0700</b> serta seluruh <b>25 Rasio Form 0400</b> otomatis dihitung ulang.
          </li>
        </ul>
        <div className="text-xs font-semibold">Pilih Skenario Proyeksi (1-Klik Terapkan Asumsi Standar)</div>
        <div className="grid grid-cols-3 gap-2">
          {WIZARD_PRESETS.map((p, i) => (
            <button key={p.name} type="button" className="rounded-lg border border-slate-300 p-2 text-left text-xs hover:bg-slate-50 dark:border-slate-600" onClick={() => setV((s) => ({ ...s, pct: presetValues(i) }))}>
              <b>{p.name}</b> <span>{p.values[0]}% Kredit</span>
              <span className="block text-slate-500">{p.description}</span>
            </button>
          ))}
        </div>
        <div className="text-xs text-slate-500">Atau atur slider persen secara manual di bawah</div>
        <label className="flex flex-col gap-1 text-xs font-semibold">
          Basis Data Historis Awal
          <select value={v.basePeriod} onChange={(e) => setV((s) => ({ ...s, basePeriod: e.target.value as WizardValues['basePeriod'] }))} className={FIELD}>
            <option value="des_prev">Desember X-1 (fallback ke Nov X-1 bila 0)</option>
            <option value="nov">November X-1 (posisi aktual Lapbul terakhir)</option>
          </select>
        </label>
        <label className="flex items-center gap-2 text-xs font-semibold">
          <input type="checkbox" checked={v.overwriteExisting} onChange={(e) => setV((s) => ({ ...s, overwriteExisting: e.target.checked }))} />
          Timpa Nilai Proyeksi Lama? <span className="font-normal text-slate-500">Jika mati, hanya mengisi kolom yang masih 0.</span>
        </label>
        <div className="grid grid-cols-1 gap-2 md:grid-cols-2">
          {WIZARD_KEYS.map((k) => (
            <label key={k} className="flex flex-col gap-1 text-xs font-semibold">
              <span>
                {WIZARD_FIELDS[k].label} <span className="text-blue-600">{wizardShown(v.pct[k])}</span>
              </span>
              <span className="font-normal text-slate-500">{WIZARD_FIELDS[k].hint}</span>
              <span className="flex items-center gap-2">
                <input aria-label={WIZARD_FIELDS[k].label} value={v.pct[k]} onChange={(e) => setV((s) => ({ ...s, pct: { ...s.pct, [k]: e.target.value } }))} className={`${FIELD} w-20`} />%
                <input type="range" min={-10} max={40} step={0.5} value={Number(wizardShown(v.pct[k]).replace(/[+%]/g, ''))} onChange={(e) => setV((s) => ({ ...s, pct: { ...s.pct, [k]: e.target.value } }))} className="flex-1" />
              </span>
            </label>
          ))}
        </div>
        <div className="flex justify-end gap-2">
          <button type="button" className={BTN} onClick={onClose}>
            Batal
          </button>
          <button type="button" className={PRIMARY} disabled={running} onClick={() => onRun(v)}>
            {running ? 'Menghitung...' : 'Hitung & Terapkan Proyeksi'}
          </button>
        </div>
      </div>
    </ModalOnly>
  );
}

export function RbbLapbulUploadDialog({ running, onClose, onUpload }: { running: boolean; onClose: () => void; onUpload: (files: File[]) => void }) {
  const [files, setFiles] = useState<File[]>([]);
  return (
    <Modal
      onClose={onClose}
      title="Upload File Kirim TXT / ZIP Lapbul"
      size="md"
      footer={
        <div className="flex justify-end gap-2">
          <button type="button" className={BTN} onClick={onClose}>
            Batal
          </button>
          <button type="button" className={PRIMARY} disabled={running || files.length === 0} onClick={() => onUpload(files)}>
            {running ? 'Memproses...' : 'Upload & Sinkronkan'}
          </button>
        </div>
      }
    >
      <div className="flex flex-col gap-2 text-sm" data-testid="rbb-lapbul-upload">
        <h3 className="font-bold">Upload Langsung File Kirim VOZAV Lapbul</h3>
        <p className="text-xs">
          Pilih arsip .zip kirim VOZAV atau beberapa file .txt (contoh <code>LBBPRK-0100-*.txt</code>, <code>LBBPRK-0200-*.txt</code>).
        </p>
        <p className="text-xs">
          Sistem akan otomatis mendaftarkan laporan Lapbul ke daftar pelaporan (jika belum ada), menyimpan saldo ke tabel database, dan <b>langsung menyinkronkan saldo realisasi Nov (X-1) &amp; Des (X-1)</b> ke formulir RBB serta menghitung ulang rasionya.
        </p>
        <label className="flex flex-col gap-1 text-xs font-semibold">
          Pilih Berkas ZIP atau File-File TXT:
          <input type="file" multiple accept=".txt,.zip" onChange={(e) => setFiles([...(e.target.files ?? [])])} />
        </label>
        {files.length > 0 && <p className="text-xs text-emerald-700">{lapbulSelectionText(files.map((f) => f.name))}</p>}
      </div>
    </Modal>
  );
}
