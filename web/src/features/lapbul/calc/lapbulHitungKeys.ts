// The calculation keys of a LAPBUL report in the order they run: 29 forms, then the update-data
// pipeline, which works on what the forms before it wrote.
import { codeAndName, formDisplayCode, formOfTable } from '../lapbulForms';

export type HitungCategory = 'keuangan' | 'kredit' | 'dana' | 'lainnya';

export interface HitungKey {
  key: string;
  label: string;
  category: HitungCategory;
  title: string;
}

// A form's key is labelled as its tab is, from the form catalogue.
const K = (key: string, table: string, category: HitungCategory): HitungKey => {
  const form = formOfTable(table);
  if (!form) throw new Error(`calculation key ${key}: no form of table ${table}`);
  return { key, label: formDisplayCode(form), category, title: form.name };
};

// key      master table       category
// prettier-ignore
const FORM_KEYS: readonly HitungKey[] = [
  K('01',    'lbi_2018_01',    'keuangan'),
  K('011',   'lbi_2018_01_1',  'keuangan'),
  K('02',    'lbi_2018_02',    'keuangan'),
  K('03',    'lbi_2018_03',    'lainnya'),
  K('04',    'lbi_2018_04',    'lainnya'),
  K('05',    'lbi_2018_05',    'dana'),
  K('06',    'lbi_2018_06',    'kredit'),
  K('061',   'lbi_2018_06_1',  'kredit'),
  K('07',    'lbi_2018_07',    'kredit'),
  K('08',    'lbi_2018_08',    'lainnya'),
  K('09',    'lbi_2018_09',    'lainnya'),
  K('09_1',  'lbi_2018_09_1',  'lainnya'),
  K('10',    'lbi_2018_10',    'dana'),
  K('11',    'lbi_2018_11',    'dana'),
  K('12',    'lbi_2018_12',    'dana'),
  K('13',    'lbi_2018_13',    'dana'),
  K('14',    'lbi_2018_14',    'dana'),
  K('14_1',  'lbi_2018_14_1',  'dana'),
  K('15',    'lbi_2018_15',    'kredit'),
  K('16',    'lbi_2018_16',    'lainnya'),
  K('17',    'lbi_2018_17',    'lainnya'),
  K('18',    'lbi_2018_18',    'lainnya'),
  K('19',    'lbi_2018_19',    'kredit'),
  K('0007',  'lbi_2018_00_7',  'dana'),
  K('0008',  'lbi_2018_00_8',  'keuangan'),
  K('0015',  'lbi_2018_00_15', 'lainnya'),
  K('0016',  'lbi_2018_00_16', 'lainnya'),
  K('0017',  'lbi_2018_00_17', 'keuangan'),
  K('0018',  'lbi_2018_00_18', 'keuangan'),
];

export const HITUNG_KEYS: readonly HitungKey[] = [
  ...FORM_KEYS,
  { key: 'updateData', label: 'Update Data', category: 'lainnya', title: 'Update Data Internal & Sinkronisasi' },
];

export const CATEGORY_FILTERS: ReadonlyArray<{ id: HitungCategory | 'all'; label: string }> = [
  { id: 'all', label: 'Semua' },
  { id: 'keuangan', label: 'Keuangan' },
  { id: 'kredit', label: 'Kredit' },
  { id: 'dana', label: 'Dana' },
  { id: 'lainnya', label: 'Lainnya' },
];

const BY_KEY = new Map(HITUNG_KEYS.map((k) => [k.key, k]));

export function keyInfo(key: string): HitungKey | undefined {
  return BY_KEY.get(key);
}

/** A key as the log and the status name it: its form's display code and name, as its tab reads. */
export const keyLabel = (k: Pick<HitungKey, 'label' | 'title'>): string => codeAndName(k.label, k.title);

export function titleOf(key: string): string {
  return BY_KEY.get(key)?.title ?? 'Tidak Dikenal';
}

export function keysIn(category: HitungCategory | 'all'): HitungKey[] {
  return HITUNG_KEYS.filter((k) => category === 'all' || k.category === category);
}
