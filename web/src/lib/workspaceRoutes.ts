// The page's workspace: every address a tab can hold, with its tab title, the name of its screen
// (app/workspaceScreens.tsx joins the names to components) and its icon (lib/icons.ts).

export interface WorkspaceRoute {
  title: string;
  screen: string;
  icon: string;
}

export interface RouteConfig extends WorkspaceRoute {
  /** The table's address: for an alias, the address of the entry it stands for. */
  path: string;
}

const r = (title: string, screen: string, icon: string): WorkspaceRoute => ({ title, screen, icon });

// prettier-ignore
export const WORKSPACE_ROUTES: Readonly<Record<string, WorkspaceRoute>> = {
  '/app':                       r('Beranda',                      'Dashboard',                  'House'),
  '/app/lapbul-bpr/proses':     r('Lapbul - Proses',              'LaporanBulanan',             'Cpu'),
  '/app/lapbul-bpr/report':     r('Lapbul - Report',              'ReportPage',                 'FileSpreadsheet'),
  '/app/lapbul-bpr/mapping':    r('Lapbul - Mapping',             'LapbulBprMapping',           'Layers'),
  '/app/lapbul-bpr/data-pokok': r('Lapbul - Data Pokok',          'LapbulDataPokok',            'Building2'),
  '/app/lapbul-bpr/pengaturan': r('Lapbul - Pengaturan',          'LapbulMultiTab',             'SlidersVertical'),
  '/app/slik/proses':           r('SLIK - Proses',                'SlikProsesLaporan',          'Cpu'),
  '/app/slik/lunas':            r('SLIK - Pelaporan Lunas',       'SlikProsesLunasLaporan',     'CheckSquare'),
  '/app/slik/report':           r('SLIK - Report',                'SlikReportPage',             'ClipboardList'),
  '/app/slik/history':          r('SLIK - History Data',          'SlikHistoryPage',            'History'),
  '/app/slik/pengaturan':       r('SLIK - Pengaturan',            'SlikSetup',                  'SlidersHorizontal'),
  '/app/slik/data-keuangan':    r('SLIK - Keuangan',              'SlikKeuanganListPage',       'Banknote'),
  '/app/slik/data-manajemen':   r('SLIK - Manajemen',             'SlikPemilikListPage',        'Users'),
  '/app/slik/debius':           r('SLIK - Debius',                'DebiusRegistrationPage',     'Database'),
  '/app/slik/hapus-tagih':      r('SLIK - Hapus Tagih',           'HapusTagihRegistrationPage', 'Trash2'),
  '/app/scv/proses':            r('SCV - Proses Laporan',         'ScvProsesLaporan',           'Cpu'),
  '/app/scv/report':            r('SCV - Report',                 'SCVReport',                  'ClipboardList'),
  '/app/scv/pengaturan':        r('SCV - Pengaturan',             'SCVSetup',                   'Settings'),
  '/app/ltbpr/proses':          r('LTBPR - Laporan',              'LTBPRProses',                'CalendarCheck'),
  '/app/rbb/proses':            r('RBB & REB - Laporan',          'RbbProsesLaporan',           'BookOpen'),
  '/app/obox/proses':           r('OBOX - Proses Laporan',        'OboxProsesLaporan',          'Cpu'),
  '/app/obox/entry-buku':       r('OBOX - Entry Buku',            'FormEntryBuku',              'FileText'),
  '/app/obox/pengaturan':       r('OBOX - Pengaturan',            'OboxSetup',                  'Settings'),
  '/app/tks':                   r('Tingkat Kesehatan (TKS)',      'TksPage',                    'Activity'),
  '/app/tks/rasio':             r('Kertas Kerja Rasio (Bulanan)', 'TksRasioStandalonePage',     'Calculator'),
  '/app/insidental/proses':     r('Laporan Insidental (PMDK)',    'InsidentalProsesLaporan',    'FileWarning'),
  '/app/saft/proses':           r('Anti-Fraud (SAFT)',            'SaftProsesLaporan',          'ShieldAlert'),
  '/app/pkap/proses':           r('Akuntan Publik (PKAP)',        'PkapProsesLaporan',          'UserCheck'),
  '/app/lsf/proses':            r('Keuangan Berkelanjutan (LSF)', 'LsfProsesLaporan',           'Leaf'),
  '/app/sipesat':               r('SIPESAT PPATK',                'SipesatPage',                'ShieldCheck'),
  '/app/crs':                   r('AIK / CRS (PMK-108)',          'CrsPage',                    'Globe'),
  '/app/patch-aplikasi':        r('Patch Master',                 'PatchAplikasi',              'Wrench'),
  '/app/sql-analyzer':          r('SQL Analyzer',                 'SqlAnalyzerPage',            'Terminal'),
  '/app/backup':                r('Backup Data',                  'BackupRestorePage',          'Database'),
  '/app/pengaturan/user':       r('Manajemen User',               'UserManagementPage',         'Users'),
  '/app/pengaturan/menu':       r('Manajemen Menu',               'MenuManagementPage',         'Layers'),
  '/app/pengaturan/role':       r('Hak Akses Role',               'RoleManagementPage',         'Key'),
  '/app/utility/scheduler':     r('Scheduler',                    'SchedulerConfigPage',        'CalendarClock'),
  '/app/about':                 r('Tentang ROVALT',               'AboutRovalt',                'Info'),
  '/app/import':                r('Import Data',                  'ImportData',                 'Database'),
};

// Addresses that draw another entry's screen under their own address.
// prettier-ignore
export const WORKSPACE_ALIASES: Readonly<Record<string, string>> = {
  '/app/slik':           '/app/slik/proses',
  '/app/lapbul-bpr':     '/app/lapbul-bpr/proses',
  '/app/obox':           '/app/obox/proses',
  '/app/scv':            '/app/scv/proses',
  '/app/scv-lps':        '/app/scv/proses',
  '/app/insidental':     '/app/insidental/proses',
  '/app/saft':           '/app/saft/proses',
  '/app/pkap':           '/app/pkap/proses',
  '/app/lsf':            '/app/lsf/proses',
  '/app/sipesat/proses': '/app/sipesat',
  '/app/pengaturan':     '/app/pengaturan/user',
};

// The route table's redirects under /app. Every one but "/app/rbb" is also an alias, and an
// alias wins: only "/app/rbb" is ever redirected.
// prettier-ignore
export const ROUTE_REDIRECTS: Readonly<Record<string, string>> = {
  '/app/lapbul-bpr': '/app/lapbul-bpr/proses',
  '/app/slik':       '/app/slik/proses',
  '/app/scv':        '/app/scv/proses',
  '/app/scv-lps':    '/app/scv/proses',
  '/app/rbb':        '/app/rbb/proses',
  '/app/insidental': '/app/insidental/proses',
  '/app/saft':       '/app/saft/proses',
  '/app/pkap':       '/app/pkap/proses',
  '/app/lsf':        '/app/lsf/proses',
  '/app/obox':       '/app/obox/proses',
  '/app/pengaturan': '/app/pengaturan/user',
};

/**
 * The address a tab keys on: without query or fragment, and with one trailing "/" dropped when
 * the address is longer than 4 characters ("/app/" is "/app", "/" stays).
 */
export function cleanPath(address: string): string {
  let p = address;
  const cut = p.search(/[?#]/);
  if (cut >= 0) p = p.slice(0, cut);
  if (p.length > 4 && p.endsWith('/')) p = p.slice(0, -1);
  return p;
}

const own = (table: object, key: string) => Object.prototype.hasOwnProperty.call(table, key);

/** The workspace entry of an address (directly or through an alias), or null. */
export function getRouteConfig(address: string): RouteConfig | null {
  const p = cleanPath(address);
  if (own(WORKSPACE_ROUTES, p)) return { path: p, ...WORKSPACE_ROUTES[p] };
  if (own(WORKSPACE_ALIASES, p)) {
    const target = WORKSPACE_ALIASES[p];
    return { path: target, ...WORKSPACE_ROUTES[target] };
  }
  return null;
}

/** Where the route table sends an address that has no workspace entry, or null. */
export function redirectTarget(address: string): string | null {
  const p = cleanPath(address);
  if (getRouteConfig(p)) return null;
  return own(ROUTE_REDIRECTS, p) ? ROUTE_REDIRECTS[p] : null;
}
