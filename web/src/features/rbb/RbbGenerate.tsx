// The package step of a report: the portal's rules, one request that validates and builds every
// upload file, the findings and a preview of each file, and the archive's download.
import { useState } from 'react';
import { AlertTriangle, CheckCircle2, Download, FileText, Info, RefreshCw, XCircle } from 'lucide-react';
import { DialogActions } from '@/components/DialogActions';
import { API_CONFIG } from '@/lib/baseUrl';
import { downloadUrl } from '@/lib/fileSave';
import { firstText, sendJson } from '@/lib/reportRequests';
import { useAlertStore } from '@/stores/alertStore';
import { useLoaderStore } from '@/stores/loaderStore';
import { rbbUrl } from './rbbApi';
import {
  checklistCapitalRule,
  checklistPeriodLine,
  countFindings,
  generateBody,
  resultAlert,
  zipAddress,
  zipNameOf,
  type GenerateResult,
} from './rbbGenerateLogic';
import type { RbbSelection } from './rbbLogic';

const BUTTON = 'inline-flex items-center gap-1.5 rounded-lg px-3 py-2 text-sm font-semibold disabled:opacity-50';

const LEVEL_MARK: Record<string, React.ReactNode> = {
  error: <XCircle size={14} className="shrink-0 text-rose-600" />,
  warning: <AlertTriangle size={14} className="shrink-0 text-amber-500" />,
  info: <Info size={14} className="shrink-0 text-blue-500" />,
};

export function RbbGenerate({ selection, onClose }: { selection: RbbSelection; onClose(): void }) {
  const [running, setRunning] = useState(false);
  const [result, setResult] = useState<GenerateResult | null>(null);
  const [picked, setPicked] = useState<string | null>(null);
  const alert = useAlertStore((s) => s.showAlert);
  const kode = selection.kodeLaporan;
  const rule2 = checklistCapitalRule(selection);

  const generate = async () => {
    setRunning(true);
    const loader = useLoaderStore.getState();
    loader.showLoader('Memvalidasi dan mengompilasi seluruh formulir ke format VOZAV OJK...');
    try {
      const env = await sendJson('POST', rbbUrl('generate-txt-folder'), generateBody(selection), { 'X-Silent': 'true' });
      if (env.success === true && env.data && typeof env.data === 'object') {
        const data = env.data as GenerateResult;
        setResult(data);
        setPicked(data.files?.[0]?.filename ?? null);
        alert(resultAlert(data));
      } else {
        // A refusal in plain text (a guard before the handler) carries its words elsewhere.
        alert({ icon: 'error', title: 'Gagal Generate', text: firstText(env, ['error', 'responseMessage'], 'Gagal membuat file VOZAV.') });
      }
    } catch (err) {
      alert({ icon: 'error', title: 'Error', text: (err instanceof Error && err.message) || 'Gagal terhubung ke backend.' });
    } finally {
      loader.hideLoader();
      setRunning(false);
    }
  };

  const download = async () => {
    if (!result) return;
    const url = zipAddress(result.downloadUrl, API_CONFIG.BASE_URL, kode, selection.periode);
    const ok = await downloadUrl(url, zipNameOf(result, kode, selection.periode)).catch(() => false);
    if (!ok) alert({ icon: 'info', title: 'Unduhan Dibatalkan', text: 'Proses unduh arsip ZIP dibatalkan atau berkas sudah kedaluwarsa.' });
  };

  const counts = countFindings(result?.validations);
  const findings = result?.validations ?? [];
  const files = result?.files ?? [];
  const shown = files.find((f) => f.filename === picked);

  return (
    <div className="flex flex-col gap-4" data-testid="rbb-generate">
      <section className="rounded-xl border border-blue-200 bg-blue-50 p-3 text-sm dark:border-blue-900 dark:bg-blue-950/30">
        <h3 className="font-bold text-slate-800 dark:text-slate-100">Checklist & Ketentuan VOZAV OJK ({kode})</h3>
        <p className="text-xs text-slate-600 dark:text-slate-300" data-testid="rbb-generate-period">
          {checklistPeriodLine(selection)}
        </p>
        <ol className="mt-2 flex list-decimal flex-col gap-1.5 pl-5 text-xs text-slate-700 dark:text-slate-200">
          <li>
            <b>Format Header H01, Detail D01 & Footer F01/F02:</b> Struktur baris diawali <code>H01</code>, detail <code>D01</code>, dan footer <code>F01</code>/<code>F02</code> dengan delimiter pipa (|).
          </li>
          {rule2 && (
            <li data-testid="rbb-generate-rule2">
              <b>{rule2.title}</b>{' '}
              {rule2.mark === 'warn' && <AlertTriangle size={12} className="inline text-amber-500" aria-label="peringatan" />}
              {rule2.mark === 'ok' && <CheckCircle2 size={12} className="inline text-emerald-600" aria-label="terpenuhi" />} {rule2.text}
            </li>
          )}
        </ol>
      </section>

      {!result ? (
        <section className="flex flex-col items-center gap-2 rounded-xl border border-dashed border-slate-300 p-6 text-center dark:border-slate-600">
          <h3 className="text-base font-bold text-slate-800 dark:text-slate-100">Siap Mengompilasi Berkas VOZAV</h3>
          <p className="max-w-xl text-sm text-slate-500">
            Sistem akan memvalidasi seluruh tabel form {kode}, menyusun header H01, detail D01, footer F01/F02, dan membundel dokumen PDF ke arsip ZIP siap kirim.
          </p>
          <button type="button" className={`${BUTTON} bg-blue-600 text-white hover:bg-blue-700`} disabled={running} onClick={() => void generate()}>
            {running ? 'Sedang Mengompilasi...' : 'Generate Berkas VOZAV Sekarang'}
          </button>
        </section>
      ) : (
        <>
          <section className="flex flex-wrap items-center justify-between gap-3 rounded-xl border border-emerald-200 bg-emerald-50 p-3 dark:border-emerald-900 dark:bg-emerald-950/30">
            <div>
              <h3 className="text-sm font-bold text-slate-800 dark:text-slate-100" data-testid="rbb-generate-zipname">
                Paket Berkas VOZAV Selesai Dibuat ({zipNameOf(result, kode, selection.periode)})
              </h3>
              <p className="text-xs text-slate-600 dark:text-slate-300">
                {result.totalTxt ?? 0} File .txt dihasilkan | {result.totalPdf ?? 0} Dokumen PDF dibundel
              </p>
            </div>
            <div className="flex gap-2">
              <button type="button" className={`${BUTTON} border border-slate-300 hover:bg-white dark:border-slate-600`} disabled={running} onClick={() => void generate()}>
                <RefreshCw size={14} /> Generate Ulang
              </button>
              <button type="button" className={`${BUTTON} bg-emerald-600 text-white hover:bg-emerald-700`} onClick={() => void download()}>
                <Download size={14} /> Download Arsip ZIP
              </button>
            </div>
          </section>

          <section className="rounded-xl border border-slate-200 p-3 dark:border-slate-700" data-testid="rbb-generate-findings">
            <div className="flex flex-wrap items-center gap-2">
              <h3 className="text-sm font-bold text-slate-800 dark:text-slate-100">Hasil Validasi Aturan VOZAV OJK</h3>
              <span className="rounded-full bg-rose-100 px-2 py-0.5 text-xs font-semibold text-rose-700" data-testid="rbb-count-error">
                {counts.errors} Error
              </span>
              <span className="rounded-full bg-amber-100 px-2 py-0.5 text-xs font-semibold text-amber-700" data-testid="rbb-count-warning">
                {counts.warnings} Peringatan
              </span>
              <span className="rounded-full bg-blue-100 px-2 py-0.5 text-xs font-semibold text-blue-700" data-testid="rbb-count-info">
                {counts.infos} Info
              </span>
            </div>
            {findings.length === 0 ? (
              <p className="mt-2 flex items-center gap-1.5 text-xs text-emerald-700">
                <CheckCircle2 size={14} /> Semua validasi struktur & rekonsiliasi lintas formulir VOZAV OJK lolos tanpa catatan.
              </p>
            ) : (
              <>
                {counts.errors === 0 && counts.warnings === 0 && (
                  <p className="mt-2 text-xs text-slate-600">Tidak ada error/peringatan kritis; terdapat {counts.infos} catatan informasi opsional di bawah.</p>
                )}
                <ul className="mt-2 flex max-h-56 flex-col gap-1 overflow-y-auto text-xs">
                  {findings.map((v, i) => (
                    <li key={i} className="flex items-start gap-1.5" data-testid="rbb-finding" data-level={v.level}>
                      {LEVEL_MARK[v.level ?? ''] ?? LEVEL_MARK.info}
                      <span>
                        <b>Form {v.formCode}</b> <code className="text-slate-500">{v.rule}</code> {v.message}
                      </span>
                    </li>
                  ))}
                </ul>
              </>
            )}
          </section>

          <section className="grid grid-cols-1 gap-3 md:grid-cols-[16rem_1fr]">
            <ul className="flex max-h-80 flex-col gap-1 overflow-y-auto" data-testid="rbb-generate-files">
              {files.map((f) => (
                <li key={f.filename}>
                  <button
                    type="button"
                    onClick={() => setPicked(f.filename ?? null)}
                    className={`flex w-full items-center gap-1.5 rounded-lg px-2 py-1.5 text-left text-xs ${f.filename === picked ? 'bg-blue-100 dark:bg-blue-900/40' : 'hover:bg-slate-100 dark:hover:bg-slate-800'}`}
                  >
                    <span className={`rounded px-1 text-[10px] font-bold text-white ${f.isPdf ? 'bg-rose-600' : 'bg-slate-600'}`}>{f.isPdf ? 'PDF' : 'TXT'}</span>
                    <FileText size={12} className="shrink-0" />
                    <span className="truncate">{f.filename}</span>
                  </button>
                </li>
              ))}
            </ul>
            <pre className="max-h-80 overflow-auto rounded-lg bg-slate-900 p-3 text-[11px] leading-relaxed text-slate-100" data-testid="rbb-generate-preview">
              {shown ? shown.preview : 'Pilih berkas untuk melihat pratinjau isi...'}
            </pre>
          </section>
        </>
      )}

      <DialogActions testId="rbb-generate-actions">
        <button type="button" className={`${BUTTON} border border-slate-300 dark:border-slate-600`} onClick={onClose}>
          Tutup
        </button>
      </DialogActions>
    </div>
  );
}
