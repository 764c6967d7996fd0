// Times of day on the page are the bank's: Western Indonesian Time, whatever zone the machine
// running the browser is set to. The server writes its own log lines in its machine's local
// time, which may be another zone (often UTC); such a line is moved into WIB by the whole
// offset between its clock and the page's at the moment the line arrived.

export const WIB_ZONE = 'Asia/Jakarta';

const JAKARTA_DAY = new Intl.DateTimeFormat('en-CA', { timeZone: WIB_ZONE, year: 'numeric', month: '2-digit', day: '2-digit' });

/** Today at the bank (YYYY-MM-DD): a report made after midnight in Jakarta is the new day's, whatever the machine's zone. */
export function todayJakarta(now: Date = new Date()): string {
  return JAKARTA_DAY.format(now);
}

const CLOCK = new Intl.DateTimeFormat('en-GB', { timeZone: WIB_ZONE, hour: '2-digit', minute: '2-digit', second: '2-digit', hourCycle: 'h23' });

/** "HH:MM:SS" in WIB, the separator given ("14.05.09" for the Indonesian form). */
export function wibClock(d: Date, sep = ':'): string {
  const text = CLOCK.format(d);
  return sep === ':' ? text : text.replace(/:/g, sep);
}

const DAY = 86_400;

function secondsOf(hms: string): number | null {
  const m = /^(\d{2})[:.](\d{2})[:.](\d{2})$/.exec(hms);
  if (!m) return null;
  return Number(m[1]) * 3600 + Number(m[2]) * 60 + Number(m[3]);
}

function clockOf(seconds: number, sep: string): string {
  const s = ((seconds % DAY) + DAY) % DAY;
  const two = (n: number) => String(n).padStart(2, '0');
  return [Math.floor(s / 3600), Math.floor((s % 3600) / 60), s % 60].map(two).join(sep);
}

/**
 * A server line's time of day in WIB. `receivedWib` is the page's WIB clock when the line was
 * read; the line was written shortly before, so the difference between the two clocks, rounded
 * to the quarter hour (zones differ by whole quarters), is the server's offset from WIB.
 * A time that cannot be read is left as it is.
 */
export function serverClockToWib(serverTime: string, receivedWib: string, sep = ':'): string {
  const server = secondsOf(serverTime);
  const page = secondsOf(receivedWib);
  if (server === null || page === null) return serverTime;
  let diff = (((page - server) % DAY) + DAY) % DAY;
  if (diff > DAY / 2) diff -= DAY;
  const offset = Math.round(diff / 900) * 900;
  return clockOf(server + offset, sep);
}
