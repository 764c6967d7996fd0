// The transparency tab: the nine part-A forms as editable row lists, and the pull of the board
// lists from the period's LAPBUL officers.
import { useEffect, useState } from 'react';
import { Trash2 } from 'lucide-react';
import { apiFetch } from '@/lib/api';
import type { TransparansiRow } from './tksTypes';
import { newRow, splitOfficers, TRANSPARANSI_FORMS, type Officer } from './transparansiLogic';

type Rows = Record<string, TransparansiRow[]>;
type Cell = { label: string; field: string; show?: string; kind: 'text' | 'number' | 'jabatan' | 'fixed' };

const OFFICER: Cell[] = [
  { label: 'Nama Lengkap', field: 'nama', kind: 'text' },
  { label: 'NIK', field: 'nik', kind: 'text' },
  { label: 'Jabatan', field: 'jabatan', kind: 'jabatan' },
  { label: 'Tugas & Tanggung Jawab', field: 'tugas', kind: 'text' },
];
const OTHER: Cell[] = [
  { label: 'Deskripsi / Kegiatan', field: 'uraian', show: 'kegiatan', kind: 'text' },
  { label: 'Pihak / Penerima', field: 'pihak', show: 'penerima', kind: 'text' },
  { label: 'Nominal (Rp)', field: 'nominal', kind: 'number' },
  { label: 'Keterangan', field: 'keterangan', kind: 'text' },
];
// prettier-ignore
const COLUMNS: Record<string, Cell[]> = {
  A0110: OFFICER,
  A0120: OFFICER,
  A0132: [
    { label: 'Nama Lengkap', field: 'nama', kind: 'text' }, { label: 'NIK', field: 'nik', kind: 'text' },
    { label: 'Nama Komite', field: 'komite', kind: 'text' }, { label: 'Jabatan', field: 'jabatan', kind: 'text' },
    { label: 'Keahlian', field: 'keahlian', kind: 'text' }, { label: 'Independensi', field: 'independensi', kind: 'text' },
  ],
  A0610: [
    { label: 'Jenis Remunerasi', field: 'jenis', kind: 'fixed' }, { label: 'Jml Direksi', field: 'jumlah_direksi', kind: 'number' },
    { label: 'Nominal Direksi', field: 'nominal_direksi', kind: 'number' }, { label: 'Jml Komisaris', field: 'jumlah_komisaris', kind: 'number' },
    { label: 'Nominal Komisaris', field: 'nominal_komisaris', kind: 'number' },
  ],
  A0810: [
    { label: 'Tanggal Rapat', field: 'tanggal_rapat', kind: 'text' }, { label: 'Agenda Rapat', field: 'agenda', kind: 'text' },
    { label: 'Jumlah Kehadiran', field: 'kehadiran', kind: 'number' },
  ],
  A0900: [
    { label: 'Jenis Fraud', field: 'jenis_fraud', kind: 'text' }, { label: 'Jml Kasus', field: 'jumlah_kasus', kind: 'number' },
    { label: 'Diselesaikan', field: 'diselesaikan', kind: 'number' }, { label: 'Proses Hukum', field: 'proses_hukum', kind: 'number' },
  ],
  A1000: OTHER,
  A1100: OTHER,
  A1200: OTHER,
};

const JABATAN = [
  ['0100', 'Direktur Utama / Komisaris Utama'],
  ['0200', 'Direktur Operasional / Komisaris'],
  ['0201', 'Direktur Kepatuhan'],
] as const;

const str = (v: unknown) => (v == null ? '' : String(v));

/** The officer list of the period: the versioned address first, then the one under the API base. */
async function fetchOfficers(periode: string): Promise<Officer[] | null> {
  const q = `?periode=${encodeURIComponent(periode)}`;
  let reply: Record<string, unknown>;
  try {
    reply = await apiFetch(`/api/v1/lapbul-sync/pejabat${q}`);
  } catch {
    reply = await apiFetch(`/lapbul-sync/pejabat${q}`);
  }
  const list = reply.responseData ?? reply.data;
  return Array.isArray(list) ? (list as Officer[]) : null;
}

export function TksGcgTransparansi({ transparansi, onChangeTransparansi, periode = '' }: { transparansi: Rows; onChangeTransparansi: (t: Rows) => void; periode?: string }) {
  const [open, setOpen] = useState('A0110');
  const [pulling, setPulling] = useState(false);
  const [notice, setNotice] = useState<{ text: string; ms: number; n: number } | null>(null);
  useEffect(() => {
    if (!notice) return;
    const t = setTimeout(() => setNotice(null), notice.ms);
    return () => clearTimeout(t);
  }, [notice]);

  const form = TRANSPARANSI_FORMS.find((f) => f.code === open) ?? TRANSPARANSI_FORMS[0];
  const rows = transparansi[form.code] ?? [];
  const setRows = (next: TransparansiRow[]) => onChangeTransparansi({ ...transparansi, [form.code]: next });
  const edit = (i: number, field: string, value: string | number) => setRows(rows.map((r, j) => (j === i ? { ...r, [field]: value } : r)));
  const add = () => setRows([...rows, newRow(form)]);

  const pull = async () => {
    setNotice(null);
    setPulling(true);
    try {
      const list = await fetchOfficers(periode.replace(/-/g, ''));
      if (!list) {
        setNotice({ text: 'Tidak ada data pejabat ditemukan pada tabel Lapbul Form 002 & 003 untuk periode ini.', ms: 4000, n: Date.now() });
        return;
      }
      const { direksi, komisaris, komite } = splitOfficers(list);
      const next = { ...transparansi };
      if (direksi.length) next.A0110 = direksi;
      if (komisaris.length) next.A0120 = komisaris;
      if (komite.length) next.A0132 = komite;
      onChangeTransparansi(next);
      setNotice({ text: `Sukses menyinkronkan ${direksi.length} Direksi & ${komisaris.length} Dewan Komisaris dari Lapbul Form 002/003.`, ms: 5000, n: Date.now() });
    } catch (err) {
      setNotice({ text: `Gagal menyinkronkan data dari Lapbul: ${err instanceof Error && err.message ? err.message : 'Koneksi bermasalah'}`, ms: 5000, n: Date.now() });
    } finally {
      setPulling(false);
    }
  };

  const cells = COLUMNS[form.code];
  return (
    <div className="space-y-3" data-testid="tks-transparansi">
      <div className="flex flex-wrap items-start justify-between gap-2">
        <div>
          <h2 className="font-semibold">Transparansi Penerapan Tata Kelola (TKTPS - Form A)</h2>
          <p className="text-xs text-slate-500">Form isian data pendukung tata kelola tahunan untuk pelaporan VOZAV OJK</p>
        </div>
        <div className="flex gap-2">
          <button type="button" className="rounded-md bg-sky-600 px-3 py-2 text-sm font-semibold text-white disabled:opacity-60" disabled={pulling} title="Tarik data otomatis Direksi & Dewan Komisaris dari Lapbul Form 002 & 003" onClick={() => void pull()}>
            {pulling ? 'Menyinkronkan...' : 'Tarik dari Lapbul Form 002/003'}
          </button>
          <button type="button" className="rounded-md border border-slate-300 px-3 py-2 text-sm" onClick={add}>
            Tambah Baris Data
          </button>
        </div>
      </div>
      {notice && (
        <p className="rounded-md bg-sky-50 px-3 py-2 text-sm text-sky-900" data-testid="tks-transparansi-notice">
          {notice.text}
        </p>
      )}
      <div className="flex flex-wrap gap-1 border-b border-slate-200" role="tablist">
        {TRANSPARANSI_FORMS.map((f) => (
          <button key={f.code} type="button" role="tab" aria-selected={f.code === open} className={`px-3 py-2 text-xs ${f.code === open ? 'border-b-2 border-indigo-600 font-semibold' : ''}`} onClick={() => setOpen(f.code)}>
            {f.label} <span className="rounded bg-slate-100 px-1">{(transparansi[f.code] ?? []).length}</span>
          </button>
        ))}
      </div>
      {rows.length === 0 ? (
        <div className="py-8 text-center text-sm text-slate-500">
          <p>{`Belum ada baris data untuk form ${form.code}.`}</p>
          <button type="button" className="mt-2 text-indigo-600" onClick={add}>
            + Klik untuk tambah baris
          </button>
        </div>
      ) : (
        <table className="w-full text-sm">
          <thead>
            <tr className="text-left text-xs text-slate-500">
              <th>No</th>
              {cells.map((c) => (
                <th key={c.label}>{c.label}</th>
              ))}
              <th>Aksi</th>
            </tr>
          </thead>
          <tbody>
            {rows.map((r, i) => (
              <tr key={str(r.id) || i}>
                <td>{i + 1}</td>
                {cells.map((c) => {
                  const value = str(r[c.field]) || (c.show ? str(r[c.show]) : '');
                  const cls = 'w-full rounded border border-slate-300 px-2 py-1';
                  return (
                    <td key={c.label}>
                      {c.kind === 'fixed' ? (
                        value
                      ) : c.kind === 'jabatan' ? (
                        <select className={cls} value={value || '0100'} onChange={(e) => edit(i, c.field, e.target.value)}>
                          {!JABATAN.some(([k]) => k === (value || '0100')) && <option value={value}>{value}</option>}
                          {JABATAN.map(([k, l]) => (
                            <option key={k} value={k}>
                              {l}
                            </option>
                          ))}
                        </select>
                      ) : c.kind === 'number' ? (
                        <input className={cls} type="number" value={value} onChange={(e) => edit(i, c.field, e.target.value.trim() === '' ? 0 : Number(e.target.value) || 0)} />
                      ) : (
                        <input className={cls} value={value} onChange={(e) => edit(i, c.field, e.target.value)} />
                      )}
                    </td>
                  );
                })}
                <td>
                  <button type="button" title="Hapus Baris" className="p-1 text-red-600" onClick={() => setRows(rows.filter((_, j) => j !== i))}>
                    <Trash2 size={14} />
                  </button>
                </td>
              </tr>
            ))}
          </tbody>
        </table>
      )}
    </div>
  );
}
