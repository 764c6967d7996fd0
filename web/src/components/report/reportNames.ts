// Report names as the register stores them ("Pelaporan SLIK 2024_03") read badly in a list;
// the list shows the month by name.

export const bulanIndo = [
  'JANUARI',
  'FEBRUARI',
  'MARET',
  'APRIL',
  'MEI',
  'JUNI',
  'JULI',
  'AGUSTUS',
  'SEPTEMBER',
  'OKTOBER',
  'NOVEMBER',
  'DESEMBER',
] as const;

const DATED_NAME = /^(PELAPORAN SLIK(?: LUNAS)?)\s+(\d{4})[-_]?(\d{2})$/i;

function monthName(mm: string): string | undefined {
  const m = Number(mm);
  return /^\d{2}$/.test(mm) && m >= 1 && m <= 12 ? bulanIndo[m - 1] : undefined;
}

/** The name a list shows for a report name and its period (YYYYMM); "-" when there is no name. */
export function formatNamaLaporan(nama: string | null | undefined, periode?: string | null): string {
  if (!nama) return '-';
  const dated = DATED_NAME.exec(nama);
  if (dated) {
    const month = monthName(dated[3]);
    if (month) return `${dated[1].toUpperCase()} ${month} ${dated[2]}`;
  }
  if (nama.trim().toUpperCase() === 'PELAPORAN SLIK' && periode && periode.length === 6) {
    const month = monthName(periode.slice(4));
    if (month) return `PELAPORAN SLIK ${month} ${periode.slice(0, 4)}`;
  }
  return nama;
}
