import { useCallback, useEffect, useRef, useState, type FormEvent } from 'react';
import { useNavigate } from 'react-router';
import { Building2, Check, Database, Eye, EyeOff, KeyRound, Loader2, Lock, LogIn, ShieldCheck, User, X } from 'lucide-react';
import { LoaderOverlay } from '@/components/LoaderOverlay';
import { setPageIcon } from '@/lib/assets';
import { fetchBackendConfig, mergeRuntimeConfig, storeRuntimeConfig, type RuntimeConfig } from '@/lib/runtimeConfig';
import { secureSet } from '@/lib/secureStorage';
import { useAlertStore } from '@/stores/alertStore';
import { useAuthStore } from '@/stores/authStore';
import { Captcha } from './Captcha';
import { ConfigModal } from './ConfigModal';
import { GlobalAlertListener } from './GlobalAlertListener';
import { greetingFor, loginErrorMessage } from './loginMessages';
import { ThemeToggle } from './ThemeToggle';

export const SAVED_USERNAME_KEY = 'rovalt_saved_username';
export const APP_VERSION = '1.3.0';
const PLACEHOLDER_BANK = 'PT BPR Mitra Sejahtera';

async function loadLoginConfig(): Promise<RuntimeConfig> {
  const fresh = await fetchBackendConfig();
  if (!fresh) console.warn('⚠️ Gagal load konfigurasi, fallback ke runtime config:');
  const config = mergeRuntimeConfig(fresh);
  if (fresh) storeRuntimeConfig(config);
  return config;
}

const inputBase =
  'w-full rounded-xl border border-slate-300 bg-white py-2.5 text-sm text-slate-800 shadow-sm outline-none transition placeholder:text-slate-400 focus:border-blue-500 focus:ring-4 focus:ring-blue-500/15 dark:border-slate-600 dark:bg-slate-800/80 dark:text-slate-100 dark:placeholder:text-slate-500';

export function Login() {
  const navigate = useNavigate();
  const login = useAuthStore((s) => s.login);
  const loading = useAuthStore((s) => s.loading);
  const showAlert = useAlertStore((s) => s.showAlert);

  const [config, setConfig] = useState<RuntimeConfig | null>(null);
  const [configOpen, setConfigOpen] = useState(false);
  const [username, setUsername] = useState(() => localStorage.getItem(SAVED_USERNAME_KEY) ?? '');
  const [password, setPassword] = useState('');
  const [showPassword, setShowPassword] = useState(false);
  const [remember, setRemember] = useState(() => localStorage.getItem(SAVED_USERNAME_KEY) !== null);
  const [capsLock, setCapsLock] = useState(false);
  const [captchaCode, setCaptchaCode] = useState('');
  const [captchaInput, setCaptchaInput] = useState('');
  const refreshCaptcha = useRef<() => void>(() => {});
  const [greeting] = useState(() => greetingFor(new Date().getHours()));

  const reloadConfig = useCallback(() => {
    void loadLoginConfig().then((cfg) => {
      setConfig(cfg);
      secureSet('appVersion', `${APP_VERSION}-web`);
    });
  }, []);

  useEffect(() => {
    reloadConfig();
    const onStorage = (e: StorageEvent) => {
      if (e.key === 'runtimeConfig') reloadConfig();
    };
    window.addEventListener('storage', onStorage);
    return () => window.removeEventListener('storage', onStorage);
  }, [reloadConfig]);

  const bankName = config?.server?.bpr_name?.trim() ?? '';
  useEffect(() => {
    if (!config) return;
    document.title = `ROVALT • ${bankName || 'PT BPR'}`;
    setPageIcon('/assets/rovalt-icon.png');
  }, [config, bankName]);

  const newCaptcha = () => {
    setCaptchaInput('');
    refreshCaptcha.current();
  };

  // The session is set before the reference lists load, so the signed-in screens may already
  // be showing when `login` resolves: only a login page still on screen moves to the start.
  const mounted = useRef(true);
  useEffect(() => {
    mounted.current = true;
    return () => {
      mounted.current = false;
    };
  }, []);

  const submit = async (e: FormEvent) => {
    e.preventDefault();
    if (loading) return;
    if (!username.trim() || !password.trim()) {
      showAlert({ icon: 'warning', title: 'Peringatan', text: 'Silakan isi username dan kata sandi terlebih dahulu.' });
      return;
    }
    if (captchaInput.toUpperCase() !== captchaCode) {
      showAlert({ icon: 'error', title: 'Kode Captcha Tidak Sesuai', text: 'Silakan periksa kembali huruf dan angka pada gambar verifikasi.' });
      newCaptcha();
      return;
    }
    if (remember) localStorage.setItem(SAVED_USERNAME_KEY, username.trim());
    else localStorage.removeItem(SAVED_USERNAME_KEY);
    try {
      await login(username, password);
      if (mounted.current) navigate('/app', { replace: true });
    } catch (err) {
      showAlert({ icon: 'error', title: 'Gagal Masuk', text: loginErrorMessage(err) });
      newCaptcha();
    }
  };

  if (!config) {
    return (
      <div className="flex h-screen flex-col items-center justify-center gap-3 bg-slate-50 text-slate-600 dark:bg-slate-950 dark:text-slate-300">
        <Loader2 className="h-8 w-8 animate-spin text-blue-600" />
        <p className="text-sm font-medium">Menghubungkan ke Mesin Pelaporan ROVALT...</p>
      </div>
    );
  }

  const captchaOk = captchaInput.length === 5 && captchaInput.toUpperCase() === captchaCode;

  return (
    <div className="flex min-h-screen bg-slate-100 text-slate-800 dark:bg-slate-950 dark:text-slate-100">
      <aside className="relative hidden w-[44%] max-w-[640px] flex-col justify-between overflow-hidden bg-gradient-to-br from-slate-950 via-slate-900 to-blue-950 p-10 text-white lg:flex">
        <div className="pointer-events-none absolute -right-24 -top-24 h-80 w-80 rounded-full bg-blue-500/20 blur-3xl" />
        <div className="pointer-events-none absolute -bottom-32 -left-20 h-96 w-96 rounded-full bg-sky-400/10 blur-3xl" />
        <div className="relative flex items-center gap-3">
          <div className="flex h-11 w-11 items-center justify-center rounded-xl bg-gradient-to-br from-blue-500 to-sky-400 text-xl font-bold shadow-lg shadow-blue-500/30">R</div>
          <div>
            <div className="flex items-center gap-2">
              <span className="text-xl font-semibold tracking-wide">ROVALT</span>
              <span className="rounded-full border border-sky-400/40 bg-sky-400/10 px-2 py-0.5 text-[10px] font-semibold uppercase tracking-wider text-sky-300">Zuzov</span>
            </div>
            <p className="text-xs text-slate-400">Banking Regulatory Automation</p>
          </div>
        </div>
        <div className="relative">
          <p className="text-sm font-medium text-sky-300">{greeting}</p>
          <h1 className="mt-2 text-3xl font-semibold leading-tight">Sistem Otomasi Pelaporan Bank &amp; BPR</h1>
          <p className="mt-4 max-w-md text-sm leading-relaxed text-slate-300">
            Lapbul, SLIK, OBOX, SCV dan laporan tahunan disusun dari satu sumber data, tervalidasi dan siap dikirim.
          </p>
          <div className="mt-8 flex items-center gap-3 rounded-xl border border-white/10 bg-white/5 p-4 backdrop-blur">
            <Building2 className="h-5 w-5 shrink-0 text-sky-300" />
            <div className="min-w-0">
              <p className="text-[11px] uppercase tracking-wider text-slate-400">Lembaga</p>
              <p data-testid="bank-name" className="truncate text-sm font-semibold">{bankName || PLACEHOLDER_BANK}</p>
            </div>
          </div>
        </div>
        <p className="relative flex items-center gap-2 text-xs text-slate-500">
          <ShieldCheck className="h-4 w-4" /> Precision • Compliance • Confidence
        </p>
      </aside>

      <main className="relative flex flex-1 items-center justify-center p-6">
        <div className="absolute right-5 top-5 flex items-center gap-2">
          <button
            type="button"
            title="Konfigurasi database & server"
            onClick={() => setConfigOpen(true)}
            className="inline-flex h-9 items-center gap-2 rounded-lg border border-slate-200 bg-white px-3 text-sm font-medium text-slate-600 shadow-sm transition hover:bg-slate-50 hover:text-blue-600 dark:border-slate-700 dark:bg-slate-800 dark:text-slate-300 dark:hover:bg-slate-700"
          >
            <Database className="h-4 w-4" /> Koneksi DB
          </button>
          <ThemeToggle />
        </div>

        <form
          onSubmit={submit}
          noValidate
          className="w-full max-w-[420px] rounded-2xl border border-slate-200 bg-white/90 p-8 shadow-xl shadow-slate-200/60 backdrop-blur dark:border-slate-800 dark:bg-slate-900/90 dark:shadow-black/30"
        >
          <div className="mb-6">
            <p className="text-sm font-medium text-blue-600 dark:text-sky-400 lg:hidden">{greeting}</p>
            <h2 className="text-2xl font-semibold text-slate-900 dark:text-white">Masuk ke ROVALT</h2>
            <p className="mt-1 truncate text-sm text-slate-500 dark:text-slate-400">{bankName || PLACEHOLDER_BANK}</p>
          </div>

          <label htmlFor="login-username" className="mb-1.5 block text-xs font-semibold uppercase tracking-wide text-slate-500 dark:text-slate-400">
            Username
          </label>
          <div className="relative mb-4">
            <User className="pointer-events-none absolute left-3 top-1/2 h-4 w-4 -translate-y-1/2 text-slate-400" />
            <input
              id="login-username"
              autoComplete="username"
              value={username}
              onChange={(e) => setUsername(e.target.value)}
              placeholder="Masukkan username"
              className={`${inputBase} pl-10 pr-10`}
            />
            {username && (
              <button
                type="button"
                title="Kosongkan username"
                aria-label="Kosongkan username"
                onClick={() => setUsername('')}
                className="absolute right-2 top-1/2 -translate-y-1/2 rounded-md p-1 text-slate-400 hover:bg-slate-100 hover:text-slate-600 dark:hover:bg-slate-700"
              >
                <X className="h-4 w-4" />
              </button>
            )}
          </div>

          <label htmlFor="login-password" className="mb-1.5 block text-xs font-semibold uppercase tracking-wide text-slate-500 dark:text-slate-400">
            Kata Sandi
          </label>
          <div className="relative">
            <Lock className="pointer-events-none absolute left-3 top-1/2 h-4 w-4 -translate-y-1/2 text-slate-400" />
            <input
              id="login-password"
              type={showPassword ? 'text' : 'password'}
              autoComplete="current-password"
              value={password}
              onChange={(e) => setPassword(e.target.value)}
              onKeyUp={(e) => setCapsLock(e.getModifierState('CapsLock'))}
              placeholder="Masukkan kata sandi"
              className={`${inputBase} pl-10 pr-10`}
            />
            <button
              type="button"
              title={showPassword ? 'Sembunyikan sandi' : 'Tampilkan sandi'}
              aria-label={showPassword ? 'Sembunyikan sandi' : 'Tampilkan sandi'}
              onClick={() => setShowPassword((v) => !v)}
              className="absolute right-2 top-1/2 -translate-y-1/2 rounded-md p-1 text-slate-400 hover:bg-slate-100 hover:text-slate-600 dark:hover:bg-slate-700"
            >
              {showPassword ? <EyeOff className="h-4 w-4" /> : <Eye className="h-4 w-4" />}
            </button>
          </div>
          <div className="mb-4 h-5 pt-1">
            {capsLock && <p className="text-xs font-medium text-amber-600 dark:text-amber-400">Caps Lock Aktif</p>}
          </div>

          <label htmlFor="login-captcha" className="mb-1.5 block text-xs font-semibold uppercase tracking-wide text-slate-500 dark:text-slate-400">
            Kode Verifikasi
          </label>
          <div className="mb-4 flex items-center gap-2">
            <Captcha
              onReady={(code, refresh) => {
                setCaptchaCode(code);
                refreshCaptcha.current = refresh;
              }}
              onRefresh={setCaptchaCode}
            />
            <div className="relative min-w-0 flex-1">
              <KeyRound className="pointer-events-none absolute left-3 top-1/2 h-4 w-4 -translate-y-1/2 text-slate-400" />
              <input
                id="login-captcha"
                value={captchaInput}
                maxLength={5}
                autoComplete="off"
                onChange={(e) => setCaptchaInput(e.target.value.slice(0, 5))}
                placeholder="Kode"
                className={`${inputBase} pl-9 pr-8 font-mono uppercase tracking-[0.2em]`}
              />
              {captchaOk && <Check aria-label="Kode sesuai" className="absolute right-2.5 top-1/2 h-4 w-4 -translate-y-1/2 text-emerald-500" />}
            </div>
          </div>

          <label className="mb-6 flex cursor-pointer select-none items-center gap-2 text-sm text-slate-600 dark:text-slate-300">
            <input
              type="checkbox"
              checked={remember}
              onChange={(e) => setRemember(e.target.checked)}
              className="h-4 w-4 rounded border-slate-300 text-blue-600 focus:ring-blue-500 dark:border-slate-600 dark:bg-slate-800"
            />
            Ingat username di perangkat ini
          </label>

          <button
            type="submit"
            disabled={loading}
            className="flex w-full items-center justify-center gap-2 rounded-xl bg-gradient-to-r from-blue-600 to-sky-500 py-3 text-sm font-semibold text-white shadow-lg shadow-blue-600/25 transition hover:from-blue-700 hover:to-sky-600 disabled:cursor-not-allowed disabled:opacity-70"
          >
            {loading ? <Loader2 className="h-4 w-4 animate-spin" /> : <LogIn className="h-4 w-4" />}
            {loading ? 'Memverifikasi Akun...' : 'Masuk ke Dashboard'}
          </button>
        </form>
      </main>

      <ConfigModal isOpen={configOpen} onClose={() => setConfigOpen(false)} />
      {loading && <LoaderOverlay text="Memvalidasi Sesi Masuk..." absolute={false} />}
      <GlobalAlertListener />
    </div>
  );
}
