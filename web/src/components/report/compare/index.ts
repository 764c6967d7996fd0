export {
  SYSTEM_EXCLUDE_COLUMNS,
  compareTablesSync,
  makeKey,
  normalizeValue,
  type ChangedEntry,
  type CompareResult,
  type CompareRow,
} from './compareCore';
export { WORKER_THRESHOLD, compareTables, type CompareOptions } from './compareTables';
export { buildCompareWorkbook, compareFileName, exportCompareList, type CompareKind } from './compareExport';
export { CompareSummarySection, type CompareSummarySectionProps } from './CompareSummarySection';
