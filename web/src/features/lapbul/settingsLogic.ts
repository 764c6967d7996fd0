// The LAPBUL settings screen's rules: which keys it shows, which of them a save sends, and the
// body of each PUT (the loaded description goes back, so a save never wipes it).

export interface SettingRow {
  KEYNAME?: string;
  KEYVALUE?: string | null;
  KETERANGAN?: string | null;
}

export const LAPBUL_KEY_PREFIX = 'LBI_';

export function lapbulSettings(list: unknown): SettingRow[] {
  if (!Array.isArray(list)) return [];
  return (list as SettingRow[]).filter((r) => typeof r?.KEYNAME === 'string' && r.KEYNAME.startsWith(LAPBUL_KEY_PREFIX));
}

/** The rows whose key, value or description holds `search`, letter case ignored. */
export function searchSettings(rows: readonly SettingRow[], search: string): SettingRow[] {
  const q = search.trim().toLowerCase();
  if (!q) return [...rows];
  return rows.filter((r) => [r.KEYNAME, r.KEYVALUE, r.KETERANGAN].some((v) => String(v ?? '').toLowerCase().includes(q)));
}

export interface SettingPut {
  keyname: string;
  body: { keyname: string; keyvalue: string; keterangan: string };
}

/** One PUT per shown key whose value was changed; untouched keys are left as stored. */
export function settingsToSave(shown: readonly SettingRow[], values: Readonly<Record<string, string>>): SettingPut[] {
  const out: SettingPut[] = [];
  for (const r of shown) {
    const key = r.KEYNAME ?? '';
    if (key === '' || !(key in values)) continue;
    const value = values[key];
    if (value === (r.KEYVALUE ?? '')) continue;
    out.push({ keyname: key, body: { keyname: key, keyvalue: value, keterangan: r.KETERANGAN ?? '' } });
  }
  return out;
}

/** A new key must carry the module's prefix and be a plain name (letters, digits, "_"). */
export function newKeyRefusal(key: string, existing: readonly SettingRow[]): string | null {
  const k = key.trim().toUpperCase();
  if (!/^LBI_[A-Z0-9_]+$/.test(k)) return 'Nama parameter harus diawali LBI_ dan hanya berisi huruf, angka atau _';
  if (existing.some((r) => r.KEYNAME === k)) return `Parameter ${k} sudah ada`;
  return null;
}
