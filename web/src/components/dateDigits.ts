// Regulator forms write dates as eight digits (YYYYMMDD); the database and imports hand
// them over in several other shapes, which the date fields turn into that one form.

/** True when `digits` is exactly YYYYMMDD of a real calendar date. */
export function isRealDate(digits: string): boolean {
  const m = /^(\d{4})(\d{2})(\d{2})$/.exec(digits);
  if (!m) return false;
  const [y, mo, d] = [Number(m[1]), Number(m[2]), Number(m[3])];
  const date = new Date(Date.UTC(y, mo - 1, d));
  return date.getUTCFullYear() === y && date.getUTCMonth() === mo - 1 && date.getUTCDate() === d;
}

const pad = (n: number, width: number) => String(n).padStart(width, '0');

/**
 * The shown text of a date value: empty for the database's "no date" markers, YYYYMMDD for
 * year-month-day texts, day-first texts and Date objects, and anything unreadable as it is.
 */
export function toDateDigits(value: unknown): string {
  if (value === null || value === undefined) return '';
  if (value instanceof Date) {
    if (Number.isNaN(value.getTime())) return '';
    return pad(value.getFullYear(), 4) + pad(value.getMonth() + 1, 2) + pad(value.getDate(), 2);
  }
  const text = String(value).trim();
  if (text === '' || text === 'null' || text === '0000-00-00' || text === '00000000' || text.startsWith('0001-01-01')) {
    return '';
  }
  const ymd = /^(\d{4})-(\d{2})-(\d{2})/.exec(text);
  if (ymd) return ymd[1] + ymd[2] + ymd[3];
  const dmy = /^(\d{1,2})[/-](\d{1,2})[/-](\d{4})$/.exec(text);
  if (dmy) {
    const digits = dmy[3] + pad(Number(dmy[2]), 2) + pad(Number(dmy[1]), 2);
    if (isRealDate(digits)) return digits;
  }
  return text;
}
