// The settings list of GET /api/setting-parameter as the module set-up screens use it: each
// shows the keys of its own prefix, searched by key and value, and saves a row with its loaded
// description so that a save never wipes it.

export interface SettingRow {
  KEYNAME?: string;
  KEYVALUE?: string | null;
  KETERANGAN?: string | null;
}

/** The rows whose key begins with `prefix`, letter case as written. */
export function settingsWithPrefix(list: readonly SettingRow[] | null | undefined, prefix: string): SettingRow[] {
  return (Array.isArray(list) ? list : []).filter((r) => typeof r?.KEYNAME === 'string' && r.KEYNAME.startsWith(prefix));
}

/** The rows whose key or value holds `search`, letter case ignored. */
export function filterSettings(rows: readonly SettingRow[], search: string): SettingRow[] {
  const q = search.trim().toLowerCase();
  if (!q) return [...rows];
  return rows.filter((r) => String(r.KEYNAME ?? '').toLowerCase().includes(q) || String(r.KEYVALUE ?? '').toLowerCase().includes(q));
}

/** The body of one setting's save: its loaded description goes back with it, so saving keeps it. */
export function settingBody(row: SettingRow, value: string) {
  return { keyname: row.KEYNAME ?? '', keyvalue: value, keterangan: row.KETERANGAN ?? '' };
}

export interface SettingRefusal {
  title: string;
  text: string;
}

/** Why a new key of the module `prefix` is refused, checked in this order; null when it may be added. */
export function newSettingRefusal(name: string, value: string, rows: readonly SettingRow[], prefix: string): SettingRefusal | null {
  if (name.trim() === '' || value.trim() === '') return { title: 'Input Kurang', text: 'KEYNAME dan VALUE harus diisi.' };
  if (!name.startsWith(prefix)) return { title: 'Format KEYNAME Salah', text: `KEYNAME harus diawali dengan '${prefix}'` };
  if (rows.some((r) => r.KEYNAME === name)) return { title: 'KEYNAME Sudah Ada', text: 'KEYNAME sudah ada, gunakan KEYNAME lain.' };
  return null;
}
