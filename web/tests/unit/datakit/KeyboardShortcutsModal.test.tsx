import { fireEvent, render, screen, within } from '@testing-library/react';
import { KeyboardShortcutsModal, SHORTCUTS } from '@/components/datatable/KeyboardShortcutsModal';

test('the table holds the sixteen shortcuts in order, three categories', () => {
  expect(SHORTCUTS).toHaveLength(16);
  expect(SHORTCUTS.filter((s) => s.category === 'Navigasi')).toHaveLength(8);
  expect(SHORTCUTS.filter((s) => s.category === 'Tabel & Filter').map((s) => s.keys[1])).toEqual(['F', 'D', 'P', 'M', 'R']);
  expect(SHORTCUTS.filter((s) => s.category === 'Data & Audit')).toHaveLength(3);
  expect(SHORTCUTS[0]).toMatchObject({ keys: ['Ctrl / ⌘', 'K'], description: 'Command Palette cepat (buka form Lapbul, SLIK, OBOX, SCV)' });
  expect(SHORTCUTS[15]).toMatchObject({ keys: ['Esc'], description: 'Tutup dialog modal / drawer rincian aktif' });
});

test('closed, it draws nothing', () => {
  render(<KeyboardShortcutsModal isOpen={false} onClose={() => {}} />);
  expect(screen.queryByRole('dialog')).toBeNull();
});

test('open, it lists each category in order with its rows in table order', () => {
  render(<KeyboardShortcutsModal isOpen onClose={() => {}} />);
  const dialog = screen.getByRole('dialog');
  expect(within(dialog).getByText('Pintasan Keyboard (Lapbul, SLIK, OBOX, SCV)')).toBeInTheDocument();
  expect(within(dialog).getByText('Akselerasi kerja pelaporan harian di semua modul tanpa mouse')).toBeInTheDocument();
  const sections = within(dialog).getAllByRole('region');
  expect(sections.map((s) => s.getAttribute('aria-label'))).toEqual(['Navigasi', 'Tabel & Filter', 'Data & Audit']);

  const nav = within(sections[0]).getAllByRole('listitem');
  expect(nav.map((li) => li.querySelector('span.flex-1')?.textContent)).toEqual(
    SHORTCUTS.filter((s) => s.category === 'Navigasi').map((s) => s.description),
  );
  const altR = within(sections[1]).getByText('Bersihkan semua filter pencarian aktif pada tabel').closest('li')!;
  expect([...altR.querySelectorAll('kbd')].map((k) => k.textContent)).toEqual(['Alt', 'R']);
  expect(dialog).toHaveTextContent('Tekan ? kapan saja untuk melihat panduan ini');
});

test.each([
  ['"Mengerti"', () => fireEvent.click(screen.getByRole('button', { name: 'Mengerti' }))],
  ['"Tutup (Esc)"', () => fireEvent.click(screen.getByRole('button', { name: 'Tutup (Esc)' }))],
  ['Escape', () => fireEvent.keyDown(document.body, { key: 'Escape' })],
  [
    'a click outside its box',
    () => {
      const backdrop = screen.getByRole('dialog').parentElement!;
      fireEvent.mouseDown(backdrop);
      fireEvent.click(backdrop);
    },
  ],
])('%s calls onClose', (_, act) => {
  const onClose = vi.fn();
  render(<KeyboardShortcutsModal isOpen onClose={onClose} />);
  fireEvent.click(screen.getByText('Akselerasi kerja pelaporan harian di semua modul tanpa mouse'));
  expect(onClose).not.toHaveBeenCalled();
  act();
  expect(onClose).toHaveBeenCalledTimes(1);
});
