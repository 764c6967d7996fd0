import { fireEvent, render, screen } from '@testing-library/react';
import { useState } from 'react';
import {
  COLUMN_PRESETS,
  ColumnVisibilityModal,
  MAX_PINNED_COLUMNS,
  presetHiddenColumns,
  type ColumnPresetId,
} from '@/components/datatable/ColumnVisibilityModal';

vi.mock('@/lib/sounds', () => ({ playSuccess: vi.fn(), playTick: vi.fn(), playClick: vi.fn(), playWarning: vi.fn() }));

const KEYS = ['no_rekening', 'nama_nasabah', 'kode_kolektibilitas', 'baki_debet', 'tgl_mulai', 'keterangan', 'status_kirim'];

describe('presetHiddenColumns', () => {
  test('the four presets', () => {
    expect(COLUMN_PRESETS.map((p) => [p.id, p.label, p.keywords.length])).toEqual([
      ['default', 'Semua Kolom', 0],
      ['npl', 'Audit NPL', 13],
      ['accounting', 'Accounting', 11],
      ['legal', 'Legalitas', 11],
    ]);
  });

  test.each<[ColumnPresetId, string[], string[] | null]>([
    ['default', KEYS, []],
    // "status_kirim" holds "status"; "kode_kolektibilitas" holds "kol"
    ['npl', KEYS, ['tgl_mulai', 'keterangan']],
    ['accounting', KEYS, ['kode_kolektibilitas', 'tgl_mulai', 'keterangan', 'status_kirim']],
    ['legal', ['NO_REKENING', 'TGL_MULAI', 'plafon'], ['plafon']],
    // would hide every column: nothing changes
    ['npl', ['alpha', 'beta'], null],
  ])('%s over %j', (preset, keys, hidden) => {
    expect(presetHiddenColumns(preset, keys)).toEqual(hidden);
  });
});

function Harness({ onClose = () => {}, onApplyPreset }: { onClose?: () => void; onApplyPreset?: (p: ColumnPresetId, ids: string[]) => void }) {
  const [hidden, setHidden] = useState<Set<string>>(new Set(['keterangan']));
  const [pins, setPins] = useState<string[]>([]);
  return (
    <ColumnVisibilityModal
      isOpen
      onClose={onClose}
      columns={KEYS.map((id) => ({ id, name: id === 'baki_debet' ? 'Baki Debet' : id }))}
      hiddenColumns={hidden}
      pinnedColumns={pins}
      onToggleColumn={(id) =>
        setHidden((h) => {
          const next = new Set(h);
          if (next.has(id)) next.delete(id);
          else next.add(id);
          return next;
        })
      }
      onTogglePin={(id) => setPins((p) => (p.includes(id) ? p.filter((x) => x !== id) : [...p, id]))}
      onClearPins={() => setPins([])}
      onShowAll={() => setHidden(new Set())}
      onApplyPreset={(p, ids) => {
        onApplyPreset?.(p, ids);
        setHidden(new Set(ids));
      }}
    />
  );
}

const row = (id: string) => document.querySelector(`[data-column="${id}"]`) as HTMLElement;
const pinOf = (id: string) => row(id).querySelectorAll('button')[1];
const title = () => screen.getByRole('heading').textContent;

describe('ColumnVisibilityModal', () => {
  test('closed: nothing', () => {
    render(
      <ColumnVisibilityModal isOpen={false} onClose={() => {}} columns={[]} hiddenColumns={[]} pinnedColumns={[]} onToggleColumn={() => {}} onTogglePin={() => {}} onClearPins={() => {}} onShowAll={() => {}} onApplyPreset={() => {}} />,
    );
    expect(screen.queryByRole('dialog')).toBeNull();
  });

  test('counts, hiding, pinning up to four, clearing pins, showing all', () => {
    render(<Harness />);
    expect(title()).toBe('Atur Kolom Tabel (6/7 Aktif)');
    expect(pinOf('keterangan')).toBeDisabled();
    fireEvent.click(row('tgl_mulai').querySelector('button')!);
    expect(title()).toBe('Atur Kolom Tabel (5/7 Aktif)');

    for (const id of ['no_rekening', 'nama_nasabah', 'kode_kolektibilitas', 'baki_debet', 'status_kirim']) fireEvent.click(pinOf(id));
    expect(title()).toBe(`Atur Kolom Tabel (5/7 Aktif) ${MAX_PINNED_COLUMNS} Terkunci`);
    expect(pinOf('status_kirim')).toHaveAttribute('aria-pressed', 'false');
    expect(pinOf('no_rekening')).toHaveAttribute('title', 'Lepas kunci kolom (unpin)');
    expect(pinOf('status_kirim')).toHaveAttribute('title', 'Kunci kolom ini ke kiri saat scroll (freeze)');
    fireEvent.click(pinOf('nama_nasabah'));
    expect(title()).toBe('Atur Kolom Tabel (5/7 Aktif) 3 Terkunci');
    fireEvent.click(screen.getByText('Lepas Semua Kunci (3)'));
    expect(title()).toBe('Atur Kolom Tabel (5/7 Aktif)');
    expect(screen.queryByText(/Lepas Semua Kunci/)).toBeNull();
    fireEvent.click(screen.getByText('Centang Semua'));
    expect(title()).toBe('Atur Kolom Tabel (7/7 Aktif)');
  });

  test('presets apply at once; one that would hide all is not applied', () => {
    const applied = vi.fn();
    render(<Harness onApplyPreset={applied} />);
    fireEvent.click(screen.getByText('Audit NPL'));
    expect(applied).toHaveBeenLastCalledWith('npl', ['tgl_mulai', 'keterangan']);
    expect(title()).toBe('Atur Kolom Tabel (5/7 Aktif)');
    fireEvent.click(screen.getByText('Semua Kolom'));
    expect(applied).toHaveBeenLastCalledWith('default', []);
    expect(title()).toBe('Atur Kolom Tabel (7/7 Aktif)');
    expect(screen.getByText('Preset:')).toBeInTheDocument();
  });

  test('search by name or key in any case', () => {
    render(<Harness />);
    fireEvent.change(screen.getByPlaceholderText('Cari nama atau kode kolom...'), { target: { value: 'BAKI DEBET' } });
    expect([...document.querySelectorAll('[data-column]')].map((e) => e.getAttribute('data-column'))).toEqual(['baki_debet']);
    fireEvent.change(screen.getByPlaceholderText('Cari nama atau kode kolom...'), { target: { value: 'kol' } });
    expect([...document.querySelectorAll('[data-column]')].map((e) => e.getAttribute('data-column'))).toEqual(['kode_kolektibilitas']);
  });

  test('"Terapkan & Tutup", the close button, Escape and a click outside close it', () => {
    const onClose = vi.fn();
    render(<Harness onClose={onClose} />);
    fireEvent.click(screen.getByText('Terapkan & Tutup'));
    fireEvent.click(screen.getByTitle('Tutup (Esc)'));
    fireEvent.keyDown(document.body, { key: 'Escape' });
    const backdrop = screen.getByRole('dialog').parentElement!;
    fireEvent.mouseDown(backdrop);
    fireEvent.click(backdrop);
    expect(onClose).toHaveBeenCalledTimes(4);
  });
});
