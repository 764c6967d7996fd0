// The header's tables: module titles by path, the ribbon's tabs and their groups. The ribbon is
// not filtered by menu rights; it is the only way to SIPESAT and CRS.

export interface ModuleTitle {
  label: string;
  subtitle: string;
}

// First match wins; every test but the first is "the path contains".
// prettier-ignore
const TITLES: ReadonlyArray<readonly [string[], string, string]> = [
  [['lapbul-bpr'],                       'Laporan Bulanan',              'Pelaporan Keuangan & Form Lapbul BPR'],
  [['slik'],                             'Pelaporan SLIK',               'Sistem Layanan Informasi Keuangan OJK'],
  [['obox'],                             'Pelaporan OBOX',               'One Banking Operations Data OJK'],
  [['scv'],                              'Single Customer View',         'Kompilasi Data Simpanan LPS (SCV)'],
  [['ltbpr'],                            'Laporan Terintegrasi',         'LTBPR Modul Pelaporan Terpadu'],
  [['rbb'],                              'Rencana Bisnis',               'RBB & REB Modul Pelaporan OJK'],
  [['insidental'],                       'Laporan Insidental',           'Pelaporan Insidental OJK (PMDK)'],
  [['saft'],                             'Strategi Anti-Fraud',          'Pelaporan SAFT OJK (Berkala & Signifikan)'],
  [['pkap'],                             'Akuntan Publik (PKAP/EKAP)',   'Penunjukan & Evaluasi AP/KAP OJK'],
  [['lsf'],                              'Keuangan Berkelanjutan (LSF)', 'Pelaporan RAKB, LAKB & Kredit TKBI OJK'],
  [['tks'],                              'Tingkat Kesehatan',            'Penilaian & Monitoring TKS BPR'],
  [['utility', 'pengaturan', 'setup'],   'Pengaturan & Utilitas',        'Konfigurasi Sistem & Referensi'],
];

export function moduleTitle(path: string): ModuleTitle {
  if (path === '/app' || path === '/app/') return { label: 'Dashboard', subtitle: 'Ringkasan Eksekutif & Statistik' };
  const hit = TITLES.find(([parts]) => parts.some((p) => path.includes(p)));
  return hit ? { label: hit[1], subtitle: hit[2] } : { label: 'ROVALT Zuzov', subtitle: 'Sistem Otomasi Pelaporan Bank' };
}

export type RibbonTabId =
  | 'beranda' | 'lapbul' | 'slik' | 'obox' | 'scv' | 'ltbpr' | 'rbb' | 'tks' | 'insidental' | 'saft' | 'pkap' | 'lsf' | 'sipesat' | 'crs' | 'pengaturan';

export interface RibbonTab {
  id: RibbonTabId;
  label: string;
  badge?: string;
  home: string;
  /** Clicking this tab goes to its home screen at once. */
  goesHome?: boolean;
}

const t = (id: RibbonTabId, label: string, badge: string | undefined, home: string, goesHome = false): RibbonTab =>
  badge === undefined ? { id, label, home, goesHome } : { id, label, badge, home, goesHome };

// prettier-ignore
export const RIBBON_TABS: readonly RibbonTab[] = [
  t('beranda',    'Beranda',     undefined, '/app'),
  t('lapbul',     'Lapbul BPR',  undefined, '/app/lapbul-bpr/proses'),
  t('slik',       'SLIK OJK',    'OJK',     '/app/slik/proses'),
  t('obox',       'OBOX',        undefined, '/app/obox/proses'),
  t('scv',        'SCV LPS',     'LPS',     '/app/scv/proses'),
  t('ltbpr',      'LTBPR',       undefined, '/app/ltbpr/proses'),
  t('rbb',        'RBB',         'OJK',     '/app/rbb/proses'),
  t('tks',        'TKS',         'OJK',     '/app/tks',               true),
  t('insidental', 'Insidental',  'OJK',     '/app/insidental/proses', true),
  t('saft',       'Anti-Fraud',  'OJK',     '/app/saft/proses',       true),
  t('pkap',       'PKAP & EKAP', 'OJK',     '/app/pkap/proses',       true),
  t('lsf',        'LSF',         'OJK',     '/app/lsf/proses',        true),
  t('sipesat',    'SIPESAT',     'PPATK',   '/app/sipesat',           true),
  t('crs',        'CRS',         'PMK-108', '/app/crs',               true),
  t('pengaturan', 'Pengaturan',  undefined, '/app/patch-aplikasi'),
];

// First match wins ("the path contains"); anything else is beranda.
// prettier-ignore
const ACTIVE_TAB: ReadonlyArray<readonly [string, RibbonTabId]> = [
  ['lapbul-bpr', 'lapbul'], ['slik', 'slik'], ['obox', 'obox'], ['scv', 'scv'], ['ltbpr', 'ltbpr'],
  ['rbb', 'rbb'], ['tks', 'tks'], ['insidental', 'insidental'], ['saft', 'saft'], ['pkap', 'pkap'],
  ['lsf', 'lsf'], ['sipesat', 'sipesat'], ['crs', 'crs'], ['pengaturan', 'pengaturan'],
  ['patch-aplikasi', 'pengaturan'], ['sql-analyzer', 'pengaturan'], ['backup', 'pengaturan'],
  ['utility', 'pengaturan'], ['about', 'pengaturan'],
];

export function ribbonTabOf(path: string): RibbonTabId {
  return ACTIVE_TAB.find(([part]) => path.includes(part))?.[1] ?? 'beranda';
}

export type RibbonAction = 'syncReferences' | 'syncParameters' | 'openLog';

export interface RibbonEntry {
  title: string;
  path?: string;
  action?: RibbonAction;
  badge?: string;
}

export interface RibbonGroup {
  tab: RibbonTabId;
  title: string;
  entries: RibbonEntry[];
}

const go = (title: string, path: string, badge?: string): RibbonEntry => (badge === undefined ? { title, path } : { title, path, badge });
const run = (title: string, action: RibbonAction): RibbonEntry => ({ title, action });

// prettier-ignore
export const RIBBON_GROUPS: readonly RibbonGroup[] = [
  { tab: 'beranda', title: 'Akses Cepat Modul', entries: [
    go('Lapbul BPR', '/app/lapbul-bpr/proses', 'LBBPRK'), go('SLIK OJK', '/app/slik/proses', 'OJK'),
    go('SLIK Lunas', '/app/slik/lunas', 'Lunas'), go('OBOX', '/app/obox/proses', 'OJK'),
    go('SCV LPS', '/app/scv/proses', 'LPS'), go('LTBPR', '/app/ltbpr/proses'),
    go('RBB & REB', '/app/rbb/proses', 'OJK'), go('Kertas Kerja Rasio', '/app/tks/rasio', 'Bulanan'),
    go('Tingkat Kesehatan (TKS)', '/app/tks', 'OJK'), go('Insidental (PMDK)', '/app/insidental/proses', 'OJK'),
    go('Anti-Fraud (SAFT)', '/app/saft/proses', 'OJK'), go('PKAP & EKAP', '/app/pkap/proses', 'OJK'),
    go('LSF Berkelanjutan', '/app/lsf/proses', 'OJK'), go('SIPESAT', '/app/sipesat', 'PPATK'),
    go('CRS / AIK (PMK-108)', '/app/crs', 'DJP'),
  ] },
  { tab: 'beranda', title: 'Utilitas & Sinkronisasi', entries: [
    run('Sync Referensi', 'syncReferences'), run('Sync Parameter', 'syncParameters'),
    go('Patch Master', '/app/patch-aplikasi'), go('SQL Analyzer', '/app/sql-analyzer'), run('System Log', 'openLog'),
  ] },
  { tab: 'lapbul', title: 'Pelaporan Bulanan', entries: [go('Proses Laporan', '/app/lapbul-bpr/proses', 'Utama'), go('Report & Cetak', '/app/lapbul-bpr/report')] },
  { tab: 'lapbul', title: 'Master & Mapping', entries: [go('Mapping CoA', '/app/lapbul-bpr/mapping'), go('Data Pokok BPR', '/app/lapbul-bpr/data-pokok')] },
  { tab: 'lapbul', title: 'Konfigurasi', entries: [go('Pengaturan Lapbul', '/app/lapbul-bpr/pengaturan')] },
  { tab: 'slik', title: 'Pelaporan SLIK', entries: [go('Proses Laporan', '/app/slik/proses', 'Bulanan'), go('Pelaporan Lunas', '/app/slik/lunas', 'Lunas')] },
  { tab: 'slik', title: 'Debitur & Tagihan', entries: [
    go('Data Keuangan', '/app/slik/data-keuangan'), go('Data Manajemen', '/app/slik/data-manajemen'),
    go('Daftar Debius', '/app/slik/debius'), go('Hapus Tagih', '/app/slik/hapus-tagih'),
  ] },
  { tab: 'slik', title: 'Monitoring & Setup', entries: [go('History Data', '/app/slik/history'), go('Report SLIK', '/app/slik/report'), go('Pengaturan SLIK', '/app/slik/pengaturan')] },
  { tab: 'obox', title: 'Pelaporan OBOX', entries: [go('Proses Laporan', '/app/obox/proses', 'OJK'), go('Entry Buku', '/app/obox/entry-buku')] },
  { tab: 'obox', title: 'Konfigurasi', entries: [go('Pengaturan OBOX', '/app/obox/pengaturan')] },
  { tab: 'scv', title: 'Pelaporan Simpanan', entries: [go('Proses Laporan', '/app/scv/proses', 'LPS'), go('Report SCV', '/app/scv/report')] },
  { tab: 'scv', title: 'Konfigurasi', entries: [go('Pengaturan SCV', '/app/scv/pengaturan')] },
  { tab: 'ltbpr', title: 'Laporan Terintegrasi', entries: [go('Proses Laporan LTBPR', '/app/ltbpr/proses', 'Tahunan')] },
  { tab: 'rbb', title: 'Rencana Bisnis BPR', entries: [go('Proses Laporan RBB & REB', '/app/rbb/proses', 'Tahunan')] },
  { tab: 'tks', title: 'Kertas Kerja Rasio (Monitoring Internal)', entries: [go('Kertas Kerja Rasio (Bulanan / ALCO)', '/app/tks/rasio', 'Bulanan')] },
  { tab: 'tks', title: 'Pelaporan Tingkat Kesehatan VOZAV', entries: [go('Pelaporan TKS (Semesteran/Tahunan)', '/app/tks', 'OJK')] },
  { tab: 'insidental', title: 'Laporan Kejadian Insidental (PMDK)', entries: [go('Daftar & Proses Insidental', '/app/insidental/proses', 'OJK')] },
  { tab: 'saft', title: 'Strategi Anti-Fraud (SAFT)', entries: [go('Daftar & Proses Anti-Fraud', '/app/saft/proses', 'OJK')] },
  { tab: 'pkap', title: 'Penunjukan & Evaluasi KAP (PKAP & EKAP)', entries: [go('Daftar & Proses PKAP / EKAP', '/app/pkap/proses', 'OJK')] },
  { tab: 'lsf', title: 'Lembaga Keuangan Berkelanjutan (LSF)', entries: [go('Daftar & Proses LSF Berkelanjutan', '/app/lsf/proses', 'OJK')] },
  { tab: 'sipesat', title: 'Sistem Informasi Pengguna Jasa Terpadu (SIPESAT)', entries: [go('Daftar & Ekspor SIPESAT', '/app/sipesat', 'PPATK')] },
  { tab: 'crs', title: 'Pertukaran Informasi Keuangan (CRS / PMK-108)', entries: [go('CRS Domestik & Internasional', '/app/crs', 'DJP')] },
  { tab: 'pengaturan', title: 'Database & Sistem', entries: [
    go('Patch Master', '/app/patch-aplikasi', 'SQL'), go('SQL Analyzer', '/app/sql-analyzer'),
    go('Backup Data', '/app/backup'), go('Scheduler', '/app/utility/scheduler'),
  ] },
  { tab: 'pengaturan', title: 'Hak Akses & Pengguna', entries: [go('Manajemen User', '/app/pengaturan/user'), go('Manajemen Menu', '/app/pengaturan/menu'), go('Hak Akses Role', '/app/pengaturan/role')] },
  { tab: 'pengaturan', title: 'Tentang & Diagnostik', entries: [go('Tentang ROVALT', '/app/about'), run('System Log', 'openLog')] },
];
