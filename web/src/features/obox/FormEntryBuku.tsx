// The stock of blank passbooks and deposit certificates per office and day: the shared table
// that every OBOX report's OP003 reads, kept here by hand or from a workbook.
import { useCallback, useEffect, useRef, useState } from 'react';
import { BookOpen, FileDown, FileUp, Plus } from 'lucide-react';
import { DataTable } from '@/components/datatable/DataTable';
import { InputCurrency } from '@/components/InputCurrency';
import { InputField } from '@/components/InputField';
import { Modal } from '@/components/Modal';
import { SelectField } from '@/components/SelectField';
import { exportExcel } from '@/lib/export/exportExcel';
import { loadExcelJS } from '@/lib/export/loaders';
import { useAlertStore } from '@/stores/alertStore';
import { useReferenceStore } from '@/stores/referenceStore';
import { emptyEntry, entriesOf, exportColumns, hasId, importEntries, importSummary, JENIS_OPTIONS, readNumber, withField, type Entry } from './entryBukuLogic';
import { deleteEntryBuku, readEntryBuku, saveEntryBuku } from './setup/oboxSetupApi';

const button =
  'inline-flex items-center gap-1.5 rounded-lg border border-slate-300 bg-white px-3 py-1.5 text-xs font-semibold text-slate-700 hover:bg-slate-50 disabled:opacity-50 dark:border-slate-600 dark:bg-slate-800 dark:text-slate-200';
const primary = 'inline-flex items-center gap-1.5 rounded-lg bg-blue-600 px-3 py-1.5 text-xs font-semibold text-white shadow-sm hover:bg-blue-700 disabled:opacity-50';
const danger = 'inline-flex items-center gap-1.5 rounded-lg bg-rose-600 px-3 py-1.5 text-xs font-semibold text-white shadow-sm hover:bg-rose-700 disabled:opacity-40';

const AMOUNT_FIELDS = [
  ['jml_stok_awal', 'Jumlah Stok Awal'],
  ['tambahan_stok', 'Tambahan Stok'],
  ['jml_digunakan', 'Jumlah Digunakan'],
  ['jml_rusak', 'Jumlah Rusak'],
  ['jml_hilang', 'Jumlah Hilang'],
] as const;

/** The first sheet's rows below the header, cells 1 to 9, down to the sheet's last row. */
async function sheetRows(file: File): Promise<unknown[][]> {
  const ExcelJS = await loadExcelJS();
  const book = new ExcelJS.Workbook();
  await book.xlsx.load(await file.arrayBuffer());
  const sheet = book.worksheets[0];
  if (!sheet) throw new Error('no sheet');
  const out: unknown[][] = [];
  for (let r = 2; r <= sheet.rowCount; r += 1) {
    const row = sheet.getRow(r);
    out.push(Array.from({ length: 9 }, (_, i) => row.getCell(i + 1).value));
  }
  return out;
}

export function FormEntryBuku() {
  const showAlert = useAlertStore((s) => s.showAlert);
  const offices = useReferenceStore((s) => s.data?.app_kode_kantor) ?? [];
  const [rows, setRows] = useState<Entry[]>([]);
  const [columns, setColumns] = useState<string[]>([]);
  const [failure, setFailure] = useState<string | null>(null);
  const [loading, setLoading] = useState(true);
  const [entry, setEntry] = useState<Entry>(emptyEntry);
  const [open, setOpen] = useState(false);
  const [saving, setSaving] = useState(false);
  const [importing, setImporting] = useState(false);
  const [page, setPage] = useState(1);
  const chooser = useRef<HTMLInputElement>(null);

  const load = useCallback(async () => {
    setLoading(true);
    try {
      const { rows: list, columns: cols } = entriesOf(await readEntryBuku());
      setRows(list);
      setColumns(cols);
    } catch {
      setFailure('Gagal mengambil data');
    } finally {
      setLoading(false);
    }
  }, []);

  useEffect(() => {
    void load();
  }, [load]);

  const close = () => {
    setEntry(emptyEntry());
    setOpen(false);
  };

  const save = async () => {
    if (readNumber(entry.jml_stok_akhir) < 0) {
      showAlert({ icon: 'error', title: 'Stok Akhir Tidak Valid', text: 'Jumlah Stok Akhir tidak boleh minus!' });
      return;
    }
    setSaving(true);
    try {
      const reply = await saveEntryBuku(entry);
      if (reply?.success === true) {
        showAlert({ icon: 'success', title: 'Berhasil', text: 'Data berhasil disimpan!' });
        await load();
      } else {
        const text = reply?.error || 'Gagal menyimpan data';
        showAlert({ icon: 'error', title: 'Gagal Simpan', text });
        setFailure(text);
      }
    } catch {
      showAlert({ icon: 'error', title: 'Gagal Simpan', text: 'Gagal menyimpan data' });
      setFailure('Gagal menyimpan data');
    } finally {
      setSaving(false);
      close();
    }
  };

  const remove = () => {
    if (!hasId(entry)) {
      showAlert({ icon: 'warning', title: 'Pilih Data', text: 'Silakan pilih data yang ingin dihapus dengan klik dua kali pada baris tabel.' });
      return;
    }
    showAlert({
      icon: 'warning',
      title: 'Konfirmasi Hapus',
      text: 'Yakin ingin menghapus data ?',
      showCancelButton: true,
      confirmButtonText: 'Ya, hapus!',
      cancelButtonText: 'Batal',
      onResult: (r) => {
        if (!r.isConfirmed) return;
        void (async () => {
          try {
            const reply = await deleteEntryBuku(entry.id);
            if (reply?.success === true) {
              showAlert({ icon: 'success', title: 'Berhasil', text: 'Data berhasil dihapus!' });
              await load();
              close();
            } else {
              const text = reply?.error || 'Gagal menghapus data';
              showAlert({ icon: 'error', title: 'Gagal Hapus', text });
              setFailure(text);
            }
          } catch {
            showAlert({ icon: 'error', title: 'Gagal Hapus', text: 'Gagal menghapus data' });
            setFailure('Gagal menghapus data');
          }
        })();
      },
    });
  };

  const exportRows = async () => {
    try {
      await exportExcel({ sheetName: 'Entry Buku', fileName: 'FormEntryBuku.xlsx', columns: exportColumns(), rows });
      showAlert({ icon: 'success', title: 'Export Berhasil', text: 'Data berhasil diexport ke Excel' });
    } catch {
      showAlert({ icon: 'error', title: 'Export Excel Gagal', text: 'Gagal export data ke Excel.' });
    }
  };

  const importFile = async (file: File | undefined) => {
    if (!file) return;
    setImporting(true);
    try {
      const entries = importEntries(await sheetRows(file));
      let saved = 0;
      let failed = 0;
      // One after another: two rows of the same office, kind and day must not both insert.
      for (const e of entries) {
        try {
          const reply = await saveEntryBuku(e);
          if (reply?.success === true) saved += 1;
          else failed += 1;
        } catch {
          failed += 1;
        }
      }
      if (saved > 0) await load();
      showAlert(importSummary(saved, failed));
    } catch {
      showAlert({ icon: 'error', title: 'Import Excel Gagal', text: 'Gagal import data dari Excel.' });
    } finally {
      setImporting(false);
      if (chooser.current) chooser.current.value = '';
    }
  };

  if (failure) return <div className="p-6 text-sm font-semibold text-red-600" data-testid="entry-buku-failure">{failure}</div>;

  const editing = hasId(entry);
  const set = (key: string, value: unknown) => setEntry((e) => withField(e, key, value));

  return (
    <div className="flex h-full flex-col gap-3 p-4" data-testid="entry-buku">
      <div className="flex flex-wrap items-center gap-3 rounded-xl border border-slate-200 bg-white p-4 shadow-sm dark:border-slate-800 dark:bg-slate-900">
        <div className="flex h-10 w-10 items-center justify-center rounded-xl bg-blue-50 text-blue-600 dark:bg-blue-500/15 dark:text-blue-300">
          <BookOpen className="h-5 w-5" />
        </div>
        <div className="mr-auto">
          <h1 className="text-lg font-bold text-slate-800 dark:text-slate-100">Entry Buku Pelaporan Data OBOX</h1>
          <p className="text-xs text-slate-500">{`Total ${rows.length} pencatatan stok buku tabungan dan bilyet deposito`}</p>
        </div>
        <button type="button" className={button} onClick={() => void exportRows()}>
          <FileDown size={14} /> Export Excel
        </button>
        <label className={`${button} ${importing ? 'pointer-events-none opacity-50' : 'cursor-pointer'}`}>
          <FileUp size={14} /> Import Excel
          <input ref={chooser} type="file" accept=".xlsx" className="hidden" data-testid="entry-buku-import" disabled={importing} onChange={(e) => void importFile(e.target.files?.[0])} />
        </label>
        <button
          type="button"
          className={primary}
          onClick={() => {
            setEntry(emptyEntry());
            setOpen(true);
          }}
        >
          <Plus size={14} /> Tambah Data
        </button>
      </div>
      <div className="min-h-0 flex-1">
        <DataTable
          columns={columns}
          data={rows}
          loading={loading}
          page={page}
          pageSize={50}
          total={rows.length}
          onPageChange={setPage}
          onRefresh={() => void load()}
          onRowDoubleClick={(row) => {
            setEntry({ ...emptyEntry(), ...row });
            setOpen(true);
          }}
        />
      </div>
      {open && (
        <Modal
          onClose={close}
          size="lg"
          title={
            <span className="flex items-center gap-2">
              {editing ? 'Edit Catatan Buku OBOX' : 'Tambah Catatan Buku OBOX'}
              <span className="rounded bg-blue-100 px-2 py-0.5 text-[11px] font-semibold text-blue-700 dark:bg-blue-500/20 dark:text-blue-300">Entry Buku</span>
            </span>
          }
          footer={
            <div className="flex justify-end gap-2">
              <button type="button" className={button} onClick={close}>
                Batal
              </button>
              <button type="button" className={danger} disabled={!editing || saving} onClick={remove}>
                Hapus
              </button>
              <button type="button" className={primary} disabled={saving} onClick={() => void save()}>
                Simpan
              </button>
            </div>
          }
        >
          <div className="grid grid-cols-1 gap-3 p-5 md:grid-cols-2" data-testid="entry-buku-editor">
            <SelectField label="Jenis" name="jenis" value={entry.jenis} options={JENIS_OPTIONS} placeholder="Pilih Jenis" onChange={(e) => set('jenis', e.target.value)} />
            <SelectField
              label="Sandi Kantor"
              name="sandi_kantor"
              value={entry.sandi_kantor}
              options={offices.map((o) => ({ value: String(o.value ?? ''), label: String(o.label ?? '') }))}
              placeholder="Pilih Sandi Kantor"
              onChange={(e) => set('sandi_kantor', e.target.value)}
            />
            <InputField label="Tanggal" name="tanggal" type="date" value={entry.tanggal} onChange={(e) => set('tanggal', e.target.value)} />
            {AMOUNT_FIELDS.map(([key, label]) => (
              <InputCurrency key={key} label={label} name={key} value={entry[key] as number} onChange={(e) => set(key, e.target.value)} />
            ))}
            <InputCurrency label="Jumlah Stok Akhir" name="jml_stok_akhir" value={entry.jml_stok_akhir as number} disabled />
          </div>
        </Modal>
      )}
    </div>
  );
}
