// Dates as the bank's staff read them: day, Indonesian month name, year.

export const BULAN_NAMES = ['Januari', 'Februari', 'Maret', 'April', 'Mei', 'Juni', 'Juli', 'Agustus', 'September', 'Oktober', 'November', 'Desember'] as const;

/** "1 Januari 2024" from YYYY-MM-DD (or YYYYMMDD); "" when it is none. */
export function longDate(text: string): string {
  const m = /^(\d{4})-?(\d{2})-?(\d{2})/.exec(text);
  if (!m) return '';
  const month = Number(m[2]);
  if (month < 1 || month > 12) return '';
  return `${Number(m[3])} ${BULAN_NAMES[month - 1]} ${m[1]}`;
}

/** "Desember 2025" from a YYYYMM period (longer periods too); the text itself when it is none. */
export function monthYear(periode: string): string {
  const m = /^(\d{4})(\d{2})/.exec(periode);
  const month = m ? Number(m[2]) : 0;
  return m && month >= 1 && month <= 12 ? `${BULAN_NAMES[month - 1]} ${m[1]}` : periode;
}

/**
 * The fortnight that ends on a YYYYMMDD report date: "2 Januari 2024 – 15 Januari 2024" for
 * 20240115. A shorter text is shown as it is, an empty one as "-".
 */
export function fortnightText(periode: string): string {
  if (!periode) return '-';
  const m = /^(\d{4})(\d{2})(\d{2})/.exec(periode);
  if (periode.length < 8 || !m) return periode;
  // Noon UTC keeps the day arithmetic clear of any zone's midnight.
  const end = new Date(Date.UTC(Number(m[1]), Number(m[2]) - 1, Number(m[3]), 12));
  if (Number.isNaN(end.getTime())) return periode;
  const start = new Date(end.getTime() - 13 * 86_400_000);
  const iso = (d: Date) => d.toISOString().slice(0, 10);
  return `${longDate(iso(start))} – ${longDate(iso(end))}`;
}
