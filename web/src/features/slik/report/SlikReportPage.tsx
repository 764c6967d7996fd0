// "Report" of SLIK: one segment of one report as a numbered, labelled form, searched on screen
// and put out whole as a workbook, a CSV file, a PDF or a printout.
import { useEffect, useRef, useState } from 'react';
import { Loader2 } from 'lucide-react';
import { SelectPicker } from '@/components/SelectPicker';
import { FormReport } from '@/components/report/FormReport';
import type { ReportRow } from '@/lib/export/reportTable';
import { getJson, postJson, type Envelope } from '../slikReportApi';
import { SILENT } from '../slikUi';
import { REGISTER_QUERY, REPORT_FORMS_SLIK, currentMonthInput, periodOptions, previousMonth, rowsOfReply, type PeriodOption } from './reportPageLogic';

const NO_DATA = 'Data tidak tersedia. Pastikan proses simpan data telah dilakukan.';

export function SlikReportPage() {
  const [options, setOptions] = useState<PeriodOption[]>([]);
  const [manual, setManual] = useState(false);
  const [prefix, setPrefix] = useState('');
  const [periode, setPeriode] = useState('');
  const [formKey, setFormKey] = useState('');
  const [shown, setShown] = useState<{ key: string; periode: string; rows: ReportRow[]; error: string; serial: number } | null>(null);
  const serial = useRef(0);
  const [loading, setLoading] = useState(false);

  useEffect(() => {
    let live = true;
    const fallback = () => {
      const p = previousMonth();
      setPeriode(p);
      setPrefix(`${p}_0`);
    };
    postJson<Envelope>('/raw-query', { query: REGISTER_QUERY }, SILENT)
      .then((reply) => {
        if (!live) return;
        const list = reply.body?.responseCode === '00' && Array.isArray(reply.body.responseData) ? periodOptions(reply.body.responseData as Record<string, unknown>[]) : [];
        setOptions(list);
        if (list.length > 0) {
          setPrefix(list[0].value);
          setPeriode(list[0].periode);
        } else fallback();
      })
      .catch(() => live && fallback());
    return () => {
      live = false;
    };
  }, []);

  const form = REPORT_FORMS_SLIK.find((f) => f.key === (shown?.key ?? formKey));

  const show = async () => {
    const key = formKey;
    const p = prefix || `${periode}_0`;
    setLoading(true);
    const n = ++serial.current;
    setShown({ key, periode, rows: [], error: '', serial: n });
    try {
      const q = new URLSearchParams({ periode, prefixTable: p, prefix: p });
      const reply = await getJson<unknown>(`/slik/${key}?${q.toString()}`);
      const refused = reply.body !== null && typeof reply.body === 'object' && (reply.body as Envelope).success === false;
      if (!reply.ok || reply.body === null || refused) setShown({ key, periode, rows: [], error: NO_DATA, serial: n });
      else setShown({ key, periode, rows: rowsOfReply(reply.body), error: '', serial: n });
    } catch {
      setShown({ key, periode, rows: [], error: NO_DATA, serial: n });
    } finally {
      setLoading(false);
    }
  };

  const monthValue = /^\d{6}$/.test(periode) ? `${periode.slice(0, 4)}-${periode.slice(4)}` : '';
  const monthField = (
    <input
      type="month"
      aria-label="Bulan manual"
      className="h-9 rounded-lg border border-slate-300 bg-white px-2 text-sm dark:border-slate-600 dark:bg-slate-800"
      max={currentMonthInput()}
      value={monthValue}
      onChange={(e) => {
        const v = e.target.value.replace('-', '');
        if (!/^\d{6}$/.test(v) || v > currentMonthInput().replace('-', '')) return;
        setPeriode(v);
        setPrefix(`${v}_0`);
      }}
    />
  );

  return (
    <div className="flex h-full flex-col gap-3 p-4" data-testid="slik-report-page" data-prefix={prefix}>
      <header>
        <h2 className="text-lg font-bold text-slate-900 dark:text-white">Laporan SLIK OJK BPR</h2>
        <p className="text-xs text-slate-500">Pelaporan Sistem Layanan Informasi Keuangan</p>
      </header>

      <div className="flex flex-wrap items-end gap-3 rounded-xl border border-slate-200 bg-white p-3 dark:border-slate-800 dark:bg-slate-900">
        <div className="flex w-80 flex-col gap-1 text-xs font-semibold text-slate-600 dark:text-slate-300" data-testid="slik-report-periode">
          {options.length === 0 || manual ? <span>Periode Data</span> : null}
          {options.length > 0 && !manual ? (
            <SelectPicker
              label="Periode Data"
              value={prefix}
              options={options.map((o) => ({ value: o.value, label: o.label }))}
              placeholder="Pilih periode data"
              isClearable={false}
              onValueChange={(v) => {
                const o = options.find((x) => x.value === v);
                if (!o) return;
                setPrefix(o.value);
                setPeriode(o.periode);
              }}
            />
          ) : (
            monthField
          )}
          {options.length > 0 && (
            <button type="button" className="self-start text-xs font-medium text-blue-600 hover:underline" onClick={() => setManual((m) => !m)}>
              {manual ? 'Pilih dari daftar' : 'Bulan manual'}
            </button>
          )}
        </div>
        <div className="flex w-96 flex-col gap-1 text-xs font-semibold text-slate-600 dark:text-slate-300" data-testid="slik-report-form">
          <SelectPicker
            label="Jenis Form SLIK"
            value={formKey}
            options={REPORT_FORMS_SLIK.map((f) => ({ value: f.key, label: `${f.title} — ${f.subtitle}` }))}
            placeholder="Pilih form SLIK"
            searchPlaceholder="Cari form SLIK..."
            onValueChange={setFormKey}
          />
        </div>
        <button
          type="button"
          className="inline-flex h-9 items-center gap-1.5 rounded-lg bg-blue-600 px-4 text-sm font-semibold text-white hover:bg-blue-700 disabled:opacity-50"
          disabled={loading || !formKey || (!prefix && !periode)}
          onClick={() => void show()}
        >
          {loading && <Loader2 size={14} className="animate-spin" />}
          {loading ? 'Memuat data...' : 'Tampilkan Laporan'}
        </button>
      </div>

      {!shown || !form ? (
        <p className="rounded-xl border border-dashed border-slate-300 p-8 text-center text-sm text-slate-500" data-testid="slik-report-empty">
          Silakan pilih periode dan form SLIK, kemudian klik <em className="font-semibold">Tampilkan Laporan</em>.
        </p>
      ) : (
        <FormReport key={shown.serial} form={form} periode={shown.periode} rows={shown.rows} loading={loading} error={shown.error} idPrefix="slik-report" />
      )}
    </div>
  );
}
