import { fireEvent, render, screen } from '@testing-library/react';
import { Modal } from '@/components/Modal';
import { ModalOnly } from '@/components/ModalOnly';
import { useAlertStore } from '@/stores/alertStore';

afterEach(() => useAlertStore.getState().clearAlert());

const pressEscape = () => fireEvent.keyDown(document.body, { key: 'Escape' });
const backdropOf = () => screen.getByRole('dialog').parentElement!;

test.each([
  ['no alert', undefined, true],
  ['an alert', { title: 'Peringatan' }, false],
  ['an alert taking Escape', { title: 'Peringatan', allowOutsideClick: true }, false],
])('Modal under %s: Escape and backdrop close it = %j', (_, alert, closes) => {
  if (alert) useAlertStore.getState().showAlert(alert);
  const onClose = vi.fn();
  render(<Modal onClose={onClose}>isi</Modal>);
  pressEscape();
  fireEvent.mouseDown(backdropOf());
  fireEvent.click(backdropOf());
  expect(onClose).toHaveBeenCalledTimes(closes ? 2 : 0);
});

test.each([
  ['no alert', undefined, true],
  ['an alert without allowOutsideClick', { title: 'Peringatan' }, true],
  ['an alert taking Escape', { title: 'Peringatan', allowOutsideClick: true }, false],
])('ModalOnly under %s: Escape closes it = %j; the backdrop never does', (_, alert, closes) => {
  if (alert) useAlertStore.getState().showAlert(alert);
  const onClose = vi.fn();
  render(<ModalOnly open onClose={onClose}>isi</ModalOnly>);
  fireEvent.mouseDown(backdropOf());
  fireEvent.click(backdropOf());
  expect(onClose).not.toHaveBeenCalled();
  pressEscape();
  expect(onClose).toHaveBeenCalledTimes(closes ? 1 : 0);
});

test('a press that starts inside the frame and ends on the backdrop does not close the Modal', () => {
  const onClose = vi.fn();
  render(<Modal onClose={onClose}>isi</Modal>);
  fireEvent.mouseDown(screen.getByRole('dialog'));
  fireEvent.click(backdropOf());
  expect(onClose).not.toHaveBeenCalled();
});

test('Escape closes only the topmost of two modals', () => {
  const outer = vi.fn();
  const inner = vi.fn();
  render(
    <>
      <Modal onClose={outer}>luar</Modal>
      <ModalOnly open onClose={inner}>dalam</ModalOnly>
    </>,
  );
  pressEscape();
  expect(inner).toHaveBeenCalledTimes(1);
  expect(outer).not.toHaveBeenCalled();
});

test.each([
  ['sm', '28rem'],
  [undefined, '72rem'],
  ['full', 'calc(100vw - 2.5rem)'],
  ['raksasa', '64rem'],
])('Modal size %j is at most %j wide', (size, width) => {
  render(<Modal onClose={() => {}} size={size}>isi</Modal>);
  expect(screen.getByRole('dialog').style.maxWidth).toBe(width);
});

test('Modal shows its defaults and footer; the close button names Esc', () => {
  const onClose = vi.fn();
  render(<Modal onClose={onClose} subtitle="Sub" footer={<button>Simpan</button>}>isi</Modal>);
  expect(screen.getByRole('heading')).toHaveTextContent('Formulir Data');
  expect(screen.getByText('Sub')).toBeInTheDocument();
  fireEvent.click(screen.getByTitle('Tutup (Esc)'));
  expect(onClose).toHaveBeenCalled();
  expect(screen.getByTitle('Tutup (Esc)')).toHaveTextContent('Esc');
});

test('ModalOnly draws nothing while closed and ignores Escape then', () => {
  const onClose = vi.fn();
  render(<ModalOnly open={false} onClose={onClose}>isi</ModalOnly>);
  expect(screen.queryByRole('dialog')).toBeNull();
  pressEscape();
  expect(onClose).not.toHaveBeenCalled();
});
