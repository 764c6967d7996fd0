// The SCV reference tables: rows written back by `id`, else `sandi`, `kode` or the first column;
// the rate table opens the rates screen in place of the grid.
import { ReferenceTableEditor } from '@/components/ReferenceTableEditor';
import { referenceKeyColumn } from '@/lib/referenceTables';
import { ScvTingkatBungaLps } from './ScvTingkatBungaLps';
import { RATE_TABLE } from './scvRates';

const rateScreen = (table: string) => (table === RATE_TABLE ? <ScvTingkatBungaLps /> : null);

export function ScvReferensi() {
  return <ReferenceTableEditor prefix="scv_ref" title="Daftar Referensi SCV" testId="scv-setup-reference" partsTestId="scv-reference" keyColumn={referenceKeyColumn} ownScreen={rateScreen} />;
}
