// The report screen of a module: a period from the register (or a month typed by hand), the
// module's own extra choices, one of its forms, and the printable table of what the server
// answers. The module says where its periods and rows come from; a read that fails or is
// refused shows the "no data" text, never an old table.
import { useEffect, useRef, useState, type ReactNode } from 'react';
import { Loader2 } from 'lucide-react';
import { SelectPicker } from '@/components/SelectPicker';
import { FormReport } from '@/components/report/FormReport';
import { ReportControls, ReportFrame, ReportHeading } from '@/components/report/ReportFrame';
import { currentMonthInput, rowsOfReply, type FormReportDef } from '@/components/report/formReport';
import type { ReportRow } from '@/lib/export/reportTable';

const NO_DATA = 'Data tidak tersedia. Pastikan proses simpan data telah dilakukan.';
const field = 'h-9 rounded-lg border border-slate-300 bg-white px-2 text-sm dark:border-slate-600 dark:bg-slate-800';

export interface PeriodChoice {
  value: string;
  label: string;
}

/** The register's periods, loaded once; the first is picked, none calls `onNone`. */
export function useRegisterPeriods<O extends PeriodChoice>(load: () => Promise<O[]>, onFirst: (o: O) => void, onNone: () => void): O[] {
  const [options, setOptions] = useState<O[]>([]);
  const picks = useRef({ onFirst, onNone });
  useEffect(() => {
    let live = true;
    load()
      .then((list) => {
        if (!live) return;
        setOptions(list);
        if (list.length > 0) picks.current.onFirst(list[0]);
        else picks.current.onNone();
      })
      .catch(() => live && picks.current.onNone());
    return () => {
      live = false;
    };
  }, [load]);
  return options;
}

interface Shown {
  key: string;
  periode: string;
  rows: ReportRow[];
  error: string;
  serial: number;
}

interface Props<O extends PeriodChoice> {
  title: string;
  subtitle: string;
  /** "SCV", "SLIK": the form picker's words. */
  module: string;
  /** The test ids' lead ("scv-report"). */
  idPrefix: string;
  formWidth: string;
  forms: readonly (FormReportDef & { key: string; title: string; subtitle: string })[];
  options: O[];
  picked: string;
  onPick: (o: O) => void;
  /** The period shown (YYYYMM) and a month typed by hand, not later than this month. */
  periode: string;
  onMonth: (yyyymm: string) => void;
  extra?: ReactNode;
  ready: boolean;
  /** The form's reply body, or null when there is none to show. */
  read: (formKey: string) => Promise<unknown | null>;
  emptyHint: ReactNode;
  dataPrefix?: string;
}

export function FormReportScreen<O extends PeriodChoice>(p: Props<O>) {
  const [manual, setManual] = useState(false);
  const [formKey, setFormKey] = useState('');
  const [shown, setShown] = useState<Shown | null>(null);
  const [loading, setLoading] = useState(false);
  const serial = useRef(0);
  const form = p.forms.find((f) => f.key === (shown?.key ?? formKey));

  const show = async () => {
    const key = formKey;
    const n = ++serial.current;
    const at = { key, periode: p.periode, serial: n };
    setLoading(true);
    setShown({ ...at, rows: [], error: '' });
    try {
      const body = await p.read(key);
      const refused = body !== null && typeof body === 'object' && (body as { success?: unknown }).success === false;
      setShown({ ...at, rows: body === null || refused ? [] : rowsOfReply(body), error: body === null || refused ? NO_DATA : '' });
    } catch {
      setShown({ ...at, rows: [], error: NO_DATA });
    } finally {
      setLoading(false);
    }
  };

  const monthValue = /^\d{6}$/.test(p.periode) ? `${p.periode.slice(0, 4)}-${p.periode.slice(4)}` : '';
  return (
    <ReportFrame testId={`${p.idPrefix}-page`} prefix={p.dataPrefix} padded>
      <header>
        <ReportHeading title={p.title} subtitle={p.subtitle} />
      </header>

      <ReportControls boxed className="!items-end">
        <div className="flex w-80 flex-col gap-1 text-xs font-semibold text-slate-600 dark:text-slate-300" data-testid={`${p.idPrefix}-periode`}>
          {p.options.length > 0 && !manual ? (
            <SelectPicker
              label="Periode Data"
              value={p.picked}
              options={p.options.map((o) => ({ value: o.value, label: o.label }))}
              placeholder="Pilih periode data"
              isClearable={false}
              onValueChange={(v) => {
                const o = p.options.find((x) => x.value === v);
                if (o) p.onPick(o);
              }}
            />
          ) : (
            <>
              <span>Periode Data</span>
              <input
                type="month"
                aria-label="Bulan manual"
                className={field}
                max={currentMonthInput()}
                value={monthValue}
                onChange={(e) => {
                  const v = e.target.value.replace('-', '');
                  if (/^\d{6}$/.test(v) && v <= currentMonthInput().replace('-', '')) p.onMonth(v);
                }}
              />
            </>
          )}
          {p.options.length > 0 && (
            <button type="button" className="self-start text-xs font-medium text-blue-600 hover:underline" onClick={() => setManual((m) => !m)}>
              {manual ? 'Pilih dari daftar' : 'Bulan manual'}
            </button>
          )}
        </div>
        {p.extra}
        <div className={`flex ${p.formWidth} flex-col gap-1 text-xs font-semibold text-slate-600 dark:text-slate-300`} data-testid={`${p.idPrefix}-form`}>
          <SelectPicker
            label={`Jenis Form ${p.module}`}
            value={formKey}
            options={p.forms.map((f) => ({ value: f.key, label: `${f.title} — ${f.subtitle}` }))}
            placeholder={`Pilih form ${p.module}`}
            searchPlaceholder={`Cari form ${p.module}...`}
            onValueChange={setFormKey}
          />
        </div>
        <button
          type="button"
          className="inline-flex h-9 items-center gap-1.5 rounded-lg bg-blue-600 px-4 text-sm font-semibold text-white hover:bg-blue-700 disabled:opacity-50"
          disabled={loading || !formKey || !p.ready}
          onClick={() => void show()}
        >
          {loading && <Loader2 size={14} className="animate-spin" />}
          {loading ? 'Memuat data...' : 'Tampilkan Laporan'}
        </button>
      </ReportControls>

      {!shown || !form ? (
        <p className="rounded-xl border border-dashed border-slate-300 p-8 text-center text-sm text-slate-500" data-testid={`${p.idPrefix}-empty`}>
          {p.emptyHint}
        </p>
      ) : (
        <FormReport key={shown.serial} form={form} periode={shown.periode} rows={shown.rows} loading={loading} error={shown.error} idPrefix={p.idPrefix} />
      )}
    </ReportFrame>
  );
}
