// The attachment panel of one form row: the row's documents listed, uploaded, opened and
// deleted. The liquidity forms use a compact look; OP003 asks before a delete and marks its
// rows after every reading of the list.
import { useCallback, useEffect, useState } from 'react';
import { Loader2, Paperclip } from 'lucide-react';
import { Modal } from '@/components/Modal';
import { fieldBorder, fieldClass, labelClass } from '@/components/fieldStyles';
import { downloadBlob } from '@/lib/fileSave';
import { useAlertStore } from '@/stores/alertStore';
import { uploadUnsAttachment } from './oboxApi';
import { deleteUns, listUns, previewable, storedFile, storedFileUrl, type UnsAttachment, type UnsKey } from './oboxFormApi';
import { attachmentForm, referenceLabel, rowReference, type OboxFormDef } from './oboxForms';
import type { OboxRow } from './OboxFormScreen';

/** The chosen file's name without its extension: the attachment's name when none is typed. */
export const baseName = (name: string) => name.replace(/\.[^.]*$/, '');

export interface OboxUnsPanelProps {
  form: OboxFormDef;
  prefixTable: string;
  row: OboxRow;
  onClose: () => void;
  /** Marks the loaded rows of this reference (or this id) as having attachments or not. */
  onMark: (reference: string, id: unknown, has: boolean) => void;
  onReload: () => void;
}

const button = 'inline-flex items-center gap-1.5 rounded-lg border border-slate-300 bg-white px-3 py-1.5 text-xs font-semibold text-slate-700 hover:bg-slate-50 disabled:opacity-50 dark:border-slate-600 dark:bg-slate-800 dark:text-slate-200';

export function OboxUnsPanel({ form, prefixTable, row, onClose, onMark, onReload }: OboxUnsPanelProps) {
  const showAlert = useAlertStore((s) => s.showAlert);
  const compact = form.panel === 'compact';
  const reference = rowReference(form, row);
  const key: UnsKey = { prefixTable, noReferensi: reference, form: attachmentForm(form) };
  const [list, setList] = useState<UnsAttachment[]>([]);
  const [listing, setListing] = useState(true);
  const [listFailed, setListFailed] = useState(false);
  const [file, setFile] = useState<File | null>(null);
  const [name, setName] = useState('');
  const [busy, setBusy] = useState(false);
  // Bumped to empty the file choice once its file is uploaded.
  const [picks, setPicks] = useState(0);

  const fetchList = useCallback(async (): Promise<UnsAttachment[]> => {
    setListing(true);
    let got: UnsAttachment[] = [];
    let failed = false;
    try {
      got = await listUns({ prefixTable, noReferensi: reference, form: attachmentForm(form) });
    } catch {
      failed = true;
    }
    setList(got);
    setListFailed(failed);
    setListing(false);
    if (form.panel === 'op003' && !failed) onMark(reference, row.id, got.length > 0);
    return got;
    // The row and the form stay the same while the panel is open.
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, [prefixTable, reference]);

  useEffect(() => {
    void fetchList();
  }, [fetchList]);

  const choose = (f: File | null) => {
    setFile(f);
    if (f && name.trim() === '') setName(baseName(f.name));
  };

  const upload = async () => {
    if (!file) {
      showAlert({ icon: 'warning', title: 'Pilih File', text: 'Silakan pilih file terlebih dahulu.' });
      return;
    }
    setBusy(true);
    try {
      const reply = await uploadUnsAttachment({
        file,
        prefixTable,
        noReferensi: reference,
        form: attachmentForm(form),
        namaLampiran: name.trim() === '' ? baseName(file.name) : name,
        rowId: row.id as string | number | null | undefined,
        // A file the desktop's own dialog picked already carries its content.
        base64: (file as File & { _base64?: string })._base64,
      });
      if (reply.success) {
        showAlert({ icon: 'success', title: 'Upload UNS', text: 'File berhasil diupload.' });
        setFile(null);
        setName('');
        setPicks((n) => n + 1);
        onMark(reference, row.id, true);
        await fetchList();
        onReload();
      } else {
        showAlert({ icon: 'error', title: compact ? 'Upload Gagal' : 'Upload UNS Gagal', text: reply.error || 'Gagal upload file.' });
      }
    } catch (err) {
      const text = compact ? 'Terjadi kesalahan sistem saat upload.' : (err instanceof Error && err.message) || 'Gagal upload file.';
      showAlert({ icon: 'error', title: compact ? 'Upload Gagal' : 'Upload UNS Gagal', text });
    } finally {
      setBusy(false);
    }
  };

  const removeNow = async (a: UnsAttachment) => {
    try {
      await deleteUns(key, a.filename);
    } catch {
      // A failed delete shows itself in the list read again.
    }
    const left = await fetchList();
    if (left.length === 0) onMark(reference, row.id, false);
    onReload();
  };
  const remove = (a: UnsAttachment) => {
    if (form.panel !== 'op003') {
      void removeNow(a);
      return;
    }
    showAlert({
      icon: 'warning',
      title: 'Hapus Lampiran?',
      text: 'Yakin ingin menghapus lampiran ini?',
      showCancelButton: true,
      confirmButtonText: 'Ya, hapus!',
      cancelButtonText: 'Batal',
      onConfirm: () => removeNow(a),
    });
  };

  const open = async (a: UnsAttachment) => {
    try {
      if (previewable(a.filename)) window.open(await storedFileUrl(a.filename), '_blank', 'noopener');
      else await downloadBlob(await storedFile(a.filename), a.filename);
    } catch (err) {
      showAlert({ icon: 'error', title: 'Gagal Membuka File', text: err instanceof Error ? err.message : String(err) });
    }
  };

  const inputId = `obox-uns-${form.code}`;
  return (
    <Modal onClose={onClose} size="md" icon={<Paperclip size={18} />} title={compact ? `Upload File UNS (${form.code})` : 'Upload File UNS'}>
      <div className="flex flex-col gap-3 text-sm" data-testid="obox-uns-panel">
        <span className={`self-start rounded-md px-2 py-0.5 text-xs font-semibold ${list.length > 0 ? 'bg-emerald-100 text-emerald-800 dark:bg-emerald-900/40 dark:text-emerald-300' : 'bg-slate-100 text-slate-600 dark:bg-slate-800 dark:text-slate-300'}`}>
          {list.length > 0 ? `Flag UNS: 1 (${list.length} Lampiran)` : 'Flag UNS: 0 (Tidak Ada)'}
        </span>
        {compact ? (
          <div className="flex flex-col gap-0.5">
            {form.reference === 'cif' ? (
              <>
                <p>Referensi: {reference}</p>
                <p>Nasabah: {String(row.nama_nasabah ?? '') || '-'}</p>
              </>
            ) : (
              <p>Periode Data: {reference}</p>
            )}
          </div>
        ) : (
          <div className="grid grid-cols-[auto_1fr] gap-x-3 gap-y-1">
            <span className="text-slate-500">{referenceLabel(form)}</span>
            <span className="font-mono" data-testid="obox-uns-reference">{reference}</span>
            <span className="text-slate-500">Form</span>
            <span className="font-mono">{attachmentForm(form)}</span>
          </div>
        )}
        <div className="flex flex-col gap-1">
          <label htmlFor={`${inputId}-name`} className={labelClass}>
            Nama Lampiran
          </label>
          <input
            id={`${inputId}-name`}
            className={`h-9 ${fieldClass} ${fieldBorder.normal}`}
            placeholder={compact ? form.nameHint : 'Contoh: Slip Setoran'}
            value={name}
            onChange={(e) => setName(e.target.value)}
          />
        </div>
        <div className="flex flex-col gap-1">
          <label htmlFor={`${inputId}-file`} className={labelClass}>
            Pilih File
          </label>
          <input
            key={picks}
            id={`${inputId}-file`}
            type="file"
            accept={compact ? undefined : '.jpg,.jpeg,.pdf,.xls,.xlsx,.doc,.docx'}
            className="text-xs"
            onChange={(e) => choose(e.target.files?.[0] ?? null)}
          />
        </div>
        <div className="flex justify-end gap-2">
          <button type="button" className={button} onClick={onClose}>
            Batal
          </button>
          <button type="button" className="inline-flex items-center gap-1.5 rounded-lg bg-blue-600 px-3 py-1.5 text-xs font-semibold text-white disabled:opacity-50" disabled={!file || busy} onClick={() => void upload()}>
            {busy && <Loader2 size={13} className="animate-spin" />}
            {busy ? (compact ? 'Mengunggah...' : 'Uploading...') : 'Upload'}
          </button>
        </div>
        {form.panel === 'op003' && listing && <p className="text-xs text-slate-500">Memuat lampiran...</p>}
        {form.panel === 'op003' && listFailed && <p className="text-xs text-red-600">Gagal mengambil lampiran</p>}
        {list.length > 0 && (
          <div className="flex flex-col gap-1">
            <p className="text-xs font-semibold">{compact ? 'File Terlampir:' : 'Lampiran UNS Terupload:'}</p>
            <ul className="flex flex-col gap-1" data-testid="obox-uns-list">
              {list.map((a) => (
                <li key={`${String(a.id)}-${a.filename}`} className="flex items-center gap-2 rounded-md border border-slate-200 px-2 py-1 text-xs dark:border-slate-700">
                  <span className="min-w-0 flex-1 truncate">
                    {a.nama_lampiran} ({a.filename})
                  </span>
                  {!compact && (
                    <button type="button" className="text-blue-600 underline" onClick={() => void open(a)}>
                      {previewable(a.filename) ? 'Preview' : 'Download'}
                    </button>
                  )}
                  <button type="button" className="rounded px-1.5 py-0.5 text-red-600 hover:bg-red-50 disabled:opacity-50" disabled={busy} onClick={() => remove(a)}>
                    Hapus
                  </button>
                </li>
              ))}
            </ul>
          </div>
        )}
      </div>
    </Modal>
  );
}
