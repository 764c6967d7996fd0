// The arithmetic and the rules of the debtor financial and owner screens.

const ID_NUMBER = new Intl.NumberFormat('id-ID', { maximumFractionDigits: 2 });

/** Indonesian thousands dots: 1234567 → "1.234.567". */
export const idNumber = (n: number) => ID_NUMBER.format(n);

export const rp = (n: number) => `Rp ${idNumber(n)}`;

/** A field's number, or 0 for anything that is not one. */
export function n(value: unknown): number {
  if (value === null || value === undefined || value === '') return 0;
  const x = typeof value === 'number' ? value : Number(String(value).trim());
  return Number.isFinite(x) ? x : 0;
}

/** What an amount field shows for a held value: "0" for none, else the sign and the dotted absolute value. */
export function moneyText(value: unknown): string {
  const x = n(value);
  if (x === 0) return '0';
  return `${x < 0 ? '-' : ''}${idNumber(Math.abs(x))}`;
}

/**
 * One keystroke's text of an amount field: only digits and a leading "-" survive. An empty text
 * or a lone "-" stays as typed (value 0); anything else is a whole number, shown dotted.
 */
export function parseMoneyTyping(typed: string): { value: number; text: string } {
  let kept = '';
  for (let i = 0; i < typed.length; i++) {
    const c = typed[i];
    if (c >= '0' && c <= '9') kept += c;
    else if (c === '-' && i === 0) kept += c;
  }
  if (kept === '' || kept === '-') return { value: 0, text: kept };
  const value = Number(kept) || 0;
  return { value, text: moneyText(value) };
}

export const ASSET_CURRENT = ['kas', 'piutang_lancar', 'investasi_lancar', 'aset_lancar_lain'] as const;
export const ASSET_NONCURRENT = ['piutang_tidak_lancar', 'investasi_tidak_lancar', 'aset_tidak_lancar_lain'] as const;
export const LIAB_SHORT = ['pinjaman_jnk_pendek', 'utang_jnk_pendek', 'liabilitas_jnk_pendek_lain'] as const;
export const LIAB_LONG = ['pinjaman_jnk_panjang', 'utang_jnk_panjang', 'liablitas_jnk_panjang_lain'] as const;
export const INCOME = ['pendapatan_operasional', 'pendapatan_non_operasional'] as const;
export const EXPENSE = ['beban_operasional', 'beban_lain_lain'] as const;
export const AMOUNT_FIELDS = [...ASSET_CURRENT, ...ASSET_NONCURRENT, ...LIAB_SHORT, ...LIAB_LONG, 'ekuitas', ...INCOME, ...EXPENSE] as const;

export interface Totals {
  aset_lancar: number;
  aset_tidak_lancar: number;
  aset: number;
  liabilitas_jnk_pendek: number;
  liabilitas_jnk_panjang: number;
  liabilitas: number;
  laba_rugi_bruto: number;
  laba_rugi_sebelum_pajak: number;
  pasiva: number;
  selisih: number;
  balanced: boolean;
  pendapatan: number;
  beban: number;
}

type Form = Readonly<Record<string, unknown>>;
const sum = (f: Form, keys: readonly string[]) => keys.reduce((s, k) => s + n(f[k]), 0);

export function totals(f: Form): Totals {
  const aset_lancar = sum(f, ASSET_CURRENT);
  const aset_tidak_lancar = sum(f, ASSET_NONCURRENT);
  const aset = aset_lancar + aset_tidak_lancar;
  const liabilitas_jnk_pendek = sum(f, LIAB_SHORT);
  const liabilitas_jnk_panjang = sum(f, LIAB_LONG);
  const liabilitas = liabilitas_jnk_pendek + liabilitas_jnk_panjang;
  const pasiva = liabilitas + n(f.ekuitas);
  const selisih = aset - pasiva;
  const laba_rugi_bruto = n(f.pendapatan_operasional) - n(f.beban_operasional);
  const laba_rugi_sebelum_pajak = laba_rugi_bruto + n(f.pendapatan_non_operasional) - n(f.beban_lain_lain);
  return {
    aset_lancar,
    aset_tidak_lancar,
    aset,
    liabilitas_jnk_pendek,
    liabilitas_jnk_panjang,
    liabilitas,
    laba_rugi_bruto,
    laba_rugi_sebelum_pajak,
    pasiva,
    selisih,
    balanced: Math.abs(selisih) < 1,
    pendapatan: sum(f, INCOME),
    beban: sum(f, EXPENSE),
  };
}

/** Today in the machine's zone, YYYY-MM-DD: a statement entered late in the evening keeps its day. */
export function localToday(now: Date = new Date()): string {
  const p = (x: number) => String(x).padStart(2, '0');
  return `${now.getFullYear()}-${p(now.getMonth() + 1)}-${p(now.getDate())}`;
}

/**
 * The body of a financial save. An edit sends the whole loaded row with the form's values; a new
 * entry only the amounts typed, so that saving over a stored statement keeps what was not typed.
 */
export function keuanganBody(form: Form, opts: { editing: boolean; typed: ReadonlySet<string>; nasabahId: string; today?: string }) {
  const t = totals(form);
  const body: Record<string, unknown> = {};
  for (const [k, v] of Object.entries(form)) {
    if (!opts.editing && (AMOUNT_FIELDS as readonly string[]).includes(k) && !opts.typed.has(k)) continue;
    body[k] = v;
  }
  body.nasabah_id = opts.nasabahId || String(form.nasabah_id ?? '');
  body.tgl_laporan = String(form.tgl_laporan ?? '') || opts.today || localToday();
  Object.assign(body, {
    aset: t.aset,
    aset_lancar: t.aset_lancar,
    aset_tidak_lancar: t.aset_tidak_lancar,
    liabilitas: t.liabilitas,
    liabilitas_jnk_pendek: t.liabilitas_jnk_pendek,
    liabilitas_jnk_panjang: t.liabilitas_jnk_panjang,
    laba_rugi_bruto: t.laba_rugi_bruto,
    laba_rugi_sebelum_pajak: t.laba_rugi_sebelum_pajak,
  });
  return body;
}

/** A list reply: the list itself, or an object whose `rows` is the list. */
export function listOf<T>(reply: unknown): T[] | null {
  if (Array.isArray(reply)) return reply as T[];
  const rows = (reply as { rows?: unknown } | null)?.rows;
  return Array.isArray(rows) ? (rows as T[]) : null;
}

// ── Owner codes ──

export interface Code {
  code: string;
  label: string;
  option: string;
}

const codes = (rows: Array<[string, string, string?]>): Code[] => rows.map(([code, label, option]) => ({ code, label, option: `${code} - ${option ?? label}` }));

// prettier-ignore
export const JABATAN: Code[] = codes([
  ['01', 'Komisaris Utama / Ketua Dewan Pengawas'],
  ['02', 'Komisaris / Anggota Dewan Pengawas'],
  ['03', 'Direktur Utama / Ketua Pengurus'],
  ['04', 'Direktur'],
  ['05', 'Pejabat Eksekutif'],
  ['06', 'Pemilik Bukan Pengurus'],
  ['99', 'Lainnya'],
]);
// prettier-ignore
export const IDENTITAS: Code[] = codes([
  ['1', 'KTP / NIK', 'KTP / NIK (WNI)'],
  ['2', 'Paspor',    'Paspor (WNA)'],
  ['9', 'NPWP / Lainnya', 'NPWP / Lainnya (Badan Usaha)'],
]);
// prettier-ignore
export const KELAMIN: Code[] = codes([
  ['L', 'Laki-laki'],
  ['P', 'Perempuan'],
  ['B', 'Badan Usaha'],
]);
export const STATUS_OPTIONS: Code[] = codes([
  ['1', 'Aktif', 'Aktif / Terdaftar'],
  ['2', 'Non-Aktif', 'Tidak Aktif / Berhenti Menjabat'],
]);

export const labelOf = (list: readonly Code[], code: unknown) => list.find((c) => c.code === String(code ?? ''))?.label;

/** Required fields filled and a share from 0 to 100. */
export function pemilikValid(f: Form): boolean {
  if (String(f.nama_pemilik ?? '').trim() === '' || String(f.no_identitas_pemilik ?? '').trim() === '') return false;
  const share = Number(f.pangsa_kepemilikan);
  return Number.isFinite(share) && share >= 0 && share <= 100;
}
