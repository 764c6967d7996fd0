// The data table and its companions, importable from one place.
export * from './rowModel';
export * from './DataTable';
export * from './DataTableKeys';
export * from './ExcelColumnFilter';
export * from './KeyboardShortcutsModal';
export * from './RowDetailDrawer';
export * from './ColumnVisibilityModal';
export * from './columnFormat';
export * from './rowEditor';
export * from './useRowEditor';
export * from './EditorFields';
