import { useMemo, useState } from 'react';
import { Database, Filter, Loader2, Pencil, Plus } from 'lucide-react';
import { Modal } from '@/components/Modal';
import { SelectPicker, type SelectPickerProps } from '@/components/SelectPicker';
import { API_CONFIG } from '@/lib/baseUrl';
import { currentToken } from '@/lib/session';
import { useAlertStore } from '@/stores/alertStore';
import { FieldList, type ColumnOption, type FieldListKind } from './FieldList';

export interface DynamicUpdateModalProps {
  show: boolean;
  onClose: () => void;
  /** The table's columns; "id" is never offered. */
  allColumns: readonly ColumnOption[];
  /** The sending flag the dialog starts with. */
  loading?: boolean;
  /** The module's path word: "lapbul", "slik" or "scv". */
  jenis?: string;
  /** The full working-table name, prefix included. */
  tableName: string;
  /** Reloads the caller's rows after a successful update. */
  onRefresh?: () => unknown;
}

/** The exact body of a batch update: every value as text, `where` {} when there is none. */
export interface RawUpdateBody {
  table: string;
  set: Record<string, string>;
  where: Record<string, string>;
  db: 'pelaporan';
}

type Entries = Array<[string, string]>;

export function rawUpdateBody(tableName: string, set: Entries, where: Entries): RawUpdateBody {
  return { table: tableName, set: Object.fromEntries(set), where: Object.fromEntries(where), db: 'pelaporan' };
}

export function rawUpdateUrl(jenis: string): string {
  return `${API_CONFIG.BASE_URL}/${encodeURIComponent(jenis)}/raw-update`;
}

export type RawUpdateOutcome = { kind: 'ok' } | { kind: 'refused'; message: string } | { kind: 'unreachable' };

const FAILED_EMPTY = 'Terjadi kesalahan saat update data.';

/**
 * Posts one batch update. The module endpoints answer a refusal with 200, 400 or 500 and the
 * envelope in every case, so the status decides nothing: the code "00" is success, any other
 * reply carries the database's own words. Only a request that never got an answer, or an answer
 * that is not an envelope, is a connection failure. The body goes as built: the page's API
 * client would lower-case column names such as dati_II_bpr.
 */
export async function postRawUpdate(jenis: string, body: RawUpdateBody): Promise<RawUpdateOutcome> {
  const headers: Record<string, string> = { 'Content-Type': 'application/json' };
  const token = currentToken();
  if (token) headers.Authorization = `Bearer ${token}`;
  let text: string;
  try {
    const res = await fetch(rawUpdateUrl(jenis), { method: 'POST', headers, body: JSON.stringify(body) });
    text = await res.text();
  } catch {
    return { kind: 'unreachable' };
  }
  let envelope: unknown;
  try {
    envelope = JSON.parse(text);
  } catch {
    return { kind: 'unreachable' };
  }
  if (envelope === null || typeof envelope !== 'object' || Array.isArray(envelope)) return { kind: 'unreachable' };
  const { responseCode, responseMessage } = envelope as { responseCode?: unknown; responseMessage?: unknown };
  if (responseCode === '00') return { kind: 'ok' };
  const message = typeof responseMessage === 'string' && responseMessage.trim() !== '' ? responseMessage : FAILED_EMPTY;
  return { kind: 'refused', message };
}

/** The batch update dialog: SET columns to typed values on every row matching the WHERE equalities. */
export function DynamicUpdateModal(props: DynamicUpdateModalProps) {
  return props.show ? <UpdateDialog {...props} /> : null;
}

/** A column picker with its add button, as both lists start. */
function PickerRow({ onAdd, buttonClass, buttonLabel, ...picker }: Pick<SelectPickerProps, 'value' | 'options' | 'placeholder' | 'searchPlaceholder' | 'onValueChange'> & {
  onAdd: () => void;
  buttonClass: string;
  buttonLabel: string;
}) {
  return (
    <div className="mt-3 flex items-center gap-2">
      <SelectPicker className="min-w-0 flex-1" {...picker} />
      <button
        type="button"
        onClick={onAdd}
        className={`flex shrink-0 items-center gap-1 rounded-lg px-3 py-2 text-xs font-semibold text-white ${buttonClass}`}
      >
        <Plus size={14} />
        {buttonLabel}
      </button>
    </div>
  );
}

function withEntry(list: Entries, column: string): Entries {
  return list.some(([c]) => c === column) ? list : [...list, [column, '']];
}

function UpdateDialog({ onClose, allColumns, loading = false, jenis = 'lapbul', tableName, onRefresh }: DynamicUpdateModalProps) {
  const showAlert = useAlertStore((s) => s.showAlert);
  const [setList, setSetList] = useState<Entries>([]);
  const [whereList, setWhereList] = useState<Entries>([]);
  const [pickSet, setPickSet] = useState('');
  const [pickWhere, setPickWhere] = useState('');
  const [sending, setSending] = useState(loading);

  const options = useMemo(
    () =>
      allColumns
        .filter((o) => String(o.value).toLowerCase() !== 'id')
        .map((o) => ({ value: String(o.value), label: o.label || String(o.value) })),
    [allColumns],
  );

  const lists = { update: [setList, setSetList], condition: [whereList, setWhereList] } as const;
  const change = (type: FieldListKind, column: string, value: string) =>
    lists[type][1]((list) => list.map(([c, v]): [string, string] => (c === column ? [c, value] : [c, v])));
  const remove = (type: FieldListKind, column: string) => lists[type][1]((list) => list.filter(([c]) => c !== column));

  const addSet = () => {
    if (pickSet) setSetList((list) => withEntry(list, pickSet));
    setPickSet('');
  };
  const addWhere = () => {
    if (pickWhere) setWhereList((list) => withEntry(list, pickWhere));
    setPickWhere('');
  };

  const send = async () => {
    setSending(true);
    const outcome = await postRawUpdate(jenis, rawUpdateBody(tableName, setList, whereList));
    setSending(false);
    if (outcome.kind === 'ok') {
      showAlert({ icon: 'success', title: 'Update Data', text: 'Data berhasil diupdate.' });
      onRefresh?.();
      onClose();
    } else if (outcome.kind === 'refused') {
      showAlert({ icon: 'error', title: 'Update Gagal', text: outcome.message });
    } else {
      showAlert({ icon: 'error', title: 'Koneksi Error', text: 'Gagal terhubung ke server.' });
    }
  };

  const execute = () => {
    if (sending) return;
    if (setList.length === 0) {
      showAlert({ icon: 'warning', title: 'Update Data', text: 'Isi minimal satu kolom yang akan di-update.' });
      return;
    }
    if (whereList.length === 0) {
      showAlert({
        icon: 'warning',
        title: 'Tanpa Kondisi WHERE',
        text: 'Tidak ada kondisi WHERE. Semua data dalam tabel akan diupdate! Yakin lanjut?',
        showCancelButton: true,
        confirmButtonText: 'Ya, lanjutkan',
        cancelButtonText: 'Batal',
        onResult: (result) => {
          if (result.isConfirmed) void send();
          else showAlert({ icon: 'info', title: 'Dibatalkan', text: 'Update data dibatalkan.' });
        },
      });
      return;
    }
    void send();
  };

  const footer = (
    <>
      <button
        type="button"
        onClick={onClose}
        className="rounded-lg border border-slate-300 bg-white px-4 py-2 text-sm font-semibold text-slate-700 hover:bg-slate-50 dark:border-slate-600 dark:bg-slate-800 dark:text-slate-200 dark:hover:bg-slate-700"
      >
        Batal
      </button>
      <button
        type="button"
        disabled={sending}
        onClick={execute}
        className="flex items-center gap-2 rounded-lg bg-blue-600 px-4 py-2 text-sm font-semibold text-white shadow-sm hover:bg-blue-700 disabled:cursor-not-allowed disabled:opacity-60"
      >
        {sending && <Loader2 size={15} className="animate-spin" />}
        {sending ? 'Memproses Update...' : 'Eksekusi Update'}
      </button>
    </>
  );

  return (
    <Modal
      onClose={onClose}
      size="xl"
      icon={<Database size={18} />}
      title="Update Data Massal (Batch Update)"
      subtitle={
        <>
          Tabel target: <span className="font-mono font-semibold text-slate-700 dark:text-slate-200">{tableName}</span>
        </>
      }
      footer={footer}
    >
      <div className="grid gap-4 md:grid-cols-2">
        <section className="rounded-xl border border-blue-200 bg-blue-50/50 p-3.5 dark:border-blue-500/30 dark:bg-blue-500/5" aria-label="SET">
          <div className="flex items-center gap-2">
            <span className="rounded bg-blue-600 px-1.5 py-0.5 font-mono text-[10px] font-bold text-white">SET</span>
            <Pencil size={14} className="shrink-0 text-blue-600 dark:text-blue-400" />
            <h3 className="truncate text-sm font-semibold text-slate-800 dark:text-slate-100">Kolom yang Diubah:</h3>
          </div>
          <p className="mt-1 text-xs text-slate-500 dark:text-slate-400">{setList.length} kolom terpilih</p>
          <PickerRow
            value={pickSet}
            options={options}
            placeholder="-- Pilih kolom untuk diupdate --"
            searchPlaceholder="Cari nama kolom..."
            onValueChange={setPickSet}
            onAdd={addSet}
            buttonClass="bg-blue-600 hover:bg-blue-700"
            buttonLabel="Tambah Kolom"
          />
          <FieldList type="update" fields={setList.map(([c]) => c)} values={Object.fromEntries(setList)} allColumns={options} onChange={change} onRemove={remove} />
        </section>
        <section className="rounded-xl border border-amber-200 bg-amber-50/50 p-3.5 dark:border-amber-500/30 dark:bg-amber-500/5" aria-label="WHERE">
          <div className="flex items-center gap-2">
            <span className="rounded bg-amber-500 px-1.5 py-0.5 font-mono text-[10px] font-bold text-white">WHERE</span>
            <Filter size={14} className="shrink-0 text-amber-600 dark:text-amber-400" />
            <h3 className="truncate text-sm font-semibold text-slate-800 dark:text-slate-100">Kondisi Filter (Syarat Baris):</h3>
          </div>
          <p className={`mt-1 text-xs ${whereList.length === 0 ? 'font-semibold text-red-600 dark:text-red-400' : 'text-slate-500 dark:text-slate-400'}`}>
            {whereList.length === 0 ? '⚠️ Mengubah seluruh data' : `${whereList.length} syarat`}
          </p>
          <PickerRow
            value={pickWhere}
            options={options}
            placeholder="-- Pilih kolom syarat WHERE --"
            searchPlaceholder="Cari kolom syarat..."
            onValueChange={setPickWhere}
            onAdd={addWhere}
            buttonClass="bg-amber-500 hover:bg-amber-600"
            buttonLabel="Tambah Syarat"
          />
          <FieldList
            type="condition"
            fields={whereList.map(([c]) => c)}
            values={Object.fromEntries(whereList)}
            allColumns={options}
            onChange={change}
            onRemove={remove}
          />
        </section>
      </div>
    </Modal>
  );
}
