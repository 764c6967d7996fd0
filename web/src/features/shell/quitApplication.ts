import { desktopMethod } from '@/lib/desktop';
import { useAlertStore } from '@/stores/alertStore';

function closeBrowserWindow(): void {
  window.close();
}

/**
 * Asks whether to quit; on confirmation the window's desktop object closes the application (its
 * shutdown runs as when the user closes the window), and a plain browser closes its window.
 */
export function quitApplication(): void {
  useAlertStore.getState().showAlert({
    icon: 'warning',
    title: 'Tutup Aplikasi ROVALT?',
    text: 'Sesi kerja Anda dan seluruh proses background akan dihentikan.',
    showCancelButton: true,
    confirmButtonText: 'Ya, Tutup Aplikasi',
    cancelButtonText: 'Batal',
    confirmButtonColor: '#e11d48',
    cancelButtonColor: '#64748b',
    reverseButtons: true,
    onResult: ({ isConfirmed }) => {
      if (!isConfirmed) return;
      const quit = desktopMethod('Quit');
      if (!quit) {
        closeBrowserWindow();
        return;
      }
      quit().catch((err) => {
        console.error('Gagal menutup aplikasi lewat desktop', err);
        closeBrowserWindow();
      });
    },
  });
}
