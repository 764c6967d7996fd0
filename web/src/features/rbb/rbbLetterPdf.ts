// Draws the laid-out letter with the PDF writer's own text, so the file is searchable and small.
import { jsPDF } from 'jspdf';
import { layoutLetter, pdfSafeText, type LetterBlock, type Measure } from './rbbLetter';

/** The letter as a PDF of positioned text; every line that does not fit starts a new page. */
export function renderLetterPdf(blocks: LetterBlock[]): Blob {
  return letterPdf(blocks).output('blob');
}

/** The document itself, for callers that read its pages. */
export function letterPdf(blocks: LetterBlock[], compress = true): jsPDF {
  const doc = new jsPDF({ orientation: 'portrait', unit: 'mm', format: 'a4', compress });
  const measure: Measure = (text, size, bold) => {
    doc.setFont('times', bold ? 'bold' : 'normal');
    doc.setFontSize(size);
    return doc.getTextWidth(pdfSafeText(text));
  };
  const layout = layoutLetter(blocks, measure);
  for (let p = 0; p < layout.pages; p++) {
    if (p > 0) doc.addPage('a4', 'portrait');
    for (const r of layout.rules.filter((r) => r.page === p)) {
      doc.setLineWidth(r.weight);
      doc.line(r.x1, r.y, r.x2, r.y);
    }
    for (const t of layout.texts.filter((t) => t.page === p)) {
      doc.setFont('times', t.bold ? 'bold' : 'normal');
      doc.setFontSize(t.size);
      const text = pdfSafeText(t.text);
      doc.text(text, t.x, t.y);
      if (t.underline) {
        doc.setLineWidth(0.2);
        doc.line(t.x, t.y + 0.8, t.x + doc.getTextWidth(text), t.y + 0.8);
      }
    }
  }
  return doc;
}

