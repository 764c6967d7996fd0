import { keyCapClass, ShortcutDialog } from '@/components/ShortcutSections';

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

export function ShortcutGuideModal({ isOpen, onClose }: ShortcutGuideModalProps) {
  return (
    <ShortcutDialog
      isOpen={isOpen}
      onClose={onClose}
      title="Daftar Shortcut Keyboard KUVO"
      subtitle="Akses cepat semua fitur utama dengan kombinasi tombol"
      footer={
        <div className="flex w-full items-center justify-between text-xs text-slate-500 dark:text-slate-400">
          <span className="flex items-center gap-1.5">
            Tekan <span className={keyCapClass}>Esc</span> untuk menutup
          </span>
          <span className="font-semibold">ROVALT Enterprise Zuzov</span>
        </div>
      }
      categories={CATEGORIES}
      shortcuts={SHORTCUTS}
      look="guide"
      rowKey={(s) => s.label}
    >
      {(s) => (
        <>
          <span className="text-slate-700 dark:text-slate-200">{s.label}</span>
          <span className="flex shrink-0 gap-1">
            {s.keys.map((k) => (
              <kbd key={k} className={keyCapClass}>
                {k}
              </kbd>
            ))}
          </span>
        </>
      )}
    </ShortcutDialog>
  );
}
