import type { ComponentType } from 'react';
import {
  ArrowDown,
  ArrowUp,
  CircleHelp,
  Columns2,
  Columns3,
  Command,
  Copy,
  Eye,
  Focus,
  FunnelX,
  Mouse,
  Pin,
  Rows3,
  SquareCheck,
  Star,
  X,
} from 'lucide-react';
import { keyCapClass, ShortcutDialog } from '../ShortcutSections';

export type ShortcutCategory = 'Navigasi' | 'Tabel & Filter' | 'Data & Audit';

export interface ShortcutRow {
  category: ShortcutCategory;
  /** Key captions, drawn as separate keys. */
  keys: string[];
  description: string;
  icon?: ComponentType<{ size?: number; className?: string }>;
}

/** The shortcuts of the report screens; the panel only describes them, their owners act. */
export const SHORTCUTS: readonly ShortcutRow[] = [
  { category: 'Navigasi',       keys: ['Ctrl / ⌘', 'K'],          description: 'Command Palette cepat (buka form Lapbul, SLIK, OBOX, SCV)',      icon: Command },
  { category: 'Navigasi',       keys: ['Alt', '↓'],               description: 'Pindah ke form berikutnya (Lapbul, SLIK, OBOX, SCV)',           icon: ArrowDown },
  { category: 'Navigasi',       keys: ['Alt', '↑'],               description: 'Pindah ke form sebelumnya (Lapbul, SLIK, OBOX, SCV)',           icon: ArrowUp },
  { category: 'Tabel & Filter', keys: ['Alt', 'F'],               description: 'Mode Fokus / Layar Penuh (sembunyikan chrome untuk audit)',      icon: Focus },
  { category: 'Tabel & Filter', keys: ['Alt', 'D'],               description: 'Kerapatan baris tabel (Kompak, Normal, Lega)',                  icon: Rows3 },
  { category: 'Tabel & Filter', keys: ['Alt', 'P'],               description: 'Kunci / Freeze kolom kunci (No Rekening / CIF / Nama)',         icon: Pin },
  { category: 'Tabel & Filter', keys: ['Alt', 'M'],               description: 'Beralih antara Mode Ringkas & Semua Kolom',                     icon: Columns3 },
  { category: 'Tabel & Filter', keys: ['Alt', 'R'],               description: 'Bersihkan semua filter pencarian aktif pada tabel',             icon: FunnelX },
  { category: 'Data & Audit',   keys: ['Double-Click'],           description: 'Buka Inspector Rincian Baris (Drawer detail vertikal)',         icon: Eye },
  { category: 'Data & Audit',   keys: ['Centang / Checkbox'],     description: 'Multi-seleksi baris untuk salin ke Excel (TSV) atau ekspor',    icon: SquareCheck },
  { category: 'Data & Audit',   keys: ['Klik 1x'],                description: 'Salin langsung No Rekening / CIF / NIK ke clipboard',           icon: Copy },
  { category: 'Navigasi',       keys: ['Klik Tengah Roda Mouse'], description: 'Tutup tab workspace langsung (seperti browser Chrome)',         icon: Mouse },
  { category: 'Navigasi',       keys: ['Split Dual View'],        description: 'Bandingkan 2 form aktif berdampingan (Menu Tab Workspace)',     icon: Columns2 },
  { category: 'Navigasi',       keys: ['⭐ Bintang'],              description: 'Sematkan / Pin form ke daftar Form Favorit Saya',               icon: Star },
  { category: 'Navigasi',       keys: ['?'],                      description: 'Buka / Tutup panduan pintasan keyboard ini',                    icon: CircleHelp },
  { category: 'Navigasi',       keys: ['Esc'],                    description: 'Tutup dialog modal / drawer rincian aktif',                     icon: X },
];

export const SHORTCUT_CATEGORIES: readonly ShortcutCategory[] = ['Navigasi', 'Tabel & Filter', 'Data & Audit'];

export interface KeyboardShortcutsModalProps {
  isOpen: boolean;
  /** Called on a click outside the box, on "Mengerti", on "Tutup (Esc)" and on Escape. */
  onClose: () => void;
}

function Key({ caption }: { caption: string }) {
  return (
    <kbd className={`${keyCapClass} inline-flex min-w-[1.75rem] items-center justify-center whitespace-nowrap border-b-2`}>
      {caption}
    </kbd>
  );
}

export function KeyboardShortcutsModal({ isOpen, onClose }: KeyboardShortcutsModalProps) {
  return (
    <ShortcutDialog
      isOpen={isOpen}
      onClose={onClose}
      title="Pintasan Keyboard (Lapbul, SLIK, OBOX, SCV)"
      subtitle="Akselerasi kerja pelaporan harian di semua modul tanpa mouse"
      footer={
        <>
          <p className="mr-auto flex items-center gap-1 text-xs text-slate-500 dark:text-slate-400">
            Tekan <Key caption="?" /> kapan saja untuk melihat panduan ini
          </p>
          <button
            type="button"
            onClick={onClose}
            className="rounded-lg bg-blue-600 px-4 py-1.5 text-sm font-semibold text-white shadow-sm hover:bg-blue-700"
          >
            Mengerti
          </button>
        </>
      }
      categories={SHORTCUT_CATEGORIES}
      shortcuts={SHORTCUTS}
      look="panel"
      rowKey={(row) => row.description}
    >
      {({ icon: Icon, description, keys }) => (
        <>
          <span className="flex h-7 w-7 shrink-0 items-center justify-center rounded-lg bg-slate-100 text-slate-600 dark:bg-slate-800 dark:text-slate-300">
            {Icon ? <Icon size={15} /> : null}
          </span>
          <span className="min-w-0 flex-1 text-slate-700 dark:text-slate-200">{description}</span>
          <span className="flex shrink-0 items-center gap-1">
            {keys.map((k, i) => (
              <span key={k} className="flex items-center gap-1">
                {i > 0 && <span className="text-[10px] text-slate-400">+</span>}
                <Key caption={k} />
              </span>
            ))}
          </span>
        </>
      )}
    </ShortcutDialog>
  );
}
