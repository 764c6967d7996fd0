import { expect, test } from 'vitest';
import { MAX_PDF_BYTES, captionOf, isPdfName, pdfSizeRefusal, sizeKb } from '@/features/events/eventUi';

test.each([
  [MAX_PDF_BYTES, null],
  [MAX_PDF_BYTES + 1, 'Ukuran berkas melebihi 20 MB'],
  [0, null],
])('a file of %i bytes: %j', (size, refusal) => expect(pdfSizeRefusal({ size })).toBe(refusal));

test.each([
  ['laporan.pdf', true],
  ['LAPORAN.PDF', true],
  ['laporan.docx', false],
  ['laporan.pdf.exe', false],
])('%s is a PDF name: %s', (name, ok) => expect(isPdfName(name)).toBe(ok));

test('captions fall back to the code or the given text, sizes show one decimal of KB', () => {
  const list = [['1', '1 - Satu']] as const;
  expect(captionOf(list, '1')).toBe('1 - Satu');
  expect(captionOf(list, '7')).toBe('7');
  expect(captionOf(list, '7', 'Kode 7')).toBe('Kode 7');
  expect(sizeKb(1536)).toBe('1.5');
  expect(sizeKb(undefined)).toBe('0.0');
});
