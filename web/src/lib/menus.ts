// The page's navigation model: the fixed menu table (its ids are the keys of the system
// database's menu and role-menu tables), the tree built from it, the default favourite forms
// and the palette's quick entries. The rights filter lives in the permission store.

export interface MenuItem {
  id: string;
  name: string;
  path: string;
  icon: string;
  order?: number;
  parent?: string;
}

export interface MenuNode extends MenuItem {
  children: MenuNode[];
}

export interface FavoriteForm {
  id: string;
  title: string;
  path: string;
  module: string;
  code: string;
}

export interface PaletteItem {
  id: string;
  name: string;
  path: string;
  category: string;
  icon: string;
}

const m = (id: string, parent: string | undefined, name: string, path: string, icon: string, order: number): MenuItem =>
  parent === undefined ? { id, name, path, icon, order } : { id, name, path, icon, order, parent };

// prettier-ignore
export const STATIC_MENUS: readonly MenuItem[] = [
  m('1',    undefined, 'Home',                               '/app',                       'LayoutDashboard',   1),
  m('2',    undefined, 'Laporan Bulanan BPR',                '/app/lapbul-bpr',            'FileBarChart',      2),
  m('2-2',  '2',       'Proses Laporan',                     '/app/lapbul-bpr/proses',     'Cpu',               3),
  m('2-3',  '2',       'Report',                             '/app/lapbul-bpr/report',     'BarChart2',         4),
  m('2-4',  '2',       'Pengaturan',                         '/app/lapbul-bpr/pengaturan', 'Sliders',           5),
  m('3',    undefined, 'SLIK OJK',                           '/app/slik',                  'ShieldCheck',       3),
  m('3-1',  '3',       'Proses Laporan',                     '/app/slik/proses',           'Cpu',               1),
  m('3-8',  '3',       'Pelaporan Lunas',                    '/app/slik/lunas',            'CheckSquare',       2),
  m('3-2',  '3',       'Data Keuangan Debitur',              '/app/slik/data-keuangan',    'Banknote',          3),
  m('3-3',  '3',       'Data Manajemen Debitur',             '/app/slik/data-manajemen',   'Users',             4),
  m('3-4',  '3',       'History Data',                       '/app/slik/history',          'History',           5),
  m('3-5',  '3',       'Report',                             '/app/slik/report',           'ClipboardList',     6),
  m('3-6',  '3',       'Pengaturan',                         '/app/slik/pengaturan',       'SlidersHorizontal', 7),
  m('3-7',  '3',       'Daftar Debius',                      '/app/slik/debius',           'Database',          8),
  m('3-9',  '3',       'Daftar Hapus Tagih',                 '/app/slik/hapus-tagih',      'Trash2',            9),
  m('4',    undefined, 'SCV LPS',                            '/app/scv-lps',               'DatabaseZap',       4),
  m('4-1',  '4',       'Proses Laporan',                     '/app/scv/proses',            'Cpu',               1),
  m('4-2',  '4',       'Report',                             '/app/scv/report',            'FileText',          2),
  m('4-3',  '4',       'Pengaturan',                         '/app/scv/pengaturan',        'Settings2',         3),
  m('5',    undefined, 'Laporan Tahunan BPR',                '/app/ltbpr/proses',          'CalendarCheck2',    5),
  m('6',    undefined, 'OBOX',                               '/app/obox',                  'Box',               6),
  m('6-1',  '6',       'Proses Laporan',                     '/app/obox/proses',           'Cpu',               1),
  m('6-2',  '6',       'Entry Buku',                         '/app/obox/entry-buku',       'Books',             3),
  m('6-3',  '6',       'Pengaturan',                         '/app/obox/pengaturan',       'Settings2',         3),
  m('7',    undefined, 'Tingkat Kesehatan (TKS)',            '/app/tks',                   'Activity',          7),
  m('7-1',  '7',       'Kertas Kerja Rasio (Bulanan)',       '/app/tks/rasio',             'Calculator',        1),
  m('7-2',  '7',       'Pelaporan TKS (Semesteran/Tahunan)', '/app/tks',                   'Activity',          2),
  m('7-3',  '7',       'Profil Risiko',                      '/app/tks?tab=risk',          'ShieldAlert',       3),
  m('7-4',  '7',       'Tata Kelola (GCG)',                  '/app/tks?tab=gcg',           'Award',             4),
  m('7-5',  '7',       'Transparansi TKTPS',                 '/app/tks?tab=transparansi',  'Layers',            5),
  m('7-6',  '7',       'Ekspor VOZAV OJK',                   '/app/tks?tab=generate',      'FileText',          6),
  m('8',    undefined, 'Rencana Bisnis (RBB)',               '/app/rbb/proses',            'TrendingUp',        8),
  m('9',    undefined, 'Laporan Insidental (PMDK)',          '/app/insidental/proses',     'FileWarning',       9),
  m('10',   undefined, 'Strategi Anti-Fraud (SAFT)',         '/app/saft/proses',           'ShieldAlert',      10),
  m('11',   undefined, 'PKAP & EKAP (Akuntan Publik)',       '/app/pkap/proses',           'UserCheck',        11),
  m('12',   undefined, 'Keuangan Berkelanjutan (LSF)',       '/app/lsf/proses',            'Leaf',             12),
  m('99',   undefined, 'Pengaturan Aplikasi',                '/app/pengaturan',            'Settings',         99),
  m('99-1', '99',      'Patch Aplikasi',                     '/app/patch-aplikasi',        'Wrench',            1),
  m('99-2', '99',      'SQL Analyzer',                       '/app/sql-analyzer',          'Terminal',          2),
  m('99-3', '99',      'Backup Data',                        '/app/backup',                'Database',         99),
  m('99-4', '99',      'Manajemen User',                     '/app/pengaturan/user',       'Users',             4),
  m('99-5', '99',      'Manajemen Menu',                     '/app/pengaturan/menu',       'Menu',              5),
  m('99-6', '99',      'Hak Akses Role',                     '/app/pengaturan/role',       'KeyRound',          6),
  m('99-7', '99',      'Scheduler Config',                   '/app/utility/scheduler',     'CalendarClock',     7),
  m('99-9', '99',      'About',                              '/app/about',                 'Info',             99),
];

/** The menus every signed-in user sees, whatever the role: the four event reports. */
export const ALWAYS_ALLOWED_MENU_IDS: readonly string[] = ['9', '10', '11', '12'];

/**
 * The root nodes of `items`: an item whose parent is in the list hangs under it, every other is
 * a root; siblings sort by `order` (missing is 0), equal orders keeping list order.
 */
export function buildMenuTree(items: readonly MenuItem[]): MenuNode[] {
  const nodes = new Map<string, MenuNode>();
  for (const item of items) nodes.set(item.id, { ...item, children: [] });
  const roots: MenuNode[] = [];
  for (const item of items) {
    const node = nodes.get(item.id)!;
    const parent = item.parent !== undefined ? nodes.get(item.parent) : undefined;
    if (parent && parent !== node) parent.children.push(node);
    else roots.push(node);
  }
  // Array.prototype.sort is stable, which keeps list order among equal orders.
  const sortDeep = (list: MenuNode[]): MenuNode[] => {
    list.sort((a, b) => (a.order ?? 0) - (b.order ?? 0));
    for (const n of list) sortDeep(n.children);
    return list;
  };
  return sortDeep(roots);
}

// prettier-ignore
export const DEFAULT_FAVORITES: readonly FavoriteForm[] = [
  { id: 'lapbul-0600', title: 'Form 0600 - Kredit Yang Diberikan', path: '/app/lapbul-bpr', module: 'lapbul', code: '0600' },
  { id: 'slik-f01',    title: 'F01 - Data Fasilitas Kredit',       path: '/app/slik',       module: 'slik',   code: 'F01' },
  { id: 'obox-cr006',  title: 'CR006 - 10 Debitur Terbesar',       path: '/app/obox',       module: 'obox',   code: 'CR006' },
  { id: 'scv-smp',     title: 'SMP - Data Simpanan Nasabah',       path: '/app/scv',        module: 'scv',    code: 'SMP' },
];

const q = (category: string, path: string) => (id: string, name: string): PaletteItem => ({ id, name, path, category, icon: 'Layers' });
const lapbul = q('Lapbul BPR', '/app/lapbul-bpr/proses');
const slik = q('SLIK OJK', '/app/slik/proses');
const obox = q('OBOX OJK', '/app/obox/proses');
const scv = q('SCV LPS', '/app/scv/proses');

// The palette's fixed entries; each opens its module's process screen, where the form is chosen.
// prettier-ignore
export const QUICK_ENTRIES: readonly PaletteItem[] = [
  lapbul('lapbul-f0600', 'Form 0600 - Daftar Kredit Diberikan'),
  lapbul('lapbul-f0100', 'Form 01 - Posisi Keuangan (Neraca)'),
  lapbul('lapbul-f0200', 'Form 02 - Laba Rugi Komprehensif'),
  lapbul('lapbul-f0300', 'Form 03 - Komitmen & Kontinjensi'),
  lapbul('lapbul-f0400', 'Form 04 - Kualitas Aset Produktif'),
  lapbul('lapbul-f0500', 'Form 05 - Penyisihan Kerugian (PPAP)'),
  lapbul('lapbul-f0700', 'Form 07 - Penempatan Pada Bank Lain'),
  lapbul('lapbul-f0800', 'Form 08 - Agunan Yang Diambil Alih'),
  slik('slik-f01',       'SLIK F01 - Fasilitas Kredit'),
  slik('slik-f02',       'SLIK F02 - Surat Berharga'),
  slik('slik-f06',       'SLIK F06 - Bank Garansi'),
  slik('slik-d01',       'SLIK D01 - Debitur Perorangan'),
  slik('slik-d02',       'SLIK D02 - Debitur Badan Usaha'),
  slik('slik-a01',       'SLIK A01 - Agunan Kredit'),
  slik('slik-p01',       'SLIK P01 - Penjamin Kredit'),
  slik('slik-m01',       'SLIK M01 - Pengurus & Pemilik'),
  slik('slik-k01',       'SLIK K01 - Keuangan Debitur'),
  obox('obox-cr006',     'OBOX CR006 - Debitur Baru Plafon Terbesar'),
  obox('obox-cr007',     'OBOX CR007 - Debitur Top-Up Plafon Terbesar'),
  obox('obox-cr008',     'OBOX CR008 - Debitur Penurunan Baki Debet Terbesar'),
  obox('obox-cr009',     'OBOX CR009 - Perubahan Kualitas Baki Debet Terbesar'),
  obox('obox-lq003',     'OBOX LQ003 - Nasabah Dana Masuk Terbesar'),
  obox('obox-lq004',     'OBOX LQ004 - Nasabah Dana Keluar Terbesar'),
  obox('obox-lq005',     'OBOX LQ005 - Pemantauan Cash Ratio Mingguan'),
  obox('obox-lq006',     'OBOX LQ006 - Pemantauan Loan to Deposit Ratio (LDR)'),
  obox('obox-op001',     'OBOX OP001 - Pemantauan Mutasi Kas Harian'),
  obox('obox-op002',     'OBOX OP002 - Pemantauan Penempatan pada Bank Lain'),
  obox('obox-op003',     'OBOX OP003 - Pengelolaan Buku Tabungan & Bilyet Deposito'),
  scv('scv-nasabah',     'SCV - Data CIF & Nasabah'),
  scv('scv-kewajiban',   'SCV - Data Pinjaman & Kewajiban'),
  scv('scv-simpanan',    'SCV - Data Simpanan Tunggal'),
  scv('scv-joint',       'SCV - Data Simpanan Joint / Bersama'),
];
