// The package step: findings counted and announced, the archive's address and name, the
// checklist per report, and a body that leaves the core capital to the server.
import {
  checklistCapitalRule,
  checklistPeriodLine,
  countFindings,
  generateBody,
  resultAlert,
  zipAddress,
  zipNameOf,
} from '@/features/rbb/rbbGenerateLogic';
import type { RbbSelection } from '@/features/rbb/rbbLogic';

const API = 'http://host:44593/api';
const plan: RbbSelection = {
  periode: '2026-12-31',
  kodeLaporan: 'RBBPRK27',
  jenisPelaporan: '0',
  noSurat: '',
  prefixTable: '20261231_0',
  idLaporan: '7',
  statusLapor: 'Draft',
  modalInti: 40_000_000_000,
};

describe('generation result', () => {
  it.each([
    ['two warnings, no error', ['warning', 'warning'], { errors: 0, warnings: 2, infos: 0 }, 'File VOZAV Berhasil Dibuat', 'success'],
    ['an error among others', ['error', 'warning', 'info'], { errors: 1, warnings: 1, infos: 1 }, 'Berkas Dibuat dengan Catatan Error', 'warning'],
    ['no finding (null)', null, { errors: 0, warnings: 0, infos: 0 }, 'File VOZAV Berhasil Dibuat', 'success'],
  ])('%s', (_, levels, counts, title, icon) => {
    const validations = levels?.map((level) => ({ level, formCode: '0310', rule: 'R', message: 'm' })) ?? null;
    expect(countFindings(validations)).toEqual(counts);
    expect(resultAlert({ totalTxt: 17, totalPdf: 2, validations })).toMatchObject({ title, icon });
  });

  it('the error alert counts files and findings', () => {
    expect(resultAlert({ totalTxt: 3, totalPdf: 0, validations: [{ level: 'error' }, { level: 'warning' }] }).text).toBe(
      'Terbentuk 3 file .txt dan 0 dokumen PDF, namun ditemukan 1 error & 1 peringatan validasi.',
    );
  });

  it.each([
    [{ zipFilename: 'a.zip', zipFileName: 'b.zip' }, 'a.zip'],
    [{ zipFileName: 'b.zip' }, 'b.zip'],
    [{}, 'RBBPRK27_2026-12-31.zip'],
  ])('archive name of %j', (r, want) => {
    expect(zipNameOf(r, 'RBBPRK27', '2026-12-31')).toBe(want);
  });

  it.each([
    ['/rbb/download-zip?file=R_1.zip', `${API}/rbb/download-zip?file=R_1.zip`],
    ['rbb/download-zip?file=R_1.zip', `${API}/rbb/download-zip?file=R_1.zip`],
    ['/api/rbb/download-zip?file=R_1.zip', 'http://host:44593/api/rbb/download-zip?file=R_1.zip'],
    ['https://elsewhere/x.zip', 'https://elsewhere/x.zip'],
    [undefined, `${API}/rbb/download-zip?kodeLaporan=RBBPRK27&periode=2026-12-31`],
  ])('archive address for %s', (url, want) => {
    expect(zipAddress(url, API, 'RBBPRK27', '2026-12-31')).toBe(want);
  });
});

describe('generation checklist and body', () => {
  it('a plan below the threshold warns that X+1 and X+2 stay empty; at it all is reported', () => {
    expect(checklistPeriodLine(plan)).toBe('Periode: 2026-12-31 | Modal Inti: Rp 40.000.000.000');
    expect(checklistCapitalRule(plan)).toMatchObject({ mark: 'warn', text: expect.stringContaining('dikosongkan (||)') });
    expect(checklistCapitalRule({ ...plan, modalInti: 50_000_000_000 })).toMatchObject({ mark: 'ok' });
  });

  it('a realisation shows the semester bundle and no core capital', () => {
    const reb = { ...plan, kodeLaporan: 'REBPRK27' };
    expect(checklistPeriodLine(reb)).toBe('Periode: 2026-12-31');
    expect(checklistCapitalRule(reb)?.title).toBe('Bundel Semesteran REBPRK27:');
  });

  it('sends the report and leaves the core capital to the register', () => {
    const body = generateBody(plan);
    expect(body).toEqual({ prefixTable: '20261231_0', periode: '2026-12-31', kodeLaporan: 'RBBPRK27', jenisLaporan: '0', noSurat: '' });
    expect(Object.keys(body)).not.toContain('modalInti');
  });
});
