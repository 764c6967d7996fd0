// Shared parts of the browser benchmarks: Debian's chromium through the page's playwright-core,
// the environment they need, quantiles, the heap after a collection, a scripted scroll's frame
// intervals, the element that scrolls a table, and the printed table of figures.
import { createRequire } from 'node:module';
import path from 'node:path';
import { fileURLToPath } from 'node:url';

const web = path.join(path.dirname(fileURLToPath(import.meta.url)), '..', 'web');
export const { chromium } = createRequire(path.join(web, 'package.json'))('playwright-core');

export const env = (n) => {
  if (!process.env[n]) throw new Error(`${n} is not set`);
  return process.env[n];
};

export const sleep = (ms) => new Promise((r) => setTimeout(r, ms));

export function quantile(values, q) {
  const sorted = [...values].sort((a, b) => a - b);
  return sorted.length ? sorted[Math.min(sorted.length - 1, Math.floor(q * sorted.length))] : NaN;
}

/** The page's JS heap in MB, right after a garbage collection. */
export async function heapMb(cdp) {
  await cdp.send('HeapProfiler.collectGarbage');
  return (await cdp.send('Runtime.getHeapUsage')).usedSize / 1048576;
}

/**
 * Scrolls the element a fixed step each frame for `frames` frames (at most 20 s, so a slow table
 * still gets its figures) and returns the frame intervals; `window.__longTasks`, when an init
 * script collects long tasks there, gives those seen meanwhile.
 */
export function scrollFrames(page, selector, frames) {
  return page.evaluate(
    ([sel, count]) =>
      new Promise((resolve) => {
        const el = document.querySelector(sel);
        const gaps = [];
        if (window.__longTasks) window.__longTasks.length = 0;
        let last = performance.now();
        const started = last;
        let n = 0;
        const step = () => {
          const now = performance.now();
          gaps.push(now - last);
          last = now;
          el.scrollTop += 120;
          if (++n < count && now - started < 20_000) requestAnimationFrame(step);
          else resolve({ gaps: gaps.slice(1), longTasks: [...(window.__longTasks ?? [])] });
        };
        requestAnimationFrame(step);
      }),
    [selector, frames],
  );
}

/** Marks the nearest scrolling ancestor of `selector` with `data-bench-scroll`; false without one. */
export function markScroller(page, selector) {
  return page.evaluate((sel) => {
    for (const old of document.querySelectorAll('[data-bench-scroll]')) old.removeAttribute('data-bench-scroll');
    let el = document.querySelector(sel);
    while (el && !(el.scrollHeight > el.clientHeight && getComputedStyle(el).overflowY !== 'visible')) el = el.parentElement;
    if (el) el.setAttribute('data-bench-scroll', '');
    return Boolean(el);
  }, selector);
}

/** Resolves after the next two frames: what was rendered is painted. */
export const painted = (page) => page.evaluate(() => new Promise((r) => requestAnimationFrame(() => requestAnimationFrame(r))));

/** Prints figure rows `[name, measured, target]` as aligned columns. */
export function printTable(rows) {
  const w = Math.max(...rows.map((r) => r[0].length));
  const v = Math.max(...rows.map((r) => r[1].length));
  console.log(`${'figure'.padEnd(w)}  ${'measured'.padEnd(v)}  target`);
  for (const [name, value, target] of rows) console.log(`${name.padEnd(w)}  ${value.padEnd(v)}  ${target}`);
}
