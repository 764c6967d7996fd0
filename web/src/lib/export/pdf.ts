// The PDF of a report table, for downloads and for printing. The standard PDF fonts know only
// Latin-1, so names with other letters and the "•" of the subtitles would print as garbage: the
// document embeds DejaVu Sans Condensed (only the glyphs used end up in the file), loaded on
// demand like the PDF writer itself.
import type { jsPDF as JsPdfDoc } from 'jspdf';
import { clickDownloadLink } from '../fileSave';
import { loadPdfKit } from './loaders';
import { columnAlign, columnLabel, pdfCellText, type ReportColumn, type ReportRow } from './reportTable';

export type { ReportColumn, ReportRow } from './reportTable';

export interface PdfTableOptions {
  /** Printed at the top; "Laporan Pelaporan" when absent. */
  title?: string;
  subtitle?: string;
  columns: ReportColumn[];
  data: ReportRow[];
}

export interface ExportPdfOptions extends PdfTableOptions {
  /** ".pdf" is appended unless the name already ends so. */
  fileName: string;
}

export interface PdfPaper {
  format: 'a2' | 'a3' | 'a4';
  fontSize: number;
  cellPadding: number;
}

/** Wide tables get larger paper and smaller text, so that a row still fits across one page. */
export function pdfPaperFor(columnCount: number): PdfPaper {
  if (columnCount > 25) return { format: 'a2', fontSize: 5.5, cellPadding: 1.5 };
  if (columnCount > 12) return { format: 'a3', fontSize: 6.5, cellPadding: 2 };
  return { format: 'a4', fontSize: 7, cellPadding: 2.5 };
}

const FONT = 'DejaVuSansCondensed';
const SLATE_800: [number, number, number] = [30, 41, 59];
const SLATE_500: [number, number, number] = [100, 116, 139];
const SLATE_50: [number, number, number] = [248, 250, 252];
const GRID_LINE: [number, number, number] = [203, 213, 225];

interface FontFiles {
  regular: string;
  bold: string;
}

let fonts: Promise<FontFiles> | null = null;

function base64OfDataUrl(url: string): string {
  return url.slice(url.indexOf(',') + 1);
}

function loadFonts(): Promise<FontFiles> {
  fonts ??= Promise.all([
    import('@/assets/fonts/DejaVuSansCondensed.ttf?inline'),
    import('@/assets/fonts/DejaVuSansCondensed-Bold.ttf?inline'),
  ])
    .then(([r, b]) => ({ regular: base64OfDataUrl(r.default), bold: base64OfDataUrl(b.default) }))
    .catch((err: unknown) => {
      fonts = null;
      throw new Error(`Modul PDF tidak dapat dimuat: ${err instanceof Error ? err.message : String(err)}`);
    });
  return fonts;
}

function embedFonts(doc: JsPdfDoc, files: FontFiles): void {
  doc.addFileToVFS(`${FONT}.ttf`, files.regular);
  doc.addFont(`${FONT}.ttf`, FONT, 'normal');
  doc.addFileToVFS(`${FONT}-Bold.ttf`, files.bold);
  doc.addFont(`${FONT}-Bold.ttf`, FONT, 'bold');
}

/** The report table as a landscape PDF. Rejects when the PDF writer or its font cannot load. */
export async function generatePdfBlob({ title, subtitle, columns, data }: PdfTableOptions): Promise<Blob> {
  const [{ jsPDF, autoTable }, files] = await Promise.all([loadPdfKit(), loadFonts()]);
  const paper = pdfPaperFor(columns.length);
  const doc = new jsPDF({ orientation: 'landscape', unit: 'pt', format: paper.format, compress: true });
  embedFonts(doc, files);

  doc.setFont(FONT, 'bold');
  doc.setFontSize(13);
  doc.setTextColor(...SLATE_800);
  doc.text(title || 'Laporan Pelaporan', 36, 36);
  if (subtitle) {
    doc.setFont(FONT, 'normal');
    doc.setFontSize(9);
    doc.setTextColor(...SLATE_500);
    doc.text(subtitle, 36, 50);
  }

  const columnStyles: Record<number, { halign: 'left' | 'center' | 'right' }> = {};
  columns.forEach((col, i) => (columnStyles[i] = { halign: columnAlign(col) }));

  autoTable(doc, {
    startY: subtitle ? 65 : 52,
    theme: 'grid',
    head: [columns.map(columnLabel)],
    body: data.map((row) => columns.map((col) => pdfCellText(col, row))),
    margin: { top: 30, right: 30, bottom: 30, left: 30 },
    showHead: 'everyPage',
    styles: {
      font: FONT,
      fontStyle: 'normal',
      fontSize: paper.fontSize,
      cellPadding: paper.cellPadding,
      overflow: 'linebreak',
      valign: 'middle',
      textColor: SLATE_800,
      lineColor: GRID_LINE,
      lineWidth: 0.4,
    },
    headStyles: { fillColor: SLATE_800, textColor: [255, 255, 255], fontStyle: 'bold', halign: 'center' },
    alternateRowStyles: { fillColor: SLATE_50 },
    columnStyles,
    // Column alignment is for the figures; the header row stays centred whatever it is.
    didParseCell: (hook: { section: string; cell: { styles: { halign: string } } }) => {
      if (hook.section === 'head') hook.cell.styles.halign = 'center';
    },
  });

  return new Blob([doc.output('arraybuffer')], { type: 'application/pdf' });
}

export function withExtension(name: string, ext: string): string {
  return name.toLowerCase().endsWith(ext) ? name : `${name}${ext}`;
}

/** Builds the PDF and saves it as a download; a failure is logged and passed on. */
export async function exportPdf({ fileName, ...table }: ExportPdfOptions): Promise<void> {
  try {
    const blob = await generatePdfBlob(table);
    clickDownloadLink(URL.createObjectURL(blob), withExtension(fileName, '.pdf'), 45_000);
  } catch (err) {
    console.error('Gagal export PDF', err);
    throw err;
  }
}
