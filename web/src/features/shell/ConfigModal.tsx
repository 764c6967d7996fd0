import { useEffect, useId, useRef, useState, type ReactNode } from 'react';
import { Building2, Database, Eye, EyeOff, LoaderCircle, PlugZap, Save, Server } from 'lucide-react';
import { Modal } from '@/components/Modal';
import { LoaderOverlay } from '@/components/LoaderOverlay';
import { API_CONFIG, normalizeApiUrl } from '@/lib/baseUrl';
import { configTarget, loadRuntimeConfig, saveRuntimeConfig, type DbConfig, type RuntimeConfig } from '@/lib/runtimeConfig';
import { useAlertStore } from '@/stores/alertStore';

export interface ConfigModalProps {
  isOpen: boolean;
  onClose: () => void;
}

type DbSection = 'database_main' | 'database_sys' | 'database_ckpn';
type Tab = DbSection | 'server';
type DbField = keyof DbConfig;
interface TestResult {
  success: boolean;
  message: string;
}

const DB_SECTIONS: DbSection[] = ['database_main', 'database_sys', 'database_ckpn'];
const REQUIRED_FIELDS: DbField[] = ['host', 'name', 'user'];
const TABS: { key: Tab; label: string }[] = [
  { key: 'database_main', label: 'DB Utama (Main)' },
  { key: 'database_sys', label: 'DB Sistem (Sys)' },
  { key: 'database_ckpn', label: 'DB CKPN' },
  { key: 'server', label: 'Server & BPR' },
];
const NAME_FIELDS: { section: DbSection; label: string; placeholder: string; note: string }[] = [
  { section: 'database_main', label: 'DB Pelaporan (Main)', placeholder: 'db_pelaporan', note: 'Tabel Lapbul, SLIK, OBOX' },
  { section: 'database_sys', label: 'DB Sistem (Sys)', placeholder: 'db_sys', note: 'Parameter & Pengguna' },
  { section: 'database_ckpn', label: 'DB CKPN (Opsional)', placeholder: 'qxb_ckpn', note: 'Kalkulasi Cadangan Kerugian' },
];
const PLAIN_TEXT_WARNING = 'Alamat API bukan lokal dan tidak memakai HTTPS: kata sandi database akan dikirim tanpa enkripsi.';

const text = (v: unknown) => (v === null || v === undefined ? '' : String(v));

/** The first rule the object breaks, as the warning names it; null when it can be saved. */
export function validateConfig(config: RuntimeConfig): string | null {
  if (!text(config.server?.bpr_name).trim()) return 'Nama Lembaga BPR / Bank wajib diisi.';
  for (const section of DB_SECTIONS) {
    const db = config[section] as Partial<DbConfig> | undefined;
    if (!db || typeof db !== 'object') continue;
    // The CKPN database is optional: without a name the bank does not use it at all.
    if (section === 'database_ckpn' && !text(db.name).trim()) continue;
    for (const field of REQUIRED_FIELDS) {
      if (!text(db[field]).trim()) return `Field ${section.toUpperCase()}.${field.toUpperCase()} wajib diisi.`;
    }
  }
  return null;
}

/** True when requests to `url` would carry the typed passwords across the network in clear. */
export function sendsPasswordsInClear(url: string): boolean {
  let parsed: URL;
  try {
    parsed = new URL(url);
  } catch {
    return false;
  }
  if (parsed.protocol === 'https:' || !/^https?:$/.test(parsed.protocol)) return false;
  return !['localhost', '127.0.0.1', '[::1]'].includes(parsed.hostname.toLowerCase());
}

/** The body of a connection test: the section's values with the server's usual defaults. */
export function testPayload(db: Partial<DbConfig> | undefined) {
  const typedPort = text(db?.port).trim();
  const port = Number(typedPort);
  return {
    database: {
      host: text(db?.host) || '127.0.0.1',
      port: typedPort !== '' && Number.isInteger(port) ? port : 3306,
      name: text(db?.name),
      user: text(db?.user) || 'root',
      password: text(db?.password),
    },
  };
}

function applyChange(config: RuntimeConfig, path: string, value: string): RuntimeConfig {
  const [section, field] = path.split('.');
  if (field === undefined) return { ...config, [section]: value };
  const current = config[section];
  if (!current || typeof current !== 'object') return config;
  return { ...config, [section]: { ...(current as object), [field]: value } };
}

function confirmPlainText(): Promise<boolean> {
  return new Promise((resolve) =>
    useAlertStore.getState().showAlert({
      icon: 'warning',
      title: 'Peringatan',
      text: PLAIN_TEXT_WARNING,
      showCancelButton: true,
      confirmButtonText: 'Lanjutkan',
      cancelButtonText: 'Batal',
      onResult: (result) => resolve(result.isConfirmed),
    }),
  );
}

const inputClass =
  'h-9 w-full rounded-lg border border-slate-300 bg-white px-3 text-sm text-slate-900 outline-none transition placeholder:text-slate-400 ' +
  'focus:border-blue-500 focus:ring-2 focus:ring-blue-500/20 dark:border-slate-600 dark:bg-slate-800 dark:text-slate-100 dark:focus:border-blue-400';

function Field(props: {
  label: string;
  value: string;
  onChange: (value: string) => void;
  placeholder?: string;
  type?: string;
  note?: string;
  badge?: ReactNode;
  trailing?: ReactNode;
  mono?: boolean;
}) {
  const id = useId();
  return (
    <div className="flex flex-col gap-1">
      <div className="flex items-center justify-between gap-2">
        <label htmlFor={id} className="text-xs font-semibold text-slate-600 dark:text-slate-300">
          {props.label}
        </label>
        {props.badge}
      </div>
      <div className="relative">
        <input
          id={id}
          type={props.type ?? 'text'}
          value={props.value}
          placeholder={props.placeholder}
          autoComplete="off"
          spellCheck={false}
          onChange={(e) => props.onChange(e.target.value)}
          className={`${inputClass} ${props.trailing ? 'pr-10' : ''} ${props.mono ? 'font-mono text-[13px]' : ''}`}
        />
        {props.trailing}
      </div>
      {props.note && <span className="text-[11px] text-slate-400 dark:text-slate-500">{props.note}</span>}
    </div>
  );
}

function ResultBadge({ result }: { result?: TestResult }) {
  if (!result) return null;
  return (
    <span
      title={result.message}
      className={`rounded-full px-2 py-px text-[10px] font-bold ${
        result.success
          ? 'bg-emerald-100 text-emerald-700 dark:bg-emerald-500/15 dark:text-emerald-300'
          : 'bg-red-100 text-red-700 dark:bg-red-500/15 dark:text-red-300'
      }`}
    >
      {result.success ? 'Terkoneksi' : 'Gagal'}
    </span>
  );
}

function ResultMessage({ result }: { result?: TestResult }) {
  if (!result) return null;
  return (
    <p className={`break-words text-[11px] ${result.success ? 'text-emerald-600 dark:text-emerald-400' : 'text-red-600 dark:text-red-400'}`}>
      {result.message}
    </p>
  );
}

function Block({ title, note, icon, children }: { title: string; note?: string; icon: ReactNode; children: ReactNode }) {
  return (
    <section className="rounded-xl border border-slate-200 bg-slate-50/60 p-4 dark:border-slate-700 dark:bg-slate-800/40">
      <header className="mb-3 flex items-center gap-2">
        <span className="text-blue-600 dark:text-blue-400">{icon}</span>
        <h3 className="text-sm font-semibold text-slate-800 dark:text-slate-100">{title}</h3>
        {note && <span className="text-[11px] text-slate-400 dark:text-slate-500">{note}</span>}
      </header>
      {children}
    </section>
  );
}

/**
 * Connection settings of the three databases, the bank's name and the REST address, edited
 * before anyone signs in. The dialog reads the configuration when first opened and keeps the
 * edits while its host stays mounted, so "Batal" and reopening continue where the user was.
 */
export function ConfigModal({ isOpen, onClose }: ConfigModalProps) {
  const [config, setConfig] = useState<RuntimeConfig | null>(null);
  const [isAdvancedMode, setIsAdvancedMode] = useState(false);
  const [activeTab, setActiveTab] = useState<Tab>('database_main');
  const [showPassword, setShowPassword] = useState(false);
  const [testingDb, setTestingDb] = useState<DbSection | null>(null);
  const [testResult, setTestResult] = useState<Partial<Record<DbSection, TestResult>>>({});
  const [isSaving, setIsSaving] = useState(false);
  const configRef = useRef(config);
  const testRun = useRef<AbortController | null>(null);
  const saving = useRef(false);

  // The ref is written together with the state, not in an effect: an edit followed at once by
  // another edit or a save must see it before React has rendered.
  const setBoth = (next: RuntimeConfig) => {
    configRef.current = next;
    setConfig(next);
  };

  useEffect(() => {
    if (!isOpen || configRef.current) return;
    let alive = true;
    loadRuntimeConfig().then((loaded) => {
      if (alive) setBoth(loaded);
    });
    return () => {
      alive = false;
    };
  }, [isOpen]);

  useEffect(() => () => testRun.current?.abort(), []);

  if (!isOpen) return null;

  const change = (path: string, value: string) => {
    if (!configRef.current) return;
    setBoth(applyChange(configRef.current, path, value));
    const section = path.split('.')[0] as DbSection;
    if (DB_SECTIONS.includes(section)) {
      setTestResult((r) => {
        const rest = { ...r };
        delete rest[section];
        return rest;
      });
    }
  };

  const changeAllHosts = (field: DbField, value: string) => DB_SECTIONS.forEach((s) => change(`${s}.${field}`, value));

  const apiAddress = text(config?.PAGE_API_URL);
  const testUrl = () => `${configTarget(configRef.current?.PAGE_API_URL)}/config/test`;

  const testSection = async (section: DbSection, run: AbortController) => {
    setTestingDb(section);
    let result: TestResult;
    try {
      const res = await fetch(testUrl(), {
        method: 'POST',
        headers: { 'Content-Type': 'application/json' },
        body: JSON.stringify(testPayload(configRef.current?.[section] as Partial<DbConfig>)),
        signal: run.signal,
      });
      const reply = (await res.json()) as { success?: unknown; message?: unknown };
      const success = Boolean(reply.success);
      result = { success, message: text(reply.message) || (success ? 'Koneksi berhasil!' : 'Koneksi gagal.') };
    } catch (err) {
      result = { success: false, message: (err instanceof Error && err.message) || 'Gagal menghubungi endpoint pengujian database.' };
    }
    if (run.signal.aborted) return;
    setTestResult((r) => ({ ...r, [section]: result }));
    setTestingDb(null);
  };

  // One test at a time: a new one abandons the running one and drops its answer.
  const startTests = async (sections: () => DbSection[]) => {
    if (sendsPasswordsInClear(testUrl()) && !(await confirmPlainText())) return;
    testRun.current?.abort();
    const run = new AbortController();
    testRun.current = run;
    for (const section of sections()) {
      if (run.signal.aborted) return;
      await testSection(section, run);
    }
  };

  const testAll = () =>
    startTests(() => {
      const ckpnNamed = text(configRef.current?.database_ckpn?.name).trim() !== '';
      return ckpnNamed ? DB_SECTIONS : ['database_main', 'database_sys'];
    });

  const save = async () => {
    if (saving.current || !configRef.current) return;
    const typed = text(configRef.current.PAGE_API_URL);
    if (typed) {
      const normalized = normalizeApiUrl(typed);
      if (normalized !== typed) change('PAGE_API_URL', normalized);
    }
    const current = configRef.current;
    const problem = validateConfig(current);
    if (problem) {
      useAlertStore.getState().showAlert({ icon: 'warning', title: 'Data Belum Lengkap', text: problem, confirmButtonText: 'OK' });
      return;
    }
    if (sendsPasswordsInClear(configTarget(current.PAGE_API_URL)) && !(await confirmPlainText())) return;
    saving.current = true;
    setIsSaving(true);
    try {
      await saveRuntimeConfig({ ...current });
    } catch (err) {
      console.error('ConfigModal: konfigurasi tidak tersimpan', err);
    } finally {
      saving.current = false;
      setIsSaving(false);
    }
  };

  const main = (config?.database_main ?? {}) as Partial<DbConfig>;
  const eye = (
    <button
      type="button"
      onClick={() => setShowPassword((v) => !v)}
      title={showPassword ? 'Sembunyikan sandi' : 'Tampilkan sandi'}
      aria-label={showPassword ? 'Sembunyikan sandi' : 'Tampilkan sandi'}
      className="absolute right-2 top-1/2 -translate-y-1/2 rounded p-1 text-slate-400 hover:text-slate-600 dark:hover:text-slate-200"
    >
      {showPassword ? <EyeOff size={15} /> : <Eye size={15} />}
    </button>
  );

  const testButton = (busy: boolean, onClick: () => void) => (
    <button
      type="button"
      disabled={busy}
      onClick={onClick}
      className="inline-flex items-center gap-1.5 rounded-lg border border-blue-200 bg-blue-50 px-3 py-1.5 text-xs font-semibold text-blue-700 transition hover:bg-blue-100 disabled:cursor-wait disabled:opacity-60 dark:border-blue-500/30 dark:bg-blue-500/10 dark:text-blue-300 dark:hover:bg-blue-500/20"
    >
      {busy ? <LoaderCircle size={14} className="animate-spin" /> : <PlugZap size={14} />}
      {busy ? 'Menguji...' : 'Uji Koneksi'}
    </button>
  );

  const serverFields = config && (
    <div className="grid gap-3 sm:grid-cols-2">
      <Field
        label="Nama BPR / Bank"
        value={text(config.server?.bpr_name)}
        placeholder="PT BPR Sejahtera Mandiri"
        onChange={(v) => change('server.bpr_name', v)}
      />
      <Field
        label="URL API Backend"
        value={apiAddress || API_CONFIG.BASE_URL}
        placeholder="http://127.0.0.1:44593/api"
        mono
        onChange={(v) => change('PAGE_API_URL', v)}
      />
    </div>
  );

  const unified = config && (
    <div className="flex flex-col gap-4">
      <Block title="1. Server MySQL Database" note="Berlaku untuk seluruh database pelaporan" icon={<Server size={16} />}>
        <div className="grid gap-3 sm:grid-cols-2">
          <Field label="Host / IP" value={text(main.host) || '127.0.0.1'} placeholder="127.0.0.1" mono onChange={(v) => changeAllHosts('host', v)} />
          <Field label="Port" value={text(main.port) || '3306'} placeholder="3306" mono onChange={(v) => changeAllHosts('port', v)} />
          <Field label="Username" value={text(main.user) || 'root'} placeholder="root" onChange={(v) => changeAllHosts('user', v)} />
          <Field
            label="Kata Sandi (Password)"
            type={showPassword ? 'text' : 'password'}
            value={text(main.password)}
            placeholder="••••••••"
            trailing={eye}
            onChange={(v) => changeAllHosts('password', v)}
          />
        </div>
      </Block>
      <Block title="2. Nama Database (Skema)" icon={<Database size={16} />}>
        <div className="grid gap-3 sm:grid-cols-3">
          {NAME_FIELDS.map(({ section, label, placeholder, note }) => (
            <div key={section} className="flex flex-col gap-1">
              <Field
                label={label}
                value={text((config[section] as Partial<DbConfig> | undefined)?.name)}
                placeholder={placeholder}
                note={note}
                mono
                badge={<ResultBadge result={testResult[section]} />}
                onChange={(v) => change(`${section}.name`, v)}
              />
              <ResultMessage result={testResult[section]} />
            </div>
          ))}
        </div>
        <div className="mt-3 flex justify-end">{testButton(testingDb !== null, testAll)}</div>
      </Block>
      <Block title="3. Profil Lembaga BPR & Backend Service" icon={<Building2 size={16} />}>
        {serverFields}
      </Block>
    </div>
  );

  const sectionTab = (section: DbSection) => {
    const db = (config?.[section] ?? {}) as Partial<DbConfig>;
    return (
      <div className="flex flex-col gap-4">
        <div className="flex flex-wrap items-center justify-between gap-2 rounded-lg border border-slate-200 bg-slate-50 px-3 py-2 dark:border-slate-700 dark:bg-slate-800/50">
          <span className="flex items-center gap-2 text-xs text-slate-600 dark:text-slate-300">
            Uji Koneksi: <code className="font-mono font-semibold">{section}</code>
            <ResultBadge result={testResult[section]} />
          </span>
          {testButton(testingDb === section, () => startTests(() => [section]))}
        </div>
        <ResultMessage result={testResult[section]} />
        <div className="grid gap-3 sm:grid-cols-2">
          <Field label="Host" value={text(db.host)} mono onChange={(v) => change(`${section}.host`, v)} />
          <Field label="Port" value={text(db.port) || '3306'} mono onChange={(v) => change(`${section}.port`, v)} />
          <Field label="Nama DB" value={text(db.name)} mono onChange={(v) => change(`${section}.name`, v)} />
          <Field label="User" value={text(db.user)} onChange={(v) => change(`${section}.user`, v)} />
          <Field label="Password" type="password" value={text(db.password)} onChange={(v) => change(`${section}.password`, v)} />
        </div>
      </div>
    );
  };

  const advanced = config && (
    <div className="flex flex-col gap-4">
      <div role="tablist" className="flex gap-1 rounded-lg bg-slate-100 p-1 dark:bg-slate-800">
        {TABS.map((tab) => (
          <button
            key={tab.key}
            type="button"
            role="tab"
            aria-selected={activeTab === tab.key}
            onClick={() => setActiveTab(tab.key)}
            className={`flex-1 rounded-md px-3 py-1.5 text-xs font-semibold transition ${
              activeTab === tab.key
                ? 'bg-white text-blue-700 shadow-sm dark:bg-slate-700 dark:text-blue-300'
                : 'text-slate-500 hover:text-slate-800 dark:text-slate-400 dark:hover:text-slate-200'
            }`}
          >
            {tab.label}
          </button>
        ))}
      </div>
      {activeTab === 'server' ? serverFields : sectionTab(activeTab)}
    </div>
  );

  return (
    <Modal
      onClose={onClose}
      size="lg"
      icon={<Database size={18} />}
      title={
        <span className="flex flex-wrap items-center gap-2">
          Konfigurasi Koneksi Database ROVALT
          <span className="rounded-full bg-blue-100 px-2 py-px text-[10px] font-bold uppercase tracking-wide text-blue-700 dark:bg-blue-500/15 dark:text-blue-300">
            {isAdvancedMode ? 'Mode Lanjutan' : 'Mode Terpadu'}
          </span>
        </span>
      }
      subtitle="Koneksi MySQL Core Banking & Database Sistem Pelaporan"
      actions={
        <button
          type="button"
          title="Beralih antara mode simpel terpadu dan konfigurasi host terpisah"
          onClick={() => setIsAdvancedMode((v) => !v)}
          className="rounded-lg border border-slate-200 px-2.5 py-1 text-xs font-semibold text-slate-600 transition hover:bg-slate-100 dark:border-slate-700 dark:text-slate-300 dark:hover:bg-slate-800"
        >
          {isAdvancedMode ? 'Mode Ringkas' : 'Mode Pisah Host'}
        </button>
      }
      footer={
        <div className="flex w-full flex-wrap items-center justify-between gap-3">
          <span className="text-[11px] text-slate-500 dark:text-slate-400">Perubahan langsung disimpan ke berkas konfigurasi lokal server.</span>
          <div className="flex gap-2">
            <button
              type="button"
              onClick={onClose}
              className="rounded-lg border border-slate-300 px-4 py-1.5 text-sm font-medium text-slate-700 transition hover:bg-slate-100 dark:border-slate-600 dark:text-slate-200 dark:hover:bg-slate-800"
            >
              Batal
            </button>
            <button
              type="button"
              disabled={isSaving || !config}
              onClick={save}
              className="inline-flex items-center gap-1.5 rounded-lg bg-blue-600 px-4 py-1.5 text-sm font-semibold text-white shadow-sm transition hover:bg-blue-700 disabled:cursor-wait disabled:opacity-60"
            >
              {isSaving ? <LoaderCircle size={15} className="animate-spin" /> : <Save size={15} />}
              {isSaving ? 'Menyimpan...' : 'Simpan Konfigurasi'}
            </button>
          </div>
        </div>
      }
    >
      <div className="relative min-h-[200px]">
        {!config && <LoaderOverlay />}
        {isAdvancedMode ? advanced : unified}
      </div>
    </Modal>
  );
}
