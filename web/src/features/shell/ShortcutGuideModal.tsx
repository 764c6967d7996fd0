import { Keyboard } from 'lucide-react';
import { Modal } from '@/components/Modal';

export interface ShortcutGuideModalProps {
  isOpen: boolean;
  onClose: () => void;
}

type Category = 'Navigasi' | 'Sistem & Data' | 'Tabel & Laporan';

// The table's three keys belong to the data table; the guide only lists them.
// prettier-ignore
export const SHORTCUTS: ReadonlyArray<{ category: Category; keys: string[]; label: string }> = [
  { category: 'Navigasi',        keys: ['⌘K', 'Ctrl+K'],        label: 'Buka Command Palette (Cari Cepat Form)' },
  { category: 'Navigasi',        keys: ['Alt+M', '⌥M'],         label: 'Buka / Tutup Daftar Menu Navigasi' },
  { category: 'Navigasi',        keys: ['Alt+H', '⌥H'],         label: 'Kembali ke Dashboard Utama' },
  { category: 'Navigasi',        keys: ['⌘F', 'Ctrl+F'],        label: 'Cari teks di halaman ini (In-page Find)' },
  { category: 'Navigasi',        keys: ['Esc'],                 label: 'Tutup Modal / Popup yang sedang aktif' },
  { category: 'Sistem & Data',   keys: ['Alt+R', '⌥R'],         label: 'Sinkronisasi Data Referensi Core Banking' },
  { category: 'Sistem & Data',   keys: ['Alt+P', '⌥P'],         label: 'Sinkronisasi Parameter Sistem (SysParam)' },
  { category: 'Sistem & Data',   keys: ['^⇧L', 'Ctrl+Shift+L'], label: 'Buka Monitor System & Backend Log' },
  { category: 'Sistem & Data',   keys: ['^⇧Q', 'Ctrl+Shift+Q'], label: 'Logout Cepat dari Sesi' },
  { category: 'Sistem & Data',   keys: ['?', '⌘/'],             label: 'Tampilkan Panduan Shortcut ini' },
  { category: 'Tabel & Laporan', keys: ['Alt+E', '⌥E'],         label: 'Ekspor Tabel Aktif ke Excel' },
  { category: 'Tabel & Laporan', keys: ['Alt+V', '⌥V'],         label: 'Toggle Virtual Mode (60 FPS Scrolling)' },
  { category: 'Tabel & Laporan', keys: ['Alt+S', '⌥S'],         label: "Toggle Filter 'Hanya Selisih'" },
];

const CATEGORIES: Category[] = ['Navigasi', 'Sistem & Data', 'Tabel & Laporan'];
const cap = 'rounded-md border border-slate-300 bg-slate-50 px-1.5 py-0.5 font-mono text-[11px] font-semibold text-slate-700 shadow-sm dark:border-slate-600 dark:bg-slate-800 dark:text-slate-200';

export function ShortcutGuideModal({ isOpen, onClose }: ShortcutGuideModalProps) {
  if (!isOpen) return null;
  return (
    <Modal
      onClose={onClose}
      size="lg"
      icon={<Keyboard size={18} />}
      title="Daftar Shortcut Keyboard KUVO"
      subtitle="Akses cepat semua fitur utama dengan kombinasi tombol"
      footer={
        <div className="flex w-full items-center justify-between text-xs text-slate-500 dark:text-slate-400">
          <span className="flex items-center gap-1.5">
            Tekan <span className={cap}>Esc</span> untuk menutup
          </span>
          <span className="font-semibold">ROVALT Enterprise Zuzov</span>
        </div>
      }
    >
      <div className="space-y-4">
        {CATEGORIES.map((category) => (
          <section key={category}>
            <h3 className="mb-1.5 text-[11px] font-semibold uppercase tracking-wide text-blue-600 dark:text-sky-400">{category}</h3>
            <ul className="divide-y divide-slate-100 rounded-xl border border-slate-200 dark:divide-slate-800 dark:border-slate-700">
              {SHORTCUTS.filter((s) => s.category === category).map((s) => (
                <li key={s.label} className="flex items-center justify-between gap-3 px-3 py-2 text-sm">
                  <span className="text-slate-700 dark:text-slate-200">{s.label}</span>
                  <span className="flex shrink-0 gap-1">
                    {s.keys.map((k) => (
                      <kbd key={k} className={cap}>
                        {k}
                      </kbd>
                    ))}
                  </span>
                </li>
              ))}
            </ul>
          </section>
        ))}
      </div>
    </Modal>
  );
}
