// The register dialogs of the report list: create, change the letter number, duplicate into
// another kind. Each only gathers its fields; the list sends them and shows the reply.
import { useState } from 'react';
import { Copy, FilePlus2, Pencil } from 'lucide-react';
import { Modal } from '@/components/Modal';
import { BULAN_OPTIONS } from '@/components/report/ReportListToolbar';
import { JENIS_OPTIONS, type CreateInput, type LapbulReport } from './lapbulApi';

const field = 'h-9 w-full rounded-lg border border-slate-300 bg-white px-3 text-sm text-slate-800 outline-none focus:ring-2 focus:ring-blue-500 dark:border-slate-600 dark:bg-slate-800 dark:text-slate-100';
const labelCls = 'mb-1 block text-xs font-semibold text-slate-600 dark:text-slate-300';
const primary = 'inline-flex items-center gap-2 rounded-lg bg-blue-600 px-4 py-2 text-sm font-semibold text-white hover:bg-blue-700 disabled:opacity-50';
const secondary = 'rounded-lg border border-slate-300 px-4 py-2 text-sm text-slate-700 hover:bg-slate-50 dark:border-slate-600 dark:text-slate-200 dark:hover:bg-slate-800';

function Footer({ busy, onClose, onSubmit, label }: { busy: boolean; onClose: () => void; onSubmit: () => void; label: string }) {
  return (
    <div className="flex justify-end gap-2">
      <button type="button" className={secondary} onClick={onClose}>
        Batal
      </button>
      <button type="button" className={primary} disabled={busy} onClick={onSubmit}>
        {label}
      </button>
    </div>
  );
}

export function CreateReportDialog({ busy, creator, onClose, onSubmit }: { busy: boolean; creator: string; onClose: () => void; onSubmit: (i: CreateInput) => void }) {
  const now = new Date();
  const [tahun, setTahun] = useState(String(now.getFullYear()));
  const [bulan, setBulan] = useState(String(now.getMonth() + 1).padStart(2, '0'));
  const [jenis, setJenis] = useState('0');
  const [noSurat, setNoSurat] = useState('');
  const [duplikasi, setDuplikasi] = useState(false);
  return (
    <Modal
      onClose={onClose}
      size="md"
      icon={<FilePlus2 size={18} />}
      title="Buat Laporan Baru"
      subtitle="Laporan Bulanan BPR (LAPBUL)"
      footer={<Footer busy={busy} onClose={onClose} label="Buat Laporan" onSubmit={() => onSubmit({ tahun, bulan, jenis, noSurat, duplikasi, creator })} />}
    >
      <div className="grid grid-cols-2 gap-3">
        <div>
          <label className={labelCls} htmlFor="lapbul-tahun">
            Tahun
          </label>
          <input id="lapbul-tahun" className={field} inputMode="numeric" maxLength={4} value={tahun} onChange={(e) => setTahun(e.target.value.replace(/\D/g, ''))} />
        </div>
        <div>
          <label className={labelCls} htmlFor="lapbul-bulan">
            Bulan
          </label>
          <select id="lapbul-bulan" className={field} value={bulan} onChange={(e) => setBulan(e.target.value)}>
            {BULAN_OPTIONS.map((b) => (
              <option key={b.value} value={b.value}>
                {b.label}
              </option>
            ))}
          </select>
        </div>
        <div className="col-span-2">
          <label className={labelCls} htmlFor="lapbul-jenis">
            Jenis Laporan
          </label>
          <select id="lapbul-jenis" className={field} value={jenis} onChange={(e) => setJenis(e.target.value)}>
            {JENIS_OPTIONS.map((j) => (
              <option key={j.value} value={j.value}>
                {j.label}
              </option>
            ))}
          </select>
        </div>
        {jenis === '2' && (
          <div className="col-span-2">
            <label className={labelCls} htmlFor="lapbul-nosurat">
              Nomor Surat
            </label>
            <input id="lapbul-nosurat" className={field} value={noSurat} onChange={(e) => setNoSurat(e.target.value)} />
          </div>
        )}
        <fieldset className="col-span-2">
          <legend className={labelCls}>Duplikasi Data</legend>
          <div className="flex gap-4 text-sm text-slate-700 dark:text-slate-200">
            <label className="inline-flex items-center gap-2">
              <input type="radio" name="lapbul-duplikasi" checked={duplikasi} onChange={() => setDuplikasi(true)} /> Ya
            </label>
            <label className="inline-flex items-center gap-2">
              <input type="radio" name="lapbul-duplikasi" checked={!duplikasi} onChange={() => setDuplikasi(false)} /> Tidak
            </label>
          </div>
        </fieldset>
      </div>
    </Modal>
  );
}

export function EditReportDialog({ report, busy, onClose, onSubmit }: { report: LapbulReport; busy: boolean; onClose: () => void; onSubmit: (noSurat: string) => void }) {
  const [noSurat, setNoSurat] = useState(report.no_surat ?? '');
  return (
    <Modal onClose={onClose} size="md" icon={<Pencil size={18} />} title="Koreksi Laporan" subtitle={report.nama_laporan ?? ''} footer={<Footer busy={busy} onClose={onClose} label="Simpan" onSubmit={() => onSubmit(noSurat)} />}>
      <label className={labelCls} htmlFor="lapbul-edit-nosurat">
        Nomor Surat
      </label>
      <input id="lapbul-edit-nosurat" className={field} value={noSurat} onChange={(e) => setNoSurat(e.target.value)} />
    </Modal>
  );
}

export function DuplicateReportDialog({ report, busy, onClose, onSubmit }: { report: LapbulReport; busy: boolean; onClose: () => void; onSubmit: (jenis: string, noSurat: string) => void }) {
  const others = JENIS_OPTIONS.filter((j) => j.value !== (report.jenis_pelaporan || '0'));
  const [jenis, setJenis] = useState(others[0]?.value ?? '1');
  const [noSurat, setNoSurat] = useState('');
  return (
    <Modal
      onClose={onClose}
      size="md"
      icon={<Copy size={18} />}
      title="Duplikasi Laporan (Ubah Jenis / Koreksi)"
      subtitle={report.nama_laporan ?? ''}
      footer={<Footer busy={busy} onClose={onClose} label="Duplikasi" onSubmit={() => onSubmit(jenis, noSurat)} />}
    >
      <div className="grid gap-3">
        <div>
          <label className={labelCls} htmlFor="lapbul-dup-jenis">
            Jenis Laporan Tujuan
          </label>
          <select id="lapbul-dup-jenis" className={field} value={jenis} onChange={(e) => setJenis(e.target.value)}>
            {others.map((j) => (
              <option key={j.value} value={j.value}>
                {j.label}
              </option>
            ))}
          </select>
        </div>
        {jenis === '2' && (
          <div>
            <label className={labelCls} htmlFor="lapbul-dup-nosurat">
              Nomor Surat
            </label>
            <input id="lapbul-dup-nosurat" className={field} value={noSurat} onChange={(e) => setNoSurat(e.target.value)} />
          </div>
        )}
      </div>
    </Modal>
  );
}
