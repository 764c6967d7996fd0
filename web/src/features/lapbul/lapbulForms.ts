// The forms of a LAPBUL report as its tabs show them, in the order of the report's working
// tables (the same order the text export and the review workbook walk).
import { keyInfo } from './calc/lapbulHitungKeys';

export interface LapbulForm {
  /** The dynamic endpoints' code, e.g. "form0600". */
  code: string;
  /** The master table without report prefix, e.g. "lbi_2018_06". */
  table: string;
  /** The tab's short name, e.g. "0600" or "00_13". */
  short: string;
  /** A document form: its rows hold the path of an uploaded PDF. */
  attachment: boolean;
  /** The form keeps one replaceable row (a new upload replaces it). */
  single: boolean;
  /** The form's name where the calculation catalogue gives one. */
  name?: string;
}

// prettier-ignore
const CATALOGUE: ReadonlyArray<[string, string, string, boolean?, boolean?]> = [
  ['form00',   'lbi_2018_00',    '00',    false, true],
  ['form001',  'lbi_2018_00_1',  '00_1'],
  ['form002',  'lbi_2018_00_2',  '00_2'],
  ['form003',  'lbi_2018_00_3',  '00_3'],
  ['form004',  'lbi_2018_00_4',  '00_4'],
  ['form005',  'lbi_2018_00_5',  '00_5'],
  ['form006',  'lbi_2018_00_6',  '00_6'],
  ['form007',  'lbi_2018_00_7',  '00_7'],
  ['form008',  'lbi_2018_00_8',  '00_8'],
  ['form009',  'lbi_2018_00_9',  '00_9'],
  ['form0010', 'lbi_2018_00_10', '00_10'],
  ['form0011', 'lbi_2018_00_11', '00_11'],
  ['form0012', 'lbi_2018_00_12', '00_12'],
  ['form0013', 'lbi_2018_00_13', '00_13', true],
  ['form0015', 'lbi_2018_00_15', '00_15'],
  ['form0016', 'lbi_2018_00_16', '00_16'],
  ['form0017', 'lbi_2018_00_17', '00_17'],
  ['form0018', 'lbi_2018_00_18', '00_18'],
  ['form0019', 'lbi_2018_00_19', '00_19', true, true],
  ['form0020', 'lbi_2018_00_20', '00_20', true, true],
  ['form0021', 'lbi_2018_00_21', '00_21', true, true],
  ['form0100', 'lbi_2018_01',    '0100'],
  ['form0101', 'lbi_2018_01_1',  '0101'],
  ['form0200', 'lbi_2018_02',    '0200'],
  ['form0300', 'lbi_2018_03',    '0300'],
  ['form0400', 'lbi_2018_04',    '0400'],
  ['form0500', 'lbi_2018_05',    '0500'],
  ['form0600', 'lbi_2018_06',    '0600'],
  ['form0601', 'lbi_2018_06_1',  '0601'],
  ['form0602', 'lbi_2018_06_2',  '0602'],
  ['form0700', 'lbi_2018_07',    '0700'],
  ['form0800', 'lbi_2018_08',    '0800'],
  ['form0900', 'lbi_2018_09',    '0900'],
  ['form0901', 'lbi_2018_09_1',  '0901'],
  ['form1000', 'lbi_2018_10',    '1000'],
  ['form1100', 'lbi_2018_11',    '1100'],
  ['form1200', 'lbi_2018_12',    '1200'],
  ['form1300', 'lbi_2018_13',    '1300'],
  ['form1400', 'lbi_2018_14',    '1400'],
  ['form1401', 'lbi_2018_14_1',  '1401'],
  ['form1500', 'lbi_2018_15',    '1500'],
  ['form1600', 'lbi_2018_16',    '1600'],
  ['form1700', 'lbi_2018_17',    '1700'],
  ['form1800', 'lbi_2018_18',    '1800'],
  ['form1900', 'lbi_2018_19',    '1900'],
];

// The calculation key of a form's table, whose title names the form.
const keyOfTable = (table: string) => {
  const m = /^lbi_2018_(\d{2})(?:_(\d+))?$/.exec(table);
  if (!m) return '';
  if (m[1] === '00') return m[2] ? `00${m[2].padStart(2, '0')}` : '';
  return m[2] ? (m[2] === '1' && (m[1] === '01' || m[1] === '06') ? `${m[1]}${m[2]}` : `${m[1]}_${m[2]}`) : m[1];
};

export const LAPBUL_FORMS: readonly LapbulForm[] = CATALOGUE.map(([code, table, short, attachment = false, single = false]) => ({
  code,
  table,
  short,
  attachment,
  single,
  name: keyInfo(keyOfTable(table))?.title,
}));

export function findForm(code: string): LapbulForm | undefined {
  const c = code.toLowerCase();
  return LAPBUL_FORMS.find((f) => f.code === c);
}
