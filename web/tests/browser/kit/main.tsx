// A page for the browser checks and the benchmark only, never part of the product: it signs in
// as a real user of the fixture server (tests/datakit_fixture) it is served from, and mounts one
// component of the page's data kit over the fixture's tables, chosen by the address's hash:
//
//   #/server?table=T&pageSize=N DataTable in server mode, paged by the fixture route (50 a page)
//   #/client?table=T&decimals=N DataTable in client mode over every row of T (or the first
//                               `limit`)
//   #/keys?table=T              three DataTables: one hidden as in a kept-alive tab, two shown,
//                               and a window listener standing in for the header
//   #/print?table=T             PrintReportModal ("F01", "202512", 13 columns)
//   #/update?table=T            DynamicUpdateModal on T
//   #/compare?a=T1&b=T2&key=K   CompareSummarySection of T1 (before) and T2 (after)
//   #/bare?table=T&limit=N      a bare TanStack Virtual list of the same cells (benchmark ceiling)
//
// The test calls `window.kit.start(user, password)` once per load; the screen then renders and
// sets `window.kit.ready` (or `window.kit.error`). A hash change renders the new screen.
import '@fontsource/inter/400.css';
import '@fontsource/inter/500.css';
import '@fontsource/inter/600.css';
import '@fontsource/inter/700.css';
import '@/index.css';
import { useCallback, useEffect, useRef, useState, type ComponentType, type ReactNode } from 'react';
import { createRoot, type Root } from 'react-dom/client';
import { useVirtualizer } from '@tanstack/react-virtual';
import { API_CONFIG } from '@/lib/baseUrl';
import { setupApiInterceptor } from '@/lib/interceptor';
import { registerSession } from '@/lib/session';
import { sha1Hex } from '@/lib/sha1';
import { GlobalAlertListener } from '@/features/shell/GlobalAlertListener';

/* eslint-disable @typescript-eslint/no-explicit-any */
type Row = Record<string, unknown>;
type Column = { key: string; type?: string };

interface Kit {
  start: (user: string, password: string) => Promise<void>;
  ready: boolean;
  error: string;
  // What the header stand-in of #/keys received: keys whose default action was not prevented.
  headerKeys: string[];
  refreshed: number;
  // The page's CSV writer, for the check of its quoting.
  exportCsv: (options: unknown) => Promise<void>;
  // When both months of the comparison screen had arrived (performance.now()).
  compareFrom?: number;
  // When the rows of the last whole-table listing had arrived (performance.now()).
  rowsFrom?: number;
}

declare global {
  interface Window {
    kit: Kit;
  }
}

// The components come in as the data kit lands; a screen whose component is missing says so.
const modules = import.meta.glob([
  '../../../src/components/datatable/DataTable.tsx',
  '../../../src/components/datatable/rowModel.ts',
  '../../../src/components/report/PrintReportModal.tsx',
  '../../../src/components/report/DynamicUpdateModal.tsx',
  '../../../src/components/report/compare/index.ts',
  '../../../src/lib/export/csv.ts',
]);

async function load(name: string): Promise<any> {
  const key = Object.keys(modules).find((k) => k.endsWith(name));
  if (!key) throw new Error(`komponen belum ada: ${name}`);
  return modules[key]();
}

const API = API_CONFIG.BASE_URL;
let token = sessionStorage.getItem('kit-token') ?? '';

function query(): URLSearchParams {
  const hash = window.location.hash.replace(/^#\/?/, '');
  const at = hash.indexOf('?');
  return new URLSearchParams(at < 0 ? '' : hash.slice(at + 1));
}

function screenName(): string {
  const hash = window.location.hash.replace(/^#\/?/, '');
  const at = hash.indexOf('?');
  return at < 0 ? hash : hash.slice(0, at);
}

function qs(params: Record<string, string | number>): string {
  return Object.entries(params)
    .map(([k, v]) => `${encodeURIComponent(k)}=${encodeURIComponent(String(v))}`)
    .join('&');
}

interface Listing {
  rows: Row[];
  total: number;
  columns: Column[];
}

async function fetchRows(table: string, params: Record<string, string | number>): Promise<Listing> {
  const res = await fetch(`${API}/kit-fixture/${encodeURIComponent(table)}?${qs(params)}`);
  const body = await res.json();
  if (!res.ok || !body.success) throw new Error(`daftar ${table}: ${res.status} ${body.error ?? ''}`);
  return { rows: body.rows, total: body.total, columns: body.columns };
}

function Frame({ title, children }: { title: string; children: ReactNode }) {
  return (
    <div className="min-h-screen bg-slate-50 p-4 text-slate-900 dark:bg-slate-950 dark:text-slate-100">
      <h1 className="mb-3 text-base font-semibold">{title}</h1>
      {children}
    </div>
  );
}

// Every row of the table, or the first `limit` (the benchmark's smaller sets).
function useAllRows(table: string, limit = 0) {
  const [listing, setListing] = useState<Listing | null>(null);
  const reload = useCallback(async () => {
    const rows = await fetchRows(table, { limit });
    window.kit.rowsFrom = performance.now();
    setListing(rows);
  }, [table, limit]);
  useEffect(() => {
    reload().catch((e) => (window.kit.error = String(e)));
  }, [reload]);
  return { listing, reload };
}

function ServerScreen({ DataTable, withQuery, table, pageSize }: { DataTable: ComponentType<any>; withQuery: any; table: string; pageSize: number }) {
  const [listing, setListing] = useState<Listing>({ rows: [], total: 0, columns: [] });
  const [page, setPage] = useState(1);
  const [loading, setLoading] = useState(true);
  const filters = useRef<Record<string, string>>({});
  const pageRef = useRef(1);
  const loadPage = useCallback(
    async (p: number) => {
      pageRef.current = p;
      setPage(p);
      setLoading(true);
      try {
        // The one query-string writer of the data kit builds the address, as a screen would.
        const res = await fetch(withQuery(`${API}/kit-fixture/${table}`, { ...filters.current, page: p, limit: pageSize }));
        const body = await res.json();
        setListing({ rows: body.rows ?? [], total: body.total ?? 0, columns: body.columns ?? [] });
      } finally {
        setLoading(false);
      }
    },
    [table, withQuery, pageSize],
  );
  useEffect(() => {
    loadPage(1).catch((e) => (window.kit.error = String(e)));
  }, [loadPage]);
  return (
    <>
      <p className="mb-2 text-xs" data-testid="kit-total">
        {listing.total} baris di server
      </p>
      <DataTable
      columns={listing.columns}
      data={listing.rows}
      total={listing.total}
      page={page}
      pageSize={pageSize}
      loading={loading}
      serverSide
      onFilterChange={(p: Record<string, string>) => {
        filters.current = p;
        void loadPage(1);
      }}
      onPageChange={(p: number) => {
        if (p !== pageRef.current) void loadPage(p);
      }}
      distinctUrl={`${API}/kit-fixture/${table}/distinct`}
      />
    </>
  );
}

function ClientScreen({ DataTable, table, decimals, limit }: { DataTable: ComponentType<any>; table: string; decimals: number; limit: number }) {
  const { listing } = useAllRows(table, limit);
  if (!listing) return <p>Memuat…</p>;
  return <DataTable columns={listing.columns} data={listing.rows} decimalPlaces={decimals} maxHeight="70vh" />;
}

function KeysScreen({ DataTable, table }: { DataTable: ComponentType<any>; table: string }) {
  const { listing } = useAllRows(table);
  useEffect(() => {
    const header = (e: KeyboardEvent) => {
      // As the header reads keys: modifiers alone are no command, handled keys are skipped.
      if (['Alt', 'Control', 'Shift', 'Meta'].includes(e.key) || e.defaultPrevented) return;
      window.kit.headerKeys.push(`${e.altKey ? 'Alt+' : ''}${e.key}`);
    };
    window.addEventListener('keydown', header);
    return () => window.removeEventListener('keydown', header);
  }, []);
  if (!listing) return <p>Memuat…</p>;
  const part = (from: number) => listing.rows.slice(from, from + 12);
  return (
    <div className="space-y-4">
      <div data-testid="kit-hidden" style={{ display: 'none' }}>
        <DataTable columns={listing.columns} data={part(0)} maxHeight="200px" exportFileName="Tabel_Tersembunyi" />
      </div>
      <div data-testid="kit-a">
        <DataTable columns={listing.columns} data={part(12)} maxHeight="260px" exportFileName="Tabel_A" />
      </div>
      <div data-testid="kit-b">
        <DataTable columns={listing.columns} data={part(24)} maxHeight="260px" exportFileName="Tabel_B" />
      </div>
    </div>
  );
}

// The thirteen columns of the printout: money columns among them, so the sheet shows both
// alignments; thirteen columns call for A3.
const PRINT_COLUMNS = [
  'no_rekening', 'cif', 'nama_nasabah', 'kode_kantor_cabang', 'tanggal_mulai', 'tanggal_jatuh_tempo', 'suku_bunga',
  'plafon', 'baki_debet', 'kode_kolektibilitas', 'tunggakan_pokok', 'tunggakan_bunga', 'keterangan',
];

function PrintScreen({ PrintReportModal, table }: { PrintReportModal: ComponentType<any>; table: string }) {
  const { listing } = useAllRows(table);
  const [open, setOpen] = useState(true);
  if (!listing) return <p>Memuat…</p>;
  const money = new Set(['plafon', 'baki_debet', 'tunggakan_pokok', 'tunggakan_bunga']);
  const columns = PRINT_COLUMNS.map((key) => ({ key, label: key.replace(/_/g, ' ').toUpperCase(), isCurrency: money.has(key) }));
  return (
    <>
      <button type="button" onClick={() => setOpen(true)}>
        Buka Cetak
      </button>
      <PrintReportModal
        open={open}
        onClose={() => setOpen(false)}
        title="Debitur Kredit"
        subtitle="PT BPR Uji Peramban"
        formKey="F01"
        periode="202512"
        columns={columns}
        data={listing.rows}
        filteredData={listing.rows}
      />
    </>
  );
}

function UpdateScreen({ DynamicUpdateModal, table }: { DynamicUpdateModal: ComponentType<any>; table: string }) {
  const { listing } = useAllRows(table);
  const [show, setShow] = useState(true);
  if (!listing) return <p>Memuat…</p>;
  return (
    <>
      <button type="button" onClick={() => setShow(true)}>
        Buka Update
      </button>
      <DynamicUpdateModal
        show={show}
        onClose={() => setShow(false)}
        jenis="kit-fixture"
        tableName={table}
        allColumns={listing.columns.map((c) => ({ value: c.key, label: c.key }))}
        onRefresh={() => {
          window.kit.refreshed += 1;
        }}
      />
    </>
  );
}

function CompareScreen({ CompareSummarySection, a, b, keyColumn }: { CompareSummarySection: ComponentType<any>; a: string; b: string; keyColumn: string }) {
  const [sets, setSets] = useState<[Row[], Row[]] | null>(null);
  const reload = useCallback(async () => {
    const [before, after] = await Promise.all([fetchRows(a, { limit: 0 }), fetchRows(b, { limit: 0 })]);
    // The benchmark tells the reading of the two months from the comparison by this mark.
    window.kit.compareFrom = performance.now();
    setSets([before.rows, after.rows]);
  }, [a, b]);
  useEffect(() => {
    reload().catch((e) => (window.kit.error = String(e)));
  }, [reload]);
  if (!sets) return <p>Memuat…</p>;
  return <CompareSummarySection dataA={sets[0]} dataB={sets[1]} keyColumn={keyColumn} onRefresh={reload} />;
}

// The ceiling of the benchmark: the same cells in a plain virtual list, nothing else.
function BareScreen({ table, limit }: { table: string; limit: number }) {
  const { listing } = useAllRows(table, limit);
  const scroller = useRef<HTMLDivElement>(null);
  const rows = listing?.rows ?? [];
  const keys = listing?.columns.map((c) => c.key) ?? [];
  const v = useVirtualizer({ count: rows.length, getScrollElement: () => scroller.current, estimateSize: () => 34, overscan: 6 });
  if (!listing) return <p>Memuat…</p>;
  return (
    <div ref={scroller} data-testid="bare-scroll" style={{ height: '70vh', overflow: 'auto' }}>
      <div style={{ height: v.getTotalSize(), position: 'relative', width: keys.length * 145 }}>
        {v.getVirtualItems().map((item) => (
          <div key={item.key} data-index={item.index} ref={v.measureElement} className="flex border-b border-slate-100" style={{ position: 'absolute', top: 0, transform: `translateY(${item.start}px)` }}>
            {keys.map((k) => (
              <div key={k} className="truncate px-2 py-1 text-xs" style={{ width: 145 }}>
                {String(rows[item.index][k] ?? '-')}
              </div>
            ))}
          </div>
        ))}
      </div>
    </div>
  );
}

async function screen(): Promise<ReactNode> {
  const q = query();
  const table = q.get('table') ?? '202512_0_slik_f01';
  switch (screenName()) {
    case 'server': {
      const [{ DataTable }, { withQuery }] = await Promise.all([load('/DataTable.tsx'), load('/rowModel.ts')]);
      return <Frame title="DataTable (server)"><ServerScreen DataTable={DataTable} withQuery={withQuery} table={table} pageSize={Number(q.get('pageSize') ?? 50)} /></Frame>;
    }
    case 'client': {
      const { DataTable } = await load('/DataTable.tsx');
      return <Frame title="DataTable (klien)"><ClientScreen DataTable={DataTable} table={table} decimals={Number(q.get('decimals') ?? 2)} limit={Number(q.get('limit') ?? 0)} /></Frame>;
    }
    case 'keys': {
      const { DataTable } = await load('/DataTable.tsx');
      return <Frame title="Tombol pintas"><KeysScreen DataTable={DataTable} table={table} /></Frame>;
    }
    case 'print': {
      const { PrintReportModal } = await load('/PrintReportModal.tsx');
      return <Frame title="Cetak"><PrintScreen PrintReportModal={PrintReportModal} table={table} /></Frame>;
    }
    case 'update': {
      const { DynamicUpdateModal } = await load('/DynamicUpdateModal.tsx');
      return <Frame title="Update massal"><UpdateScreen DynamicUpdateModal={DynamicUpdateModal} table={table} /></Frame>;
    }
    case 'compare': {
      const { CompareSummarySection } = await load('/compare/index.ts');
      return (
        <Frame title="Perbandingan">
          <CompareScreen CompareSummarySection={CompareSummarySection} a={q.get('a') ?? '202511_0_slik_f01'} b={q.get('b') ?? '202512_0_slik_f01'} keyColumn={q.get('key') ?? 'no_rekening'} />
        </Frame>
      );
    }
    case 'bare':
      return <Frame title="Daftar virtual polos"><BareScreen table={table} limit={Number(q.get('limit') ?? 0)} /></Frame>;
    default:
      throw new Error(`layar tidak dikenal: ${screenName()}`);
  }
}

let root: Root | null = null;

async function render(): Promise<void> {
  window.kit.ready = false;
  window.kit.error = '';
  root?.unmount();
  root = createRoot(document.getElementById('root')!);
  try {
    const content = await screen();
    root.render(
      <>
        {content}
        <GlobalAlertListener />
      </>,
    );
    window.kit.ready = true;
  } catch (e) {
    window.kit.error = String(e);
  }
}

window.kit = {
  ready: false,
  error: '',
  headerKeys: [],
  refreshed: 0,
  async exportCsv(options: unknown) {
    const { exportCsv } = await load('/csv.ts');
    await exportCsv(options);
  },
  async start(user: string, password: string) {
    if (!token) {
      const res = await fetch(`${API}/auth/login`, {
        method: 'POST',
        headers: { 'Content-Type': 'application/json' },
        // As the sign-in screen sends it: the name in capitals, the digest of the capitalised password.
        body: JSON.stringify({ username: user.toUpperCase(), password: await sha1Hex(password.toUpperCase()) }),
      });
      const reply = await res.json();
      token = reply?.responseData?.[0]?.token ?? '';
      if (!token) throw new Error(`masuk sebagai ${user} gagal: ${JSON.stringify(reply)}`);
      sessionStorage.setItem('kit-token', token);
    }
    registerSession({ getToken: () => token, onSessionExpired: () => {} });
    setupApiInterceptor();
    window.addEventListener('hashchange', () => void render());
    await render();
  },
};
