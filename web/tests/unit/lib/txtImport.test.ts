// The table an upload file goes to, found by the code its name carries, for both monthly reports.
import { mappingByCode } from '@/lib/import/txtImport';
import { TABLE_MAP_SCV, formOfFile } from '@/features/scv/scvImportLogic';
import { TABLE_MAP_SLIK, segmentOfFile } from '@/features/slik/import/slikImportLogic';

const slik = mappingByCode(segmentOfFile, TABLE_MAP_SLIK);
const scv = mappingByCode(formOfFile, TABLE_MAP_SCV);

describe('mappingByCode', () => {
  it.each([
    ['slik', '0103.600123.2025.12.F06.1.txt', 'slik_f06', slik],
    ['slik', '0103.600123.2025.12.k01.1.txt', 'slik_k01', slik],
    ['slik', '0103.600123.2025.12.Z99.1.txt', undefined, slik],
    ['slik', 'F01.txt', undefined, slik],
    ['scv', 'DK_60012345_20251231_M_R.txt', TABLE_MAP_SCV.DK.template, scv],
    ['scv', 'dn_60012345_20251231_M_R.txt', TABLE_MAP_SCV.DN.template, scv],
    ['scv', 'XY_60012345_20251231_M_R.txt', undefined, scv],
    ['scv', 'catatan.txt', undefined, scv],
  ])('%s %s → %s', (_m, name, template, of) => {
    const found = of(name);
    expect(found?.template).toBe(template);
    if (found) expect(found.columns.length).toBeGreaterThan(0);
  });
});
