// Every export says what it produced, in one message with the file's name.
import { useAlertStore } from '@/stores/alertStore';

export function exportedText(name: string): string {
  return `File ${name} berhasil dibuat dan diunduh.`;
}

export function notifyExported(name: string): void {
  useAlertStore.getState().showAlert({ icon: 'success', title: 'Export Berhasil', text: exportedText(name) });
}
