import { describe, expect, it } from 'vitest';
import { PDF_MAP_LTBPRK, TABLE_MAP_LTBPRK, isLtbprkFile, pdfMapOf, textMapOf, textRows } from '@/features/ltbpr/ltbprFileMaps';

describe('LTBPRK file names', () => {
  it.each([
    ['LTBPRK-E0500-R-A-20251231-600123-01.txt', true, 'ltbpr_E0500', undefined],
    ['ltbprk-e0500-r-a-20251231-600123-01.TXT', true, 'ltbpr_E0500', undefined],
    ['LTBPRK-A05072-R-A-20251231-600123-01.txt', true, 'ltbpr_A05072', undefined],
    ['LTBPRK-A0506-K-A-20251231-600123-01.txt', true, 'ltbpr_A0506', undefined],
    ['LTBPRK-C0100-R-A-20251231-600123-01.pdf', true, undefined, 'formc0100'],
    ['LTBPRK-X9999-R-A-20251231-600123-01.pdf', false, undefined, undefined],
    ['LTBPRK-E0500-R-A-20251231-600123-01.csv', false, 'ltbpr_E0500', undefined],
    ['E0500-R-A-20251231.txt', false, undefined, undefined],
  ])('%s: offered %s, text form %s, PDF form %s', (name, offered, template, form) => {
    expect(isLtbprkFile(name)).toBe(offered);
    expect(textMapOf(name)?.template).toBe(template);
    expect(pdfMapOf(name)?.form).toBe(form);
  });

  it('maps the 22 text forms and the 7 PDF chapters, every text form from flag_detail and kode_komponen', () => {
    expect(Object.keys(TABLE_MAP_LTBPRK)).toHaveLength(22);
    expect(Object.values(PDF_MAP_LTBPRK).map((m) => m.template)).toEqual(['ltbpr_A0305', 'ltbpr_A0400', 'ltbpr_A0503', 'ltbpr_A0504', 'ltbpr_C0100', 'ltbpr_D0000', 'ltbpr_F0000']);
    for (const m of Object.values(TABLE_MAP_LTBPRK)) expect(m.columns.slice(0, 2)).toEqual(['flag_detail', 'kode_komponen']);
    expect(TABLE_MAP_LTBPRK['LTBPRK-E0500'].columns).toEqual(['flag_detail', 'kode_komponen', 'jml_direksi', 'nom_direksi', 'jml_komisaris', 'nom_komisaris']);
    expect(TABLE_MAP_LTBPRK['LTBPRK-E1000'].columns.at(-1)).toBe('keterangan');
  });
});

describe('LTBPRK text lines', () => {
  const cols = TABLE_MAP_LTBPRK['LTBPRK-E0500'].columns;

  it('takes the detail lines only: not the header, not the footer and what follows it, not a one-field line; fields trimmed, empty or missing null', () => {
    const text = [
      'H01|010201|600123|2025-12-31|LTBPRK|E0500|0|',
      'D01|611| 3 |1500000.00||',
      '',
      'lonely',
      'D01|612|2',
      'F01|Catatan pertama',
      'baris kedua|catatan',
      '',
    ].join('\r\n');
    expect(textRows(text, cols)).toEqual([
      { flag_detail: 'D01', kode_komponen: '611', jml_direksi: '3', nom_direksi: '1500000.00', jml_komisaris: null, nom_komisaris: null },
      { flag_detail: 'D01', kode_komponen: '612', jml_direksi: '2', nom_direksi: null, jml_komisaris: null, nom_komisaris: null },
    ]);
  });

  it.each([
    ['header only', 'H01|010201|600123|2025-12-31|LTBPRK|E0500|0|\r\n'],
    ['header and footer', 'H01|010201|600123|2025-12-31|LTBPRK|E0500|0|\nF01|x\n'],
    ['empty', ''],
  ])('%s gives no rows', (_, text) => {
    expect(textRows(text, cols)).toEqual([]);
  });
});
