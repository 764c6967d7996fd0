// "Report" of SCV: one form of one report, as the printable report table.
import { useCallback, useState } from 'react';
import { FormReportScreen, useRegisterPeriods } from '@/components/report/FormReportScreen';
import { previousMonth } from '@/components/report/formReport';
import { API_CONFIG } from '@/lib/baseUrl';
import { authHeaders, sendJson } from '@/lib/reportRequests';
import { REPORT_FORMS_SCV, REPORT_KINDS, SCV_REGISTER_QUERY, scvPeriodOptions, scvReportPath } from './scvReportForms';

const select = 'h-9 rounded-lg border border-slate-300 bg-white px-2 text-sm dark:border-slate-600 dark:bg-slate-800';

const loadPeriods = async () => {
  const reply = await sendJson('POST', `${API_CONFIG.BASE_URL}/raw-query`, { query: SCV_REGISTER_QUERY }, { 'X-Silent': 'true' });
  return reply.responseCode === '00' && Array.isArray(reply.responseData) ? scvPeriodOptions(reply.responseData as Record<string, unknown>[]) : [];
};

export function SCVReport() {
  const [periode, setPeriode] = useState('');
  const [jenis, setJenis] = useState('0');
  const options = useRegisterPeriods(
    loadPeriods,
    (o) => {
      setPeriode(o.value);
      setJenis(o.jenis);
    },
    () => setPeriode(previousMonth()),
  );

  const read = useCallback(
    async (key: string) => {
      const chosen = REPORT_FORMS_SCV.find((f) => f.key === key);
      if (!chosen) return null;
      const res = await fetch(`${API_CONFIG.BASE_URL}${scvReportPath(chosen, periode, jenis)}`, { headers: authHeaders() });
      return res.ok ? ((await res.json()) as unknown) : null;
    },
    [periode, jenis],
  );

  return (
    <FormReportScreen
      title="Laporan Single Customer View (SCV)"
      subtitle="Pelaporan Single Customer View untuk LPS"
      module="SCV"
      idPrefix="scv-report"
      formWidth="w-80"
      forms={REPORT_FORMS_SCV}
      options={options}
      picked={periode}
      onPick={(o) => {
        setPeriode(o.value);
        setJenis(o.jenis);
      }}
      periode={periode}
      onMonth={setPeriode}
      extra={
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
      }
      ready={!!periode}
      read={read}
      emptyHint={
        <>
          Silakan pilih periode dan form SCV, kemudian klik <strong>Tampilkan Laporan</strong>.
        </>
      }
    />
  );
}
