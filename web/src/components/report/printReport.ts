// The ways a report reaches a printer, best first: the desktop window opens the PDF in the
// system's PDF program itself; a browser asks the server to do the same; a browser without a
// reachable server prints an HTML copy of the sheet from a hidden frame.
import { API_CONFIG } from '@/lib/baseUrl';
import { desktopMethod } from '@/lib/desktop';
import { generatePdfBlob } from '@/lib/export/pdf';
import { columnAlign, columnLabel, printCellText, type ReportColumn, type ReportRow } from '@/lib/export/reportTable';
import { blobToBase64 } from '@/lib/fileTypes';

export interface PrintSheet {
  title: string;
  subtitle?: string;
  formKey: string;
  periode: string;
  columns: ReportColumn[];
  rows: ReportRow[];
}

export type PrintRoute = 'desktop' | 'server' | 'frame';

/** Shows a notice in the dialog; `clearAfterMs` takes it away again. */
export type Notify = (text: string, clearAfterMs?: number) => void;

export const NOTICE_PREPARING = 'Menyiapkan dokumen cetak presisi...';
export const NOTICE_DESKTOP = 'Membuka dokumen di Preview / PDF... Tekan Cmd+P atau Ctrl+P untuk mencetak.';
export const NOTICE_SERVER = 'Dokumen berhasil dibuka di aplikasi pembaca PDF sistem!';

/** The PDF's subtitle always names the period: a printout lying on a desk must say which month it is. */
export function pdfSubtitle(subtitle: string | undefined, periode: string): string {
  return subtitle ? `${subtitle} • Periode: ${periode}` : `Periode: ${periode}`;
}

export function printFileTitle(formKey: string, periode: string): string {
  return `${formKey}_${periode}`;
}

export function reportPdf(sheet: PrintSheet): Promise<Blob> {
  return generatePdfBlob({
    title: sheet.title,
    subtitle: pdfSubtitle(sheet.subtitle, sheet.periode),
    columns: sheet.columns,
    data: sheet.rows,
  });
}

async function openOnServer(title: string, base64: string): Promise<boolean> {
  try {
    const res = await fetch(`${API_CONFIG.BASE_URL}/printer/open-pdf`, {
      method: 'POST',
      headers: { 'Content-Type': 'application/json' },
      body: JSON.stringify({ title, base64 }),
    });
    if (res.ok) return true;
    console.warn(`Server tidak membuka PDF (HTTP ${res.status}); mencetak lewat bingkai halaman.`);
  } catch (err) {
    console.warn('Server tidak dapat dihubungi untuk membuka PDF; mencetak lewat bingkai halaman.', err);
  }
  return false;
}

/** Prints the sheet by the first way that works and tells which one it was. */
export async function printReport(sheet: PrintSheet, notify: Notify): Promise<PrintRoute> {
  notify(NOTICE_PREPARING);
  const base64 = await blobToBase64(await reportPdf(sheet));
  const title = printFileTitle(sheet.formKey, sheet.periode);

  const printPdf = desktopMethod('PrintPdfDocument');
  if (printPdf) {
    notify(NOTICE_DESKTOP, 6000);
    await printPdf(title, base64);
    return 'desktop';
  }
  if (await openOnServer(title, base64)) {
    notify(NOTICE_SERVER, 6000);
    return 'server';
  }
  await printViaFrame(sheet);
  return 'frame';
}

const FRAME_CSS = `
@page { size: landscape; margin: 8mm 10mm; }
* { box-sizing: border-box; }
html, body { margin: 0; padding: 0; }
body { font-family: 'DejaVu Sans', 'Segoe UI', Arial, sans-serif; font-size: 8pt; color: #0f172a;
  -webkit-print-color-adjust: exact; print-color-adjust: exact; }
.head { display: flex; justify-content: space-between; align-items: flex-end; gap: 12px;
  border-bottom: 2px solid #1e293b; padding-bottom: 5px; margin-bottom: 8px; }
.head h1 { font-size: 13pt; font-weight: bold; margin: 0 0 2px; letter-spacing: 0.02em; }
.meta, .stamp { color: #475569; }
.stamp { text-align: right; white-space: nowrap; }
table { width: 100%; border-collapse: collapse; }
thead { display: table-header-group; }
tr { page-break-inside: avoid; break-inside: avoid; }
th { background: #1e293b; color: #ffffff; font-weight: bold; text-align: center; padding: 3px 4px;
  border: 1px solid #1e293b; }
td { padding: 2px 4px; border: 1px solid #cbd5e1; vertical-align: middle; }
tbody tr:nth-child(even) td { background: #f1f5f9; }
td.no { text-align: center; color: #64748b; white-space: nowrap; }
td.money { text-align: right; white-space: nowrap;
  font-family: 'DejaVu Sans Mono', Consolas, 'Courier New', monospace; }
.foot { display: flex; justify-content: space-between; margin-top: 8px; padding-top: 4px;
  border-top: 1px solid #cbd5e1; color: #64748b; }
`;

function el<K extends keyof HTMLElementTagNameMap>(doc: Document, tag: K, text?: string, className?: string): HTMLElementTagNameMap[K] {
  const node = doc.createElement(tag);
  if (text !== undefined) node.appendChild(doc.createTextNode(text));
  if (className) node.className = className;
  return node;
}

/**
 * Writes the sheet into `doc`. Every label and value goes in as a text node: report rows hold
 * whatever the bank typed, and none of it may become markup in a document that is printed.
 */
export function fillPrintDocument(doc: Document, sheet: PrintSheet, printedAt = new Date()): void {
  doc.title = `${sheet.title} - ${sheet.formKey} (${sheet.periode})`;
  const style = doc.createElement('style');
  style.appendChild(doc.createTextNode(FRAME_CSS));
  doc.head.appendChild(style);

  const head = el(doc, 'div', undefined, 'head');
  const left = el(doc, 'div');
  left.appendChild(el(doc, 'h1', sheet.title.toUpperCase()));
  let meta = `Formulir: ${sheet.formKey} • Periode: ${sheet.periode}`;
  if (sheet.subtitle) meta += ` • ${sheet.subtitle}`;
  left.appendChild(el(doc, 'div', meta, 'meta'));
  const right = el(doc, 'div', undefined, 'stamp');
  right.appendChild(el(doc, 'div', `Dicetak: ${printedAt.toLocaleString('id-ID')}`));
  right.appendChild(el(doc, 'div', `Total Data: ${sheet.rows.length} baris • Kolom: ${sheet.columns.length}`));
  head.append(left, right);

  const table = el(doc, 'table');
  const headRow = el(doc, 'tr');
  headRow.appendChild(el(doc, 'th', '#'));
  for (const col of sheet.columns) headRow.appendChild(el(doc, 'th', columnLabel(col)));
  table.appendChild(el(doc, 'thead')).appendChild(headRow);
  const body = table.appendChild(el(doc, 'tbody'));
  sheet.rows.forEach((row, i) => {
    const tr = el(doc, 'tr');
    tr.appendChild(el(doc, 'td', String(i + 1), 'no'));
    for (const col of sheet.columns) {
      const td = el(doc, 'td', printCellText(col, row), col.isCurrency ? 'money' : undefined);
      if (!col.isCurrency) td.style.textAlign = columnAlign(col);
      tr.appendChild(td);
    }
    body.appendChild(tr);
  });

  const foot = el(doc, 'div', undefined, 'foot');
  foot.append(
    el(doc, 'span', 'ROVALT Enterprise Zuzov — Sistem Otomasi Pelaporan Bank Terintegrasi'),
    el(doc, 'span', 'Dokumen Resmi Perbankan'),
  );
  doc.body.append(head, table, foot);
}

/** Prints the sheet from an invisible frame; resolves once the browser's print has been called. */
export function printViaFrame(sheet: PrintSheet): Promise<void> {
  const frame = document.createElement('iframe');
  frame.setAttribute('aria-hidden', 'true');
  frame.tabIndex = -1;
  frame.title = 'Cetak Laporan';
  frame.dataset.rovaltPrintFrame = '';
  Object.assign(frame.style, { position: 'fixed', right: '0', bottom: '0', width: '0', height: '0', border: '0' });
  document.body.appendChild(frame);
  const doc = frame.contentDocument;
  if (!doc) {
    frame.remove();
    return Promise.reject(new Error('Bingkai cetak tidak dapat dibuat'));
  }
  // A frame without an address may swap its first empty document for another one once it has
  // loaded; writing a fixed skeleton pins the document that is filled below.
  doc.open();
  doc.write('<!DOCTYPE html><html><head><meta charset="utf-8"></head><body></body></html>');
  doc.close();
  fillPrintDocument(doc, sheet);

  const before = document.activeElement instanceof HTMLElement ? document.activeElement : null;
  return new Promise((resolve, reject) => {
    setTimeout(() => {
      try {
        const win = frame.contentWindow;
        if (!win) throw new Error('Bingkai cetak tidak tersedia');
        win.focus();
        win.print();
        // Keys would otherwise go to the frame until it is removed: Escape would not close the
        // dialog the user returns to.
        window.focus();
        if (before?.isConnected) before.focus();
        resolve();
      } catch (err) {
        reject(err instanceof Error ? err : new Error(String(err)));
      } finally {
        setTimeout(() => frame.remove(), 4000);
      }
    }, 250);
  });
}
