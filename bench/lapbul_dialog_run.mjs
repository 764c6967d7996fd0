// The figures of bench/lapbul_dialog_run.sh (which sets the environment and the demo bank up).
// Every figure is printed beside its target; nothing fails on a figure.
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { mariadb } from '../web/tests/browser/common.mjs';
import { env, fillLapbul, openLapbulReport, sleep, startServer, stopBench } from './browser_bench.mjs';

const PREFIX = '202512_0';
const MAIN = env('ROVALT_BENCH_MAIN_DB');
const SYS = env('ROVALT_BENCH_SYS_DB');
const WORK = env('ROVALT_BENCH_WORK');
const LOG = path.join(WORK, 'rovalt-dialog-run.out');

// The server's own time of a form, as its worker logs the end: done, done in parallel, or failed.
// The worker names a key in lower case ("updatedata").
const ENDED = /\[LAPBUL Form ([^\]]+)\] (?:Selesai kalkulasi dalam|Semua \d+ kombinasi berhasil diselesaikan dalam|Gagal kalkulasi setelah) (\d+)ms/;

function serverTimes(from) {
  const times = new Map();
  for (const line of fs.readFileSync(LOG, 'utf8').slice(from).split('\n')) {
    const m = ENDED.exec(line);
    if (m) times.set(m[1].toLowerCase(), Number(m[2]));
  }
  return times;
}

async function main() {
  process.env.ROVALT_BROWSER_MAIN_DB = MAIN;
  process.env.ROVALT_BROWSER_SYS_DB = SYS;
  const { base, proc } = await startServer(WORK, MAIN, SYS, LOG);
  let browser;
  try {
    const { page, again } = await openLapbulReport(base, MAIN, (b) => (browser = b));
    const f06 = `\`${MAIN}_pelaporan\`.\`${PREFIX}_lbi_2018_06\``;
    if (!again || Number(mariadb(`SELECT COUNT(*) FROM ${f06}`).trim()) === 0) {
      console.log(`filling ${PREFIX}...`);
      fillLapbul(WORK, PREFIX, MAIN, SYS);
    }

    await page.goto(`${base}/#/app/lapbul-bpr`);
    await page.reload();
    await page.getByTestId('report-list-card').first().getByRole('button', { name: 'Buka' }).click();
    await page.getByTestId('lapbul-preview').waitFor();
    await page.getByTestId('lapbul-preview').getByRole('button', { name: 'Hitung', exact: true }).click();
    const dialog = page.getByRole('dialog').filter({ hasText: 'ROVALT COMPUTE ENGINE' });
    await dialog.getByText('Daftar Form (30/30)', { exact: true }).waitFor();
    const keys = await dialog.getByTestId(/^lapbul-key-/).evaluateAll((els) => els.map((e) => e.getAttribute('data-testid').slice('lapbul-key-'.length)));
    await dialog.getByRole('button', { name: `Mulai Perhitungan (${keys.length} Form)` }).click();
    const ask = page.getByRole('alertdialog');
    await ask.getByText('Mulai Perhitungan?').waitFor();

    // Each key's time as the page lives it: from its start request to the next key's (or the end).
    const starts = [];
    const onRequest = (req) => {
      const u = new URL(req.url());
      if (req.method() === 'POST' && /\/api\/lapbul\/hitung\/[^/]+\/hitung$/.test(u.pathname)) starts.push([u.pathname.split('/').at(-2), performance.now()]);
    };
    page.on('request', onRequest);
    const logFrom = fs.statSync(LOG).size;
    const t0 = performance.now();
    await ask.getByRole('button', { name: 'Ya, Mulai Hitung' }).click();
    const box = page.getByRole('alertdialog').getByText(/^(Perhitungan Lapbul Selesai!|Perhitungan Selesai dengan Kendala|Perhitungan Dihentikan)$/);
    await box.waitFor({ timeout: 1_800_000 });
    const wall = performance.now() - t0;
    page.off('request', onRequest);
    const outcome = await box.textContent();
    const status = await dialog.getByTestId('lapbul-hitung-status').textContent();

    // The last form's line may land a moment after the page saw it done.
    let times = serverTimes(logFrom);
    for (let i = 0; i < 50 && keys.some((k) => !times.has(k.toLowerCase())); i++) {
      await sleep(100);
      times = serverTimes(logFrom);
    }
    const sum = keys.reduce((a, k) => a + (times.get(k.toLowerCase()) ?? 0), 0);
    const target = 2 * sum + 1000;

    console.log(`\nper form (ms): server = its worker's own time; page = from its start request to the next key's start (the last: to the outcome)`);
    console.log(`${'form'.padEnd(12)}${'server'.padStart(9)}${'page'.padStart(9)}${'gap'.padStart(9)}`);
    for (const k of keys) {
      const i = starts.findIndex(([key]) => key === k);
      const pageMs = i < 0 ? NaN : (starts[i + 1]?.[1] ?? t0 + wall) - starts[i][1];
      const s = times.get(k.toLowerCase());
      console.log(`${k.padEnd(12)}${(s === undefined ? '—' : String(s)).padStart(9)}${(Number.isNaN(pageMs) ? '—' : pageMs.toFixed(0)).padStart(9)}${(s === undefined || Number.isNaN(pageMs) ? '' : (pageMs - s).toFixed(0)).padStart(9)}`);
    }
    const missing = keys.filter((k) => !times.has(k.toLowerCase()));
    if (missing.length) console.log(`no server time logged for: ${missing.join(', ')} (counted as 0 ms)`);
    console.log(`\noutcome: ${outcome} — ${status}`);
    console.log(`machine: ${os.cpus().length} cores, load ${os.loadavg().map((l) => l.toFixed(1)).join(' / ')} (1/5/15 min) — figures under shared load`);
    const s = (ms) => `${(ms / 1000).toFixed(2)} s`;
    console.log(`${keys.length} forms, click to the last form done: ${s(wall)}`);
    console.log(`sum of the server's per-form times:    ${s(sum)}`);
    console.log(`ratio wall / sum:                      ${(wall / sum).toFixed(2)}×`);
    console.log(`target ≤ 2 × sum + 1 s:                ${s(target)}  ${wall <= target ? 'met' : `MISSED by ${s(wall - target)}`}`);
  } finally {
    await stopBench(browser, proc);
  }
}

main().catch((err) => {
  console.error(err?.stack ?? err);
  process.exit(1);
});
