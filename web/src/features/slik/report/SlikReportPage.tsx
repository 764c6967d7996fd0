// "Report" of SLIK: one segment of one report as a numbered, labelled form, searched on screen
// and put out whole as a workbook, a CSV file, a PDF or a printout.
import { useCallback, useState } from 'react';
import { FormReportScreen, useRegisterPeriods } from '@/components/report/FormReportScreen';
import { getJson, postJson, type Envelope } from '../slikReportApi';
import { SILENT } from '../slikUi';
import { REGISTER_QUERY, REPORT_FORMS_SLIK, periodOptions, previousMonth } from './reportPageLogic';

const loadPeriods = async () => {
  const reply = await postJson<Envelope>('/raw-query', { query: REGISTER_QUERY }, SILENT);
  return reply.body?.responseCode === '00' && Array.isArray(reply.body.responseData) ? periodOptions(reply.body.responseData as Record<string, unknown>[]) : [];
};

export function SlikReportPage() {
  const [prefix, setPrefix] = useState('');
  const [periode, setPeriode] = useState('');
  const month = (p: string) => {
    setPeriode(p);
    setPrefix(`${p}_0`);
  };
  const options = useRegisterPeriods(
    loadPeriods,
    (o) => {
      setPrefix(o.value);
      setPeriode(o.periode);
    },
    () => month(previousMonth()),
  );

  const read = useCallback(
    async (key: string) => {
      const p = prefix || `${periode}_0`;
      const q = new URLSearchParams({ periode, prefixTable: p, prefix: p });
      const reply = await getJson<unknown>(`/slik/${key}?${q.toString()}`);
      return reply.ok ? reply.body : null;
    },
    [prefix, periode],
  );

  return (
    <FormReportScreen
      title="Laporan SLIK OJK BPR"
      subtitle="Pelaporan Sistem Layanan Informasi Keuangan"
      module="SLIK"
      idPrefix="slik-report"
      formWidth="w-96"
      forms={REPORT_FORMS_SLIK}
      options={options}
      picked={prefix}
      onPick={(o) => {
        setPrefix(o.value);
        setPeriode(o.periode);
      }}
      periode={periode}
      onMonth={month}
      ready={!!prefix || !!periode}
      read={read}
      emptyHint={
        <>
          Silakan pilih periode dan form SLIK, kemudian klik <em className="font-semibold">Tampilkan Laporan</em>.
        </>
      }
      dataPrefix={prefix}
    />
  );
}
