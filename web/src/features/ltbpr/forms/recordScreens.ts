// The single-record, fixed-row, narrative and PDF-chapter forms, keyed by tab.
import { FIXED_ROWS_CONFIGS } from './fixedRowsConfigs';
import { FixedRowsForm } from './FixedRowsForm';
import { NarrativeRowsA0304 } from './NarrativeRowsA0304';
import { PDF_CHAPTERS } from './pdfChapters';
import { PdfChapter } from './PdfChapter';
import { SingleRecordA0301 } from './SingleRecordA0301';
import type { FormScreen } from './types';

const each = (keys: Readonly<Record<string, unknown>>, screen: FormScreen) => Object.fromEntries(Object.keys(keys).map((k) => [k, screen]));

export const RECORD_SCREENS: Readonly<Record<string, FormScreen>> = {
  ltbpr_a0301: SingleRecordA0301,
  ltbpr_a0304: NarrativeRowsA0304,
  ...each(FIXED_ROWS_CONFIGS, FixedRowsForm),
  ...each(PDF_CHAPTERS, PdfChapter),
};
