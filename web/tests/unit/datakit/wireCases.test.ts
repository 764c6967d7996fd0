// The wire case table shared with the server's filter suite: for every case, the setting the user
// made gives exactly the expression the table sends, and the table's own evaluation keeps exactly
// the rows MariaDB keeps for that expression. Run also under another time zone:
//   cd web && TZ=America/Bogota npx vitest run tests/unit/datakit/wireCases.test.ts
import wire from '../../../../tests/filter/wire_cases.json';
import {
  buildCombinedParams,
  filterRows,
  normalizeColumns,
  numericKeySet,
  type ColumnFilterSettings as ColumnFilterSetting,
  type Row,
} from '@/components/datatable/rowModel';

interface WireCase {
  name: string;
  column: string;
  setting: { quick?: string; popover?: ColumnFilterSetting };
  expression: string | null;
  ids: number[];
}

const table = wire.table as { columns: { name: string; sql: string; type?: string }[]; rows: Row[] };
const cases = wire.cases as WireCase[];
const columns = normalizeColumns(table.columns.map((c) => ({ key: c.name, type: c.type })));
const numeric = numericKeySet(columns);

function idsOf(rows: Row[]): number[] {
  return rows.map((r) => Number(r.id)).sort((a, b) => a - b);
}

describe('wire cases', () => {
  it('covers the agreed cases', () => {
    const exprs = cases.map((c) => c.expression);
    expect(exprs).toEqual(expect.arrayContaining(['=001', 'lancar,[empty]', '>=3', '001,002']));
    expect(cases.some((c) => c.column === 'tgl_mulai')).toBe(true);
    expect(numeric.has('plafon')).toBe(true);
    expect(numeric.has('kode_kolektibilitas')).toBe(false);
  });

  it.each(cases.map((c) => [c.name, c] as const))('%s', (_name, c) => {
    const quick = c.setting.quick !== undefined ? { [c.column]: c.setting.quick } : {};
    const pop = c.setting.popover !== undefined ? { [c.column]: c.setting.popover } : {};
    const params = buildCombinedParams(quick, pop, null);
    expect(params[c.column] ?? null).toBe(c.expression);
    expect(idsOf(filterRows(table.rows, columns, numeric, quick, pop))).toEqual(c.ids);
    // The expression itself, typed into the box, means the same locally as on the server.
    if (c.expression !== null) {
      expect(idsOf(filterRows(table.rows, columns, numeric, { [c.column]: c.expression }, {}))).toEqual(c.ids);
    }
  });
});
