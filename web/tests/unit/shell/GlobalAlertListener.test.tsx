import { act, fireEvent, render, screen, waitFor } from '@testing-library/react';
import { GlobalAlertListener, isDangerAlert } from '@/features/shell/GlobalAlertListener';
import { useAlertStore, type AlertOptions } from '@/stores/alertStore';

const show = (o: AlertOptions) => act(() => useAlertStore.getState().showAlert(o));

beforeEach(() => {
  useAlertStore.setState({ alert: null });
  render(<GlobalAlertListener />);
});

test('a second dialog replaces the first, whose callbacks never run', async () => {
  const first = vi.fn();
  show({ title: 'Hapus data?', showCancelButton: true, onResult: first, onConfirm: first, onCancel: first });
  const second = vi.fn();
  show({ title: 'Info baru', onResult: second });
  expect(screen.queryByText('Hapus data?')).toBeNull();
  fireEvent.click(screen.getByText('Mengerti'));
  await waitFor(() => expect(second).toHaveBeenCalledWith({ isConfirmed: true, isDenied: false, isDismissed: false, value: undefined }));
  expect(first).not.toHaveBeenCalled();
  expect(useAlertStore.getState().alert).toBeNull();
});

test('Escape cancels only a dialog that allows outside clicks', async () => {
  const onResult = vi.fn();
  show({ title: 'Tetap', onResult });
  fireEvent.keyDown(window, { key: 'Escape' });
  expect(screen.getByText('Tetap')).toBeInTheDocument();
  show({ title: 'Boleh tutup', allowOutsideClick: true, onResult });
  fireEvent.keyDown(window, { key: 'Escape' });
  await waitFor(() => expect(onResult).toHaveBeenCalledWith({ isConfirmed: false, isDenied: false, isDismissed: true }));
  expect(screen.queryByText('Boleh tutup')).toBeNull();
});

test('Enter confirms a text prompt with its value, but not in a text area', async () => {
  const onResult = vi.fn();
  show({ title: 'Alasan', input: 'textarea', onResult });
  const area = screen.getByPlaceholderText('Ketik di sini...');
  fireEvent.change(area, { target: { value: 'baris' } });
  fireEvent.keyDown(area, { key: 'Enter' });
  expect(onResult).not.toHaveBeenCalled();
  show({ title: 'Nama', input: 'text', onResult });
  const line = screen.getByPlaceholderText('Ketik di sini...');
  fireEvent.change(line, { target: { value: 'ROVALT' } });
  fireEvent.keyDown(line, { key: 'Enter' });
  await waitFor(() => expect(onResult).toHaveBeenCalledWith(expect.objectContaining({ isConfirmed: true, value: 'ROVALT' })));
});

test('a false preConfirm keeps the dialog open', async () => {
  const preConfirm = vi.fn().mockResolvedValue(false);
  show({ title: 'Cek', input: 'text', preConfirm, confirmButtonText: '' });
  fireEvent.click(screen.getByText('OK'));
  await waitFor(() => expect(preConfirm).toHaveBeenCalledWith(''));
  expect(screen.getByText('Cek')).toBeInTheDocument();
});

test.each<[AlertOptions['icon'], string, boolean]>([
  ['warning', 'Hapus laporan?', true],
  ['question', 'Yakin?', false],
  ['error', 'HAPUS', true],
  ['success', 'Hapus berhasil', false],
  ['info', 'hapus', false],
])('%s "%s" is drawn as danger: %s', (icon, title, danger) => {
  expect(isDangerAlert({ icon: icon!, title, text: '', confirmButtonText: 'OK' })).toBe(danger);
});
