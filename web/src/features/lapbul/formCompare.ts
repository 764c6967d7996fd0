// A form beside the same form of last month's report: which columns identify a row of each form,
// and both months' rows read page by page up to a ceiling the page can still compare.
import { loadFormPage, type FormRow } from './lapbulApi';
import type { LapbulForm } from './lapbulForms';

/** Rows per month above which the page does not compare a form. */
export const COMPARE_CAP = 100_000;
/** The server's largest page. */
export const COMPARE_PAGE = 5000;

const LEDGER = ['sandi_kantor', 'sandi_pos'];

// prettier-ignore
const KEYS: Readonly<Record<string, readonly string[]>> = {
  // One row of bank data: this month's row against last month's.
  '00': ['flag_detail'],
  '00_1': ['no_identitas'], '00_2': ['nik'], '00_3': ['nik'], '00_4': ['sandi_kantor'],
  '00_5': ['no_identitas'], '00_6': ['jenis', 'jenis_modal', 'tanggal_persetujuan_ojk'],
  '00_7': ['sandi_bank', 'nomor_cif', 'tanggal_mulai'], '00_8': ['sandi_pos'], '00_9': ['nik'],
  '00_10': ['nik'], '00_11': ['kode_kantor_kas'], '00_12': ['sandi_kantor'], '00_13': ['path'],
  '00_15': ['sandi', 'jenis_transaksi'], '00_16': ['id_pihak_lawan'], '00_17': ['sandi_pos'],
  '00_18': LEDGER, '00_19': ['path'], '00_20': ['path'], '00_21': ['path'],
  '0100': LEDGER, '0101': LEDGER, '0200': LEDGER, '0900': LEDGER, '1000': LEDGER, '1400': LEDGER,
  '0300': ['sandi_kantor', 'jenis_valas'], '0400': ['no_surat_berharga'], '0500': ['no_rekening_internal'],
  '0600': ['no_rekening'], '0601': ['kode_register_agunan', 'no_rekening'], '0602': ['no_rekening'],
  '0700': ['agunan_id_internal'], '0800': ['inventaris_id_internal'],
  '0901': ['sandi_kantor', 'uraian'], '1401': ['sandi_kantor', 'uraian'],
  '1100': ['no_rekening'], '1200': ['no_rekening'], '1300': ['no_rekening'], '1500': ['no_rekening'],
  '1600': ['no_register'], '1700': ['no_register'], '1800': ['no_rekening'], '1900': ['no_rekening'],
};

/** The columns that identify a row of the form from one month to the next. */
export function compareKeys(form: LapbulForm): readonly string[] {
  return KEYS[form.short] ?? ['id'];
}

/** Working columns of the calculation, never what the regulator receives. */
export const COMPARE_EXCLUDE: readonly string[] = ['id', 'flag_detail', 'saldo_temp', 'penyesuaian_temp', 'selisih_action'];

export type CompareSide = { rows: FormRow[] } | { tooLarge: number };

/**
 * Every row of the form in one report, paged; stops as soon as the count or the rows read pass
 * the ceiling (a count that took too long reads 0, so the rows themselves decide then).
 */
export async function loadCompareSide(code: string, prefixTable: string, signal?: AbortSignal, cap = COMPARE_CAP, pageSize = COMPARE_PAGE): Promise<CompareSide> {
  // The count first, so that a form over the ceiling costs one small request.
  const probe = await loadFormPage(code, prefixTable, 1, 1, { noJoin: 'true' }, signal);
  if (probe.serverTotal > cap) return { tooLarge: probe.serverTotal };
  if (probe.rows.length === 0) return { rows: [] };
  const rows: FormRow[] = [];
  for (let page = 1; ; page++) {
    const p = await loadFormPage(code, prefixTable, page, pageSize, { noJoin: 'true' }, signal);
    rows.push(...p.rows);
    if (rows.length > cap) return { tooLarge: Math.max(probe.serverTotal, rows.length) };
    if (p.rows.length < pageSize) return { rows };
  }
}

export const tooLargeText = (short: string, count: number) =>
  `Form ${short} terlalu besar untuk dibandingkan di sini: ${count.toLocaleString('id-ID')} baris (batas ${COMPARE_CAP.toLocaleString('id-ID')} baris per bulan).`;
