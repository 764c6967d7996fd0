// Composes the official letter of a PDF attachment form, shows it as it will print, and writes it
// as an A4 PDF of real text: downloaded, or uploaded as the form's attachment.
import { useEffect, useMemo, useState } from 'react';
import { createPortal } from 'react-dom';
import { Plus, Trash2, X } from 'lucide-react';
import { downloadBlob } from '@/lib/fileSave';
import { envelopeOf, postForm } from '@/lib/reportRequests';
import { useAlertStore } from '@/stores/alertStore';
import { useAuthStore } from '@/stores/authStore';
import { useParameterStore } from '@/stores/parameterStore';
import { useEscapeLayer } from '@/components/escapeLayers';
import { rbbUrl } from './rbbApi';
import { renderLetterPdf } from './rbbLetterPdf';
import { findForm } from './rbbForms';
import {

  defaultLetter,
  downloadName,
  effectiveNama,
  effectiveSandi,
  letterBlocks,
  reopenLetter,
  uploadName,
  type LetterBlock,
  type LetterFields,
  type Run,
} from './rbbLetter';

export interface RbbPdfGeneratorModalProps {
  formCode: string;
  prefixTable: string;
  kodeLaporan: string;
  onClose(): void;
  onUploaded(filePath: string): void;
}

// What was typed stays while the page lives, per report and form; reopening renews only the
// identity fields and the number.
const kept = new Map<string, LetterFields>();

const MAX_PDF_BYTES = 20 * 1024 * 1024;

const runsView = (runs: Run[]) => runs.map((r, i) => (r.bold ? <b key={i}>{r.text}</b> : <span key={i}>{r.text}</span>));

function LetterPreview({ blocks }: { blocks: LetterBlock[] }) {
  return (
    <div className="mx-auto w-full max-w-[210mm] bg-white p-8 text-[12px] leading-relaxed text-black shadow" style={{ fontFamily: '"Times New Roman", Times, serif' }} data-testid="rbb-letter-preview">
      {blocks.map((b, i) => {
        switch (b.kind) {
          case 'center':
            return (
              <p key={i} className="text-center" style={{ fontSize: `${b.size + 1}px` }}>
                {runsView(b.runs)}
              </p>
            );
          case 'para':
            return b.runs.length === 1 && b.runs[0].text === '' ? <br key={i} /> : <p key={i} className="mb-1 text-justify">{runsView(b.runs)}</p>;
          case 'rule':
            return <hr key={i} className="border-black" style={{ borderTopWidth: b.weight > 0.5 ? 3 : 1 }} />;
          case 'pair':
            return (
              <div key={i} className="my-3 flex justify-between gap-4">
                <div>{b.left.map((l, j) => <p key={j}>{runsView(l)}</p>)}</div>
                <div className="text-left">{b.right.map((l, j) => <p key={j}>{runsView(l)}</p>)}</div>
              </div>
            );
          case 'table':
            return (
              <table key={i} className="my-2 w-full border-collapse text-[11px]">
                <thead>
                  <tr>{b.head.map((h) => <th key={h} className="border border-black px-1 py-0.5">{h}</th>)}</tr>
                </thead>
                <tbody>
                  {b.rows.map((r, j) => (
                    <tr key={j}>{r.map((c, k) => <td key={k} className="border border-black px-1 py-0.5">{c}</td>)}</tr>
                  ))}
                </tbody>
              </table>
            );
          case 'signatures':
            return (
              <div key={i} className="mt-6 grid grid-cols-2 gap-4 text-center">
                {b.columns.map((col, j) => (
                  <div key={j}>
                    {col.map((l, k) => (
                      <p key={k} className={k === 2 || k === 4 ? 'mt-12 underline' : ''}>
                        {runsView(l)}
                      </p>
                    ))}
                  </div>
                ))}
              </div>
            );
        }
      })}
    </div>
  );
}

const INPUT = 'w-full rounded-lg border border-slate-300 px-2 py-1.5 text-sm dark:border-slate-600 dark:bg-slate-800';

function Field({ label, value, onChange, rows, placeholder, type }: { label: string; value: string | number; onChange: (v: string) => void; rows?: number; placeholder?: string; type?: string }) {
  return (
    <label className="flex flex-col gap-1 text-xs font-semibold text-slate-600 dark:text-slate-300">
      {label}
      {rows ? (
        <textarea className={INPUT} rows={rows} value={value} placeholder={placeholder} onChange={(e) => onChange(e.target.value)} />
      ) : (
        <input className={INPUT} type={type ?? 'text'} value={value} placeholder={placeholder} onChange={(e) => onChange(e.target.value)} />
      )}
    </label>
  );
}

type EditTab = 'isi' | 'ttd' | 'kop';

export function RbbPdfGeneratorModal({ formCode, prefixTable, kodeLaporan, onClose, onUploaded }: RbbPdfGeneratorModalProps) {
  const namaKantor = useAuthStore((s) => s.user?.nama_kantor);
  const parameters = useParameterStore((s) => s.parameters);
  const alert = useAlertStore((s) => s.showAlert);
  const key = `${prefixTable}|${kodeLaporan}|${formCode}`;
  const [fields, setFields] = useState<LetterFields>(() => {
    const now = new Date();
    const effective = { nama: effectiveNama(namaKantor, parameters), sandi: effectiveSandi(parameters) };
    const prev = kept.get(key);
    return prev ? reopenLetter(prev, formCode, now, effective) : defaultLetter(formCode, now, effective);
  });
  const [tab, setTab] = useState<EditTab>('isi');
  const [busy, setBusy] = useState<'' | 'download' | 'upload'>('');
  useEffect(() => {
    kept.set(key, fields);
  }, [key, fields]);
  useEscapeLayer(() => {
    if (!busy) onClose();
  }, true);

  const formName = findForm(kodeLaporan, formCode)?.name ?? `Form ${formCode}`;
  const blocks = useMemo(() => letterBlocks(formCode, formName, kodeLaporan, fields, new Date()), [formCode, formName, kodeLaporan, fields]);
  const set = <K extends keyof LetterFields>(k: K, v: LetterFields[K]) => setFields((f) => ({ ...f, [k]: v }));
  const setSigner = (k: keyof LetterFields['signers'], v: string) => setFields((f) => ({ ...f, signers: { ...f.signers, [k]: v } }));

  const download = async () => {
    setBusy('download');
    try {
      const ok = await downloadBlob(renderLetterPdf(blocks), downloadName(formCode, fields.namaBpr));
      if (ok) alert({ icon: 'success', title: 'Unduh Berhasil', text: `Berkas PDF Form ${formCode} berhasil diunduh ke komputer Anda.` });
    } catch (err) {
      alert({ icon: 'error', title: 'Gagal Membuat PDF', text: (err instanceof Error && err.message) || 'Terjadi kesalahan saat memproses dokumen PDF.' });
    } finally {
      setBusy('');
    }
  };

  const upload = async () => {
    setBusy('upload');
    try {
      const blob = renderLetterPdf(blocks);
      if (blob.size > MAX_PDF_BYTES) throw new Error('Ukuran file PDF maksimal 20 MB sesuai ketentuan VOZAV OJK');
      const name = uploadName(formCode, fields.sandiBpr, Date.now());
      const form = new FormData();
      form.append('file', new File([blob], name, { type: 'application/pdf' }));
      form.append('prefixTable', prefixTable);
      form.append('formCode', formCode);
      form.append('kodeLaporan', kodeLaporan);
      const env = await envelopeOf(await postForm(rbbUrl('upload-pdf'), form, { 'X-Silent': 'true' }));
      if (env.success !== true) {
        const why = [env.error, env.message].find((v) => typeof v === 'string' && v !== '');
        throw new Error(why || 'Gagal mengunggah PDF ke server RBB.');
      }
      // The server answers with the recorded path under filePath.
      const stored = typeof env.filePath === 'string' && env.filePath !== '' ? env.filePath : name;
      alert({ icon: 'success', title: 'Berhasil Dipasang ke RBB', text: `Dokumen resmi Form ${formCode} berhasil dibuat dan otomatis terpasang sebagai lampiran RBB.` });
      onUploaded(stored);
      onClose();
    } catch (err) {
      alert({ icon: 'error', title: 'Gagal Menyimpan ke RBB', text: (err instanceof Error && err.message) || 'Gagal memasang PDF ke RBB.' });
    } finally {
      setBusy('');
    }
  };

  const items0910 = fields.items0910;
  const items0920 = fields.items0920;
  const tabButton = (t: EditTab, label: string) => (
    <button type="button" role="tab" aria-selected={tab === t} onClick={() => setTab(t)} className={`rounded-lg px-3 py-1.5 text-xs font-semibold ${tab === t ? 'bg-blue-600 text-white' : 'bg-slate-100 text-slate-600 dark:bg-slate-800 dark:text-slate-300'}`}>
      {label}
    </button>
  );

  return createPortal(
    <div className="fixed inset-0 z-[1000] flex flex-col bg-slate-100 dark:bg-slate-950" role="dialog" aria-modal="true" data-testid="rbb-pdf-generator">
      <header className="flex items-center gap-3 border-b border-slate-200 bg-white px-5 py-3 dark:border-slate-700 dark:bg-slate-900">
        <div className="min-w-0 flex-1">
          <h2 className="text-base font-bold">
            Generator Dokumen RBB Standar Bank <span className="ml-2 rounded-full bg-blue-100 px-2 py-0.5 text-xs text-blue-700">Form {formCode}</span>
          </h2>
          <p className="truncate text-xs text-slate-500">{formName} — Sesuai Standar POJK 5/POJK.03/2015 & Format Resmi Perbankan</p>
        </div>
        <button type="button" title="Tutup (Esc)" aria-label="Tutup (Esc)" disabled={busy !== ''} onClick={onClose} className="rounded-lg p-1.5 text-slate-500 hover:bg-slate-100 disabled:opacity-50 dark:hover:bg-slate-800">
          <X size={18} />
        </button>
      </header>
      <div className="grid min-h-0 flex-1 grid-cols-1 gap-4 overflow-hidden p-4 lg:grid-cols-[26rem_1fr]">
        <div className="flex min-h-0 flex-col gap-3 overflow-y-auto rounded-xl bg-white p-3 dark:bg-slate-900">
          <div className="flex gap-1" role="tablist">
            {tabButton('isi', 'Isi Dokumen')}
            {tabButton('ttd', 'Penandatangan')}
            {tabButton('kop', 'Kop & Lembaga')}
          </div>
          {tab === 'isi' && (
            <>
              <h4 className="text-xs font-bold uppercase text-slate-500">Identitas Surat Resmi</h4>
              <Field label="Nomor Surat" value={fields.nomorSurat} onChange={(v) => set('nomorSurat', v)} />
              <Field label="Tanggal Surat" value={fields.tanggalSurat} onChange={(v) => set('tanggalSurat', v)} />
              <Field label="Kota Penetapan" value={fields.tempat} onChange={(v) => set('tempat', v)} />
              {formCode === '0910' && (
                <>
                  <h4 className="text-xs font-bold uppercase text-slate-500">Status Rencana Penyertaan</h4>
                  <div className="flex gap-3 text-sm">
                    <label><input type="radio" checked={!fields.ada0910} onChange={() => set('ada0910', false)} /> Pernyataan NIHIL (Standard)</label>
                    <label><input type="radio" checked={fields.ada0910} onChange={() => set('ada0910', true)} /> Terdapat Rencana</label>
                  </div>
                  {fields.ada0910 && (
                    <>
                      <div className="flex items-center justify-between text-xs font-semibold">
                        Daftar Rencana Penyertaan Modal:
                        <button type="button" className="inline-flex items-center gap-1 text-blue-600" onClick={() => set('items0910', [...items0910, { nama: '', bidang: '', nominal: 0, porsi: 0, tujuan: '' }])}>
                          <Plus size={12} /> Tambah Mitra
                        </button>
                      </div>
                      {items0910.map((it, i) => {
                        const put = (patch: Partial<typeof it>) => set('items0910', items0910.map((x, j) => (j === i ? { ...x, ...patch } : x)));
                        return (
                          <div key={i} className="flex flex-col gap-2 rounded-lg border border-slate-200 p-2 dark:border-slate-700">
                            <div className="flex items-center justify-between text-xs font-bold">
                              Rencana #{i + 1}
                              <button type="button" aria-label="Hapus" onClick={() => set('items0910', items0910.filter((_, j) => j !== i))}><Trash2 size={12} /></button>
                            </div>
                            <Field label="Nama Lembaga Mitra / Badan Usaha" value={it.nama} onChange={(v) => put({ nama: v })} />
                            <Field label="Bidang Usaha" value={it.bidang} onChange={(v) => put({ bidang: v })} />
                            <Field label="Nominal (Rp)" type="number" value={it.nominal} onChange={(v) => put({ nominal: Number(v) || 0 })} />
                          </div>
                        );
                      })}
                    </>
                  )}
                </>
              )}
              {formCode === '0920' && (
                <>
                  <h4 className="text-xs font-bold uppercase text-slate-500">Status Rencana Divestasi</h4>
                  <div className="flex gap-3 text-sm">
                    <label><input type="radio" checked={!fields.ada0920} onChange={() => set('ada0920', false)} /> Pernyataan NIHIL (Standard)</label>
                    <label><input type="radio" checked={fields.ada0920} onChange={() => set('ada0920', true)} /> Terdapat Rencana Divestasi</label>
                  </div>
                  {fields.ada0920 && (
                    <>
                      <div className="flex items-center justify-between text-xs font-semibold">
                        Daftar Rencana Divestasi:
                        <button type="button" className="inline-flex items-center gap-1 text-blue-600" onClick={() => set('items0920', [...items0920, { nama: '', nominal: 0, periode: '', alasan: '' }])}>
                          <Plus size={12} /> Tambah Item
                        </button>
                      </div>
                      {items0920.map((it, i) => {
                        const put = (patch: Partial<typeof it>) => set('items0920', items0920.map((x, j) => (j === i ? { ...x, ...patch } : x)));
                        return (
                          <div key={i} className="flex flex-col gap-2 rounded-lg border border-slate-200 p-2 dark:border-slate-700">
                            <div className="flex items-center justify-between text-xs font-bold">
                              Divestasi #{i + 1}
                              <button type="button" aria-label="Hapus" onClick={() => set('items0920', items0920.filter((_, j) => j !== i))}><Trash2 size={12} /></button>
                            </div>
                            <Field label="Nama Perusahaan / Lembaga Sasaran" value={it.nama} onChange={(v) => put({ nama: v })} />
                            <Field label="Nominal (Rp)" type="number" value={it.nominal} onChange={(v) => put({ nominal: Number(v) || 0 })} />
                            <Field label="Periode Realisasi" value={it.periode} onChange={(v) => put({ periode: v })} />
                          </div>
                        );
                      })}
                    </>
                  )}
                </>
              )}
              {formCode === '9900' && (
                <>
                  <Field label="Judul Penjelasan" value={fields.judul9900} onChange={(v) => set('judul9900', v)} />
                  <Field label="Uraian / Narasi Penjelasan" rows={8} value={fields.teks9900} onChange={(v) => set('teks9900', v)} />
                </>
              )}
              {formCode === '9901' && (
                <>
                  <Field label="Klausul Persetujuan Dewan Komisaris" rows={5} value={fields.klausul9901} onChange={(v) => set('klausul9901', v)} />
                  <Field label="Catatan & Arahan Khusus Komisaris" rows={3} placeholder="Catatan / rekomendasi dari Dewan Komisaris..." value={fields.catatan9901} onChange={(v) => set('catatan9901', v)} />
                </>
              )}
            </>
          )}
          {tab === 'ttd' && (
            <>
              <h4 className="text-xs font-bold uppercase text-slate-500">Dewan Komisaris</h4>
              <Field label="Nama Komut" value={fields.signers.komut} onChange={(v) => setSigner('komut', v)} />
              <Field label="Jabatan Komut" value={fields.signers.jabKomut} onChange={(v) => setSigner('jabKomut', v)} />
              <Field label="Nama Anggota Komisaris" value={fields.signers.komisaris} onChange={(v) => setSigner('komisaris', v)} />
              <Field label="Jabatan" value={fields.signers.jabKomisaris} onChange={(v) => setSigner('jabKomisaris', v)} />
              <h4 className="text-xs font-bold uppercase text-slate-500">Direksi Bank</h4>
              <Field label="Nama Direktur Utama" value={fields.signers.dirut} onChange={(v) => setSigner('dirut', v)} />
              <Field label="Jabatan" value={fields.signers.jabDirut} onChange={(v) => setSigner('jabDirut', v)} />
              <Field label="Nama Direktur" value={fields.signers.direktur} onChange={(v) => setSigner('direktur', v)} />
              <Field label="Jabatan" value={fields.signers.jabDirektur} onChange={(v) => setSigner('jabDirektur', v)} />
            </>
          )}
          {tab === 'kop' && (
            <>
              <Field label="Nama Resmi BPR" value={fields.namaBpr} onChange={(v) => set('namaBpr', v)} />
              <Field label="Alamat Kantor Pusat" value={fields.alamat} onChange={(v) => set('alamat', v)} />
              <Field label="Kota & Kontak (Kop Surat)" value={fields.kontak} onChange={(v) => set('kontak', v)} />
            </>
          )}
        </div>
        <div className="min-h-0 overflow-y-auto rounded-xl bg-slate-200 p-4 dark:bg-slate-800">
          <LetterPreview blocks={blocks} />
        </div>
      </div>
      <footer className="flex flex-wrap items-center gap-3 border-t border-slate-200 bg-white px-5 py-3 dark:border-slate-700 dark:bg-slate-900">
        <p className="min-w-0 flex-1 text-xs text-slate-500">Dokumen diformat siap cetak A4 atau otomatis dikonversi ke PDF terbundel VOZAV.</p>
        <button type="button" disabled={busy !== ''} onClick={onClose} className="rounded-lg border border-slate-300 px-3 py-2 text-sm font-semibold disabled:opacity-50 dark:border-slate-600">
          Batal
        </button>
        <button type="button" disabled={busy !== ''} onClick={() => void download()} className="rounded-lg border border-blue-600 px-3 py-2 text-sm font-semibold text-blue-700 disabled:opacity-50">
          {busy === 'download' ? 'Memproses...' : 'Unduh PDF'}
        </button>
        <button type="button" disabled={busy !== ''} onClick={() => void upload()} className="rounded-lg bg-blue-600 px-3 py-2 text-sm font-semibold text-white disabled:opacity-50">
          {busy === 'upload' ? 'Merender & Memasang...' : 'Simpan & Lampirkan ke RBB'}
        </button>
      </footer>
    </div>,
    document.body,
  );
}

