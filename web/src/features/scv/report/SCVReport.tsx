// "Report" of SCV: one form of one report, as the printable report table.
import { useEffect, useRef, useState } from 'react';
import { Loader2 } from 'lucide-react';
import { SelectPicker } from '@/components/SelectPicker';
import { FormReport } from '@/components/report/FormReport';
import { currentMonthInput, previousMonth, rowsOfReply } from '@/components/report/formReport';
import { API_CONFIG } from '@/lib/baseUrl';
import type { ReportRow } from '@/lib/export/reportTable';
import { authHeaders, sendJson } from '@/lib/reportRequests';
import { REPORT_FORMS_SCV, REPORT_KINDS, SCV_REGISTER_QUERY, scvPeriodOptions, scvReportPath, type ScvPeriodOption } from './scvReportForms';

const NO_DATA = 'Data tidak tersedia. Pastikan proses simpan data telah dilakukan.';
const select = 'h-9 rounded-lg border border-slate-300 bg-white px-2 text-sm dark:border-slate-600 dark:bg-slate-800';

interface Shown {
  key: string;
  periode: string;
  rows: ReportRow[];
  error: string;
  serial: number;
}

export function SCVReport() {
  const [options, setOptions] = useState<ScvPeriodOption[]>([]);
  const [manual, setManual] = useState(false);
  const [periode, setPeriode] = useState('');
  const [jenis, setJenis] = useState('0');
  const [formKey, setFormKey] = useState('');
  const [shown, setShown] = useState<Shown | null>(null);
  const [loading, setLoading] = useState(false);
  const serial = useRef(0);

  useEffect(() => {
    let live = true;
    const fallback = () => setPeriode(previousMonth());
    sendJson('POST', `${API_CONFIG.BASE_URL}/raw-query`, { query: SCV_REGISTER_QUERY }, { 'X-Silent': 'true' })
      .then((reply) => {
        if (!live) return;
        const list = reply.responseCode === '00' && Array.isArray(reply.responseData) ? scvPeriodOptions(reply.responseData as Record<string, unknown>[]) : [];
        setOptions(list);
        if (list.length > 0) {
          setPeriode(list[0].value);
          setJenis(list[0].jenis);
        } else fallback();
      })
      .catch(() => live && fallback());
    return () => {
      live = false;
    };
  }, []);

  const form = REPORT_FORMS_SCV.find((f) => f.key === (shown?.key ?? formKey));

  const show = async () => {
    const chosen = REPORT_FORMS_SCV.find((f) => f.key === formKey);
    if (!chosen) return;
    const n = ++serial.current;
    const at = { key: chosen.key, periode, serial: n };
    setLoading(true);
    setShown({ ...at, rows: [], error: '' });
    try {
      const res = await fetch(`${API_CONFIG.BASE_URL}${scvReportPath(chosen, periode, jenis)}`, { headers: authHeaders() });
      const body: unknown = res.ok ? await res.json() : null;
      const refused = body !== null && typeof body === 'object' && (body as { success?: unknown }).success === false;
      setShown({ ...at, rows: body === null || refused ? [] : rowsOfReply(body), error: body === null || refused ? NO_DATA : '' });
    } catch {
      setShown({ ...at, rows: [], error: NO_DATA });
    } finally {
      setLoading(false);
    }
  };

  const monthValue = /^\d{6}$/.test(periode) ? `${periode.slice(0, 4)}-${periode.slice(4)}` : '';
  return (
    <div className="flex h-full flex-col gap-3 p-4" data-testid="scv-report-page">
      <header>
        <h2 className="text-lg font-bold text-slate-900 dark:text-white">Laporan Single Customer View (SCV)</h2>
        <p className="text-xs text-slate-500">Pelaporan Single Customer View untuk LPS</p>
      </header>

      <div className="flex flex-wrap items-end gap-3 rounded-xl border border-slate-200 bg-white p-3 dark:border-slate-800 dark:bg-slate-900">
        <div className="flex w-80 flex-col gap-1 text-xs font-semibold text-slate-600 dark:text-slate-300" data-testid="scv-report-periode">
          {options.length > 0 && !manual ? (
            <SelectPicker
              label="Periode Data"
              value={periode}
              options={options.map((o) => ({ value: o.value, label: o.label }))}
              placeholder="Pilih periode data"
              isClearable={false}
              onValueChange={(v) => {
                const o = options.find((x) => x.value === v);
                if (!o) return;
                setPeriode(o.value);
                setJenis(o.jenis);
              }}
            />
          ) : (
            <>
              <span>Periode Data</span>
              <input
                type="month"
                aria-label="Bulan manual"
                className={select}
                max={currentMonthInput()}
                value={monthValue}
                onChange={(e) => {
                  const v = e.target.value.replace('-', '');
                  if (/^\d{6}$/.test(v) && v <= currentMonthInput().replace('-', '')) setPeriode(v);
                }}
              />
            </>
          )}
          {options.length > 0 && (
            <button type="button" className="self-start text-xs font-medium text-blue-600 hover:underline" onClick={() => setManual((m) => !m)}>
              {manual ? 'Pilih dari daftar' : 'Bulan manual'}
            </button>
          )}
        </div>
        <label className="flex flex-col gap-1 text-xs font-semibold text-slate-600 dark:text-slate-300">
          Jenis Pelaporan
          <select className={select} value={jenis} onChange={(e) => setJenis(e.target.value)} data-testid="scv-report-jenis">
            {REPORT_KINDS.map((k) => (
              <option key={k.value} value={k.value}>
                {k.label}
              </option>
            ))}
          </select>
        </label>
        <div className="flex w-80 flex-col gap-1 text-xs font-semibold text-slate-600 dark:text-slate-300" data-testid="scv-report-form">
          <SelectPicker
            label="Jenis Form SCV"
            value={formKey}
            options={REPORT_FORMS_SCV.map((f) => ({ value: f.key, label: `${f.title} — ${f.subtitle}` }))}
            placeholder="Pilih form SCV"
            searchPlaceholder="Cari form SCV..."
            onValueChange={setFormKey}
          />
        </div>
        <button
          type="button"
          className="inline-flex h-9 items-center gap-1.5 rounded-lg bg-blue-600 px-4 text-sm font-semibold text-white hover:bg-blue-700 disabled:opacity-50"
          disabled={loading || !formKey || !periode}
          onClick={() => void show()}
        >
          {loading && <Loader2 size={14} className="animate-spin" />}
          {loading ? 'Memuat data...' : 'Tampilkan Laporan'}
        </button>
      </div>

      {!shown || !form ? (
        <p className="rounded-xl border border-dashed border-slate-300 p-8 text-center text-sm text-slate-500" data-testid="scv-report-empty">
          Silakan pilih periode dan form SCV, kemudian klik <strong>Tampilkan Laporan</strong>.
        </p>
      ) : (
        <FormReport key={shown.serial} form={form} periode={shown.periode} rows={shown.rows} loading={loading} error={shown.error} idPrefix="scv-report" />
      )}
    </div>
  );
}
