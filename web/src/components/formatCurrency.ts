/**
 * Rupiah amount in Indonesian notation: "." between thousands, "," before at most three
 * decimals, "-" in front of a negative amount. Empty, null, missing or non-numeric input gives "".
 */
export function formatCurrency(value: unknown): string {
  if (value === null || value === undefined || value === '') return '';
  const n = Number(value);
  if (!Number.isFinite(n)) return '';
  const [whole, decimals] = Math.abs(n).toFixed(3).split('.');
  const grouped = whole.replace(/\B(?=(\d{3})+(?!\d))/g, '.');
  const fraction = decimals.replace(/0+$/, '');
  return (n < 0 ? '-' : '') + grouped + (fraction ? ',' + fraction : '');
}
